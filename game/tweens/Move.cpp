/*
 * Supplies the local-move step of a play: it picks the vector that fits the move type and stores a
 * tween, carrying the shared settings, for the base class to play.
 */
#include "game/tweens/Move.h"

#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/tween/TweenCodecs.h"

namespace Orvane::Tweens {

ENGINE_REGISTER(Move) {
    t.Base<TweenBase>();
    t.Field("moveType", &Move::moveType);
    t.Field("position", &Move::position);
    t.Field("amount", &Move::amount);
    t.DumpOnly("m_targetPosition", &Move::m_targetPosition);
    t.Property("m_isMovingTo", &Move::m_isMovingTo);
    t.Property("m_isMovingBy", &Move::m_isMovingBy);
}

void Move::SetTweener() {
    m_targetPosition = moveType != MoveType::MoveTo ? amount : position;
    auto& tweens = GetWorld().GetService<Engine::TweenManager>();
    // From local (1, 0, 0), a vector of (2, 0, 0) ends at (2, 0, 0) with MoveTo and at (3, 0, 0)
    // with MoveBy.
    Tweener(ApplyCommonSettings(tweens.LocalMove(GetTransform(), m_targetPosition, loopDuration))
                .SetRelative(moveType == MoveType::MoveBy));
}

}  // namespace Orvane::Tweens
