// The printshop program as a user runs it: dumps, traces, input scripts and bad input.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/RunProgram.h"
#include "support/TestScene.h"

using Json = nlohmann::json;

namespace {

using TestSupport::RunPrintshop;
using Result = TestSupport::ProgramResult;

// Starts the program as a separate process through RunPrintshop and judges it from outside, by
// exit code, output text and the files left in a temporary folder. Runs that should work are
// asserted to exit with 0 before their files are opened, because parsing a missing or empty dump
// would throw instead of showing the program's output. Rejected input must give exit code 2 and a
// message that names the fault. The tests share no state, so they can run in any order.
Json ReadJson(const std::filesystem::path& p) {
    std::ifstream in(p);
    return Json::parse(in);
}

TEST(CommandLine, HeadlessDumpShowsTheGameSceneWithItsManagers) {
    TestSupport::TempDir dir;
    auto dump = dir.Path() / "out.json";
    Result r = RunPrintshop("--headless --frames 3 --seed 1 --dump " + dump.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    Json d = ReadJson(dump);
    EXPECT_EQ(d["frame"], 3);
    std::set<std::string> types;
    bool bootGone = true;
    for (auto& o : d["objects"]) {
        if (o["path"] == "Boot") bootGone = false;
        for (auto& c : o["components"]) types.insert(c["type"].get<std::string>());
    }
    EXPECT_TRUE(bootGone);
    for (const char* t : {"GameManager", "FPSSetter", "EventManager"})
        EXPECT_TRUE(types.count(t)) << t;
}

TEST(CommandLine, WrongOptionsPrintUsageAndExit2) {
    // Several cases are one part short of a command line accepted elsewhere: --watch comes without
    // --trace, and the last --record-audio has no file name after it.
    const char* cases[] = {"--bogus",
                           "--headless",
                           "--headless --frames -1",
                           "--headless --frames 2 --dt 0",
                           "--headless --frames 2 --watch A:GameManager.money",
                           "--headless --frames 2 --seconds 1",
                           "--headless --frames 2 --size 10",
                           "--headless --frames 2 --record-every 1",
                           "--frames 2 --record a.png --record-every 0",
                           "--headless --frames 2 --record-audio"};
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        Result r = RunPrintshop(args);
        EXPECT_EQ(r.exitCode, 2);
        // A broken scene also exits with 2, so the usage text is what ties the failure to the
        // command line.
        EXPECT_NE(r.output.find("usage: printshop"), std::string::npos) << r.output;
    }
}

TEST(CommandLine, RecordAudioWritesTheRunsSoundAsAWavOfItsLength) {
    TestSupport::TempDir dir;
    const auto wav = dir.Path() / "run.wav";
    Result r = RunPrintshop("--headless --seconds 3 --seed 1 --record-audio " + wav.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(wav, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    // Must stop the test here: the fixed offsets read below are not bounds-checked.
    ASSERT_GE(b.size(), 44u);
    // Reads a little-endian number: bytes 0x22 0x56 0 0 give 34 + 86 * 256 = 22050. The top byte
    // is cast first because shifting a large one as a signed int could overflow.
    auto u32 = [&](size_t at) {
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
    };
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(u32(24), 22050u);
    // Offset 40 holds the length of the sample data: 3 * 22050 * 2 = 132300 bytes, which makes the
    // whole file 132344 with its 44-byte header.
    EXPECT_EQ(u32(40), 3u * 22050u * 2u) << "three seconds of mono 16-bit samples";
    EXPECT_EQ(b.size(), 44u + u32(40));
    // The tune plays from the start.
    int peak = 0;
    // The int16_t cast restores the sign, so bytes FF FF count as -1 and not 65535. Widening to
    // int before abs keeps -32768 in range.
    for (size_t i = 44; i + 1 < b.size(); i += 2)
        peak = std::max(peak, std::abs(int(int16_t(b[i] | b[i + 1] << 8))));
    EXPECT_GT(peak, 1000);

    Result bad = RunPrintshop("--headless --frames 2 --record-audio /no/such/folder/a.wav");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.output.find("cannot write the sound file /no/such/folder/a.wav"),
              std::string::npos)
        << bad.output;
}

TEST(CommandLine, BrokenSceneExitsWithEveryFaultNamedAndRunsNothing) {
    TestSupport::TempDir dir;
    // The faults sit in different objects, so a loader that stopped at the first one would fail
    // the pointer checks below.
    auto scene = dir.Write("broken.json", R"({"objects": [
        {"name": "GM", "components": [{"type": "GameManager", "money": "lots", "colour": 1}]},
        {"name": "Q", "components": [{"type": "QuickerNubraInit", "x": 1}]},
        {"name": "R", "components": [{"type": "FPSSetter", "targetFrameRate": 30}], "children": [{"template": "#nowhere"}]}
    ]})");
    auto dump = dir.Path() / "never.json";
    Result r = RunPrintshop("--headless --frames 3 --scene " + scene.string() + " --dump " +
                            dump.string());
    EXPECT_EQ(r.exitCode, 2);
    for (const char* where : {"/objects/0/components/0/money", "/objects/0/components/0/colour",
                              "/objects/1/components/0/x"})
        EXPECT_NE(r.output.find(scene.string() + ": " + where), std::string::npos) << where << "\n"
                                                                                   << r.output;
    EXPECT_FALSE(std::filesystem::exists(dump));
}

TEST(CommandLine, WatchWritesOneTraceLinePerFrame) {
    TestSupport::TempDir dir;
    auto trace = dir.Path() / "trace.jsonl";
    // The two watch literals join without a space, which keeps the comma-separated list a single
    // argument.
    Result r = RunPrintshop(
        "--headless --frames 4 --seed 1 --watch Managers/GameManager:GameManager.money,"
        "Managers:Transform.position --trace " +
        trace.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(trace);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        Json j = Json::parse(line);
        EXPECT_EQ(j["frame"], n + 1);
        // The game scene replaces the boot scene after the first frame.
        if (n >= 1) {
            // A missing key reads as null, which is not equal to 0, so this also fails when the
            // field was not traced.
            EXPECT_EQ(j["Managers/GameManager:GameManager.money"], 0);
        }
        ++n;
    }
    // Catches an empty or short trace, for which the loop above would pass unnoticed.
    EXPECT_EQ(n, 4);
}

TEST(CommandLine, BrokenInputScriptIsRejectedWithItsPointer) {
    TestSupport::TempDir dir;
    // Entry 0 is valid; the third entry lacks its time, so its pointer /2/t names a member that is
    // not there.
    auto script = dir.Write(
        "script.json", R"([{"t": 0.5, "stick": [0, 1]}, {"t": 1, "tap": [1]}, {"stick": [0, 0]},
        {"t": 2, "key": "NoSuchKey"}, {"t": 3, "jump": true}])");
    Result r = RunPrintshop("--headless --frames 3 --input-script " + script.string());
    EXPECT_EQ(r.exitCode, 2);
    // The colons around the pointer make it match whole: a bare /2/t would also be found inside
    // /2/tap.
    for (const char* where : {"/1/tap", "/2/t", "/3/key", "/4/jump"})
        EXPECT_NE(r.output.find(std::string(": ") + where + ": "), std::string::npos)
            << where << "\n"
            << r.output;
}

}  // namespace
