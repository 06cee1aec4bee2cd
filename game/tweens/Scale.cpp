/*
 * Supplies the local-scale step of a play: it picks the vector that fits the scale type and stores
 * a tween, carrying the shared settings, for the base class to play.
 */
#include "game/tweens/Scale.h"

#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/tween/TweenCodecs.h"

namespace Orvane::Tweens {

ENGINE_REGISTER(Scale) {
    t.Base<TweenBase>();
    t.Field("scaleType", &Scale::scaleType);
    t.Field("scale", &Scale::scale);
    t.Field("amount", &Scale::amount);
    t.DumpOnly("m_targetScale", &Scale::m_targetScale);
    t.Property("m_isScaleTo", &Scale::m_isScaleTo);
    t.Property("m_isScaleBy", &Scale::m_isScaleBy);
}

void Scale::SetTweener() {
    m_targetScale = scaleType != ScaleType::ScaleTo ? amount : scale;
    auto& tweens = GetWorld().GetService<Engine::TweenManager>();
    // From local scale 1, a vector of 0.5 on each axis ends at 0.5 with ScaleTo and at 1.5 with
    // ScaleBy.
    Tweener(ApplyCommonSettings(tweens.LocalScale(GetTransform(), m_targetScale, loopDuration))
                .SetRelative(scaleType == ScaleType::ScaleBy));
}

}  // namespace Orvane::Tweens
