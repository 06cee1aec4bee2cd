/*
 * Turns an object's transform and a few lens settings into view and projection matrices, and uses
 * them to go from world points to pixels and from pixels to rays. Both directions take their angle
 * from VerticalFieldOfView, so picking matches the picture on narrow screens too. Enabling and
 * disabling enter and remove the camera in the render system, which Main asks for the current one.
 */
#include "engine/render/Camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"

namespace Engine {

ENGINE_REGISTER(Camera) {
    t.Field("fieldOfView", &Camera::fieldOfView).Range(1, 179);
    t.Field("near", &Camera::near).Range(0.001, 1000);
    t.Field("far", &Camera::far).Range(0.01, 100000);
    t.Field("keepWidthBelowAspect", &Camera::keepWidthBelowAspect);
    t.Field("clearColor", &Camera::clearColor);
    t.Field("isMain", &Camera::isMain);
}

Camera* Camera::Main() {
    World* w = World::CurrentOrNull();
    if (!w) return nullptr;
    auto* rs = w->FindService<RenderSystem>();
    return rs ? rs->MainCamera() : nullptr;
}

float Camera::Aspect() const {
    glm::ivec2 s = GetWorld().GetService<Input>().ScreenSize();
    return s.y > 0 ? static_cast<float>(s.x) / static_cast<float>(s.y) : 1.0f;
}

glm::mat4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    // The conjugate of a unit quaternion is its inverse. The product moves the world by minus the
    // position first and rotates it after; the object's scale plays no part.
    glm::mat4 r = glm::mat4_cast(glm::conjugate(t.Rotation()));
    return glm::translate(r, -t.Position());
}

float Camera::VerticalFieldOfView(float aspect) const {
    const float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
    if (keepWidthBelowAspect <= 0.0f || aspect <= 0.0f || aspect >= keepWidthBelowAspect)
        return fov;
    // The same half-width at unit depth as at the reference aspect.
    const float halfWidth = std::tan(glm::radians(fov) * 0.5f) * keepWidthBelowAspect;
    // With a field of 60, a reference aspect of 0.5625 and a screen of 0.45, the half-width is
    // 0.577 * 0.5625 = 0.325, and 2 * atan(0.325 / 0.45) gives about 71.6 degrees.
    return std::clamp(glm::degrees(2.0f * std::atan(halfWidth / aspect)), 1.0f, 179.0f);
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    float n = std::max(near, 1e-4f);
    // Far stays beyond near, as the projection divides by their difference.
    float f = std::max(far, n + 1e-3f);
    return glm::perspectiveLH_NO(glm::radians(VerticalFieldOfView(aspect)), aspect, n, f);
}

Ray Camera::ScreenPointToRay(glm::vec2 pixel) const {
    glm::ivec2 s = GetWorld().GetService<Input>().ScreenSize();
    float w = static_cast<float>(std::max(s.x, 1)), h = static_cast<float>(std::max(s.y, 1));
    float x = 2.0f * pixel.x / w - 1.0f, y = 1.0f - 2.0f * pixel.y / h;
    float ty = std::tan(glm::radians(VerticalFieldOfView(w / h)) * 0.5f);
    glm::vec3 view(x * ty * (w / h), y * ty, 1.0f);
    const Transform& t = GetTransform();
    glm::quat q = t.Rotation();
    Ray ray;
    // The view vector has z = 1, so this scaling starts the ray on the near plane, not at the
    // camera.
    ray.origin = t.Position() + q * (view * near);
    ray.direction = glm::normalize(q * view);
    return ray;
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    glm::ivec2 s = GetWorld().GetService<Input>().ScreenSize();
    glm::vec4 v = ViewMatrix() * glm::vec4(world, 1.0f);
    glm::vec4 c = ProjectionMatrix() * v;
    // In the camera's own plane w is zero and no pixel exists. Behind it z is negative and the
    // pixel is mirrored, so callers must look at z first.
    if (std::abs(c.w) < 1e-6f) return {0, 0, v.z};
    glm::vec2 ndc = glm::vec2(c) / c.w;
    return {(ndc.x * 0.5f + 0.5f) * s.x, (0.5f - ndc.y * 0.5f) * s.y, v.z};
}

void Camera::OnEnable() {
    GetWorld().GetService<RenderSystem>().AddCamera(*this);
}
void Camera::OnDisable() {
    GetWorld().GetService<RenderSystem>().RemoveCamera(*this);
}

}  // namespace Engine
