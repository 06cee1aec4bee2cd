#include "game/save/ProgressData.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "engine/core/Chars.h"

namespace Orvane::Save {

namespace {

// --- Writing ------------------------------------------------------------------------------------

void Vec3(pugi::xml_node node, const glm::vec3& v) {
    node.append_attribute("x") = v.x;
    node.append_attribute("y") = v.y;
    node.append_attribute("z") = v.z;
}

std::string Ints(const std::vector<int32_t>& values) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ' ';
        out += std::to_string(values[i]);
    }
    return out;
}

// --- Reading ------------------------------------------------------------------------------------

// Reading stops at the first problem; `where` names the element for the message.
class Reader {
public:
    std::string error;

    bool Fail(const std::string& where, const std::string& what) {
        if (error.empty()) error = where + ": " + what;
        return false;
    }
    pugi::xml_node Child(pugi::xml_node parent, const char* name, const std::string& where) {
        pugi::xml_node child = parent.child(name);
        if (!child) Fail(where, std::string("missing <") + name + ">");
        return child;
    }
    const char* Text(pugi::xml_node node, const char* attribute, const std::string& where) {
        pugi::xml_attribute a = node.attribute(attribute);
        if (!a) {
            Fail(where, std::string("missing attribute ") + attribute);
            return nullptr;
        }
        return a.value();
    }
    template <class T>
    bool Number(pugi::xml_node node, const char* attribute, const std::string& where, T& out) {
        const char* text = Text(node, attribute, where);
        if (!text) return false;
        const char* end = text + std::strlen(text);
        auto [ptr, ec] = Engine::FromChars(text, end, out);
        if (ec != std::errc() || ptr != end || ptr == text)
            return Fail(where, std::string(attribute) + " is not a number: \"" + text + "\"");
        return true;
    }
    bool Bool(pugi::xml_node node, const char* attribute, const std::string& where, bool& out) {
        const char* text = Text(node, attribute, where);
        if (!text) return false;
        if (std::strcmp(text, "true") == 0)
            out = true;
        else if (std::strcmp(text, "false") == 0)
            out = false;
        else
            return Fail(where,
                        std::string(attribute) + " must be true or false, got \"" + text + "\"");
        return true;
    }
    bool String(pugi::xml_node node, const char* attribute, const std::string& where,
                std::string& out) {
        const char* text = Text(node, attribute, where);
        if (!text) return false;
        out = text;
        return true;
    }
    bool Vec3(pugi::xml_node node, const std::string& where, glm::vec3& v) {
        return Number(node, "x", where, v.x) && Number(node, "y", where, v.y) &&
               Number(node, "z", where, v.z);
    }
    bool IntList(pugi::xml_node node, const char* attribute, const std::string& where,
                 std::vector<int32_t>& out) {
        const char* text = Text(node, attribute, where);
        if (!text) return false;
        out.clear();
        const char* p = text;
        const char* end = text + std::strlen(text);
        while (p < end) {
            if (*p == ' ') {
                ++p;
                continue;
            }
            int32_t v = 0;
            auto [next, ec] = Engine::FromChars(p, end, v);
            if (ec != std::errc() || (next < end && *next != ' '))
                return Fail(where, std::string(attribute) + " is not a list of whole numbers: \"" +
                                       text + "\"");
            out.push_back(v);
            p = next;
        }
        return true;
    }
};

}  // namespace

std::string EncodePixels(const std::vector<uint8_t>& rgba) {
    std::string out;
    const size_t count = rgba.size() / 4;
    char run[32];
    for (size_t i = 0; i < count;) {
        size_t j = i + 1;
        while (j < count && std::memcmp(&rgba[j * 4], &rgba[i * 4], 4) == 0) ++j;
        std::snprintf(run, sizeof run, "%zu*%02x%02x%02x%02x", j - i, rgba[i * 4], rgba[i * 4 + 1],
                      rgba[i * 4 + 2], rgba[i * 4 + 3]);
        if (!out.empty()) out += ' ';
        out += run;
        i = j;
    }
    return out;
}

