// Observing is read-only: a seeded run of the shipped game played by the autoplay bot ends the same
// whether or not it is watched: the working state and the properties of every component read
// after every frame, as --watch reads them, and the whole dump once a second, as --dump writes it.

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "ShippedGame.h"
#include "app/autoplay/AutoplayBot.h"
#include "engine/data/Codecs.h"
#include "engine/data/Dump.h"
#include "engine/data/Reflect.h"
#include "engine/input/Input.h"

namespace {

using namespace ContentTest;
using Json = nlohmann::json;

struct RunEnd {
    std::string summary;
    Json dump;
    long sampledValues = 0;
};

// Reads every dump-only field and every property (the values computed or kept by the code, where
// a read could have an effect) of every component of every live object. Returns how many.
long ReadWorkingState(Engine::World& world) {
    Engine::DumpContext names;
    long count = 0;
    for (const auto& o : world.Objects()) {
        if (!o->IsLive()) continue;
        for (const auto& c : o->Components()) {
            const Engine::TypeInfo* type = c->Type();
            if (!type) continue;
            type->ForEachField(static_cast<Engine::Component*>(c.get()),
                               [&](const Engine::FieldInfo& f, void* owner) {
                                   if (!f.dumpOnly) return;
                                   (void)f.Write(owner, names);
                                   ++count;
                               });
        }
    }
    return count;
}

RunEnd Play(uint64_t seed, float seconds, bool observe) {
    ShippedGame game(seed);
    App::Autoplay::AutoplayBot bot(game.world);
    game.world.GetService<Engine::Input>().SetFeeder([&](Engine::Input& in) { bot.Feed(in); });
    RunEnd end;
    const int frames = static_cast<int>(std::lround(seconds / DT));
    for (int f = 0; f < frames; ++f) {
        game.Step(1, DT);
        if (!observe) continue;
        end.sampledValues += ReadWorkingState(game.world);
        if (f % 60 == 59) (void)Engine::DumpWorld(game.world);
    }
    end.summary = bot.Summary();
    end.dump = Engine::DumpWorld(game.world);
    return end;
}

// "Path Type.field" of every value that differs between two dumps of the same objects.
std::set<std::string> Differences(const Json& a, const Json& b) {
    std::set<std::string> out;
    if (a["objects"].size() != b["objects"].size()) {
        out.insert("object count " + std::to_string(a["objects"].size()) + " vs " +
                   std::to_string(b["objects"].size()));
        return out;
    }
    for (size_t i = 0; i < a["objects"].size(); ++i) {
        const Json& x = a["objects"][i];
        const Json& y = b["objects"][i];
        const std::string path = x["path"].get<std::string>();
        for (const char* key : {"path", "activeSelf", "position", "euler", "localScale"})
            if (x[key] != y[key]) out.insert(path + " " + key);
        if (x["components"].size() != y["components"].size()) {
            out.insert(path + " components");
            continue;
        }
        for (size_t c = 0; c < x["components"].size(); ++c) {
            const Json& cx = x["components"][c];
            const Json& cy = y["components"][c];
            for (auto it = cx["fields"].begin(); it != cx["fields"].end(); ++it)
                if (!cy["fields"].contains(it.key()) || cy["fields"][it.key()] != it.value())
                    out.insert(path + " " + cx["type"].get<std::string>() + "." + it.key());
        }
    }
    return out;
}

TEST(Observing, ReadingEveryRegisteredValueEveryFrameLeavesAnAutoplayRunAsItIs) {
    const float seconds = 240.0f;
    const RunEnd plain = Play(2, seconds, false);
    const RunEnd observed = Play(2, seconds, true);
    EXPECT_GT(observed.sampledValues, 0);
    EXPECT_EQ(plain.summary, observed.summary);
    const std::set<std::string> diff = Differences(plain.dump, observed.dump);
    std::string listed;
    for (const std::string& d : diff) listed += "\n  " + d;
    EXPECT_TRUE(diff.empty()) << diff.size() << " values differ:" << listed;
    // The run got far enough to exercise the store: printers printed and the bot sold.
    EXPECT_EQ(plain.summary.rfind("autoplay: time=240.00", 0), 0u) << plain.summary;
    EXPECT_EQ(plain.summary.find("sales=0 "), std::string::npos) << plain.summary;
}

}  // namespace
