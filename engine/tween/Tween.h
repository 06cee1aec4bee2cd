#pragma once
// The tweening library: values driven over time towards a target, bound to a target object,
// and sequences of such tweens. Everything runs in the world's Tweens phase (after timers,
// before LateUpdate); completion and sequence callbacks run there too.
//
//   using namespace Engine;
//   Tween t = Tweening::LocalMove(transform, {0, 2, 0}, 0.5f)      // seconds
//                 .SetEase(Ease::InOutSine).SetDelay(0.2f).SetLoops(2, LoopType::Yoyo)
//                 .OnComplete([this] { Landed(); });
//   Tween s = Tweening::Sequence();
//   s.Append(Tweening::LocalRotate(wing, {0, 90, 0}, 1.0f)).Join(Tweening::LocalScale(wing, {2, 2,
//   2}, 1.0f))
//    .AppendInterval(0.5f).AppendCallback([this] { Print(); });
//
// Tweens play on their own from the next Tweens phase (no Play() needed). A finished tween is
// removed (unless SetAutoKill(false)); a Tween handle then reads as invalid and every operation on
// it does nothing, so handles are safe to keep. A tween whose target object is destroyed is killed
// without completing. Start values are read when the tween starts, after its delay; a relative
// tween ends at that start value plus the given value.
//
// One property, one driver: a tween that starts on a property (the position, the rotation or the
// scale of a transform, or a generic tween's setter and context) that an earlier tween with
// endless loops, or one being smoothly rewound, still animates takes it over. The earlier tween
// first goes back to its start values, so the new one reads those rather than a pose in the middle
// of a loop or of a rewind; an endless one is then removed (it would never complete), a rewinding
// one stays paused at its start as a finished rewind leaves it. Finite tweens playing forwards are
// left alone: both run, the later one's values win, and each completes with its callbacks.
//
// Generic tweens reach any value through a getter and a setter (plain function pointers plus a
// context pointer, so nothing is allocated per tween). This is how other modules add tweens of
// their own properties, e.g. the anchored position of a UI rectangle:
//
//   Tween AnchorMove(RectTransform& rt, glm::vec2 to, float seconds) {
//       return Tweening::To<glm::vec2>(
//           [](void* c) { return static_cast<RectTransform*>(c)->AnchoredPosition(); },
//           [](void* c, glm::vec2 v) { static_cast<RectTransform*>(c)->SetAnchoredPosition(v); },
//           &rt, to, seconds, &rt);  // the last argument is the target: its destruction kills the
//           tween
//   }
// Supported value types: float, glm::vec2, glm::vec3, glm::vec4, Color and glm::quat (shortest
// way). A callback given to OnComplete/AppendCallback is an InlineFunction: up to 48 bytes of
// captures, kept inline, never allocated.

#include "engine/tween/TweenHandle.h"
#include "engine/tween/TweenManager.h"
