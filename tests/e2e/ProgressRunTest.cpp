// The program keeps progress across runs: ten minutes of the bot with --save, then a new run
// from that file has the same money, levels, designs, shelves and goals; --fresh starts over.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/RunProgram.h"
#include "support/TestScene.h"

using Json = nlohmann::json;

namespace {

using TestSupport::RunPrintshop;

Json ReadJson(const std::filesystem::path& p) {
    std::ifstream in(p);
    return Json::parse(in);
}

std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The parts of a dump a player would be upset to lose.
std::map<std::string, Json> Progress(const Json& dump) {
    std::map<std::string, Json> out;
    for (const auto& o : dump["objects"]) {
        const std::string path = o["path"];
        for (const auto& c : o["components"]) {
            const std::string type = c["type"];
            const Json& f = c["fields"];
            if (type == "GameManager") out["money"] = f["money"];
            if (f.contains("level") && path.rfind("Upgrades/", 0) == 0)
                out["level " + path] = f["level"];
            if (type == "ShelfController") out["shelf " + path] = f["m_count"];
            if (type == "PrinterController") out["design " + path] = f["merchandisePreset"];
            // The goals: the open orders (a filled one gives its row to a new order on resume),
            // the milestones' counts and rewards, the gift's streak.
            if (type == "OrderBoard") {
                for (size_t i = 0; i < f["m_orders"].size(); ++i)
                    if (f["m_orders"][i]["filledAt"] == -1.0)
                        out["order " + std::to_string(i)] = f["m_orders"][i];
                out["orders filled"] = f["m_filled"];
                out["orders paid"] = f["m_paid"];
            }
            if (type == "Milestones")
                for (const char* k : {"m_sold", "m_mostPatterns", "m_paid", "ReachedCount"})
                    out[std::string("milestones ") + k] = f[k];
            if (type == "DailyGift")
                for (const char* k : {"m_lastClaimDay", "m_streak", "m_paid"})
                    out[std::string("gift ") + k] = f[k];
        }
    }
    return out;
}

// The file's designs: choices and painted pixels.
std::string Designs(const std::string& file) {
    const size_t from = file.find("<Designs>"), to = file.find("</Designs>");
    return from == std::string::npos || to == std::string::npos ? "" : file.substr(from, to - from);
}

TEST(ProgressRun, TenMinutesOfPlayComeBackInTheNextRun) {
    TestSupport::TempDir dir;
    const auto file = dir.Path() / "progress.xml";
    const std::string save = " --save " + file.string();
    auto first = RunPrintshop("--headless --autoplay --seed 1 --seconds 600 --dump " +
                              (dir.Path() / "a.json").string() + save);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const std::string saved = ReadText(file);
    ASSERT_FALSE(Designs(saved).empty()) << saved.substr(0, 400);

    auto second = RunPrintshop("--headless --seed 2 --frames 3 --dump " +
                               (dir.Path() / "b.json").string() + save);
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(second.output.find("progress:"), std::string::npos) << second.output;
    const auto before = Progress(ReadJson(dir.Path() / "a.json"));
    const auto after = Progress(ReadJson(dir.Path() / "b.json"));
    EXPECT_EQ(after, before);
    // Money came from play, and at least one printer has a design: the comparison means something.
    EXPECT_GT(before.at("money").get<int>(), 0);
    int designs = 0;
    for (const auto& [key, value] : before)
        designs += key.rfind("design ", 0) == 0 && !value.is_null();
    EXPECT_GT(designs, 0);
    // The bot filled orders, reached milestones and claimed the day's gift.
    EXPECT_GT(before.at("orders filled").get<int>(), 0);
    EXPECT_GT(before.at("milestones ReachedCount").get<int>(), 0);
    EXPECT_EQ(before.at("gift m_streak").get<int>(), 1);
    // The second run saved on quit what it had resumed: the same choices and the same pixels.
    EXPECT_TRUE(Designs(ReadText(file)) == Designs(saved))
        << "the designs changed across the resume";

    // A fresh start ignores the file, and replaces it at its first save (here: on quit).
    auto fresh = RunPrintshop("--headless --seed 3 --frames 3 --fresh --dump " +
                              (dir.Path() / "c.json").string() + save);
    ASSERT_EQ(fresh.exitCode, 0) << fresh.output;
    const auto restarted = Progress(ReadJson(dir.Path() / "c.json"));
    EXPECT_EQ(restarted.at("money"), 0);
    EXPECT_EQ(restarted.at("level Upgrades/StoreSize"), 0);
    EXPECT_NE(ReadText(file).find("<Money value=\"0\""), std::string::npos);
}

TEST(ProgressRun, MeasuredAndScriptedRunsKeepNothing) {
    // A windowed run for a set time (as the screenshot checks make) neither reads nor writes the
    // user's data folder.
    TestSupport::TempDir dir;
    ::setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto r = RunPrintshop("--seconds 0.5 --seed 1");
    ::unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()))
        << "something was written into the data folder";
    auto noName = RunPrintshop("--headless --frames 1 --save");
    EXPECT_EQ(noName.exitCode, 2) << noName.output;
}

