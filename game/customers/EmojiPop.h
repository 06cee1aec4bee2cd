#pragma once
// The short life of a reaction emoji: it pops up from nothing, holds for a moment, then shrinks
// and fades away and destroys its own object. Put on the root of an emoji template; it starts
// when the copy wakes. Its tweens are bound to the emoji, so a customer deleted meanwhile takes
// the emoji with it and nothing calls back.

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/data/TypeDecl.h"
#include "engine/tween/Tween.h"

namespace Engine {
class ValidationReport;
}

namespace Orvane::CustomerSystem {

class EmojiPop : public Engine::Component {
    ENGINE_TYPE(EmojiPop)
public:
    float popInDuration = 0.25f;  // seconds from nothing to full size
    float holdDuration = 1.2f;    // seconds at full size
    float popOutDuration = 0.3f;  // seconds to shrink and fade to nothing
    Engine::Ease popInEase = Engine::Ease::OutBack;
    Engine::Ease popOutEase = Engine::Ease::InBack;
    float rise = 0.3f;  // metres it floats up over its whole life

    // Seconds from waking to being destroyed.
    float Lifetime() const { return popInDuration + holdDuration + popOutDuration; }

    void Awake() override;
    void OnDestroy() override;

    static void Check(const EmojiPop& e, Engine::ValidationReport& r);

private:
    // Sets the size as a fraction of the size the emoji woke with, in world terms, whatever it
    // has been attached to since.
    void SetSize(float size);

    glm::vec3 m_fullScale{1.0f};  // world scale at waking
    float m_size = 0.0f;          // 0..1 (a little more while an overshooting ease pops it)
    Engine::Tween m_life;
};

}  // namespace Orvane::CustomerSystem
