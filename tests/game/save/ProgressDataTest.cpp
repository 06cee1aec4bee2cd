// The progress file's format: what is written is read back the same, and anything incomplete
// or malformed is refused with where it went wrong.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "game/save/ProgressData.h"
#include "support/TestScene.h"

namespace {

using namespace Orvane::Save;

// The round-trip, earlier-version and refusal tests all start from this one progress. Its numbers
// double as search text: the refusal cases look for strings such as paid="37" or frameRate="30" in
// the written file and change the first match, so a value changed or repeated here can make a case
// miss its target or hit another field.
ProgressData Sample() {
    ProgressData d;
    d.money = 1234;
    d.upgrades = {{"Upgrades/Capacity", 3}, {"Upgrades/Patterns", 6}};
    DesignData design;
    design.printer = "Store/Printer1";
    design.merchandise = 2;
    design.patterns = {4, 0, 7};
    // The -1 makes the round trip cover a negative number inside a list.
    design.colors = {1, -1, 3};
    design.texture.width = 3;
    design.texture.height = 2;
    // Six pixels of four bytes, matching the 3 x 2 size above: two equal, one alone, two equal,
    // one alone. The runs come out as 2*010203ff 1*09090909 2*00000000 1*ffffff01, and the
    // damaged-runs case breaks the first of them.
    design.texture.runs = EncodePixels(
        {1, 2, 3, 255, 1, 2, 3, 255, 9, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 1});
    design.zoneShirts = 5;
    d.designs = {design};
    // The second shelf is empty: the file must keep a named shelf without shirts, not drop it.
    d.shelves = {{"Store/Shelf0", {0, 0}}, {"Store/Shelf1", {}}};
    d.carried = {0};
    // 1.25 is exact in binary, but -3.1f is not, so it comes back equal only if enough digits are
    // written.
    d.playerPosition = {1.25f, 0.0f, -3.1f};
    d.guideStep = 2;
    d.settings = {false, true, 30};
    // 1.7f is inexact too; the file shows it as 1.70000005, which is the text the not-finite case
    // searches for.
    d.sales = {1766650000, 1.7f, 3.25f};
    d.paySpots = {{"Staff/HireCashierA", true, 0}, {"Staff/StockerSpeedSpot", true, 37}};
    d.helpers = {{"Staff/CashierA", {}}, {"Staff/Stocker1", {0, 0, 0}}};
    d.helperLevels = {{"Staff/StockerSpeed", 2}};
    // The first order is part sold, 2 of 6 shirts, and the second is complete at 4 of 4. Their
    // lists differ in length, so a mix-up between the two would show.
    d.goals.orders = {{1, {2, 5}, {1, 0}, 6, 2, 150}, {0, {3}, {4}, 4, 4, 100}};
    d.goals.ordersFilled = 7;
    d.goals.ordersPaid = 900;
    d.goals.milestones = {{12, 0, 3}, 3, {0, 2}, 450};
    d.goals.gift = {20500, 4, 600};
    return d;
}

// `version="N"` as the file writes it.
std::string VersionText(int version) {
    // The closing quote matters: pugixml starts a saved document with a declaration that holds
    // version="1.0", and a search for version="1" must pass over it.
    return "version=\"" + std::to_string(version) + "\"";
}

// Saves with pugixml's default format, so nested elements are indented by tabs. The searches in
// the tests therefore stay within one tag or between neighbouring characters and never include the
// indent of this text.
std::string Text(const ProgressData& d) {
    pugi::xml_document doc;
    WriteProgress(d, doc);
    std::ostringstream out;
    doc.save(out);
    return out.str();
}

// Fails in two stages with different messages: text that pugixml cannot parse gives "not XML", and
// the rest is judged by ReadProgress. A refusal case that broke the XML by accident thus fails on
// its expected message instead of passing for the wrong reason.
bool Read(const std::string& text, ProgressData& d, std::string& error) {
    pugi::xml_document doc;
    if (!doc.load_string(text.c_str())) {
        error = "not XML";
        return false;
    }
    return ReadProgress(doc, d, error);
}

TEST(ProgressData, ReadsBackWhatItWrote) {
    const ProgressData a = Sample();
    ProgressData b;
    std::string error;
    // Asserted, like the list sizes below: after a failed read or a short list, the lines that
    // follow would index past the end of a vector.
    ASSERT_TRUE(Read(Text(a), b, error)) << error;
    EXPECT_EQ(b.money, a.money);
    ASSERT_EQ(b.upgrades.size(), 2u);
    EXPECT_EQ(b.upgrades[1].upgrade, "Upgrades/Patterns");
    EXPECT_EQ(b.upgrades[1].level, 6);
    ASSERT_EQ(b.designs.size(), 1u);
    EXPECT_EQ(b.designs[0].printer, a.designs[0].printer);
    EXPECT_EQ(b.designs[0].merchandise, 2);
    EXPECT_EQ(b.designs[0].patterns, a.designs[0].patterns);
    EXPECT_EQ(b.designs[0].colors, a.designs[0].colors);
    // The runs are compared as text; the pixels themselves are decoded in the pixel tests further
    // down.
    EXPECT_EQ(b.designs[0].texture.runs, a.designs[0].texture.runs);
    EXPECT_EQ(b.designs[0].texture.width, 3);
    EXPECT_EQ(b.designs[0].texture.height, 2);
    EXPECT_EQ(b.designs[0].zoneShirts, 5);
    ASSERT_EQ(b.shelves.size(), 2u);
    EXPECT_EQ(b.shelves[0].shirts, (std::vector<int32_t>{0, 0}));
    EXPECT_TRUE(b.shelves[1].shirts.empty());
    EXPECT_EQ(b.carried, a.carried);
    EXPECT_EQ(b.playerPosition, a.playerPosition);  // floats written to full precision
    EXPECT_EQ(b.guideStep, 2);
    EXPECT_FALSE(b.settings.soundOn);
    EXPECT_EQ(b.settings.frameRate, 30);
    EXPECT_EQ(b.sales.savedAt, a.sales.savedAt);
    EXPECT_EQ(b.sales.salesPerMinute, a.sales.salesPerMinute);
    ASSERT_EQ(b.paySpots.size(), 2u);
    EXPECT_EQ(b.paySpots[1].spot, "Staff/StockerSpeedSpot");
    EXPECT_TRUE(b.paySpots[1].offered);
    EXPECT_EQ(b.paySpots[1].paid, 37);
    ASSERT_EQ(b.helpers.size(), 2u);
    EXPECT_EQ(b.helpers[0].helper, "Staff/CashierA");
    EXPECT_TRUE(b.helpers[0].carried.empty());
    EXPECT_EQ(b.helpers[1].carried, (std::vector<int32_t>{0, 0, 0}));
    ASSERT_EQ(b.helperLevels.size(), 1u);
    EXPECT_EQ(b.helperLevels[0].level, 2);
    ASSERT_EQ(b.goals.orders.size(), 2u);
    // Both orders are compared field by field, so a failure names the field that was lost. The
    // size asserted above keeps the index in range for the orders read back.
    for (size_t i = 0; i < 2; ++i) {
        const OrderData &was = a.goals.orders[i], &is = b.goals.orders[i];
        EXPECT_EQ(is.merchandise, was.merchandise);
        EXPECT_EQ(is.patterns, was.patterns);
        EXPECT_EQ(is.colors, was.colors);
        EXPECT_EQ(is.shirts, was.shirts);
        EXPECT_EQ(is.sold, was.sold);
        EXPECT_EQ(is.bonus, was.bonus);
    }
    EXPECT_EQ(b.goals.ordersFilled, 7);
    EXPECT_EQ(b.goals.ordersPaid, 900);
    EXPECT_EQ(b.goals.milestones.sold, a.goals.milestones.sold);
    EXPECT_EQ(b.goals.milestones.mostPatterns, 3);
    EXPECT_EQ(b.goals.milestones.reached, a.goals.milestones.reached);
    EXPECT_EQ(b.goals.milestones.paid, 450);
    EXPECT_EQ(b.goals.gift.lastClaimDay, 20500);
    EXPECT_EQ(b.goals.gift.streak, 4);
    EXPECT_EQ(b.goals.gift.paid, 600);
}

// `text` without the element that starts with `open` and ends with `close`.
std::string Without(std::string text, const std::string& open, const std::string& close) {
    // The two searches are independent and each takes the first match in the whole text, so the
    // closing tag must not occur earlier than the opening one.
    const size_t from = text.find(open);
    const size_t to = text.find(close);
    // The marker stands in for the whole text when either tag is missing. It is not a progress
    // file, and callers can recognise it by its start.
    if (from == std::string::npos || to == std::string::npos) return "(no " + open + ")";
    // The length counts the closing tag as well: with the opening at 10 and an 8-character closing
    // tag at 40, 38 characters go, from 10 to 47.
    return text.erase(from, to + close.size() - from);
}

// A file of an earlier version is the same file without the parts that came later: the helpers
// with version 2, the goals with version 3. Each version's file must hold its own parts.
TEST(ProgressData, EachVersionsFileLoadsWithoutThePartsThatCameLater) {
    const std::string now = Text(Sample());
    // The lambda below replaces at the position found; if the version were not in the text,
    // replace would get npos and throw, so the test stops here with a plain failure instead.
    ASSERT_NE(now.find(VersionText(FORMAT_VERSION)), std::string::npos);
    // Makes a file of a given version out of the current one: first the number is swapped, then
    // the parts not wanted are cut. The flags are separate from the version so that a case can
    // claim a version and still lack a part which that version requires.
    auto as = [&now](int version, bool staff, bool goals) {
        std::string text = now;
        text.replace(text.find(VersionText(FORMAT_VERSION)), VersionText(FORMAT_VERSION).size(),
                     VersionText(version));
        if (!staff) text = Without(text, "<Staff>", "</Staff>");
        // Goals carries attributes, so its opening tag is matched up to the space; Staff has none
        // and is matched with its bracket.
        if (!goals) text = Without(text, "<Goals ", "</Goals>");
        return text;
    };
    struct Case {
        const char* what;
        std::string text;
        const char* error;  // null: it loads
        // Read only for the files that load. The two refused cases leave them out, which makes
        // them false, and the loop moves on before it looks at them.
        bool helpers, goals;
    } cases[] = {
        {"the first version", as(1, false, false), nullptr, false, false},
        {"the second version", as(2, true, false), nullptr, true, false},
        {"this version", as(3, true, true), nullptr, true, true},
        {"the second version without its helpers", as(2, false, false), "missing <Staff>"},
        {"the third version without its goals", as(3, true, false), "missing <Goals>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // rfind with position 0 asks only whether the text starts with the marker from Without. It
        // tells a tag that was not found apart from a real reading failure.
        ASSERT_EQ(c.text.rfind("(no ", 0), std::string::npos) << c.text;
        ProgressData d;
        std::string error;
        if (c.error) {
            EXPECT_FALSE(Read(c.text, d, error));
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(Read(c.text, d, error)) << error;
        EXPECT_EQ(d.money, 1234);
        EXPECT_EQ(d.carried, (std::vector<int32_t>{0}));
        // Parts absent from the file must come back empty, while the money and carried shirts
        // checked above load whatever the version.
        EXPECT_EQ(d.helpers.size(), c.helpers ? 2u : 0u);
        EXPECT_EQ(d.paySpots.size(), c.helpers ? 2u : 0u);
        EXPECT_EQ(d.goals.orders.size(), c.goals ? 2u : 0u);
        EXPECT_EQ(d.goals.gift.streak, c.goals ? 4 : 0);
        // Without goals the last claim day is -1 and not 0, so it differs from the streak, whose
        // value without goals is 0.
        EXPECT_EQ(d.goals.gift.lastClaimDay, c.goals ? 20500 : -1);
    }
}

TEST(ProgressData, PixelRunsKeepEveryPixel) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 1000; ++i) {
        // 1000 pixels give 142 runs of 7 and a last run of 6. The value ends at 142, so it fits a
        // byte and never repeats, and neighbouring runs cannot merge.
        const uint8_t v = static_cast<uint8_t>(i / 7);  // runs of 7, and a short one at the end
        pixels.insert(pixels.end(), {v, static_cast<uint8_t>(255 - v), 0, 255});
    }
    const std::string text = EncodePixels(pixels);
    std::vector<uint8_t> back;
    std::string error;
    // The size passed is in bytes, 4000 here, not in pixels.
    ASSERT_TRUE(DecodePixels(text, pixels.size(), back, error)) << error;
    EXPECT_EQ(back, pixels);
    // The 143 runs take 10 characters each, such as 7*00ff00ff, plus 142 spaces between them: 1572
    // characters against 4000 bytes.
    EXPECT_LT(text.size(), pixels.size());  // runs are shorter than the bytes
    // Four bytes more is one pixel more than the runs hold. The decoder must refuse this rather
    // than return a picture with its end missing.
    EXPECT_FALSE(DecodePixels(text, pixels.size() + 4, back, error));
    EXPECT_NE(error.find("stop short"), std::string::npos) << error;
    // The text as files hold it: a count, a star and the pixel in lower-case hex, a space
    // between runs; a run as long as a whole large texture is one count.
    EXPECT_EQ(EncodePixels({1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255, 0xab, 0xcd, 0xef, 0x10}),
              "3*010203ff 1*abcdef10");
    // 4096 is also the largest texture width the reader accepts. The vector holds 67108864 bytes,
    // four for each of the 16777216 pixels in the count.
    EXPECT_EQ(EncodePixels(std::vector<uint8_t>(4096u * 4096u * 4u, 0)), "16777216*00000000");
    // No pixels give no text at all, not a run with a count of zero.
    EXPECT_EQ(EncodePixels({}), "");
}

TEST(ProgressData, RefusesWhatIsNotAWholeFileOfThisVersion) {
    // Each case below makes one edit to this text, so the edit alone accounts for the refusal.
    const std::string good = Text(Sample());
    const std::string version = VersionText(FORMAT_VERSION);
    // Limits are tested just past their edge where the message states them: 17 patterns against
    // 16, 256 against 255, a streak of 100001 against 100000. The long list has 199999 spaces and
    // so 200000 empty values, since each space separates two. The wrapping count is 2^62 + 1,
    // which times 4 is 2^64 + 4 and leaves 4.
    struct Case {
        const char* what;
        std::string from, to;
        // A part of the message, usually with the path to the fault. Positions in a path count
        // from 1: the paid="37" of the second pay spot is reported at Staff/Spot[2], and the -1 in
        // "12 -1 3" at @sold[2].
        std::string error;
    } cases[] = {
        {"a newer version", version, VersionText(FORMAT_VERSION + 1),
         "format version " + std::to_string(FORMAT_VERSION + 1)},
        {"a version before the first", version, "version=\"0\"",
         "@version: expected a value from 1 to " + std::to_string(FORMAT_VERSION)},
        {"no version", version, "", "missing required field \"@version\""},
        {"coins in words", "paid=\"37\"", "paid=\"some\"",
         "Staff/Spot[2]/@paid: expected a whole number"},
        {"a helper's stack with a comma", "carried=\"0 0 0\"", "carried=\"0,0\"",
         "Staff/Helper[2]/@carried: expected a whole number"},
        {"money as words", "<Money value=\"1234\"", "<Money value=\"lots\"",
         "Money/@value: expected a whole number that fits"},
        {"negative money", "<Money value=\"1234\"", "<Money value=\"-5\"",
         "Money/@value: expected a value from 0 to"},
        {"no money", "<Money value=\"1234\" />", "", "missing required field \"Money/@value\""},
        {"money twice", "<Money value=\"1234\" />", "<Money value=\"1234\" /><Money value=\"9\" />",
         "<Money> appears more than once"},
        {"an attribute twice", "level=\"3\"", "level=\"3\" level=\"6\"",
         "the attribute level is given 2 times"},
        {"an unknown attribute", "<Money value=\"1234\"", "<Money value=\"1234\" bonus=\"7\"",
         "Money: unknown attribute bonus"},
        {"an unknown element", "<Upgrades>", "<Upgrades><Gift/>",
         "Upgrades: unknown element <Gift>"},
        {"stray text", "<Upgrades>", "<Upgrades>free money", "Upgrades: unexpected text"},
        {"a level with a tail", "level=\"3\"", "level=\"3x\"",
         "Upgrades/Upgrade[1]/@level: expected a whole number"},
        {"a broken pattern list", "patterns=\"4 0 7\"", "patterns=\"4,0,7\"",
         "Designs/Design[1]/@patterns: expected a whole number"},
        {"a list with a double space", "patterns=\"4 0 7\"", "patterns=\"4  7\"",
         "@patterns: expected a whole number that fits for \"@patterns\", got \"\""},
        {"a list too long to build", "patterns=\"4 0 7\"",
         "patterns=\"" + std::string(199999, ' ') + "\"", "lists 200000 values, more than 64"},
        {"a texture without a height", "height=\"2\"", "",
         "missing required field \"@height\" of SavedTexture"},
        {"a huge texture", "width=\"3\"", "width=\"99999\"",
         "Texture/@width: expected a value from 1 to 4096"},
        {"damaged pixel runs", "*01020", "*0x020", "pixel runs are damaged"},
        // The count wraps to 4 pixels in 64 bits when multiplied by the 4 bytes of a pixel.
        {"a run count that wraps", "width=\"3\" height=\"2\">",
         "width=\"1\" height=\"1\">4611686018427387905*ffffffff ",
         "more pixels than the texture holds"},
        {"a yes-no as a number", "soundOn=\"false\"", "soundOn=\"0\"",
         "Settings/@soundOn: expected true or false"},
        {"no settings", "<Settings", "<Setting", "unknown element <Setting>"},
        {"a frame rate out of range", "frameRate=\"30\"", "frameRate=\"1000\"",
         "Settings/@frameRate: expected a value from 30 to 60"},
        {"a clock in words", "savedAt=\"1766650000\"", "savedAt=\"today\"",
         "Sales/@savedAt: expected a whole number"},
        {"a sales rate that is not finite", "salesPerMinute=\"1.70000005\"",
         "salesPerMinute=\"inf\"", "Sales/@salesPerMinute: expected a finite number"},
        {"a player far away", "<Player x=\"1.25\"", "<Player x=\"5000\"",
         "Player[1]: expected a value from -1000 to 1000"},
        {"an order's merchandise in words", "merchandise=\"1\" patterns=\"2 5\"",
         "merchandise=\"tote\" patterns=\"2 5\"",
         "Goals/Order[1]/@merchandise: expected a whole number"},
        {"an order without its bonus", " bonus=\"150\"", "",
         "missing required field \"@bonus\" of SavedOrder"},
        {"an order of no shirts", "shirts=\"6\"", "shirts=\"0\"",
         "Goals/Order[1]/@shirts: expected a value from 1"},
        {"an order of many patterns", "patterns=\"2 5\"",
         "patterns=\"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\"", "lists 17 values, more than 16"},
        {"a negative sale count", "sold=\"12 0 3\"", "sold=\"12 -1 3\"",
         "Goals/Milestones/@sold[2]: expected a value from 0"},
        {"a milestone past any list", "reached=\"0 2\"", "reached=\"0 256\"",
         "Goals/Milestones/@reached[2]: expected a value from 0 to 255"},
        {"a negative streak", "streak=\"4\"", "streak=\"-4\"",
         "Goals/Gift/@streak: expected a value from 0"},
        {"a streak of centuries", "streak=\"4\"", "streak=\"100001\"",
         "Goals/Gift/@streak: expected a value from 0 to 100000"},
        {"no gift", "<Gift ", "<Present ", "Goals: unknown element <Present>"},
        {"two gifts", "<Gift ", "<Gift lastClaimDay=\"1\" streak=\"1\" paid=\"0\" /><Gift ",
         "<Gift> appears more than once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = good;
        const size_t at = text.find(c.from);
        // Catches a case whose search text is no longer what the writer produces; otherwise
        // replace would throw on npos.
        ASSERT_NE(at, std::string::npos) << c.from;
        // Only the first match changes, so the search text must be long enough to reach the
        // intended field first. That is why the order's merchandise is searched together with its
        // patterns.
        text.replace(at, c.from.size(), c.to);
        ProgressData d;
        std::string error;
        EXPECT_FALSE(Read(text, d, error));
        // Being refused is not enough: the message must be the expected one, or another check may
        // have caught the edit first.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    ProgressData d;
    std::string error;
    // Well-formed XML with a different root element, which no edit in the table covers.
    EXPECT_FALSE(Read("<Inventory/>", d, error));
    EXPECT_NE(error.find("not a progress file"), std::string::npos) << error;
}

}  // namespace

namespace {

// A file the game wrote before its records were described through the registry (four minutes of
// the bot's play, format version 1): it reads, and writes back byte for byte in this version, which
// only adds the helpers' and the goals' parts.
TEST(ProgressData, AnEarlierGamesFileReadsAndWritesBackTheSame) {
    // Binary mode keeps the line endings as they are on disk, which the byte comparison at the end
    // depends on.
    std::ifstream in(TestSupport::FixturesDir() / "saves" / "autoplay-240s.xml", std::ios::binary);
    ASSERT_TRUE(in);
    // The extra parentheses around the first iterator are needed: without them this line would
    // declare a function instead of a string.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ProgressData d;
    std::string error;
    ASSERT_TRUE(Read(text, d, error)) << error;
    EXPECT_EQ(d.money, 182);
    ASSERT_EQ(d.upgrades.size(), 4u);
    EXPECT_EQ(d.upgrades[0].upgrade, "Upgrades/Capacity");
    ASSERT_FALSE(d.designs.empty());
    EXPECT_EQ(d.designs[0].texture.width, 256);
    std::vector<uint8_t> pixels;
    // 256 x 256 pixels of 4 bytes are 262144 bytes. Comparing text alone would not show that the
    // stored runs still decode.
    EXPECT_TRUE(DecodePixels(d.designs[0].texture.runs, 256 * 256 * 4, pixels, error)) << error;
    pugi::xml_document doc;
    WriteProgress(d, doc);
    std::ostringstream out;
    // Two spaces of indent, as in the fixture; the default tabs used by Text would make nearly all
    // lines differ.
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    std::string expected = text;
    // 11 is the length of version="1" with its quotes. Only the number may differ between the file
    // read and the file written.
    expected.replace(expected.find("version=\"1\""), 11,
                     "version=\"" + std::to_string(FORMAT_VERSION) + "\"");
    std::string written = out.str();
    // The parts that came after the file's version, as a new game has them.
    written = Without(written, "  <Staff>", "</Staff>\n");
    // The indent before and the line break after are cut too, or a blank remainder would spoil the
    // comparison. If a cut fails, the text becomes the marker, and the assertion on the rooms
    // below stops the test.
    written = Without(written, "  <Goals ", "</Goals>\n");
    // The rooms came later too: none in such a file, an empty list when written back.
    const size_t rooms = written.find("  <Rooms />\n");
    ASSERT_NE(rooms, std::string::npos);
    // 12 characters: two spaces, nine for the empty element and the line break.
    written.erase(rooms, 12);
    // Compared inside EXPECT_TRUE so that a failure prints the short message; EXPECT_EQ would
    // print both files with their pixel runs.
    EXPECT_TRUE(written == expected) << "the file written differs from the file read";
}

}  // namespace
