#pragma once
// Tweens the object's local rotation to Euler angles, reached the way the rotate mode says. The
// tween is never relative: turning further than where the object stands comes from the two
// "add" rotate modes.

#include <glm/glm.hpp>

#include "game/tweens/TweenBase.h"
#include "game/tweens/TweenTypes.h"

namespace Orvane::Tweens {

class Rotate : public TweenBase {
    ENGINE_TYPE(Rotate)
public:
    Engine::RotateMode rotateMode = Engine::RotateMode::Fast;
    RotateType rotateType = RotateType::RotateTo;
    glm::vec3 rotation{0.0f};  // Euler degrees, with RotateTo
    glm::vec3 amount{0.0f};    // Euler degrees, with RotateBy

protected:
    void SetTweener() override;

private:
    bool m_isRotateTo() const { return rotateType == RotateType::RotateTo; }
    bool m_isRotateBy() const { return rotateType == RotateType::RotateBy; }
    glm::vec3 m_targetRotation{0.0f};  // the vector given to the latest tween
};

}  // namespace Orvane::Tweens
