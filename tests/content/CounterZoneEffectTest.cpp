// The counter zone's effect in the shipped game: it pulses while the counter is unsupervised and
// calms down while the player supervises it. Played by walking the player in and out of the zone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ShippedGame.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/store/StoreCounter.h"
#include "game/tweens/Scale.h"
#include "game/zones/StoreCounterZone.h"

namespace {

using namespace ContentTest;
using Orvane::StoreSystem::StoreCounter;
using Orvane::Tweens::Scale;
using Orvane::Zones::StoreCounterZone;

class CounterZoneEffectTest : public testing::Test {
protected:
    void SetUp() override {
        zone = game.Find("Store/CounterAZone")->GetComponent<StoreCounterZone>();
        ASSERT_NE(zone, nullptr);
        effect = zone->vfxScale.Get();
        counter = zone->storeCounter.Get();
        player = game.Find("Player");
        ASSERT_TRUE(effect && counter && player);
        ASSERT_EQ(effect->scaleType, ScaleType::ScaleBy) << "the checks below read a pulse by";
        ASSERT_LT(effect->loopCount, 0) << "the pulse is endless";
        inside = zone->GetTransform().Position();
        outside = player->GetTransform().Position();
        rest = Size();  // as the scene sets it; the pulse starts with the first frame
        peak = rest + effect->amount.x;
        loopFrames = static_cast<int>(std::ceil(effect->loopDuration / DT));
        dwellFrames = static_cast<int>(std::ceil(zone->duration / DT));
        Step(1);
    }

    float Size() const { return effect->GetTransform().LocalScale().x; }

    // Steps, keeping track of the extremes of the effect and of how long a calm-down takes.
    void Step(int frames) {
        for (int f = 0; f < frames; ++f) {
            game.Step(1, DT);
            const float s = Size();
            highest = std::max(highest, s);
            lowest = std::min(lowest, s);
            if (counter->isSupervised) {
                if (!wasSupervised) calmingSince = 0;
                ++calmingSince;
                if (std::abs(s - rest) > 1e-4f)
                    longestCalmDown = std::max(longestCalmDown, calmingSince);
            }
            wasSupervised = counter->isSupervised;
        }
    }
    void Enter() { player->GetTransform().SetPosition(inside); }
    void Leave() { player->GetTransform().SetPosition(outside); }

    ShippedGame game{5};
    StoreCounterZone* zone = nullptr;
    Scale* effect = nullptr;
    StoreCounter* counter = nullptr;
    Engine::GameObject* player = nullptr;
    glm::vec3 inside{0.0f}, outside{0.0f};
    float rest = 1.0f, peak = 1.0f;
    int loopFrames = 0, dwellFrames = 0;

    float highest = 0.0f, lowest = 100.0f;
    bool wasSupervised = false;
    int calmingSince = 0;     // frames since the counter became supervised
    int longestCalmDown = 0;  // most frames after which the effect was still not at rest
};

TEST_F(CounterZoneEffectTest, ArrivingLateCalmsTheEffectWithinOneLoop) {
    Step(static_cast<int>(31.6f / DT));  // the effect has pulsed for half a minute
    EXPECT_GT(highest, peak - 0.01f) << "it pulses while nobody supervises";
    Enter();
    Step(dwellFrames + 2 * loopFrames);
    ASSERT_TRUE(counter->isSupervised);
    EXPECT_NEAR(Size(), rest, 1e-4f);
    EXPECT_LE(longestCalmDown, loopFrames + 1) << "frames from the supervision to rest";
    Step(10 * loopFrames);  // and it stays calm
    EXPECT_NEAR(Size(), rest, 1e-4f);
}

TEST_F(CounterZoneEffectTest, NoRunOfVisitsMovesThePeaksOrTheRest) {
    // Frames inside, then frames outside: leave before the dwell ends (mid-pulse), right after it
    // (mid-calm-down), long after; come back at once or after a while.
    struct Visit {
        int in, out;
    };
    const int d = dwellFrames, l = loopFrames;
    const Visit visits[] = {{d + l / 2, 7},  {d / 2, l / 3}, {d + 3, 2 * l}, {d + 2 * l, 1},
                            {d - 1, 5},      {d + l / 3, l}, {1, 1},         {d + 1, l / 2},
                            {d + 5 * l, 13}, {d + l - 2, 3}, {2, 2 * l + 5}, {d + l / 4, 4}};
    for (int round = 0; round < 8; ++round) {
        for (const Visit& v : visits) {
            Enter();
            Step(v.in);
            Leave();
            Step(v.out);
            EXPECT_FALSE(counter->isSupervised);
        }
    }
    EXPECT_LE(highest, peak + 1e-4f) << "peaks stay where the scene puts them";
    EXPECT_GE(lowest, rest - 1e-4f);
    EXPECT_LE(longestCalmDown, l + 1) << "frames from a supervision to rest, on every visit";
    // After all that, a pulse still runs from rest to the peak and back.
    highest = 0.0f;
    lowest = 100.0f;
    Step(4 * l);
    EXPECT_NEAR(highest, peak, 0.005f);
    EXPECT_NEAR(lowest, rest, 0.005f);
    // And the last visit calms it down to rest.
    Enter();
    Step(d + l + 1);
    EXPECT_TRUE(counter->isSupervised);
    EXPECT_NEAR(Size(), rest, 1e-4f);
}

}  // namespace
