// Progress files made to hurt the game, and the places around the file that can: each crafted
// file is refused and set aside byte for byte (or, where the value is merely out of place, put
// right), the game starts, and nothing outside the file is touched.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "SaveFixtures.h"
#include "engine/core/Log.h"
#include "game/core/GameManager.h"
#include "game/customers/CustomersGenerationManager.h"
#include "game/player/PlayerMovement.h"
#include "game/save/ProgressManager.h"
#include "game/save/ProgressSession.h"
#include "game/save/ProgressState.h"
#include "game/save/SaveNotice.h"
#include "game/store/printers/PrintersManager.h"
#include "game/upgrades/UpgradesManager.h"

namespace {

using namespace ContentTest;
using Orvane::Save::ProgressManager;
using Orvane::Save::ProgressSession;
namespace fs = std::filesystem;

// The fixture is read from disk at the first call and kept, so the many cases that start from it
// share one text. The reference is const: a case builds its own changed copy, through Replace or a
// local string. With one deliberate change per file, a refusal can be traced to that change.
const std::string& RealSave() {
    static const std::string s_text =
        ReadText(TestSupport::FixturesDir() / "saves" / "autoplay-240s.xml");
    return s_text;
}

// The folder holds no file, so this game has nothing to resume and the player stands where a new
// game puts them. The position is returned by value because the game and its folder are gone once
// this returns.
glm::vec3 StartPosition() {
    SaveFolder none;
    KeptGame game(none.File());
    game.Step(3);
    return game.world.FindObjectOfType<Orvane::PlayerSystem::PlayerMovement>()
        ->GetTransform()
        .Position();
}

// The clock is handed to the game as a plain function pointer, which cannot capture a local, so
// the time lives here. Set it before the game is built.
int64_t s_now = 0;
int64_t Clock() {
    return s_now;
}

// A file the game must refuse: the reason it gives, and that the refused file is kept as it was.
struct Refused {
    const char* name;
    // Called inside the loop, so each large text exists only while its own case runs.
    std::function<std::string()> make;
    // Looked for as a part of the log, so it needs only the words that tell this refusal from the
    // others.
    const char* reason;
};

TEST(HostileSave, ImpossibleFilesAreSetAsideWholeAndTheGameStartsNew) {
    const Refused cases[] = {
        {"a run count that wraps its size check",
         [] {
             // The crafted texture goes in front of the real one, which stays, so the design now
             // has two. The expected refusal is the repeated element, whatever the run count says.
             return Replace(RealSave(), "<Texture width=\"256\" height=\"256\">",
                            "<Texture width=\"1\" height=\"1\">4611686018427387905*ffffffff "
                            "</Texture><Texture width=\"256\" height=\"256\">");
         },
         "<Texture> appears more than once"},
        {"a 1x1 texture whose one run overflows",
         [] {
             // Here the real texture is replaced, so the run itself must be judged. The count is
             // 2^62 + 1: at four bytes a pixel that is 2^64 + 4, which wraps to 4 in 64 bits,
             // exactly the size of a 1x1 texture. Only a check that does not multiply first sees
             // that it is too many.
             std::string t = RealSave();
             const size_t a = t.find("<Texture width=\"256\" height=\"256\">");
             const size_t b = t.find("</Texture>", a);
             return t.replace(a, b - a,
                              "<Texture width=\"1\" height=\"1\">4611686018427387905*ffffffff");
         },
         "more pixels than the texture holds"},
        {"a hundred huge designs",
         [] {
             // Each design is consistent in itself: 4096 x 4096 is 16777216 pixels, the length of
             // its one run. Unpacked at four bytes a pixel, each would take 64 MiB, so the refusal
             // has to come from the number of designs.
             std::string designs;
             for (int i = 0; i < 100; ++i)
                 designs += "<Design printer=\"Store/Printer" + std::to_string(i) +
                            "\" merchandise=\"0\" patterns=\"\" colors=\"\" "
                            "zoneShirts=\"0\"><Texture width=\"4096\" "
                            "height=\"4096\">16777216*ff0000ff</Texture></Design>";
             std::string t = RealSave();
             // The 9 is the length of "<Designs>": the tag stays and only what lies between it and
             // its closing tag is replaced.
             const size_t a = t.find("<Designs>") + 9;
             return t.replace(a, t.find("</Designs>") - a, designs);
         },
         "<Design> appears 100 times, more than 64"},
        {"huge designs on printers that do not exist",
         [] {
             // The texture's run matches its size, which leaves the printer's name as the thing to
             // refuse. The real designs follow it unchanged.
             return Replace(RealSave(), "<Designs>",
                            "<Designs><Design printer=\"Store/Printer9\" merchandise=\"0\" "
                            "patterns=\"\" colors=\"\" "
                            "zoneShirts=\"0\"><Texture width=\"4096\" "
                            "height=\"4096\">16777216*ff0000ff</Texture></Design>");
         },
         "no printer \"Store/Printer9\""},
        {"an upgrade line missing",
         [] {
             return Replace(RealSave(), "<Upgrade path=\"Upgrades/Patterns\" level=\"1\" />", "");
         },
         "the upgrade \"Upgrades/Patterns\" is not listed"},
        {"a file of the second version without an upgrade added since the first",
         [] {
             // A file of version 1 may lack this upgrade, as the untouched fixture does and still
             // resumes; one that says version 2 may not. The staff rates are added so that the
             // missing upgrade is what remains to refuse.
             const std::string staff =
                 "<Staff><Rates cashierSalesPerMinute=\"0\" stockerShirtsPerMinute=\"0\" "
                 "printedPerMinute=\"0\" "
                 "buyersPerMinute=\"0\" shelfRoom=\"0\" /></Staff></PrintShopProgress>";
             return Replace(Replace(RealSave(), "<PrintShopProgress version=\"1\">",
                                    "<PrintShopProgress version=\"2\">"),
                            "</PrintShopProgress>", staff);
         },
         "the upgrade \"Upgrades/WalkSpeed\" is not listed"},
        {"the capacity line missing",
         [] {
             return Replace(RealSave(), "<Upgrade path=\"Upgrades/Capacity\" level=\"1\" />", "");
         },
         "the upgrade \"Upgrades/Capacity\" is not listed"},
        {"shirts above the capacity",
         [] {
             // Fifteen entries, one per carried shirt. It is their number that breaks the rule,
             // not their values.
             return Replace(RealSave(), "<Carried shirts=\"\" />",
                            "<Carried shirts=\"0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\" />");
         },
         "above the capacity"},
        {"ten thousand shirts on a printer's floor",
         [] { return Replace(RealSave(), "zoneShirts=\"108\"", "zoneShirts=\"10000\""); },
         "which holds 108"},
        {"shirts on a shelf of a store size not bought",
         [] {
             // The fixture already lists this shelf with no shirts, which is accepted at store
             // size 0. Two shirts on it are not.
             return Replace(RealSave(), "<Shelf path=\"Store/Shelf8\" shirts=\"\"",
                            "<Shelf path=\"Store/Shelf8\" shirts=\"0 0\"");
         },
         "the shelf \"Store/Shelf8\" holds shirts, but the store of size 0 has no such shelf"},
        {"a hundred thousand patterns",
         [] {
             // The first value is written without a space and the loop adds 99999 more, which
             // makes 100000.
             std::string many = "0";
             for (int i = 1; i < 100000; ++i) many += " 0";
             return Replace(RealSave(), "patterns=\"1\"", "patterns=\"" + many + "\"");
         },
         "lists 100000 values, more than 64"},
        {"an element twice",
         [] {
             // Neither value wins: taking the first or the last would let the file say two things,
             // so the whole file is refused.
             return Replace(RealSave(), "<Money value=\"182\" />",
                            "<Money value=\"182\" /><Money value=\"999999\" />");
         },
         "<Money> appears more than once"},
        {"an attribute twice",
         [] {
             // pugixml keeps both attributes and a lookup by name returns the first, so a repeat
             // goes unnoticed unless the attributes are counted.
             return Replace(RealSave(), "<Money value=\"182\"",
                            "<Money value=\"182\" value=\"999999\"");
         },
         "the attribute value is given 2 times"},
        {"negative money",
         [] { return Replace(RealSave(), "<Money value=\"182\"", "<Money value=\"-5\""); },
         "Money/@value: expected a value from 0"},
        {"a sales rate past any shop",
         [] {
             // 1e9 is a well-formed number, so the range must catch it, not the parsing. The limit
             // itself is allowed: a later test resumes with a rate of exactly 10000.
             return Replace(RealSave(), "salesPerMinute=\"11.3564663\"", "salesPerMinute=\"1e9\"");
         },
         "Sales/@salesPerMinute: expected a value from 0 to 10000"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so exactly one set-aside file can be expected below.
        SaveFolder folder;
        const std::string text = c.make();
        // A text that begins like this is a failed set-up, not a progress file. The game would
        // refuse it too, but for the wrong reason.
        ASSERT_EQ(text.rfind("(test set-up", 0), std::string::npos) << text;
        { std::ofstream(folder.File(), std::ios::binary) << text; }
        // Listening starts before the game is built, because the file is judged while the game
        // starts.
        LogLines log;
        KeptGame game(folder.File());
        game.Step(3);
        EXPECT_EQ(game.Progress().StartState(), "set aside");
        EXPECT_NE(log.Joined().find(c.reason), std::string::npos) << log.Joined().substr(0, 600);
        const auto aside = folder.SetAside();
        ASSERT_EQ(aside.size(), 1u);
        // Compared inside EXPECT_TRUE so that a mismatch does not print two whole save files.
        EXPECT_TRUE(ReadText(aside[0]) == text) << "the set-aside file must be the file as it was";
        EXPECT_EQ(Orvane::GameManager::Instance->money, 0) << "a new game";
    }
}

// A file far over the size of any save is refused by its size, before a byte of it is read.
TEST(HostileSave, AHugeFileIsRefusedUnread) {
    SaveFolder folder;
    { std::ofstream(folder.File()) << "<PrintShopProgress"; }
    // Truncating upwards lengthens the file with zeros that take no disk space.
    ASSERT_EQ(::truncate(folder.File().c_str(), off_t{200} << 20), 0);  // 200 MB, sparse
    LogLines log;
    KeptGame game(folder.File());
    game.Step(3);
    EXPECT_EQ(game.Progress().StartState(), "set aside");
    // 200 x 2^20 is 209715200 and the limit is 2^24. The text is also broken XML, so a message
    // about size shows which check came first.
    EXPECT_NE(log.Joined().find("209715200 bytes, over the limit of 16777216"), std::string::npos)
        << log.Joined();
    const auto aside = folder.SetAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fs::file_size(aside[0]), uintmax_t{200} << 20);
}

// Values that are possible in themselves but not here are put right, and the rest resumes.
TEST(HostileSave, AnOutOfPlacePlayerStartsAtTheStartAndTakingsStayWithinTheShop) {
    const glm::vec3 start = StartPosition();
    struct Place {
        const char* name;
        // Null means the place depends on the scene and is worked out in the loop.
        const char* player;
    } places[] = {
        {"far off the floor", "<Player x=\"500\" y=\"0\" z=\"500\" />"},
        {"high in the air", "<Player x=\"7.48779869\" y=\"999\" z=\"-11.9906683\" />"},
        {"inside a printer", nullptr},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        SaveFolder folder;
        std::string player = p.player ? p.player : "";
        if (!p.player) {
            // Where the first printer stands, at floor height.
            KeptGame probe((folder.path / "probe.xml"));
            probe.Step(1);
            // The probe keeps its progress in a file of its own and ends with this block, before
            // the game under test is built.
            const glm::vec3 at = probe.Find("Store/Printer0")->GetTransform().Position();
            player = "<Player x=\"" + std::to_string(at.x) + "\" y=\"0.02\" z=\"" +
                     std::to_string(at.z) + "\" />";
        }
        const std::string text = Replace(
            RealSave(), "<Player x=\"7.48779869\" y=\"0.0200001001\" z=\"-11.9906683\" />", player);
        ASSERT_EQ(text.rfind("(test set-up", 0), std::string::npos);
        { std::ofstream(folder.File(), std::ios::binary) << text; }
        KeptGame game(folder.File());
        game.Step(3);
        // A wrong place costs the player only the place: the file is still resumed, not set aside.
        EXPECT_EQ(game.Progress().StartState(), "resumed");
        const glm::vec3 now = game.world.FindObjectOfType<Orvane::PlayerSystem::PlayerMovement>()
                                  ->GetTransform()
                                  .Position();
        EXPECT_LT(glm::length(now - start), 0.5f) << now.x << " " << now.y << " " << now.z;
    }
    {
        // The other half of the rule: a usable place is not moved to the start.
        SCOPED_TRACE("the saved place on the floor is kept");
        SaveFolder folder;
        { std::ofstream(folder.File(), std::ios::binary) << RealSave(); }
        KeptGame game(folder.File());
        game.Step(1);
        const glm::vec3 now = game.world.FindObjectOfType<Orvane::PlayerSystem::PlayerMovement>()
                                  ->GetTransform()
                                  .Position();
        EXPECT_LT(glm::length(now - glm::vec3(7.48779869f, 0.02f, -11.9906683f)), 0.2f);
    }
    {
        SCOPED_TRACE("a sale of a million coins a minute since 1970");
        SaveFolder folder;
        std::string text =
            Replace(RealSave(),
                    "<Sales savedAt=\"1798966666\" salesPerMinute=\"11.3564663\" "
                    "averageSale=\"10.9333334\" />",
                    "<Sales savedAt=\"0\" salesPerMinute=\"10000\" averageSale=\"1000000\" />");
        { std::ofstream(folder.File(), std::ios::binary) << text; }
        // A fixed time, so the result does not depend on the machine's date. Against savedAt 0 it
        // makes an absence of about 57 years.
        s_now = 1800000000;
        KeptGame game(folder.File(), 1, &Clock);
        game.Step(3);
        EXPECT_EQ(game.Progress().StartState(), "resumed");
        const auto pending = game.Progress().PendingEarnings();
        const auto& gain = Orvane::GameManager::Instance->moneyGainRange;
        const float cooldown =
            Orvane::CustomerSystem::CustomersGenerationManager::Instance->generationCooldown;
        // The shop cannot sell faster than customers are generated, and only a limited absence
        // counts. With a cooldown of 6 s and 3600 counted seconds, say, that would be 10 a minute
        // for 60 minutes: 600 sales, where the file's own rate would claim 600000.
        const double mostSales =
            std::floor(60.0 / cooldown * Orvane::Save::MAX_COUNTED_SECONDS / 60.0);
        // Without this, a game that dropped the earnings altogether would pass the upper limits.
        EXPECT_GT(pending.sales, 0);
        EXPECT_LE(pending.sales, mostSales);
        // The best draw on the most valuable design the store prints.
        float value = 1.0f;
        for (const auto& p :
             Orvane::StoreSystem::Printers::PrintersManager::Instance->printerControllers)
            value = std::max(value, p->SaleValue());
        // The upper end of the range is taken as exclusive: from 5 to 16 the best draw is 15. The
        // max covers a range whose ends are equal, and ceil leaves room for rounding.
        EXPECT_LE(pending.money, std::ceil(pending.sales * std::max(gain.x, gain.y - 1) * value));
        EXPECT_GE(pending.money, static_cast<int64_t>(pending.sales) * gain.x);
    }
}

// --- The places around the file ------------------------------------------------------------------

// The save path names something that is not a plain file: it is neither read nor replaced, and
// the player is told the game is not saved.
TEST(HostileSave, ASavePathThatIsNotAPlainFileIsLeftAlone) {
    struct Case {
        const char* name;
        std::function<void(const SaveFolder&)> make;
    } cases[] = {
        {"a link to another file",
         [](const SaveFolder& f) {
             // The target is a good save on purpose: a game that followed the link would report
             // "resumed" instead of "fresh".
             std::ofstream(f.path / "elsewhere.xml") << RealSave();
             fs::create_symlink(f.path / "elsewhere.xml", f.File());
         }},
        {"a directory", [](const SaveFolder& f) { fs::create_directory(f.File()); }},
        {"a fifo", [](const SaveFolder& f) { ASSERT_EQ(::mkfifo(f.File().c_str(), 0644), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveFolder folder;
        c.make(folder);
        struct stat before {};
        // lstat describes the link itself, where stat would describe its target and miss a
        // replaced link. It also does not open the fifo, which could block.
        ASSERT_EQ(::lstat(folder.File().c_str(), &before), 0);
        LogLines log;
        KeptGame game(folder.File());
        game.Step(3);
        EXPECT_EQ(game.Progress().StartState(), "fresh");
        EXPECT_NE(log.Joined().find("is not a regular file"), std::string::npos) << log.Joined();
        EXPECT_NE(game.Notice().find("cannot be saved"), std::string::npos) << game.Notice();
        // Save refuses at once. The wait still follows, so that a write wrongly begun would be
        // finished before the path is looked at again.
        EXPECT_FALSE(game.Progress().Save());
        game.Progress().WaitForWrites();
        struct stat after {};
        ASSERT_EQ(::lstat(folder.File().c_str(), &after), 0);
        // Renaming a new file over the path would leave a different inode there.
        EXPECT_EQ(before.st_ino, after.st_ino) << "the thing at the save path was replaced";
        if (fs::exists(folder.path / "elsewhere.xml")) {
            EXPECT_TRUE(ReadText(folder.path / "elsewhere.xml") == RealSave())
                << "the link's target was changed";
        }
        EXPECT_TRUE(folder.SetAside().empty());
    }
}

// Whatever lies beside the file where the old game wrote its temporary file, saving works and
// touches none of it.
TEST(HostileSave, ThingsBesideTheFileDoNotStopOrRedirectASave) {
    struct Case {
        const char* name;
        std::function<void(const SaveFolder&)> make;
    } cases[] = {
        {"a fifo",
         [](const SaveFolder& f) {
             // Opening a fifo for writing blocks until something reads it, so a save that used
             // this name would hang.
             ASSERT_EQ(::mkfifo((f.File().string() + ".saving").c_str(), 0644), 0);
         }},
        {"a link to another file",
         [](const SaveFolder& f) {
             // A save written through this link would overwrite the text, which is checked at the
             // end.
             std::ofstream(f.path / "victim.txt") << "keep me";
             fs::create_symlink(f.path / "victim.txt", f.File().string() + ".saving");
         }},
        {"a directory",
         [](const SaveFolder& f) { fs::create_directory(f.File().string() + ".saving"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveFolder folder;
        { std::ofstream(folder.File(), std::ios::binary) << RealSave(); }
        c.make(folder);
        KeptGame game(folder.File());
        game.Step(3);
        ASSERT_EQ(game.Progress().StartState(), "resumed");
        // Differs from the fixture's 182, so finding it in the file proves that this save was
        // written.
        Orvane::GameManager::Instance->money = 4321;
        ASSERT_TRUE(game.Progress().Save());
        // A true result from Save only means the write was taken on. Whether it succeeded is known
        // after the wait.
        game.Progress().WaitForWrites();
        EXPECT_FALSE(game.Progress().SaveFailing());
        EXPECT_NE(ReadText(folder.File()).find("<Money value=\"4321\""), std::string::npos);
        if (fs::exists(folder.path / "victim.txt")) {
            EXPECT_EQ(ReadText(folder.path / "victim.txt"), "keep me");
        }
    }
}

// A full disk (here: a file-size limit the writes run into) keeps the old file, tells the player,
// and once saving works again says so.
TEST(HostileSave, AFullDiskKeepsTheOldFileAndThePlayerIsTold) {
    SaveFolder folder;
    { std::ofstream(folder.File(), std::ios::binary) << RealSave(); }
    KeptGame game(folder.File());
    game.Step(3);
    ASSERT_EQ(game.Progress().StartState(), "resumed");
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // A write past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error the game can handle, as on a full disk.
    auto* previous = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. With the hard limit kept, the old value can be put back
    // without special rights.
    rlimit tiny{4096, old.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    LogLines log;
    Orvane::GameManager::Instance->money = 777;
    ASSERT_TRUE(game.Progress().Save());
    // The limit must hold until the write has ended; lifted sooner, it might let the save succeed.
    game.Progress().WaitForWrites();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previous);
    EXPECT_TRUE(game.Progress().SaveFailing());
    EXPECT_TRUE(ReadText(folder.File()) == RealSave()) << "the old file must stay as it was";
    EXPECT_EQ(game.Notice(), "Progress cannot be saved right now");
    EXPECT_NE(log.Joined().find("progress: cannot save"), std::string::npos) << log.Joined();
    // Matches the name with a dash after ".saving"; each file that has it adds one.
    int tempFiles = 0;
    for (const auto& e : fs::directory_iterator(folder.path))
        tempFiles += e.path().string().find(".saving-") != std::string::npos;
    EXPECT_EQ(tempFiles, 0) << "a failed save leaves no temporary file";
    // The money is not set again, so this save must carry the 777 that the failed one could not
    // write.
    ASSERT_TRUE(game.Progress().Save());
    game.Progress().WaitForWrites();
    EXPECT_FALSE(game.Progress().SaveFailing());
    EXPECT_EQ(game.Notice(), "Progress saved");
    EXPECT_NE(ReadText(folder.File()).find("<Money value=\"777\""), std::string::npos);
}

}  // namespace