bool DecodePixels(const std::string& text, size_t expectedBytes, std::vector<uint8_t>& rgba,
                  std::string& error) {
    rgba.clear();
    rgba.reserve(expectedBytes);
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        size_t n = 0;
        auto [star, ec] = Engine::FromChars(p, end, n);
        if (ec != std::errc() || star >= end || *star != '*' || end - star < 9 || n == 0) {
            error = "pixel runs are damaged near byte " + std::to_string(p - text.data());
            return false;
        }
        uint32_t value = 0;
        auto [after, ec2] = std::from_chars(star + 1, star + 9, value, 16);
        if (ec2 != std::errc() || after != star + 9 || (after < end && *after != ' ')) {
            error = "pixel runs are damaged near byte " + std::to_string(star - text.data());
            return false;
        }
        if (rgba.size() + n * 4 > expectedBytes) {
            error = "more pixels than the texture holds";
            return false;
        }
        const uint8_t px[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                               static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
        for (size_t k = 0; k < n; ++k) rgba.insert(rgba.end(), px, px + 4);
        p = after;
    }
    if (rgba.size() != expectedBytes) {
        error = "the pixels stop short: " + std::to_string(rgba.size() / 4) + " of " +
                std::to_string(expectedBytes / 4);
        return false;
    }
    return true;
}

void WriteProgress(const ProgressData& d, pugi::xml_document& document) {
    document.reset();
    pugi::xml_node root = document.append_child(PROGRESS_TYPE);
    root.append_attribute("version") = FORMAT_VERSION;
    root.append_child("Money").append_attribute("value") = d.money;
    pugi::xml_node upgrades = root.append_child("Upgrades");
    for (const UpgradeData& u : d.upgrades) {
        pugi::xml_node n = upgrades.append_child("Upgrade");
        n.append_attribute("path") = u.upgrade.c_str();
        n.append_attribute("level") = u.level;
    }
    pugi::xml_node designs = root.append_child("Designs");
    for (const DesignData& design : d.designs) {
        pugi::xml_node n = designs.append_child("Design");
        n.append_attribute("printer") = design.printer.c_str();
        n.append_attribute("merchandise") = design.merchandise;
        n.append_attribute("patterns") = Ints(design.patterns).c_str();
        n.append_attribute("colors") = Ints(design.colors).c_str();
        n.append_attribute("zoneShirts") = design.zoneShirts;
        pugi::xml_node tex = n.append_child("Texture");
        tex.append_attribute("width") = design.width;
        tex.append_attribute("height") = design.height;
        tex.text() = EncodePixels(design.pixels).c_str();
    }
    pugi::xml_node shelves = root.append_child("Shelves");
    for (const ShelfData& s : d.shelves) {
        pugi::xml_node n = shelves.append_child("Shelf");
        n.append_attribute("path") = s.shelf.c_str();
        n.append_attribute("shirts") = Ints(s.shirts).c_str();
    }
    root.append_child("Carried").append_attribute("shirts") = Ints(d.carried).c_str();
    Vec3(root.append_child("Player"), d.playerPosition);
    root.append_child("Guide").append_attribute("step") = d.guideStep;
    pugi::xml_node settings = root.append_child("Settings");
    settings.append_attribute("soundOn") = d.settings.soundOn;
    settings.append_attribute("vibrationOn") = d.settings.vibrationOn;
    settings.append_attribute("frameRate") = d.settings.frameRate;
    pugi::xml_node sales = root.append_child("Sales");
    sales.append_attribute("savedAt") = static_cast<long long>(d.sales.savedAt);
    sales.append_attribute("salesPerMinute") = d.sales.salesPerMinute;
    sales.append_attribute("averageSale") = d.sales.averageSale;
    pugi::xml_node staff = root.append_child("Staff");
    pugi::xml_node rates = staff.append_child("Rates");
    rates.append_attribute("cashierSalesPerMinute") = d.staffRates.cashierSalesPerMinute;
    rates.append_attribute("stockerShirtsPerMinute") = d.staffRates.stockerShirtsPerMinute;
    rates.append_attribute("printedPerMinute") = d.staffRates.printedPerMinute;
    rates.append_attribute("buyersPerMinute") = d.staffRates.buyersPerMinute;
    rates.append_attribute("shelfRoom") = d.staffRates.shelfRoom;
    for (const PaySpotData& spot : d.paySpots) {
        pugi::xml_node n = staff.append_child("Spot");
        n.append_attribute("path") = spot.spot.c_str();
        n.append_attribute("offered") = spot.offered;
        n.append_attribute("paid") = spot.paid;
    }
    for (const HelperData& helper : d.helpers) {
        pugi::xml_node n = staff.append_child("Helper");
        n.append_attribute("path") = helper.helper.c_str();
        n.append_attribute("carried") = Ints(helper.carried).c_str();
    }
    for (const UpgradeData& level : d.helperLevels) {
        pugi::xml_node n = staff.append_child("Level");
        n.append_attribute("path") = level.upgrade.c_str();
        n.append_attribute("level") = level.level;
    }
}

