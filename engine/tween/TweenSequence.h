#pragma once
// Private to the tweening library: what a sequence holds beside its slot, its items (nested
// tweens and callbacks) in time order. The sequence operations are in TweenSequence.cpp.

#include <vector>

#include "engine/tween/TweenSlot.h"

namespace Engine {

struct TweenManager::Item {
    float at = 0.0f;
    uint32_t tween = detail::NONE;  // NONE: a callback
    TweenCallback callback;
};

struct TweenManager::SequenceData {
    std::vector<Item> items;  // sorted by start time, then by insertion
    float lastAt = 0.0f;      // start of the latest addition, where Join places the next
};

}  // namespace Engine
