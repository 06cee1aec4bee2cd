#pragma once
// The "full" marker over the player: shown exactly while the carried stack is at capacity.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "game/store/stack/Carrier.h"

namespace Orvane::StoreSystem::StackSystem {

class FullIndicator : public Engine::Component {
    ENGINE_TYPE(FullIndicator)
public:
    Engine::Ref<Carrier> carrier;
    Engine::Ref<Engine::GameObject> indicatorSprite;

    // After every Update, so a pick-up or put-down of this frame shows at once.
    void LateUpdate() override;
};

}  // namespace Orvane::StoreSystem::StackSystem
