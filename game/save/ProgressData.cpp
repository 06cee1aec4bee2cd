/*
 * Defines how a saved game maps to XML, and packs texture pixels as text. The registrations tie
 * each record's fields to attributes and elements with their limits; WriteProgress and
 * ReadProgress hand the whole tree to the record reader and writer through them. Limits on a
 * single field stand in the registrations, while rules that depend on the version or on several
 * fields are tested in ReadProgress after the record is read. CheckPixels and DecodePixels share
 * one walker, so they accept exactly the same text.
 */
#include "game/save/ProgressData.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/data/Codecs.h"
#include "engine/data/Reflect.h"
#include "game/guide/GuideArrow.h"
#include "game/save/RecordXml.h"

namespace Orvane::Save {

// Far above what play reaches; there to refuse a file that would cost the game dearly.
namespace {
constexpr double MAX_DESIGNS = 64;
constexpr double MAX_PATH = 512;
// Coins a reward has paid over a whole game: many lifetimes of play.
constexpr double MAX_COINS_PAID = 1e15;
// A streak of every day for a few centuries.
constexpr double MAX_STREAK = 100000;
}  // namespace

ENGINE_REGISTER(SettingsData) {
    t.Field("@soundOn", &SettingsData::soundOn).Required();
    t.Field("@vibrationOn", &SettingsData::vibrationOn).Required();
    t.Field("@frameRate", &SettingsData::frameRate).Required().Range(30, 60);
}

ENGINE_REGISTER(TextureData) {
    t.Field("@width", &TextureData::width).Required().Range(1, 4096);
    t.Field("@height", &TextureData::height).Required().Range(1, 4096);
    t.Field("text()", &TextureData::runs).Required().MaxLength(MAX_FILE_BYTES);
}

ENGINE_REGISTER(DesignData) {
    t.Field("@printer", &DesignData::printer).Required().MaxLength(MAX_PATH);
    t.Field("@merchandise", &DesignData::merchandise).Required().Range(0, 1023);
    t.Field("@patterns", &DesignData::patterns).Required().MaxLength(64).Range(0, 1023);
    t.Field("@colors", &DesignData::colors).Required().MaxLength(64).Range(-1, 1023);
    t.Field("@zoneShirts", &DesignData::zoneShirts).Required().Range(0, 10000);
    t.Field("Texture", &DesignData::texture).Required();
}

ENGINE_REGISTER(ShelfData) {
    t.Field("@path", &ShelfData::shelf).Required().MaxLength(MAX_PATH);
    // The range comes from the longest design list allowed, so entries run from 0 to 63 whatever
    // number of designs this file holds.
    t.Field("@shirts", &ShelfData::shirts).Required().MaxLength(10000).Range(0, MAX_DESIGNS - 1);
}

ENGINE_REGISTER(UpgradeData) {
    t.Field("@path", &UpgradeData::upgrade).Required().MaxLength(MAX_PATH);
    t.Field("@level", &UpgradeData::level).Required().Range(0, 1000);
}

ENGINE_REGISTER(PaySpotData) {
    t.Field("@path", &PaySpotData::spot).Required().MaxLength(MAX_PATH);
    t.Field("@offered", &PaySpotData::offered).Required();
    t.Field("@paid", &PaySpotData::paid).Required().Range(0, std::numeric_limits<int32_t>::max());
}

ENGINE_REGISTER(HelperData) {
    t.Field("@path", &HelperData::helper).Required().MaxLength(MAX_PATH);
    t.Field("@carried", &HelperData::carried).Required().MaxLength(1000).Range(0, MAX_DESIGNS - 1);
}

ENGINE_REGISTER(RoomData) {
    t.Field("@path", &RoomData::room).Required().MaxLength(MAX_PATH);
    t.Field("@open", &RoomData::open).Required();
}

ENGINE_REGISTER(StaffRatesData) {
    t.Field("@cashierSalesPerMinute", &StaffRatesData::cashierSalesPerMinute)
        .Required()
        .Range(0, 100000);
    t.Field("@stockerShirtsPerMinute", &StaffRatesData::stockerShirtsPerMinute)
        .Required()
        .Range(0, 100000);
    t.Field("@printedPerMinute", &StaffRatesData::printedPerMinute).Required().Range(0, 100000);
    t.Field("@buyersPerMinute", &StaffRatesData::buyersPerMinute).Required().Range(0, 100000);
    t.Field("@shelfRoom", &StaffRatesData::shelfRoom).Required().Range(0, 1000000);
}

ENGINE_REGISTER(SalesData) {
    t.Field("@savedAt", &SalesData::savedAt).Required().Range(0, 1e12);
    t.Field("@salesPerMinute", &SalesData::salesPerMinute).Required().Range(0, 10000);
    t.Field("@averageSale", &SalesData::averageSale).Required().Range(0, 1e6);
}

ENGINE_REGISTER(OrderData) {
    t.Field("@merchandise", &OrderData::merchandise).Required().Range(0, 1023);
    t.Field("@patterns", &OrderData::patterns).Required().MaxLength(16).Range(0, 1023);
    t.Field("@colors", &OrderData::colors).Required().MaxLength(16).Range(0, 1023);
    t.Field("@shirts", &OrderData::shirts).Required().Range(1, 100000);
    // A range sees one field at a time; that sold does not exceed shirts is tested by CheckOrders.
    t.Field("@sold", &OrderData::sold).Required().Range(0, 100000);
    t.Field("@bonus", &OrderData::bonus).Required().Range(0, std::numeric_limits<int32_t>::max());
}

ENGINE_REGISTER(MilestonesData) {
    t.Field("@sold", &MilestonesData::sold)
        .Required()
        .MaxLength(1024)
        .Range(0, std::numeric_limits<int32_t>::max());
    t.Field("@mostPatterns", &MilestonesData::mostPatterns).Required().Range(0, 64);
    // Repeated entries and indexes past the store's own milestones are left to CheckMilestones,
    // which knows the scene.
    t.Field("@reached", &MilestonesData::reached).Required().MaxLength(256).Range(0, 255);
    t.Field("@paid", &MilestonesData::paid).Required().Range(0, MAX_COINS_PAID);
}

ENGINE_REGISTER(GiftData) {
    // Days from 1970 up to the year 4700 or so; -1 for a gift never claimed.
    t.Field("@lastClaimDay", &GiftData::lastClaimDay).Required().Range(-1, 1000000);
    t.Field("@streak", &GiftData::streak).Required().Range(0, MAX_STREAK);
    t.Field("@paid", &GiftData::paid).Required().Range(0, MAX_COINS_PAID);
}

ENGINE_REGISTER(GoalsData) {
    t.Field("@ordersFilled", &GoalsData::ordersFilled)
        .Required()
        .Range(0, std::numeric_limits<int32_t>::max());
    t.Field("@ordersPaid", &GoalsData::ordersPaid).Required().Range(0, MAX_COINS_PAID);
    t.Field("Order", &GoalsData::orders).MaxLength(8);
    t.Field("Milestones", &GoalsData::milestones).Required();
    t.Field("Gift", &GoalsData::gift).Required();
}

ENGINE_REGISTER(ProgressData) {
    t.Field("@version", &ProgressData::version)
        .Required()
        .Range(OLDEST_FORMAT_VERSION, FORMAT_VERSION);
    t.Field("Money/@value", &ProgressData::money)
        .Required()
        .Range(0, std::numeric_limits<int32_t>::max());
    t.Field("Upgrades/Upgrade", &ProgressData::upgrades).Required().MaxLength(64);
    t.Field("Designs/Design", &ProgressData::designs).Required().MaxLength(MAX_DESIGNS);
    t.Field("Shelves/Shelf", &ProgressData::shelves).Required().MaxLength(256);
    t.Field("Carried/@shirts", &ProgressData::carried)
        .Required()
        .MaxLength(1000)
        .Range(0, MAX_DESIGNS - 1);
    t.Field("Player", &ProgressData::playerPosition).Required().Range(-1000, 1000);
    // The upper limit follows the enum: Done is the highest step accepted, so a step numbered
    // after it would be refused.
    t.Field("Guide/@step", &ProgressData::guideStep)
        .Required()
        .Range(0, static_cast<double>(UI::GuideStep::Done));
    t.Field("Settings", &ProgressData::settings).Required();
    t.Field("Sales", &ProgressData::sales).Required();
    // The helpers, since version 2 (ReadProgress asks for them in such a file).
    t.Field("Staff/Rates", &ProgressData::staffRates);
    // Spots, helpers and levels may be absent even from a version 2 file; ReadProgress insists on
    // Rates alone.
    t.Field("Staff/Spot", &ProgressData::paySpots).MaxLength(256);
    t.Field("Staff/Helper", &ProgressData::helpers).MaxLength(256);
    t.Field("Staff/Level", &ProgressData::helperLevels).MaxLength(64);
    // The goals, since version 3 (ReadProgress asks for them in such a file).
    t.Field("Goals", &ProgressData::goals);
    // The rooms beside the store; older files have none, and every room is closed.
    t.Field("Rooms/Room", &ProgressData::rooms).MaxLength(16);
}

std::string EncodePixels(const std::vector<uint8_t>& rgba) {
    // Written by hand rather than by a formatted print per run: a late game's designs hold tens
    // of thousands of runs, and every save writes them all within one frame.
    static constexpr char HEX[] = "0123456789abcdef";
    // A run is its length, a star and eight hex digits in the order of the bytes, and a space
    // parts it from the next. Two pixels of 255, 0, 0, 255 and one of 0, 0, 0, 255 give 2*ff0000ff
    // 1*000000ff.
    std::string out;
    const size_t count = rgba.size() / 4;
    const uint8_t* px = rgba.data();
    auto pixel = [px](size_t i) {
        uint32_t v;
        // memcpy reads the four bytes without needing alignment. The number depends on the
        // machine's byte order, so it serves only to compare pixels.
        std::memcpy(&v, px + i * 4, 4);
        return v;
    };
    // Room for the longest run: 20 digits of a 64-bit count, the star and 8 hex digits make 29.
    char run[32];
    for (size_t i = 0; i < count;) {
        const uint32_t value = pixel(i);
        size_t j = i + 1;
        while (j < count && pixel(j) == value) ++j;
        char* at = std::to_chars(run, run + 20, j - i).ptr;
        *at++ = '*';
        // The digits are taken from the buffer rather than from value, so the text is the same
        // whatever the machine's byte order.
        for (int b = 0; b < 4; ++b) {
            const uint8_t c = px[i * 4 + static_cast<size_t>(b)];
            *at++ = HEX[c >> 4];
            *at++ = HEX[c & 15];
        }
        if (!out.empty()) out += ' ';
        out.append(run, at);
        i = j;
    }
    return out;
}

namespace {

// Walks the runs; `emit(count, value)` for each. Counts in 64 bits against what is left, so no
// count, however large, wraps past the check.
template <class Emit>
bool WalkRuns(const std::string& text, uint64_t expectedBytes, std::string& error, Emit emit) {
    // A pixel is four bytes. emit also gets the index of the run's first pixel, ahead of the count
    // and the value.
    if (expectedBytes % 4 != 0) {
        error = "a texture of " + std::to_string(expectedBytes) + " bytes is not whole pixels";
        return false;
    }
    const uint64_t pixels = expectedBytes / 4;
    uint64_t done = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        uint64_t n = 0;
        auto [star, ec] = std::from_chars(p, end, n);
        // A run needs a count that fits 64 bits and is not 0, then a star, then at least eight
        // more characters; end - star includes the star, hence 9. star >= end has to be tested
        // before *star is read.
        if (ec != std::errc() || star >= end || *star != '*' || end - star < 9 || n == 0) {
            error = "pixel runs are damaged near byte " + std::to_string(p - text.data());
            return false;
        }
        uint32_t value = 0;
        // The parse may use eight characters and has to use them all, so a short or non-hex value
        // such as ff00 fails. A space or the end of the text must follow, so a ninth digit fails
        // too.
        auto [after, ec2] = std::from_chars(star + 1, star + 9, value, 16);
        if (ec2 != std::errc() || after != star + 9 || (after < end && *after != ' ')) {
            error = "pixel runs are damaged near byte " + std::to_string(star - text.data());
            return false;
        }
        // done never exceeds pixels, so the subtraction cannot wrap, whereas done + n could. With
        // 3 of 4 pixels done, a run of 2 is refused because only 1 is left.
        if (n > pixels - done) {
            error = "more pixels than the texture holds";
            return false;
        }
        emit(done, n, value);
        done += n;
        p = after;
    }
    if (done != pixels) {
        error = "the pixels stop short: " + std::to_string(done) + " of " + std::to_string(pixels);
        return false;
    }
    return true;
}

}  // namespace

