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
    t.Field("speed", &FollowTarget::speed).Range(-1000, 1000);  // below 0 the follow fraction clamps to standing still
    t.Field("offset", &FollowTarget::offset).Range(-1000, 1000);
    t.Field("areaMin", &FollowTarget::areaMin);
    t.Field("areaMax", &FollowTarget::areaMax);
    t.Field("framed", &FollowTarget::framed).Range(0, 1);
    t.Field("closestZoom", &FollowTarget::closestZoom).Range(0.05, 1);
}

glm::vec3 FollowTarget::Goal(const glm::vec3& followed) const {
    const glm::vec3 plain = followed + offset;
    const Engine::Transform* lo = areaMin.Get();
    const Engine::Transform* hi = areaMax.Get();
    const auto* camera = GetGameObject().GetComponent<Engine::Camera>();
    if (!lo || !hi || !camera) return plain;
    const glm::vec2 minXZ(std::min(lo->Position().x, hi->Position().x), std::min(lo->Position().z, hi->Position().z));
    const glm::vec2 maxXZ(std::max(lo->Position().x, hi->Position().x), std::max(lo->Position().z, hi->Position().z));
    const float floorY = lo->Position().y;

    // The ground under the corners of the framed middle of the screen, from the camera at the
    // offset's end: each corner's point relative to the camera scales with the camera's height.
    const glm::ivec2 screen = GetWorld().GetService<Engine::Input>().ScreenSize();
    const float aspect = screen.y > 0 ? static_cast<float>(screen.x) / static_cast<float>(screen.y) : 1.0f;
    const float ty = std::tan(glm::radians(camera->VerticalFieldOfView(aspect)) * 0.5f);
    const glm::quat q = GetTransform().Rotation();
    const float height = plain.y - floorY;
    if (!(height > 0.0f)) return plain;
    glm::vec2 lowest(1e30f), highest(-1e30f);  // of the corners' ground points, relative to the camera
    const float f = std::clamp(framed, 0.0f, 1.0f);
    for (const glm::vec2 ndc : std::array<glm::vec2, 4>{{{-f, -f}, {f, -f}, {-f, f}, {f, f}}}) {
        const glm::vec3 d = q * glm::vec3(ndc.x * ty * aspect, ndc.y * ty, 1.0f);
        if (!(d.y < -1e-4f)) return plain;  // a corner above the horizon: nothing to hold
        const glm::vec2 at = glm::vec2(d.x, d.z) * (height / -d.y);
        lowest = glm::min(lowest, at);
        highest = glm::max(highest, at);
    }
    // Closer along the offset when the framed ground is wider or deeper than the area.
    const glm::vec2 span = highest - lowest, room = maxXZ - minXZ;
    float zoom = 1.0f;
    for (int axis = 0; axis < 2; ++axis)
        if (span[axis] > room[axis] && span[axis] > 0.0f) zoom = std::min(zoom, room[axis] / span[axis]);
    zoom = std::clamp(zoom, std::clamp(closestZoom, 0.05f, 1.0f), 1.0f);
    lowest *= zoom;
    highest *= zoom;
    glm::vec3 goal = followed + offset * zoom;
    for (int axis = 0; axis < 2; ++axis) {
        const int k = axis == 0 ? 0 : 2;
        const float from = minXZ[axis] - lowest[axis], to = maxXZ[axis] - highest[axis];
        goal[k] = from <= to ? std::clamp(goal[k], from, to) : 0.5f * (from + to);
    }
    // The target itself never leaves the framed middle (a player out in the street is followed).
    const glm::vec2 rel = glm::vec2(followed.x, followed.z) - glm::vec2(goal.x, goal.z);
    const glm::vec2 clampedRel = glm::clamp(rel, lowest, highest);
    goal.x += rel.x - clampedRel.x;
    goal.z += rel.y - clampedRel.y;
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