TEST(ProgressRun, ResetProgressStartsANewGameAndKeepsTheSettings) {
    TestSupport::TempDir dir;
    const auto file = dir.Path() / "progress.xml";
    auto first =
        RunPrintshop("--headless --autoplay --seed 1 --seconds 300 --save " + file.string());
    ASSERT_EQ(first.exitCode, 0) << first.output;
    ASSERT_EQ(ReadText(file).find("<Money value=\"0\""), std::string::npos)
        << "the bot earned nothing to lose";
    // The gear, the frame rate set to 30, the reset and its confirmation, as a player presses them.
    const auto script = dir.Write("reset.json", R"([{"t": 0.5, "click": "Canvas/Settings/Gear"},
        {"t": 0.8, "click": "Canvas/Settings/Panel/FrameRate"},
        {"t": 1.1, "click": "Canvas/Settings/Panel/Reset"},
        {"t": 1.4, "click": "Canvas/Settings/Panel/Confirm/Yes"}])");
    auto reset =
        RunPrintshop("--headless --seed 2 --seconds 2 --input-script " + script.string() +
                     " --dump " + (dir.Path() / "d.json").string() + " --save " + file.string());
    ASSERT_EQ(reset.exitCode, 0) << reset.output;
    const auto after = Progress(ReadJson(dir.Path() / "d.json"));
    EXPECT_EQ(after.at("money"), 0);
    for (const auto& [key, value] : after)
        if (key.rfind("level ", 0) == 0 || key.rfind("shelf ", 0) == 0) {
            EXPECT_EQ(value, 0) << key;
        }
    const std::string saved = ReadText(file);
    EXPECT_NE(saved.find("<Money value=\"0\""), std::string::npos);
    EXPECT_NE(saved.find("frameRate=\"30\""), std::string::npos)
        << "the settings survive the reset";
    EXPECT_TRUE(Designs(saved).find("<Design ") == std::string::npos)
        << "no printer keeps its design";
}

// The monkey on a kept game: its first run ends with a reset from the settings panel (seed 3
// presses it after about 140 s), the second resumes; neither is taken for a breach.
TEST(ProgressRun, TheMonkeyPlaysAKeptGameAcrossAResetAndAResume) {
    TestSupport::TempDir dir;
    const std::string args =
        "--headless --monkey --seed 3 --seconds 200 --shrink-trials 0 --save " +
        (dir.Path() / "progress.xml").string() + " --monkey-out " +
        (dir.Path() / "breach.json").string();
    for (const char* run : {"first", "resumed"}) {
        SCOPED_TRACE(run);
        auto r = RunPrintshop(args);
        EXPECT_EQ(r.exitCode, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000
                                                                           : 0);
        EXPECT_NE(r.output.find("breaches=0"), std::string::npos);
    }
}

}  // namespace
