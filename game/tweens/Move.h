#pragma once
// Tweens the object's local position to a target or by an offset.

#include <glm/glm.hpp>

#include "game/tweens/TweenBase.h"
#include "game/tweens/TweenTypes.h"

namespace Orvane::Tweens {

class Move : public TweenBase {
    ENGINE_TYPE(Move)
public:
    MoveType moveType = MoveType::MoveTo;
    glm::vec3 position{0.0f};  // local target, with MoveTo
    glm::vec3 amount{0.0f};    // local offset, with MoveBy

protected:
    void SetTweener() override;

private:
    bool m_isMovingTo() const { return moveType == MoveType::MoveTo; }
    bool m_isMovingBy() const { return moveType == MoveType::MoveBy; }
    glm::vec3 m_targetPosition{0.0f};  // the vector given to the latest tween
};

}  // namespace Orvane::Tweens
