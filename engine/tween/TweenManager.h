#pragma once
// The per-world tween runner (a frame service owning the pool of tweens), its factories, and the
// Tweening shortcuts that reach the current world's runner. The overview is in Tween.h.

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/World.h"
#include "engine/tween/TweenHandle.h"

namespace Engine {

// Function pointers of a generic tween.
template <class T>
using TweenGetter = T (*)(void* context);
template <class T>
using TweenSetter = void (*)(void* context, T value);

// The per-world tween runner. Reach it with world.GetService<TweenManager>(), or use the
// Tweening functions below, which use the current world.
class TweenManager final : public Service {
public:
    explicit TweenManager(World& world);
    ~TweenManager() override;
    void Step(FramePhase phase, float dt) override;
    // A scene load kills, without completing, the tweens bound to nothing (no target, no link, and
    // for sequences no nested target): their callbacks could reach into the scene that goes.
    // Tweens of surviving objects go on.
    void OnSceneUnloading() override;

    // Transform tweens; end values are world or local as named, rotations in Euler degrees.
    Tween Move(Transform& target, const glm::vec3& to, float duration);
    Tween LocalMove(Transform& target, const glm::vec3& to, float duration);
    Tween Rotate(Transform& target, const glm::vec3& toEuler, float duration,
                 RotateMode mode = RotateMode::Fast);
    Tween LocalRotate(Transform& target, const glm::vec3& toEuler, float duration,
                      RotateMode mode = RotateMode::Fast);
    Tween Rotate(Transform& target, const glm::quat& to, float duration);  // shortest way
    Tween LocalRotate(Transform& target, const glm::quat& to, float duration);
    Tween LocalScale(Transform& target, const glm::vec3& to, float duration);
    // Arcs up by `power` metres (along world or parent Y), `jumps` times, landing on `to`.
    Tween Jump(Transform& target, const glm::vec3& to, float power, int jumps, float duration);
    Tween LocalJump(Transform& target, const glm::vec3& to, float power, int jumps, float duration);
    // Shakes the local rotation by up to `strength` degrees per axis and returns to where it was.
    // vibrato: swings per second; randomness: degrees (0..180) a swing may turn from a straight
    // back-and-forth; fadeOut: the swings shrink towards the end.
    Tween ShakeRotation(Transform& target, float duration, const glm::vec3& strength,
                        int vibrato = 10, float randomness = 90.0f, bool fadeOut = true,
                        ShakeRandomness mode = ShakeRandomness::Full);
    Tween ShakeRotation(Transform& target, float duration, float strength, int vibrato = 10,
                        float randomness = 90.0f, bool fadeOut = true,
                        ShakeRandomness mode = ShakeRandomness::Full) {
        return ShakeRotation(target, duration, glm::vec3(strength), vibrato, randomness, fadeOut,
                             mode);
    }

    // Generic tweens. `target` (optional) is the object whose destruction kills the tween.
    template <class T>
    Tween To(TweenGetter<T> getter, TweenSetter<T> setter, void* context, const T& to,
             float duration, Object* target = nullptr);

    // An empty sequence to fill with Append/Join/Insert before it first runs.
    Tween Sequence();

    // Every tween whose target is `target`, optionally completing them first. Returns the count.
    int Kill(const Object& target, bool complete = false);
    int KillAll(bool complete = false);
    // Every tween and sequence that moves or is linked to an object `involved` picks, a tween
    // nested anywhere in a sequence counting for the whole sequence; none completes. For
    // abandoning a piece of the scene mid-animation. Returns the count.
    int KillInvolving(const std::function<bool(const Object&)>& involved);
    // Kills the tweens whose target (or link) is `root`, an object under it or one of their
    // components.
    void StopUnder(const GameObject& root) override;

    // Live root tweens and sequences (not counting tweens nested in sequences).
    size_t ActiveCount() const;
    // Slots in the pool, used or free (for checks that the pool stops growing).
    size_t PoolSize() const { return m_slotCount; }

private:
    friend class Tween;
    struct Item;
    struct SequenceData;

    Tween Handle(uint32_t index) const;
    uint32_t NewSlot(uint8_t kind, uint8_t valueKind, Object* target, float duration);
    Tween NewGeneric(int valueKind, void (*getter)(), void (*setter)(), void* context,
                     const glm::vec4& to, float duration, Object* target);
    // Defined inline in the library's private TweenSlot.h, where the slot types are complete.
    inline TweenSlot& At(uint32_t index) const;
    inline struct TweenCold& Cold(uint32_t index) const;
    inline TweenCallback& Callback(uint32_t index) const;
    bool Involves(uint32_t index, const std::function<bool(const Object&)>& involved) const;

    // Timeline work.
    void Advance(uint32_t index, float dt);
    void Startup(TweenSlot& s);
    void Apply(TweenSlot& s);
    bool MoveTo(uint32_t index, int loop, float pos, bool fire);
    void EvalSequence(uint32_t index, float fromEff, float toEff, bool fire);
    void SetChildLocal(uint32_t child, float local, bool fire, bool forward);
    void ResetForLoop(uint32_t index);
    void RewindChildren(uint32_t index, bool toOrigin);
    void CaptureShown(uint32_t index);
    void BlendBack(uint32_t index, float u);
    void TakeOver(const TweenSlot& incoming);
    bool TargetsAlive(uint32_t index) const;
    bool BoundToSomething(uint32_t index) const;
    void FinishRoot(uint32_t index);
    void KillSlot(uint32_t index);
    void Release(uint32_t index);
    void Compact();

