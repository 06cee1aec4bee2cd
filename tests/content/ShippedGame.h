#pragma once
// The shipped game scene loaded in-process, headless, through the same loader and frame loop as
// the program; helpers to find its pieces.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "game/core/GameManager.h"
#include "game/print/DesignValue.h"
#include "game/store/StoreRoom.h"
#include "game/zones/PaySpot.h"
#include "support/TestScene.h"

namespace ContentTest {

constexpr float DT = 1.0f / 60.0f;

inline std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A world holding the shipped game scene (assets/scenes/game.json); the test fails on a load error.
class ShippedGame : public TestSupport::TestWorld {
public:
    explicit ShippedGame(uint64_t seed = 1) : TestWorld(seed) {
        LoadOk(ReadText(TestSupport::AssetsDir() / "scenes" / "game.json"));
    }
};

// Every component of type T in the world, active or not.
template <class T>
std::vector<T*> AllOf(const Engine::World& world) {
    std::vector<T*> out;
    for (const auto& o : world.Objects())
        for (const auto& c : o->Components())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

// The shipped store's second room and the pay spot that sells it.
inline constexpr const char* ROOM = "Store/SecondRoom";
inline constexpr const char* ROOM_SPOT = "Store/SecondRoom/OpenRoomSpot";

// Buys the second room as a player does: money enough (some is given when it is short), then the
// player stands on its pay spot until the room opens. The store must have its last size already.
// False when it does not open.
inline bool BuyRoom(ShippedGame& game) {
    Engine::GameObject* player = game.Find("Player");
    Engine::GameObject* spotObject = game.Find(ROOM_SPOT);
    Engine::GameObject* roomObject = game.Find(ROOM);
    auto* spot = spotObject ? spotObject->GetComponent<Orvane::Zones::PaySpot>() : nullptr;
    auto* room = roomObject ? roomObject->GetComponent<Orvane::StoreSystem::StoreRoom>() : nullptr;
    if (!player || !spot || !room || !Orvane::GameManager::Instance) return false;
    int32_t& money = Orvane::GameManager::Instance->money;
    money = std::max(money, spot->Remaining());
    game.Step(1, DT);  // the spot is offered
    player->GetTransform().SetPosition(spot->GetTransform().Position());
    Engine::Physics::SyncTransforms();
    for (int frame = 0; frame < 600 && !room->IsOpen(); ++frame) game.Step(1, DT);
    return room->IsOpen();
}

// A design on merchandise `merch`: pattern patterns[i] in colour colors[i].
inline std::shared_ptr<const Orvane::PrintSystem::PrintDesign> Design(int merch,
                                                                      std::vector<int32_t> patterns,
                                                                      std::vector<int32_t> colors) {
    auto d = std::make_shared<Orvane::PrintSystem::PrintDesign>();
    d->merchandise = merch;
    d->patterns = std::move(patterns);
    d->colors = std::move(colors);
    return d;
}

}  // namespace ContentTest
