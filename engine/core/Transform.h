#pragma once
// Position, rotation and scale of an object under its parent. Left-handed, Y up, +Z forward.
// Angles are degrees. Euler (x, y, z) rotates about Z, then X, then Y (yaw outermost); Euler
// angles read back lie in [0, 360). World values are derived and cached until something above
// or at this transform changes.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace Engine {

class Transform final : public Component {
public:
    // Local pose under the parent.
    const glm::vec3& LocalPosition() const { return m_localPosition; }
    const glm::quat& LocalRotation() const { return m_localRotation; }
    const glm::vec3& LocalScale() const { return m_localScale; }
    glm::vec3 LocalEulerAngles() const;
    void SetLocalPosition(const glm::vec3& p);
    void SetLocalRotation(const glm::quat& q);
    void SetLocalScale(const glm::vec3& s);
    void SetLocalEulerAngles(const glm::vec3& euler);
    void SetLocalPositionAndRotation(const glm::vec3& p, const glm::quat& q);

    // World pose.
    glm::vec3 Position() const;
    glm::quat Rotation() const;
    glm::vec3 EulerAngles() const;
    glm::vec3 LossyScale() const;
    void SetPosition(const glm::vec3& p);
    void SetRotation(const glm::quat& q);
    void SetEulerAngles(const glm::vec3& euler);
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);

    glm::vec3 Forward() const;  // world +Z of this transform
    glm::vec3 Right() const;
    glm::vec3 Up() const;

    const glm::mat4& LocalToWorld() const;
    glm::mat4 WorldToLocal() const { return glm::inverse(LocalToWorld()); }
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 TransformDirection(const glm::vec3& d) const;

    // Turns the transform so that +Z points at the target.
    void LookAt(const glm::vec3& worldTarget, const glm::vec3& worldUp = {0, 1, 0});
    void Translate(const glm::vec3& delta) { SetPosition(Position() + delta); }

    // Hierarchy. With keepWorldPose the local values are recomputed so the world pose stays.
    Transform* Parent() const { return m_parent; }
    void SetParent(Transform* parent, bool keepWorldPose = true);
    size_t ChildCount() const { return m_children.size(); }
    Transform* GetChild(size_t i) const { return m_children[i]; }
    const std::vector<Transform*>& Children() const { return m_children; }
    size_t SiblingIndex() const;
    // Finds a descendant by a slash-separated path of names ("Arm/Hand").
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& ancestor) const;
    Transform& Root();

    // Bumped every time the world pose of this transform changes (for services that mirror it).
    uint32_t Version() const { return m_version; }

    // Components of this object that mirror it elsewhere (the physics scene) hear of every world
    // pose and layer change at once instead of polling Version() each frame.
    void AddListener(Component& listener);
    void RemoveListener(const Component& listener);

private:
    friend class GameObject;
    friend class World;
    void MarkDirty();
    void NotifyLayerChanged();
    void DetachFromParent();

    glm::vec3 m_localPosition{0.0f};
    glm::quat m_localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_localScale{1.0f};
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    mutable glm::mat4 m_localToWorld{1.0f};
    mutable glm::quat m_worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
    mutable bool m_dirty = true;
    uint32_t m_version = 0;
    std::vector<Ref<Component>> m_listeners;  // a destroyed listener reads empty and is skipped
};

// Conversions used by transforms and the data formats.
namespace Rotation {
glm::quat FromEuler(const glm::vec3& eulerDegrees);
glm::vec3 ToEuler(const glm::quat& q);  // each angle in [0, 360)
// Rotation that turns +Z onto forward with the given up; identity for a zero direction.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = {0, 1, 0});
glm::quat AngleAxis(float degrees, const glm::vec3& axis);
float Angle(const glm::quat& a, const glm::quat& b);  // degrees between two rotations
// The shortest-way interpolation from a (t = 0) to b (t = 1), the same bits on every target.
glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t);
}  // namespace Rotation

}  // namespace Engine