    // Operations behind the handle.
    bool Controllable(const TweenSlot* s, const char* what) const;
    bool Editable(const TweenSlot* s, const char* what) const;
    void AddToSequence(const Tween& seq, float at, Tween child, int how);
    void AddCallback(const Tween& seq, float at, TweenCallback cb);
    void DoComplete(uint32_t index);
    void DoRewind(uint32_t index, bool includeDelay);
    void DoSmoothRewind(uint32_t index);
    void DoGoto(uint32_t index, float seconds);

    World& m_world;
    uint32_t m_id;
    static constexpr uint32_t CHUNK_BITS = 10;
    static constexpr uint32_t CHUNK = 1u << CHUNK_BITS;
    std::vector<std::unique_ptr<TweenSlot[]>>
        m_chunks;  // chunks never move: slots stay put while callbacks add tweens
    std::vector<std::unique_ptr<struct TweenCold[]>>
        m_coldChunks;                                        // callbacks and start-up data, by slot
    std::vector<std::unique_ptr<SequenceData>> m_sequences;  // by slot index, made on first use
    uint32_t m_slotCount = 0;
    std::vector<uint32_t> m_free;
    std::vector<uint32_t> m_active;  // root tweens in creation order
    std::vector<uint32_t> m_dead;    // killed this frame, released at the end of the step
    // Root tweens that may hold a property against a newcomer (endless or smoothly rewinding),
    // as slot and generation; stale entries are dropped when the list is next walked.
    std::vector<std::pair<uint32_t, uint32_t>> m_holders;
    uint32_t m_randomState;
    bool m_stepping = false;
    uint32_t m_nestedSinceCompact = 0;  // tweens moved into sequences, still listed in m_active
};

namespace detail {
template <class T>
struct TweenValueKind;
template <>
struct TweenValueKind<float> {
    static constexpr int VALUE = 0;
};
template <>
struct TweenValueKind<glm::vec2> {
    static constexpr int VALUE = 1;
};
template <>
struct TweenValueKind<glm::vec3> {
    static constexpr int VALUE = 2;
};
template <>
struct TweenValueKind<glm::vec4> {
    static constexpr int VALUE = 3;
};
template <>
struct TweenValueKind<Color> {
    static constexpr int VALUE = 4;
};
template <>
struct TweenValueKind<glm::quat> {
    static constexpr int VALUE = 5;
};
inline glm::vec4 ToTweenVec(float v) {
    return {v, 0, 0, 0};
}
inline glm::vec4 ToTweenVec(const glm::vec2& v) {
    return {v, 0, 0};
}
inline glm::vec4 ToTweenVec(const glm::vec3& v) {
    return {v, 0};
}
inline glm::vec4 ToTweenVec(const glm::vec4& v) {
    return v;
}
inline glm::vec4 ToTweenVec(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}
inline glm::vec4 ToTweenVec(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
}  // namespace detail

template <class T>
Tween TweenManager::To(TweenGetter<T> getter, TweenSetter<T> setter, void* context, const T& to,
                       float duration, Object* target) {
    // Stored type-erased; the value kind tells the runner which signature to cast back to.
    return NewGeneric(detail::TweenValueKind<T>::VALUE, reinterpret_cast<void (*)()>(getter),
                      reinterpret_cast<void (*)()>(setter), context, detail::ToTweenVec(to),
                      duration, target);
}

// The same factories on the current world's manager.
namespace Tweening {
TweenManager& Manager();
inline Tween Move(Transform& t, const glm::vec3& to, float d) {
    return Manager().Move(t, to, d);
}
inline Tween LocalMove(Transform& t, const glm::vec3& to, float d) {
    return Manager().LocalMove(t, to, d);
}
inline Tween Rotate(Transform& t, const glm::vec3& e, float d, RotateMode m = RotateMode::Fast) {
    return Manager().Rotate(t, e, d, m);
}
inline Tween LocalRotate(Transform& t, const glm::vec3& e, float d,
                         RotateMode m = RotateMode::Fast) {
    return Manager().LocalRotate(t, e, d, m);
}
inline Tween LocalScale(Transform& t, const glm::vec3& to, float d) {
    return Manager().LocalScale(t, to, d);
}
inline Tween Jump(Transform& t, const glm::vec3& to, float power, int jumps, float d) {
    return Manager().Jump(t, to, power, jumps, d);
}
inline Tween LocalJump(Transform& t, const glm::vec3& to, float power, int jumps, float d) {
    return Manager().LocalJump(t, to, power, jumps, d);
}
inline Tween ShakeRotation(Transform& t, float d, float strength, int vibrato = 10,
                           float randomness = 90.0f, bool fadeOut = true,
                           ShakeRandomness mode = ShakeRandomness::Full) {
    return Manager().ShakeRotation(t, d, strength, vibrato, randomness, fadeOut, mode);
}
template <class T>
Tween To(TweenGetter<T> getter, TweenSetter<T> setter, void* context, const T& to, float d,
         Object* target = nullptr) {
    return Manager().To<T>(getter, setter, context, to, d, target);
}
inline Tween Sequence() {
    return Manager().Sequence();
}
}  // namespace Tweening

}  // namespace Engine