bool CheckPixels(const std::string& runs, uint64_t expectedBytes, std::string& error) {
    // An emit that does nothing makes this a dry run, which needs no memory for the pixels.
    return WalkRuns(runs, expectedBytes, error, [](uint64_t, uint64_t, uint32_t) {});
}

bool DecodePixels(const std::string& runs, uint64_t expectedBytes, std::vector<uint8_t>& rgba,
                  std::string& error) {
    rgba.clear();
    // The first walk proves that the text fills the texture exactly, so memory is taken only for
    // text that fits, and rgba stays empty on failure. The second walk can then write without
    // testing bounds.
    if (!CheckPixels(runs, expectedBytes, error)) return false;
    rgba.resize(static_cast<size_t>(expectedBytes));
    return WalkRuns(runs, expectedBytes, error, [&rgba](uint64_t at, uint64_t n, uint32_t value) {
        // The first hex pair is the highest byte of value, so the shifts restore the order
        // EncodePixels wrote: ff0000ff becomes 255, 0, 0, 255 on a machine of either byte order.
        const uint8_t px[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                               static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
        for (uint64_t k = 0; k < n; ++k)
            std::memcpy(&rgba[static_cast<size_t>((at + k) * 4)], px, 4);
    });
}

void WriteProgress(const ProgressData& d, pugi::xml_document& document) {
    document.reset();
    // Always in this game's version, whatever version the values were read from.
    ProgressData current = d;
    current.version = FORMAT_VERSION;
    WriteRecordXml(Engine::TypeOf<ProgressData>(), &current, document.append_child(PROGRESS_TYPE));
}

bool ReadProgress(const pugi::xml_document& document, ProgressData& d, std::string& error) {
    // Starting from defaults keeps the caller's old values out of fields the file leaves out.
    // After a failure d may be partly filled, so it should not be used.
    d = ProgressData{};
    pugi::xml_node root = document.document_element();
    if (std::strcmp(root.name(), PROGRESS_TYPE) != 0) {
        error = std::string("not a progress file: the root is <") + root.name() + ">";
        return false;
    }
    // The version first: a newer file is refused as such, not for the fields it may add.
    const char* version = root.attribute("version").value();
    int32_t v = 0;
    auto [end, ec] = std::from_chars(version, version + std::strlen(version), v);
    // Only a complete whole number above FORMAT_VERSION is refused here; *end has to be the
    // closing zero. An empty or malformed version, or one too large for int32_t, goes on to
    // ReadRecordXml, where the field is required and has a range.
    if (ec == std::errc() && *end == '\0' && *version && v > FORMAT_VERSION) {
        error = "format version " + std::to_string(v) + " (this game reads versions " +
                std::to_string(OLDEST_FORMAT_VERSION) + " to " + std::to_string(FORMAT_VERSION) +
                ")";
        return false;
    }
    if (!ReadRecordXml(Engine::TypeOf<ProgressData>(), &d, root, error)) return false;
    // Helpers came with version 2: such a file lists them (an older one has none).
    if (d.version >= 2 && !root.child("Staff").child("Rates")) {
        error = root.child("Staff") ? "Staff: missing <Rates>"
                                    : "missing <Staff> (a file of version 2 lists the helpers)";
        return false;
    }
    // The goals came with version 3: such a file has them (an older one starts them fresh).
    if (d.version >= 3 && !root.child("Goals")) {
        error = "missing <Goals> (a file of version 3 lists the orders, milestones and gift)";
        return false;
    }
    for (size_t i = 0; i < d.designs.size(); ++i) {
        const TextureData& t = d.designs[i].texture;
        std::string why;
        // The texture's size is known only once the record is read, so this test comes last. A 256
        // x 256 texture needs 262144 bytes, so its runs have to add up to 65536 pixels. The
        // product is taken in 64 bits.
        if (!CheckPixels(t.runs,
                         static_cast<uint64_t>(t.width) * static_cast<uint64_t>(t.height) * 4,
                         why)) {
            error = "Designs/Design[" + std::to_string(i + 1) + "] of " + d.designs[i].printer +
                    ": " + why;
            return false;
        }
    }
    return true;
}

}  // namespace Orvane::Save
