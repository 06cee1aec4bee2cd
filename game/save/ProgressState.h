#pragma once
// Between the running store and a ProgressData: reads the progress off the scene, checks a loaded
// record against the scene (nothing changes when it does not fit), and puts a record into force
// the way the player reached it: every purchase made again in order, every design handed to its
// printer, every shirt laid where it was.

#include <string>

#include "game/save/ProgressData.h"

namespace Engine {
class World;
}

namespace Orvane::Save {

class DesignRecorder;

// The progress of the store in `world` (settings and sales are left to the caller).
ProgressData CaptureProgress(const Engine::World& world, const DesignRecorder* recorder);

// True when `data` fits the scene of `world`; else false with what does not fit.
bool CheckProgress(const Engine::World& world, const ProgressData& data, std::string& error);

// Puts a checked record into force (settings and sales are left to the caller).
void ApplyProgress(Engine::World& world, const ProgressData& data, DesignRecorder* recorder);

// What the hired helpers can do per minute in the store of `world` (all zero without helpers).
StaffRatesData CaptureStaffRates(const Engine::World& world);

// After an absence: the shelves lose `sold` shirts and gain the `brought` ones the stockers
// carried there, at most `room` more than they held.
void SettleShelves(Engine::World& world, int sold, int brought, int room);

// Shirts on all the store's shelves.
int ShelvedShirts(const Engine::World& world);

// Takes up to `count` shirts off the shelves, newest first, as customers would have bought them;
// returns how many were taken.
int SellFromShelves(Engine::World& world, int count);

}  // namespace Orvane::Save
