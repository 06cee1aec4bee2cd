#include "game/camera/FollowTarget.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"

namespace Orvane::CameraSystem {

ENGINE_REGISTER(FollowTarget) {
    t.Field("target", &FollowTarget::target);
    t.Field("speed", &FollowTarget::speed)
        .Range(-1000, 1000);  // below 0 the follow fraction clamps to standing still
    t.Field("offset", &FollowTarget::offset).Range(-1000, 1000);
    t.Field("areaMin", &FollowTarget::areaMin);
    t.Field("areaMax", &FollowTarget::areaMax);
    t.Field("framedWidth", &FollowTarget::framedWidth).Range(0, 1);
    t.Field("framedBelow", &FollowTarget::framedBelow).Range(0, 1);
    t.Field("framedAbove", &FollowTarget::framedAbove).Range(0, 1);
    t.Field("closestZoom", &FollowTarget::closestZoom).Range(0.05, 1);
    t.Field("targetAbove", &FollowTarget::targetAbove).Range(0, 1);
    t.Field("targetHeight", &FollowTarget::targetHeight).Range(0, 100);
}

glm::vec3 FollowTarget::Goal(const glm::vec3& followed) const {
    const glm::vec3 plain = followed + offset;
    const Engine::Transform* lo = areaMin.Get();
    const Engine::Transform* hi = areaMax.Get();
    const auto* camera = GetGameObject().GetComponent<Engine::Camera>();
    if (!lo || !hi || !camera) return plain;
    const glm::vec2 minXZ(std::min(lo->Position().x, hi->Position().x),
                          std::min(lo->Position().z, hi->Position().z));
    const glm::vec2 maxXZ(std::max(lo->Position().x, hi->Position().x),
                          std::max(lo->Position().z, hi->Position().z));
    const float floorY = lo->Position().y;

    // The ground under the corners of the framed middle of the screen, from the camera at the
    // offset's end: each corner's point relative to the camera scales with the camera's height.
    const glm::ivec2 screen = GetWorld().GetService<Engine::Input>().ScreenSize();
    const float aspect =
        screen.y > 0 ? static_cast<float>(screen.x) / static_cast<float>(screen.y) : 1.0f;
    const float ty = std::tan(glm::radians(camera->VerticalFieldOfView(aspect)) * 0.5f);
    const glm::quat q = GetTransform().Rotation();
    const float height = plain.y - floorY;
    if (!(height > 0.0f)) return plain;
    // Where the screen point at `ndc` meets the floor, relative to the camera; false above the
    // horizon.
    auto ground = [&](glm::vec2 ndc, glm::vec2& at) {
        const glm::vec3 d = q * glm::vec3(ndc.x * ty * aspect, ndc.y * ty, 1.0f);
        if (!(d.y < -1e-4f)) return false;
        at = glm::vec2(d.x, d.z) * (height / -d.y);
        return true;
    };
    glm::vec2 lowest(1e30f),
        highest(-1e30f);  // of the corners' ground points, relative to the camera
    const float w = std::clamp(framedWidth, 0.0f, 1.0f);
    const float below = -std::clamp(framedBelow, 0.0f, 1.0f),
                above = std::clamp(framedAbove, 0.0f, 1.0f);
    for (const glm::vec2 ndc :
         std::array<glm::vec2, 4>{{{-w, below}, {w, below}, {-w, above}, {w, above}}}) {
        glm::vec2 at;
        if (!ground(ndc, at)) return plain;  // a corner above the horizon: nothing to hold
        lowest = glm::min(lowest, at);
        highest = glm::max(highest, at);
    }
    // Closer along the offset when the framed ground is wider or deeper than the area.
    const glm::vec2 span = highest - lowest, room = maxXZ - minXZ;
    float zoom = 1.0f;
    for (int axis = 0; axis < 2; ++axis)
        if (span[axis] > room[axis] && span[axis] > 0.0f)
            zoom = std::min(zoom, room[axis] / span[axis]);
    zoom = std::clamp(zoom, std::clamp(closestZoom, 0.05f, 1.0f), 1.0f);
    lowest *= zoom;
    highest *= zoom;
    glm::vec3 goal = followed + offset * zoom;
    for (int axis = 0; axis < 2; ++axis) {
        const int k = axis == 0 ? 0 : 2;
        const float from = minXZ[axis] - lowest[axis], to = maxXZ[axis] - highest[axis];
        goal[k] = from <= to ? std::clamp(goal[k], from, to) : 0.5f * (from + to);
    }
    // The target itself stays well inside the view (a player by a side wall, or out in the
    // street, is followed): along, between a quarter of the height from the bottom and near the
    // top (`targetAbove`); across, within the middle 70 % of the width at the target's own
    // distance.
    // The top is held at `targetHeight` over the target: what it carries over its head.
    glm::vec2 keepLo, keepHi;
    if (!ground({0.0f, -0.75f}, keepLo) ||
        !ground({0.0f, std::clamp(targetAbove, 0.0f, 1.0f)}, keepHi))
        return goal;
    const float overHead = std::clamp(targetHeight, 0.0f, 0.9f * height * zoom);
    const float keepHiZ = keepHi.y * (height * zoom - overHead) / height;
    const float relZ = followed.z - goal.z;
    goal.z += relZ - std::clamp(relZ, keepLo.y * zoom, std::max(keepHiZ, keepLo.y * zoom));
    const glm::vec3 right = q * glm::vec3(1.0f, 0.0f, 0.0f),
                    forward = q * glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec3 toTarget = followed - goal;
    const float depth = glm::dot(toTarget, forward), lateral = glm::dot(toTarget, right);
    if (depth > 0.0f) {
        const float room = 0.7f * depth * ty * aspect;
        const float shift = lateral - std::clamp(lateral, -room, room);
        const glm::vec3 flatRight = glm::vec3(right.x, 0.0f, right.z);
        if (glm::length(flatRight) > 1e-4f) goal += glm::normalize(flatRight) * shift;
    }
    return goal;
}

void FollowTarget::LateUpdate() {
    const Engine::Transform* followed = target.Get();
    if (!followed) return;
    const float t = std::clamp(speed * Engine::Time::DeltaTime(), 0.0f, 1.0f);
    const glm::vec3 goal = Goal(followed->Position());
    Engine::Transform& self = GetTransform();
    // Weighted form so t = 1 lands exactly on the goal and t = 0 leaves the position untouched.
    self.SetPosition(self.Position() * (1.0f - t) + goal * t);
}

}  // namespace Orvane::CameraSystem
