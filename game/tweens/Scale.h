#pragma once
// Tweens the object's local scale to a target or by a change.

#include <glm/glm.hpp>

#include "game/tweens/TweenBase.h"
#include "game/tweens/TweenTypes.h"

namespace Orvane::Tweens {

class Scale : public TweenBase {
    ENGINE_TYPE(Scale)
public:
    ScaleType scaleType = ScaleType::ScaleTo;
    glm::vec3 scale{0.0f};   // local target, with ScaleTo
    glm::vec3 amount{0.0f};  // added to the local scale, with ScaleBy

protected:
    void SetTweener() override;

private:
    bool m_isScaleTo() const { return scaleType == ScaleType::ScaleTo; }
    bool m_isScaleBy() const { return scaleType == ScaleType::ScaleBy; }
    glm::vec3 m_targetScale{0.0f};  // the vector given to the latest tween
};

}  // namespace Orvane::Tweens
