#pragma once
// The goals between the running store and a save: the order board's orders, the milestones'
// counters and the rewards they paid, the daily gift's streak. Read off the scene, checked
// against it (nothing changes when a record does not fit), and put back into force.

#include <string>

#include "game/save/ProgressData.h"

namespace Engine {
class World;
}

namespace Orvane::Save {

// The goals of the store in `world`; empty records where the scene has no such part.
GoalsData CaptureGoals(const Engine::World& world);

// True when `goals` fit the scene of `world`; else false with what does not fit.
bool CheckGoals(const Engine::World& world, const GoalsData& goals, std::string& error);

// Puts checked goals into force. A filled order that waited for its successor is replaced by a
// new one at once.
void ApplyGoals(Engine::World& world, const GoalsData& goals);

}  // namespace Orvane::Save
