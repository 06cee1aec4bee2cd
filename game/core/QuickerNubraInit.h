#pragma once

#include "engine/core/Component.h"
#include "engine/data/TypeDecl.h"

// The boot scene's one component: sets up the publisher layer when it wakes, then loads the game
// scene (build index 1) in place of the boot scene before its first frame.
class QuickerNubraInit : public Engine::Component {
    ENGINE_TYPE(QuickerNubraInit)
public:
    static constexpr int GAME_SCENE_INDEX = 1;
    void Awake() override;
    void Start() override;
};
