/*
 * Keeps an object's pose as local position, rotation and scale under a parent link, and works out
 * world values on demand. Setters write local values and then call MarkDirty, which spreads down
 * the subtree; the next world read rebuilds the cached matrix and rotation in LocalToWorld,
 * parents first. World setters turn their input into local values through the parent before taking
 * the same path. The rotation helpers do their quaternion and Euler trigonometry with
 * PortableMath.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/PortableMath.h"
#include "engine/core/World.h"

namespace Engine {

namespace Rotation {

// Builds (cos half, axis * sin half): 90 degrees about Y gives w and y near 0.7071. The axis may
// have any length but zero, as it is normalized here.
glm::quat AngleAxis(float degrees, const glm::vec3& axis) {
    // The same bits on every target (see PortableMath.h), not glm's angleAxis over the C library.
    const float half = glm::radians(degrees) * 0.5f;
    const float s = PortableMath::Sin(half);
    const glm::vec3 n = glm::normalize(axis);
    return glm::quat(PortableMath::Cos(half), n.x * s, n.y * s, n.z * s);
}

glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t) {
    glm::quat z = b;
    float cosTheta = glm::dot(a, b);
    // q and -q are the same rotation; flipping b when the dot is negative makes the blend take the
    // shorter way.
    if (cosTheta < 0.0f) {
        z = -b;
        cosTheta = -cosTheta;
    }
    if (cosTheta > 1.0f - std::numeric_limits<float>::epsilon()) {
        // Nearly the same rotation: a straight blend is as good and stays finite.
        return glm::quat(glm::mix(a.w, z.w, t), glm::mix(a.x, z.x, t), glm::mix(a.y, z.y, t),
                         glm::mix(a.z, z.z, t));
    }
    // cosTheta is at most 1 - epsilon here, so Acos gets a valid input and sa is not zero. For an
    // angle of 60 degrees and t = 0.5 both weights are 0.5 / 0.866 = 0.577.
    const float angle = PortableMath::Acos(cosTheta);
    const float sa = PortableMath::Sin(angle);
    return (PortableMath::Sin((1.0f - t) * angle) * a + PortableMath::Sin(t * angle) * z) / sa;
}

glm::quat FromEuler(const glm::vec3& e) {
    // Applied to a vector: Z first, then X, then Y.
    return AngleAxis(e.y, {0, 1, 0}) * AngleAxis(e.x, {1, 0, 0}) * AngleAxis(e.z, {0, 0, 1});
}

namespace {
float Wrap360(float degrees) {
    // fmod keeps the sign of its input, so -90 stays -90 and needs the added turn to become 270.
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f) d += 360.0f;
    // fmod of a value a hair below 0 can round up to exactly 360.
    if (d >= 360.0f) d = 0.0f;
    // Snap values within float noise of a whole angle so round trips read cleanly.
    float nearest = std::round(d);
    if (std::fabs(d - nearest) < 1e-4f) d = nearest >= 360.0f ? 0.0f : nearest;
    return d;
}
}  // namespace

glm::vec3 ToEuler(const glm::quat& q) {
    // For R = Ry * Rx * Rz: m12 = -sin x, m02/m22 give y, m10/m11 give z (row, column).
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // glm indexes the column first; this swaps the order to match the formulas above.
    auto at = [&](int row, int col) { return m[col][row]; };
    // Rounding can push the element just past 1, where Asin would return NaN.
    float sx = std::clamp(-at(1, 2), -1.0f, 1.0f);
    float x = PortableMath::Asin(sx);
    float y, z;
    // The limit is reached at about 89.2 degrees of pitch. Near vertical the four elements read
    // below all shrink with cos x towards 0, so they no longer fix yaw and roll.
    if (std::fabs(sx) < 0.9999f) {
        y = PortableMath::Atan2(at(0, 2), at(2, 2));
        z = PortableMath::Atan2(at(1, 0), at(1, 1));
    } else {
        // Looking straight up or down: the roll folds into the yaw.
        y = PortableMath::Atan2(-at(2, 0), at(0, 0));
        z = 0.0f;
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
    float len = glm::length(forward);
    if (len < 1e-6f) return glm::quat(1, 0, 0, 0);
    glm::vec3 f = forward / len;
    glm::vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Forward parallel to up: pick any right axis perpendicular to forward.
        r = glm::cross(glm::vec3(0, 0, 1), f);
        if (glm::length(r) < 1e-6f) r = glm::cross(glm::vec3(1, 0, 0), f);
    }
    r = glm::normalize(r);
    // Derived from f and r, not from the given up, so up need not be perpendicular to forward and
    // the columns stay orthonormal.
    glm::vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: the images of +X, +Y, +Z
    return glm::normalize(glm::quat_cast(m));
}

float Angle(const glm::quat& a, const glm::quat& b) {
    // The absolute value treats q and -q as equal. The dot is the cosine of half the angle:
    // rotations 90 degrees apart give 0.7071, and 2 * 45 = 90.
    float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
    return glm::degrees(2.0f * PortableMath::Acos(std::min(d, 1.0f)));
}

}  // namespace Rotation

// Duplicates are not checked, so a listener added twice is told twice; RemoveListener drops both
// entries.
void Transform::AddListener(Component& listener) {
    m_listeners.emplace_back(&listener);
}

void Transform::RemoveListener(const Component& listener) {
    std::erase_if(m_listeners, [&](const Ref<Component>& l) { return l.Get() == &listener; });
}

void Transform::NotifyLayerChanged() {
    for (const Ref<Component>& l : m_listeners)
        if (Component* c = l.Get()) c->OnLayerChanged();
}

// Call after the local values or the parent link are written. It visits the whole subtree, so the
// cost of one setter grows with the number of descendants. Listeners must not add or remove
// listeners on this transform from the callback, as the loop runs over the vector itself.
void Transform::MarkDirty() {
    ++m_version;
    for (const Ref<Component>& l : m_listeners)
        if (Component* c = l.Get()) c->OnTransformChanged();
    if (m_dirty) {
        // Descendants of a dirty transform are dirty already, but their versions must move too.
        for (Transform* c : m_children) c->MarkDirty();
        return;
    }
    m_dirty = true;
    for (Transform* c : m_children) c->MarkDirty();
}

const glm::mat4& Transform::LocalToWorld() const {
    if (m_dirty) {
        glm::mat4 local = glm::translate(glm::mat4(1.0f), m_localPosition) *
                          glm::mat4_cast(m_localRotation) *
                          glm::scale(glm::mat4(1.0f), m_localScale);
        if (m_parent) {
            // The parent refreshes itself first, so a clean transform has clean ancestors. A
            // parent at (10, 0, 0) with scale 2 puts a child at local (1, 0, 0) at world (12, 0,
            // 0).
            m_localToWorld = m_parent->LocalToWorld() * local;
            // Kept apart from the matrix because the matrix also holds scale, which would distort
            // a rotation read back from it.
            m_worldRotation = glm::normalize(m_parent->Rotation() * m_localRotation);
        } else {
            m_localToWorld = local;
            m_worldRotation = m_localRotation;
        }
        m_dirty = false;
    }
    return m_localToWorld;
}

void Transform::SetLocalPosition(const glm::vec3& p) {
    m_localPosition = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const glm::quat& q) {
    m_localRotation = glm::normalize(q);
    MarkDirty();
}
void Transform::SetLocalScale(const glm::vec3& s) {
    m_localScale = s;
    MarkDirty();
}
void Transform::SetLocalEulerAngles(const glm::vec3& e) {
    SetLocalRotation(Rotation::FromEuler(e));
}
void Transform::SetLocalPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    m_localPosition = p;
    m_localRotation = glm::normalize(q);
    MarkDirty();
}
glm::vec3 Transform::LocalEulerAngles() const {
    return Rotation::ToEuler(m_localRotation);
}

glm::vec3 Transform::Position() const {
    return glm::vec3(LocalToWorld()[3]);
}
glm::quat Transform::Rotation() const {
    // Called for its side effect of refreshing m_worldRotation.
    LocalToWorld();
    return m_worldRotation;
}
glm::vec3 Transform::EulerAngles() const {
    return Rotation::ToEuler(Rotation());
}
// Multiplies scales axis by axis and ignores rotations in between, so under a rotated child of a
// non-uniformly scaled parent it is only an approximation.
glm::vec3 Transform::LossyScale() const {
    glm::vec3 s = m_localScale;
    for (Transform* p = m_parent; p; p = p->m_parent) s *= p->m_localScale;
    return s;
}

void Transform::SetPosition(const glm::vec3& p) {
    if (m_parent)
        SetLocalPosition(m_parent->InverseTransformPoint(p));
    else
        SetLocalPosition(p);
}
void Transform::SetRotation(const glm::quat& q) {
    if (m_parent)
        SetLocalRotation(glm::inverse(m_parent->Rotation()) * q);
    else
        SetLocalRotation(q);
}
void Transform::SetEulerAngles(const glm::vec3& e) {
    SetRotation(Rotation::FromEuler(e));
}
void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    if (m_parent) {
        m_localPosition = m_parent->InverseTransformPoint(p);
        m_localRotation = glm::normalize(glm::inverse(m_parent->Rotation()) * q);
    } else {
        m_localPosition = p;
        m_localRotation = glm::normalize(q);
    }
    // Both values are in place before this single call, so listeners hear of one change and not
    // two.
    MarkDirty();
}

glm::vec3 Transform::Forward() const {
    return Rotation() * glm::vec3(0, 0, 1);
}
glm::vec3 Transform::Right() const {
    return Rotation() * glm::vec3(1, 0, 0);
}
glm::vec3 Transform::Up() const {
    return Rotation() * glm::vec3(0, 1, 0);
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(LocalToWorld() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(glm::inverse(LocalToWorld()) * glm::vec4(p, 1.0f));
}
// Uses the rotation alone, so the length of d is kept whatever the scale.
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const {
    return Rotation() * d;
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& up) {
    SetRotation(Rotation::LookRotation(target - Position(), up));
}

// Only unlinks the two sides; the cached world values are not marked, which is left to callers
// that keep using the transform.
void Transform::DetachFromParent() {
    if (!m_parent) return;
    auto& siblings = m_parent->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_parent = nullptr;
}

void Transform::SetParent(Transform* parent, bool keepWorldPose) {
    if (parent == m_parent) return;
    if (parent && (parent == this || parent->IsChildOf(*this))) return;  // would make a cycle
    // Read before the link changes, because LossyScale walks m_parent.
    glm::vec3 worldPos = Position();
    glm::quat worldRot = Rotation();
    glm::vec3 worldScale = LossyScale();
    bool wasRoot = m_parent == nullptr;
    DetachFromParent();
    if (parent) {
        m_parent = parent;
        parent->m_children.push_back(this);
    }
    if (keepWorldPose) {
        if (m_parent) {
            m_localPosition = m_parent->InverseTransformPoint(worldPos);
            m_localRotation = glm::normalize(glm::inverse(m_parent->Rotation()) * worldRot);
            glm::vec3 ps = m_parent->LossyScale();
            // Undoes the parent's scale per axis: world 6 under a parent scale of 2 gives local 3.
            // A zero parent axis would divide by zero, so it gives 0.
            m_localScale = {ps.x != 0 ? worldScale.x / ps.x : 0.0f,
                            ps.y != 0 ? worldScale.y / ps.y : 0.0f,
                            ps.z != 0 ? worldScale.z / ps.z : 0.0f};
        } else {
            m_localPosition = worldPos;
            m_localRotation = worldRot;
            m_localScale = worldScale;
        }
    }
    MarkDirty();
    // Last, because it can run component callbacks, which should see the final links and pose.
    GameObject& go = GetGameObject();
    go.GetWorld().OnReparented(go, wasRoot);
}

size_t Transform::SiblingIndex() const {
    if (!m_parent) return 0;
    auto& s = m_parent->m_children;
    return static_cast<size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

// Goes down one direct child per part and takes the first name match without backtracking: if the
// first "Arm" has no "Hand", a second "Arm" is not tried. Empty parts are skipped, so "Arm//Hand"
// equals "Arm/Hand" and an empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (Transform* c : at->m_children) {
            if (c->GetGameObject().Name() == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
    }
    return const_cast<Transform*>(at);
}

// A transform does not count as its own child, so SetParent tests that case separately.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* p = m_parent; p; p = p->m_parent)
        if (p == &ancestor) return true;
    return false;
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return *t;
}

}  // namespace Engine
