/*
 * Supplies the local-rotation step of a play: it picks one of two Euler vectors and stores a
 * tween, carrying the shared settings, for the base class to play.
 */
#include "game/tweens/Rotate.h"

#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/tween/TweenCodecs.h"

namespace Orvane::Tweens {

ENGINE_REGISTER(Rotate) {
    t.Base<TweenBase>();
    t.Field("rotateMode", &Rotate::rotateMode);
    t.Field("rotateType", &Rotate::rotateType);
    t.Field("rotation", &Rotate::rotation);
    t.Field("amount", &Rotate::amount);
    t.DumpOnly("m_targetRotation", &Rotate::m_targetRotation);
    t.Property("m_isRotateTo", &Rotate::m_isRotateTo);
    t.Property("m_isRotateBy", &Rotate::m_isRotateBy);
}

void Rotate::SetTweener() {
    // The rotate type only picks the vector. With RotateBy and an amount of (0, 90, 0), exactly
    // that is passed on, and rotateMode decides how it is applied.
    m_targetRotation = rotateType != RotateType::RotateTo ? amount : rotation;
    auto& tweens = GetWorld().GetService<Engine::TweenManager>();
    Tweener(ApplyCommonSettings(
        tweens.LocalRotate(GetTransform(), m_targetRotation, loopDuration, rotateMode)));
}

}  // namespace Orvane::Tweens