bool ReadProgress(const pugi::xml_document& document, ProgressData& d, std::string& error) {
    Reader r;
    d = ProgressData{};
    pugi::xml_node root = document.document_element();
    if (std::strcmp(root.name(), PROGRESS_TYPE) != 0) {
        error = std::string("not a progress file: the root is <") + root.name() + ">";
        return false;
    }
    int32_t version = 0;
    if (!r.Number(root, "version", PROGRESS_TYPE, version)) {
        error = r.error;
        return false;
    }
    if (version < OLDEST_FORMAT_VERSION || version > FORMAT_VERSION) {
        error = "format version " + std::to_string(version) + " (this game reads versions " +
                std::to_string(OLDEST_FORMAT_VERSION) + " to " + std::to_string(FORMAT_VERSION) +
                ")";
        return false;
    }
    bool ok = true;
    if (pugi::xml_node n = r.Child(root, "Money", "file"))
        ok = r.Number(n, "value", "Money", d.money);
    else
        ok = false;
    if (pugi::xml_node list = ok ? r.Child(root, "Upgrades", "file") : pugi::xml_node()) {
        for (pugi::xml_node n : list.children("Upgrade")) {
            UpgradeData u;
            ok = ok && r.String(n, "path", "Upgrade", u.upgrade) &&
                 r.Number(n, "level", "Upgrade " + u.upgrade, u.level);
            d.upgrades.push_back(u);
        }
    } else
        ok = false;
    if (pugi::xml_node list = ok ? r.Child(root, "Designs", "file") : pugi::xml_node()) {
        for (pugi::xml_node n : list.children("Design")) {
            if (!ok) break;
            DesignData design;
            ok = r.String(n, "printer", "Design", design.printer);
            const std::string where = "Design of " + design.printer;
            ok = ok && r.Number(n, "merchandise", where, design.merchandise) &&
                 r.IntList(n, "patterns", where, design.patterns) &&
                 r.IntList(n, "colors", where, design.colors) &&
                 r.Number(n, "zoneShirts", where, design.zoneShirts);
            pugi::xml_node tex = ok ? r.Child(n, "Texture", where) : pugi::xml_node();
            ok = ok && tex && r.Number(tex, "width", where, design.width) &&
                 r.Number(tex, "height", where, design.height);
            if (ok && (design.width < 1 || design.height < 1 || design.width > 4096 ||
                       design.height > 4096))
                ok = r.Fail(where, "texture size " + std::to_string(design.width) + "x" +
                                       std::to_string(design.height) + " is out of range");
            if (ok) {
                std::string why;
                const size_t bytes =
                    static_cast<size_t>(design.width) * static_cast<size_t>(design.height) * 4;
                if (!DecodePixels(tex.text().get(), bytes, design.pixels, why))
                    ok = r.Fail(where, why);
            }
            d.designs.push_back(std::move(design));
        }
    } else
        ok = false;
    if (pugi::xml_node list = ok ? r.Child(root, "Shelves", "file") : pugi::xml_node()) {
        for (pugi::xml_node n : list.children("Shelf")) {
            ShelfData s;
            ok = ok && r.String(n, "path", "Shelf", s.shelf) &&
                 r.IntList(n, "shirts", "Shelf " + s.shelf, s.shirts);
            d.shelves.push_back(std::move(s));
        }
    } else
        ok = false;
    if (pugi::xml_node n = ok ? r.Child(root, "Carried", "file") : pugi::xml_node())
        ok = r.IntList(n, "shirts", "Carried", d.carried);
    else
        ok = false;
    if (pugi::xml_node n = ok ? r.Child(root, "Player", "file") : pugi::xml_node())
        ok = r.Vec3(n, "Player", d.playerPosition);
    else
        ok = false;
    if (pugi::xml_node n = ok ? r.Child(root, "Guide", "file") : pugi::xml_node())
        ok = r.Number(n, "step", "Guide", d.guideStep);
    else
        ok = false;
    if (pugi::xml_node n = ok ? r.Child(root, "Settings", "file") : pugi::xml_node())
        ok = r.Bool(n, "soundOn", "Settings", d.settings.soundOn) &&
             r.Bool(n, "vibrationOn", "Settings", d.settings.vibrationOn) &&
             r.Number(n, "frameRate", "Settings", d.settings.frameRate);
    else
        ok = false;
    if (pugi::xml_node n = ok ? r.Child(root, "Sales", "file") : pugi::xml_node())
        ok = r.Number(n, "savedAt", "Sales", d.sales.savedAt) &&
             r.Number(n, "salesPerMinute", "Sales", d.sales.salesPerMinute) &&
             r.Number(n, "averageSale", "Sales", d.sales.averageSale);
    else
        ok = false;
    // Helpers came with version 2; an older file has none.
    if (pugi::xml_node staff = ok && version >= 2 ? r.Child(root, "Staff", "file") : pugi::xml_node()) {
        if (pugi::xml_node n = r.Child(staff, "Rates", "Staff")) {
            StaffRatesData& rates = d.staffRates;
            ok = r.Number(n, "cashierSalesPerMinute", "Rates", rates.cashierSalesPerMinute) &&
                 r.Number(n, "stockerShirtsPerMinute", "Rates", rates.stockerShirtsPerMinute) &&
                 r.Number(n, "printedPerMinute", "Rates", rates.printedPerMinute) &&
                 r.Number(n, "buyersPerMinute", "Rates", rates.buyersPerMinute) &&
                 r.Number(n, "shelfRoom", "Rates", rates.shelfRoom);
        } else {
            ok = false;
        }
        for (pugi::xml_node n : staff.children("Spot")) {
            PaySpotData spot;
            ok = ok && r.String(n, "path", "Spot", spot.spot) &&
                 r.Bool(n, "offered", "Spot " + spot.spot, spot.offered) &&
                 r.Number(n, "paid", "Spot " + spot.spot, spot.paid);
            d.paySpots.push_back(std::move(spot));
        }
        for (pugi::xml_node n : staff.children("Helper")) {
            HelperData helper;
            ok = ok && r.String(n, "path", "Helper", helper.helper) &&
                 r.IntList(n, "carried", "Helper " + helper.helper, helper.carried);
            d.helpers.push_back(std::move(helper));
        }
        for (pugi::xml_node n : staff.children("Level")) {
            UpgradeData level;
            ok = ok && r.String(n, "path", "Level", level.upgrade) &&
                 r.Number(n, "level", "Level " + level.upgrade, level.level);
            d.helperLevels.push_back(std::move(level));
        }
    } else if (version >= 2) {
        ok = false;
    }
    if (!ok) error = r.error.empty() ? "the file is incomplete" : r.error;
    return ok;
}

}  // namespace Orvane::Save
