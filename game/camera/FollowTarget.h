#pragma once
// Eases its own object towards another object's world position plus a fixed world offset, after
// every per-frame update. Each frame it covers speed x delta time (clamped to 0..1) of the
// remaining distance; it never turns its object.
//
// Given an area (two corner markers on the floor) and a camera on the same object, the goal is
// held where a framed part of the view (the middle `framedWidth` of the screen's width, from
// `framedBelow` of the half-height under the centre to `framedAbove` of it over the centre)
// sees only floor inside the area, so the view stays on the store wherever its target walks
// (what shows outside lies in the margins: more of it at the top, under the HUD); where
// the area is too small for that at the given offset, the camera comes closer along its offset
// (down to `closestZoom` of it) and stays centred on the area. The target itself is kept in
// that middle of the view even where it walks out of the area.

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"

namespace Engine {
class Transform;
}

namespace Orvane::CameraSystem {

class FollowTarget : public Engine::Component {
    ENGINE_TYPE(FollowTarget)
public:
    Engine::Ref<Engine::Transform> target;   // may be missing: the follower then stays put
    float speed = 0.0f;                      // fraction of the remaining distance per second
    glm::vec3 offset{0.0f};                  // goal minus target position, world axes, metres
    Engine::Ref<Engine::Transform> areaMin;  // the area's corner of least x and z (optional)
    Engine::Ref<Engine::Transform> areaMax;  // and of greatest x and z
    float framedWidth = 1.0f;                // share of the screen's width kept over the area
    float framedBelow = 0.9f;  // share of the lower half of the screen kept over the area
    float framedAbove = 0.9f;  // and of the upper half
    float closestZoom = 0.5f;  // the least share of the offset the camera comes in to
    // The target is kept under this share of the upper half of the screen, so what stands over
    // it (its stack, the marker of a full stack) stays clear of a HUD along the top.
    float targetAbove = 0.85f;
    float targetHeight = 0.0f;  // metres over the target that line holds (0: its feet)

    void LateUpdate() override;
    // Where the camera goes for a target at `followed`: the offset's end, held over the area.
    glm::vec3 Goal(const glm::vec3& followed) const;
};

}  // namespace Orvane::CameraSystem
