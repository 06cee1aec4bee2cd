// Tweens of a value: the transform and generic factories, reading and writing the animated value
// in each kind's space, the start-up that reads the start values, and applying a tween's pose.
// Jumps and shakes add their own parts from TweenJump and TweenShake.

#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/PortableMath.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenJump.h"
#include "engine/tween/TweenShake.h"
#include "engine/tween/TweenSlot.h"

namespace Engine {

using namespace detail;

// Reached from To<T>, which erases the function types. `valueKind` is then the only record of T,
// so the TweenValueKind numbers must agree with the VALUE_ constants switched on in ReadGeneric
// and WriteGeneric. A missing function logs an error and yields an empty handle; `target` may be
// null.
Tween TweenManager::NewGeneric(int valueKind, void (*getter)(), void (*setter)(), void* context,
                               const glm::vec4& to, float duration, Object* target) {
    if (!getter || !setter) {
        Log::Error("a generic tween needs both a getter and a setter; no tween was made");
        return {};
    }
    uint32_t i = NewSlot(KIND_GENERIC, static_cast<uint8_t>(valueKind), target, duration);
    TweenSlot& s = At(i);
    // The getter and the given end value are needed at start-up, so they go to the cold data; the
    // setter and context are used by each Apply and stay in the slot.
    Cold(i).getter = getter;
    s.setter = setter;
    s.context = context;
    Cold(i).given = to;
    return Handle(i);
}

// The transform is passed twice: as the target, whose destruction kills the tween, and as the
// context that ReadRaw and Apply cast back to Transform*. Only the end value is stored here, since
// the start is read in Startup.
Tween TweenManager::Move(Transform& t, const glm::vec3& to, float d) {
    uint32_t i = NewSlot(KIND_POSITION, VALUE_VEC3, &t, d);
    At(i).context = &t;
    Cold(i).given = glm::vec4(to, 0.0f);
    return Handle(i);
}
Tween TweenManager::LocalMove(Transform& t, const glm::vec3& to, float d) {
    uint32_t i = NewSlot(KIND_LOCAL_POSITION, VALUE_VEC3, &t, d);
    At(i).context = &t;
    Cold(i).given = glm::vec4(to, 0.0f);
    return Handle(i);
}
Tween TweenManager::LocalScale(Transform& t, const glm::vec3& to, float d) {
    uint32_t i = NewSlot(KIND_LOCAL_SCALE, VALUE_VEC3, &t, d);
    At(i).context = &t;
    Cold(i).given = glm::vec4(to, 0.0f);
    return Handle(i);
}
// The angles stay in Euler degrees until SetEnds, because what they mean depends on the rotate
// mode, and a quaternion would lose whole turns such as 720 degrees.
Tween TweenManager::Rotate(Transform& t, const glm::vec3& e, float d, RotateMode mode) {
    uint32_t i = NewSlot(KIND_ROTATION, VALUE_EULER, &t, d);
    At(i).context = &t;
    Cold(i).given = glm::vec4(e, 0.0f);
    return Handle(i).SetRotateMode(mode);
}
Tween TweenManager::LocalRotate(Transform& t, const glm::vec3& e, float d, RotateMode mode) {
    uint32_t i = NewSlot(KIND_LOCAL_ROTATION, VALUE_EULER, &t, d);
    At(i).context = &t;
    Cold(i).given = glm::vec4(e, 0.0f);
    return Handle(i).SetRotateMode(mode);
}
// Stored as VALUE_QUAT, for which Apply uses the Fast path whatever rotate mode the slot holds.
Tween TweenManager::Rotate(Transform& t, const glm::quat& q, float d) {
    uint32_t i = NewSlot(KIND_ROTATION, VALUE_QUAT, &t, d);
    At(i).context = &t;
    Cold(i).given = FromQuat(q);
    return Handle(i);
}
Tween TweenManager::LocalRotate(Transform& t, const glm::quat& q, float d) {
    uint32_t i = NewSlot(KIND_LOCAL_ROTATION, VALUE_QUAT, &t, d);
    At(i).context = &t;
    Cold(i).given = FromQuat(q);
    return Handle(i);
}

// --- Values ------------------------------------------------------------------------------------

namespace {

// Each getter must be cast back to the exact type it had in To<T>, as calling it through another
// type is undefined. Components the type lacks are filled with zero, so the vec4 arithmetic in
// SetEnds and Apply works for every kind.
glm::vec4 ReadGeneric(const TweenSlot& s, const TweenCold& cold) {
    switch (s.valueKind) {
        case VALUE_FLOAT:
            return {reinterpret_cast<TweenGetter<float>>(cold.getter)(s.context), 0, 0, 0};
        case VALUE_VEC2:
            return {reinterpret_cast<TweenGetter<glm::vec2>>(cold.getter)(s.context), 0, 0};
        case VALUE_VEC3:
            return {reinterpret_cast<TweenGetter<glm::vec3>>(cold.getter)(s.context), 0};
        case VALUE_VEC4:
            return reinterpret_cast<TweenGetter<glm::vec4>>(cold.getter)(s.context);
        case VALUE_COLOR:
            return detail::ToTweenVec(reinterpret_cast<TweenGetter<Color>>(cold.getter)(s.context));
        case VALUE_QUAT:
            return FromQuat(reinterpret_cast<TweenGetter<glm::quat>>(cold.getter)(s.context));
        default:
            return glm::vec4(0.0f);
    }
}

void WriteGeneric(const TweenSlot& s, const glm::vec4& v) {
    switch (s.valueKind) {
        case VALUE_FLOAT:
            reinterpret_cast<TweenSetter<float>>(s.setter)(s.context, v.x);
            break;
        case VALUE_VEC2:
            reinterpret_cast<TweenSetter<glm::vec2>>(s.setter)(s.context, glm::vec2(v));
            break;
        case VALUE_VEC3:
            reinterpret_cast<TweenSetter<glm::vec3>>(s.setter)(s.context, glm::vec3(v));
            break;
        case VALUE_VEC4:
            reinterpret_cast<TweenSetter<glm::vec4>>(s.setter)(s.context, v);
            break;
        case VALUE_COLOR:
            reinterpret_cast<TweenSetter<Color>>(s.setter)(s.context, Color(v.x, v.y, v.z, v.w));
            break;
        case VALUE_QUAT:
            reinterpret_cast<TweenSetter<glm::quat>>(s.setter)(s.context, ToQuat(v));
            break;
        default:
            break;
    }
}

// A shake falls under the local rotation, matching the setter that WriteRaw and Apply use for it.
glm::quat ReadRotation(const TweenSlot& s) {
    const Transform& t = *static_cast<const Transform*>(s.context);
    return (s.kind == KIND_ROTATION) ? t.Rotation() : t.LocalRotation();
}

// Rotation of a shortest-way tween, k whole loops on (incremental loops repeat the turn).
glm::quat RepeatTurn(const glm::quat& q0, const glm::quat& q1, float loops) {
    // The turn that leads from q0 to q1 when multiplied on the left, which is the side Apply puts
    // the result on.
    glm::quat delta = q1 * glm::inverse(q0);
    // q and -q are the same orientation; a non-negative w picks the turn of at most 180 degrees.
    if (delta.w < 0.0f) delta = -delta;
    // Rounding can lift w slightly above 1, outside the domain of the arc cosine.
    const float w = std::min(delta.w, 1.0f);
    const float angle = 2.0f * PortableMath::Acos(w);
    // With almost no turn the vector part is close to zero and gives no usable axis, so the
    // identity is returned.
    if (angle < 1e-6f) return glm::quat(1, 0, 0, 0);
    const glm::vec3 axis(delta.x, delta.y, delta.z);
    // A quarter turn with 3 loops done gives 270 degrees about the same axis.
    return Rotation::AngleAxis(glm::degrees(angle * loops), axis);
}

// Groups the kinds that drive the same part of a transform, so world, local and jump tweens count
// as rivals for the position, and a shake as a rival for the rotation. Sequences fall to the
// default, having no property of their own.
PropertyFamily Family(const TweenSlot& s) {
    switch (s.kind) {
        case KIND_POSITION:
        case KIND_LOCAL_POSITION:
        case KIND_JUMP:
        case KIND_LOCAL_JUMP:
            return FAMILY_POSITION;
        case KIND_ROTATION:
        case KIND_LOCAL_ROTATION:
        case KIND_SHAKE:
            return FAMILY_ROTATION;
        case KIND_LOCAL_SCALE:
            return FAMILY_SCALE;
        case KIND_GENERIC:
            return FAMILY_GENERIC;
        default:
            return FAMILY_NONE;
    }
}

}  // namespace

namespace detail {

// Generic tweens must share the setter as well, because one context may expose several properties.
// A Move and a LocalJump on one transform match; two sequences do not, since FAMILY_NONE is ruled
// out first.
bool SameProperty(const TweenSlot& a, const TweenSlot& b) {
    PropertyFamily f = Family(a);
    return f != FAMILY_NONE && f == Family(b) && a.context == b.context &&
           (f != FAMILY_GENERIC || a.setter == b.setter);
}

// True where the vec4 from ReadRaw holds a quaternion, not plain components.
bool IsRotationValue(const TweenSlot& s) {
    return Family(s) == FAMILY_ROTATION || (s.kind == KIND_GENERIC && s.valueKind == VALUE_QUAT);
}

glm::vec4 ReadRaw(const TweenSlot& s, const TweenCold& cold) {
    // For a generic tween the context may point to something else entirely, so t must not be
    // dereferenced outside the transform cases.
    const Transform* t = static_cast<const Transform*>(s.context);
    switch (s.kind) {
        case KIND_GENERIC:
            return ReadGeneric(s, cold);
        case KIND_POSITION:
        case KIND_JUMP:
            return glm::vec4(t->Position(), 0.0f);
        case KIND_LOCAL_POSITION:
        case KIND_LOCAL_JUMP:
            return glm::vec4(t->LocalPosition(), 0.0f);
        case KIND_LOCAL_SCALE:
            return glm::vec4(t->LocalScale(), 0.0f);
        case KIND_ROTATION:
        case KIND_LOCAL_ROTATION:
        case KIND_SHAKE:
            return FromQuat(ReadRotation(s));
        default:
            return glm::vec4(0.0f);
    }
}

// Takes the same layout that ReadRaw returns, so a value read there can be written back. Rotations
// are expected as quaternions, even for Euler tweens; the `from` of a FastBeyond360 tween holds
// degrees and does not fit here.
void WriteRaw(const TweenSlot& s, const glm::vec4& v) {
    Transform* t = static_cast<Transform*>(s.context);
    switch (s.kind) {
        case KIND_GENERIC:
            WriteGeneric(s, v);
            break;
        case KIND_POSITION:
        case KIND_JUMP:
            t->SetPosition(glm::vec3(v));
            break;
        case KIND_LOCAL_POSITION:
        case KIND_LOCAL_JUMP:
            t->SetLocalPosition(glm::vec3(v));
            break;
        case KIND_LOCAL_SCALE:
            t->SetLocalScale(glm::vec3(v));
            break;
        case KIND_ROTATION:
            t->SetRotation(ToQuat(v));
            break;
        case KIND_LOCAL_ROTATION:
        case KIND_SHAKE:
            t->SetLocalRotation(ToQuat(v));
            break;
        default:
            break;
    }
}

}  // namespace detail

namespace {
// Works out a tween's from and to from the value it starts at.
void SetEnds(TweenSlot& s, const TweenCold& cold, const glm::vec4& cur) {
    // A shake needs only the rotation it swings around; Apply works out the offset from it.
    if (s.kind == KIND_SHAKE) {
        s.from = cur;
        return;
    }
    if (s.valueKind == VALUE_QUAT) {
        glm::quat q0 = ToQuat(cur);
        glm::quat q1 = ToQuat(cold.given);
        // Multiplying on the right applies the given turn about the object's own axes.
        if (cold.relative) q1 = q0 * q1;
        if (glm::dot(q0, q1) < 0.0f) q1 = -q1;
        s.from = FromQuat(q0);
        s.to = FromQuat(q1);
        return;
    }
    if (s.valueKind == VALUE_EULER) {
        glm::quat q0 = ToQuat(cur);
        glm::vec3 e(cold.given);
        switch (static_cast<RotateMode>(s.rotateMode)) {
            case RotateMode::Fast: {
                glm::quat q1 = Rotation::FromEuler(cold.relative ? Rotation::ToEuler(q0) + e : e);
                // From 0 to 270 degrees about Y the dot product is about -0.71, so q1 is negated
                // and the tween turns 90 degrees the other way.
                if (glm::dot(q0, q1) < 0.0f) q1 = -q1;  // the short way round
                s.from = FromQuat(q0);
                s.to = FromQuat(q1);
                break;
            }
            case RotateMode::FastBeyond360: {
                // Both ends stay in degrees in this mode, since a quaternion would make 0 and 720
                // the same orientation and the spins would vanish. Apply must read them back as
                // Euler angles.
                glm::vec3 e0 = Rotation::ToEuler(q0);
                s.from = glm::vec4(e0, 0.0f);
                s.to = glm::vec4(cold.relative ? e0 + e : e, 0.0f);
                break;
            }
            default:  // the add modes are relative by nature
                // The ends differ in form here: `from` is a quaternion, while `to` holds the
                // degrees to add, which Apply scales by its progress.
                s.from = FromQuat(q0);
                s.to = glm::vec4(e, 0.0f);
                break;
        }
        return;
    }
    s.from = cur;
    // A relative tween that starts at 3 with a given value of 2 ends at 5.
    s.to = cold.relative ? cur + cold.given : cold.given;
}

}  // namespace

// Runs the steps in a fixed order: TakeOver may put the property back to an earlier tween's start
// values, so it has to come before ReadRaw, or this tween would start from a pose in mid-loop. A
// sequence has no value of its own and stops after setting the flag.
void TweenManager::Startup(TweenSlot& s) {
    s.started = true;
    if (s.kind == KIND_SEQUENCE) return;
    TakeOver(s);
    TweenCold& cold = Cold(s.index);
    const glm::vec4 cur = ReadRaw(s, cold);
    SetEnds(s, cold, cur);
    // Recorded on the first start only, so later starts may change `from` and `to` without losing
    // the first ones. `origin` is the raw value as read, whereas the other two have the form
    // SetEnds chose, which can be degrees.
    if (!cold.hasOrigin) {
        cold.hasOrigin = true;
        cold.origin = cur;
        cold.originFrom = s.from;
        cold.originTo = s.to;
    }
    // Endless root tweens are listed so that a later tween on the same property can find them. The
    // generation tells this tween from a later user of the slot, and the search prevents a second
    // entry when the tween starts again.
    if (s.parent == NONE && s.loops < 0) {
        const std::pair<uint32_t, uint32_t> me{s.index, s.generation};
        if (std::find(m_holders.begin(), m_holders.end(), me) == m_holders.end())
            m_holders.push_back(me);
    }
}

// Computes the pose from the loop number, the position in the loop and the stored ends, not from
// the value written last, so frame steps add no drift.
void TweenManager::Apply(TweenSlot& s) {
    // A tween without duration counts as finished, which also avoids dividing by zero.
    float u = s.duration > 0.0f ? std::clamp(s.pos / s.duration, 0.0f, 1.0f) : 1.0f;
    // Mirrored before easing, so the way back retraces the way out: a quarter into loop 1 gives u
    // = 0.75, the same pose as three quarters into loop 0.
    if (s.loopType == static_cast<uint8_t>(LoopType::Yoyo) && (s.loop & 1)) u = 1.0f - u;
    float f = Evaluate(static_cast<Ease>(s.ease), u);
    // Whole loops already done, added to the eased progress below. From 0 to 10, half-way (f =
    // 0.5) through loop 2, the value is 10 * 2.5 = 25.
    float inc = s.loopType == static_cast<uint8_t>(LoopType::Incremental)
                    ? static_cast<float>(s.loop)
                    : 0.0f;
    Transform* t = static_cast<Transform*>(s.context);

    if (s.kind == KIND_SHAKE) {
        t->SetLocalRotation(ToQuat(s.from) * Rotation::FromEuler(ShakeOffset(s, Cold(s.index), f)));
        return;
    }
    if (s.valueKind == VALUE_QUAT || s.valueKind == VALUE_EULER) {
        glm::quat q;
        // Meaningless under FastBeyond360, where `from` holds degrees; that case does not use it.
        glm::quat q0 = ToQuat(s.from);
        RotateMode mode =
            s.valueKind == VALUE_QUAT ? RotateMode::Fast : static_cast<RotateMode>(s.rotateMode);
        switch (mode) {
            case RotateMode::Fast: {
                glm::quat q1 = ToQuat(s.to);
                q = Rotation::Slerp(q0, q1, f);
                // Slerp covers just the turn within one loop, so the turns of earlier loops are
                // put in front as a separate rotation.
                if (inc > 0.0f) q = RepeatTurn(q0, q1, inc) * q;
                break;
            }
            case RotateMode::FastBeyond360: {
                glm::vec3 e0(s.from), e1(s.to);
                // From 0 to 720 degrees, f = 0.25 gives 180 degrees; interpolating the angles is
                // what keeps the full spins.
                q = Rotation::FromEuler(e0 + (e1 - e0) * (f + inc));
                break;
            }
            case RotateMode::WorldAxisAdd:
                // Added on the left, the turn is about the parent's or world axes; LocalAxisAdd
                // multiplies on the right to turn about the object's own.
                q = Rotation::FromEuler(glm::vec3(s.to) * (f + inc)) * q0;
                break;
            case RotateMode::LocalAxisAdd:
                q = q0 * Rotation::FromEuler(glm::vec3(s.to) * (f + inc));
                break;
        }
        if (s.kind == KIND_GENERIC)
            WriteGeneric(s, FromQuat(q));
        else if (s.kind == KIND_ROTATION)
            t->SetRotation(q);
        else
            t->SetLocalRotation(q);
        return;
    }
    // A shortcut for floats that computes x alone; the result equals that of the general path
    // below.
    if (s.kind == KIND_GENERIC && s.valueKind == VALUE_FLOAT) {
        reinterpret_cast<TweenSetter<float>>(s.setter)(s.context,
                                                       s.from.x + (s.to.x - s.from.x) * (f + inc));
        return;
    }
    glm::vec4 v = s.from + (s.to - s.from) * (f + inc);
    switch (s.kind) {
        case KIND_GENERIC:
            WriteGeneric(s, v);
            break;
        case KIND_POSITION:
            t->SetPosition(glm::vec3(v));
            break;
        case KIND_LOCAL_POSITION:
            t->SetLocalPosition(glm::vec3(v));
            break;
        case KIND_LOCAL_SCALE:
            t->SetLocalScale(glm::vec3(v));
            break;
        case KIND_JUMP:
        case KIND_LOCAL_JUMP: {
            // The lift depends on f without `inc`, so incremental loops move the base along while
            // each loop repeats its arcs.
            v.y += JumpLift(s, f);
            if (s.kind == KIND_JUMP)
                t->SetPosition(glm::vec3(v));
            else
                t->SetLocalPosition(glm::vec3(v));
            break;
        }
        default:
            break;
    }
}

}  // namespace Engine
