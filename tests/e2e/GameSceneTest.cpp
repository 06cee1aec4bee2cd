// The real game scene, headless: walking into a printer's zone, and the autoplay bot running the
// store (printers activated, shirts sold, money never negative, the customer limit kept).

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/RunProgram.h"
#include "support/TestScene.h"

using Json = nlohmann::json;

namespace {

using TestSupport::RunPrintshop;
using Result = TestSupport::ProgramResult;

// A trace holds one JSON document per line, so the file as a whole would not parse. Lines keep
// their order, which lets a caller treat the last one as the final frame.
std::vector<Json> ReadLines(const std::filesystem::path& p) {
    std::vector<Json> lines;
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line)) lines.push_back(Json::parse(line));
    return lines;
}

// Returns the fields of the first match, or null when the object or the component is absent. The
// pointer leads into the dump, so the dump has to outlive it.
const Json* FindComponent(const Json& dump, const std::string& path, const std::string& type) {
    for (auto& o : dump["objects"])
        if (o["path"] == path)
            for (auto& c : o["components"])
                if (c["type"] == type) return &c["fields"];
    return nullptr;
}

TEST(GameScene, WalkingIntoAPrintersZoneOpensThePanelAndChoosesThePrinter) {
    TestSupport::TempDir dir;
    auto dump = dir.Path() / "dump.json";
    auto script = TestSupport::FixturesDir() / "e2e" / "walk-to-printer-1.json";
    Result r = RunPrintshop("--headless --seconds 6 --seed 1 --input-script " + script.string() +
                            " --dump " + dump.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(dump);
    Json d = Json::parse(in);
    const Json* printers = FindComponent(d, "Managers/PrintersManager", "PrintersManager");
    ASSERT_NE(printers, nullptr);
    EXPECT_EQ((*printers)["currentPrinter"], "Store/Printer1:PrinterController");
    const Json* panel = FindComponent(d, "Canvas/ActivatePrinterPanel", "RectTransform");
    ASSERT_NE(panel, nullptr);
    EXPECT_GT((*panel)["anchoredPosition"][1].get<double>(), 0.0) << "the panel did not slide up";
}

TEST(GameScene, AutoplayRunsTheStoreWithinItsLimitsAndTheSameSeedGivesTheSameGame) {
    TestSupport::TempDir dir;
    auto trace = dir.Path() / "trace.jsonl";
    auto dump = dir.Path() / "dump.json";
    const std::string watch =
        "Managers/GameManager:GameManager.money,"
        "Managers/CustomersGenerationManager:CustomersGenerationManager.customerControllers,"
        "Managers/CustomersGenerationManager:CustomersGenerationManager.maxCustomers";
    const std::string args = "--headless --autoplay --seconds 240 --seed 1";
    Result r = RunPrintshop(args + " --watch " + watch + " --trace " + trace.string() + " --dump " +
                            dump.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto summary = r.output.find("autoplay: ");
    ASSERT_NE(summary, std::string::npos) << r.output;
    std::string line = r.output.substr(summary, r.output.find('\n', summary) - summary);

    int lastMoney = 0;
    size_t mostCustomers = 0;
    for (const Json& j : ReadLines(trace)) {
        const Json& money = j["Managers/GameManager:GameManager.money"];
        if (money.is_null()) continue;  // the boot frame
        EXPECT_GE(money.get<int>(), 0);
        lastMoney = money.get<int>();
        size_t customers =
            j["Managers/CustomersGenerationManager:CustomersGenerationManager.customerControllers"]
                .size();
        EXPECT_LE(customers,
                  j["Managers/CustomersGenerationManager:CustomersGenerationManager.maxCustomers"]
                      .get<size_t>());
        mostCustomers = std::max(mostCustomers, customers);
    }
    EXPECT_GT(mostCustomers, 0u) << "no customer ever came";
    EXPECT_NE(line.find("sales="), std::string::npos);
    EXPECT_EQ(line.find("sales=0 "), std::string::npos) << line;

    // The bot designed a shirt for at least one printer, whose zone is gone and which prints.
    std::ifstream in(dump);
    Json d = Json::parse(in);
    int printing = 0;
    for (auto& o : d["objects"])
        for (auto& c : o["components"])
            if (c["type"] == "PrinterController" && !c["fields"]["merchandisePreset"].is_null())
                ++printing;
    EXPECT_GE(printing, 1);
    EXPECT_NE(line.find("money=" + std::to_string(lastMoney) + " "), std::string::npos)
        << "the summary's money is the last frame's";

    Result again = RunPrintshop(args);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(again.output.find(line), std::string::npos)
        << "first: " << line << "\nsecond: " << again.output;
}

// The boot scene hands over to the game scene at the end of the first frame, and that frame
// is drawn: what the game's Starts hide (the money's "+0" gain label, the hand cursor) must be
// hidden by then, or the player sees it flash at every start.
TEST(GameScene, TheFirstFrameShowsTheGameSceneAsItsStartsLeftIt) {
    TestSupport::TempDir dir;
    auto dump = dir.Path() / "dump.json";
    Result r = RunPrintshop("--headless --frames 1 --seed 1 --dump " + dump.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(dump);
    Json d = Json::parse(in);
    int seen = 0;
    for (auto& o : d["objects"]) {
        const std::string path = o["path"];
        if (path == "Canvas/MoneyDisplay/Gain" || path == "CursorCanvas/Hand") {
            ++seen;
            EXPECT_FALSE(o["activeSelf"].get<bool>()) << path << " is shown in the first frame";
        }
    }
    EXPECT_EQ(seen, 2);
}

}  // namespace
