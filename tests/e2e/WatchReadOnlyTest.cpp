// Watching values with --watch leaves a seeded run as it is: the same summary and the same dump as
// the run that watches nothing.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/RunProgram.h"
#include "support/TestScene.h"

using Json = nlohmann::json;

namespace {

TEST(WatchReadOnly, WatchingThePrintersShirtCountsChangesNothingInAnAutoplayRun) {
    TestSupport::TempDir dir;
    // The printers' counts of the shirts in their zones: the values a printer reads before it
    // prints, read by the watch every frame as well.
    std::string watch;
    for (int i = 0; i < 4; ++i)
        watch += (i ? "," : "") + std::string("Store/Printer") + std::to_string(i) +
                 ":PrinterController.ShirtsInZone";
    const std::string run = "--headless --autoplay --seconds 150 --seed 1";
    auto plain = TestSupport::RunPrintshop(run + " --dump " + (dir.Path() / "plain.json").string());
    auto watched = TestSupport::RunPrintshop(
        run + " --dump " + (dir.Path() / "watched.json").string() + " --watch " + watch +
        " --trace " + (dir.Path() / "trace.jsonl").string());
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    ASSERT_EQ(watched.exitCode, 0) << watched.output;
    EXPECT_EQ(plain.output, watched.output) << "the summary line";
    ASSERT_NE(plain.output.find("autoplay: time=150.00"), std::string::npos) << plain.output;

    Json a = Json::parse(std::ifstream(dir.Path() / "plain.json"));
    Json b = Json::parse(std::ifstream(dir.Path() / "watched.json"));
    ASSERT_EQ(a["objects"].size(), b["objects"].size());
    for (size_t i = 0; i < a["objects"].size(); ++i) {
        const Json& x = a["objects"][i];
        const Json& y = b["objects"][i];
        if (x == y) continue;
        std::string what;  // the values that differ, by component and field
        if (x["components"].size() == y["components"].size()) {
            for (size_t c = 0; c < x["components"].size(); ++c)
                for (auto it = x["components"][c]["fields"].begin();
                     it != x["components"][c]["fields"].end(); ++it)
                    if (y["components"][c]["fields"].value(it.key(), Json()) != it.value())
                        what += " " + x["components"][c]["type"].get<std::string>() + "." +
                                it.key() + " " + it.value().dump() + " vs " +
                                y["components"][c]["fields"].value(it.key(), Json()).dump();
        }
        ADD_FAILURE() << x["path"].get<std::string>()
                      << " differs:" << (what.empty() ? " (pose or components)" : what);
    }
    // The watch saw the printers that got a design at work.
    std::ifstream trace(dir.Path() / "trace.jsonl");
    std::string line, last;
    while (std::getline(trace, line)) last = line;
    ASSERT_FALSE(last.empty());
    Json lastSample = Json::parse(last);
    EXPECT_GT(lastSample["Store/Printer0:PrinterController.ShirtsInZone"].get<int>() +
                  lastSample["Store/Printer1:PrinterController.ShirtsInZone"].get<int>(),
              0)
        << last;
}

}  // namespace
