// The program under odd command lines and files in odd places: each gets a clear message and exit
// code 2 (or, for the progress file, a game that starts and keeps its hands off), never a run that
// does nothing, a hang or a crash.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/data/Files.h"
#include "support/RunProgram.h"
#include "support/TestScene.h"

namespace {

using TestSupport::RunPrintshop;
namespace fs = std::filesystem;

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(HostileInput, OutOfRangeTimesAndEmptyNamesPrintUsageAndExit2) {
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {
        {"--headless --seconds 1e19",
         "--seconds needs a number of seconds from 0 to 10000000, got \"1e19\""},
        {"--headless --seconds 1e308", "--seconds needs a number of seconds from 0 to 10000000"},
        {"--headless --frames 2 --dt 1e-300",
         "--dt needs a number of seconds from 0.0001 to 1, got \"1e-300\""},
        {"--headless --frames 2 --scene ''", "--scene needs a value, got an empty one"},
        {"--headless --frames 2 --input-script ''",
         "--input-script needs a value, got an empty one"},
        {"--headless --frames 2 --save ''", "--save needs a value, got an empty one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto r = RunPrintshop(c.args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("usage: printshop"), std::string::npos) << r.output;
    }
}

TEST(HostileInput, FilesThatCannotBeReadWholeAreRefusedUnread) {
    TestSupport::TempDir dir;
    const fs::path big = dir.Path() / "big.json";
    { std::ofstream(big) << "["; }
    ASSERT_EQ(::truncate(big.c_str(), off_t{1} << 30), 0);  // 1 GB, sparse
    const fs::path folder = dir.Path() / "folder";
    fs::create_directory(folder);
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"--input-script " + folder.string(), folder.string() + ": is a directory"},
        {"--input-script /dev/zero", "/dev/zero: is not a regular file"},
        {"--input-script " + big.string(),
         big.string() + ": 1073741824 bytes, over the limit of 33554432"},
        {"--scene " + big.string(), "1073741824 bytes, over the limit of 33554432"},
        {"--scene " + folder.string(), folder.string() + ": cannot open the scene file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto r = RunPrintshop("--headless --frames 2 " + c.args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

const fs::path RealSave() {
    return TestSupport::FixturesDir() / "saves" / "autoplay-240s.xml";
}

// A save path that is a link is not resumed from and not replaced, and its target stays as it was.
TEST(HostileInput, ASymlinkedSavePathIsNeitherReadNorReplaced) {
    TestSupport::TempDir dir;
    const fs::path target = dir.Path() / "elsewhere.xml", link = dir.Path() / "progress.xml";
    fs::copy_file(RealSave(), target);
    fs::create_symlink(target, link);
    const fs::path dump = dir.Path() / "dump.json";
    const auto r = RunPrintshop("--headless --frames 30 --seed 1 --save " + link.string() +
                                " --dump " + dump.string());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("is not a regular file (a link)"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << "the link was replaced";
    EXPECT_TRUE(ReadText(target) == ReadText(RealSave())) << "the link's target was written";
    EXPECT_NE(ReadText(dump).find("\"StartState\": \"fresh\""), std::string::npos);
}

// Another game holds the file: this one plays the kept store, says it is not saved, and writes
// nothing, not even when it quits.
TEST(HostileInput, ASecondGameOnTheSameFileReadsButDoesNotWrite) {
    TestSupport::TempDir dir;
    const fs::path file = dir.Path() / "progress.xml";
    fs::copy_file(RealSave(), file);
    Engine::FileLock otherGame;
    std::string error;
    ASSERT_TRUE(otherGame.Acquire(file, error)) << error;
    const fs::path dump = dir.Path() / "dump.json";
    // A short run: the notice is still on the screen at its end.
    const auto r = RunPrintshop("--headless --frames 60 --seed 1 --save " + file.string() +
                                " --dump " + dump.string());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("is in use by another game; this game is not saved"), std::string::npos)
        << r.output;
    EXPECT_TRUE(ReadText(file) == ReadText(RealSave())) << "the second game wrote the file";
    const std::string d = ReadText(dump);
    EXPECT_NE(d.find("\"StartState\": \"resumed\""), std::string::npos);
    EXPECT_NE(d.find("\"Shown\": \"Open in another game: progress here is not saved\""),
              std::string::npos);
    otherGame.Release();
    // Once the other game is gone, the file is this game's again.
    const auto again = RunPrintshop("--headless --seconds 40 --seed 1 --save " + file.string());
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_FALSE(ReadText(file) == ReadText(RealSave()))
        << "a game that holds the file saves into it";
}

}  // namespace
