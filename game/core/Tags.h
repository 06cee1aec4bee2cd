#pragma once

namespace Orvane {

// Object tags the game tests for.
struct Tags {
    static constexpr const char* PLAYER = "Player";
};

}  // namespace Orvane
