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

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/World.h"
#include "engine/tween/Ease.h"
#include "engine/tween/InlineFunction.h"

namespace Engine {

class Object;
class Transform;
class TweenManager;
struct TweenSlot;
struct TweenCold;

using TweenCallback = InlineFunction<48>;

enum class LoopType : int32_t {
    Restart = 0,      // every loop starts again from the start value
    Yoyo = 1,         // every other loop runs backwards
    Incremental = 2,  // every loop continues from where the last one ended
};

enum class RotateMode : int32_t {
    Fast = 0,           // the shortest way to the target, never more than half a turn
    FastBeyond360 = 1,  // Euler angles interpolated as given: 0 to 720 about Y spins twice
    WorldAxisAdd = 2,   // the given Euler angles are added about the parent's (world) axes
    LocalAxisAdd = 3,   // the given Euler angles are added about the object's own axes
};

enum class ShakeRandomness : int32_t {
    Full = 0,      // each swing picks its direction and size freely within the randomness
    Harmonic = 1,  // swings keep their size and stay closer to an even back-and-forth
};

// A handle to a tween or a sequence. Generation counted: reads as invalid once the tween is gone.
// Setters return the handle so calls chain. Setters on a tween inside a sequence, and additions to
// a sequence that has started, report an error and change nothing. Control calls (Play, Rewind...)
// on a tween inside a sequence are refused the same way: control the sequence.
class Tween {
public:
    Tween() = default;

    // --- State -----------------------------------------------------------------------------
    bool IsValid() const { return Get() != nullptr; }  // still exists (not killed or removed)
    explicit operator bool() const { return IsValid(); }
    bool IsPlaying() const;
    bool IsComplete() const;  // reached its end with all loops done (kept only with autoKill off)
    bool IsBackwards() const;
    bool IsSequence() const;
    bool IsNested() const;  // owned by a sequence (controlled only through it)
    float Elapsed() const;  // seconds into the current loop
    int CompletedLoops() const;
    float Duration() const;  // seconds of one loop, delay excluded
    float Delay() const;
    int Loops() const;  // -1: endless

    // --- Settings --------------------------------------------------------------------------
    Tween& SetEase(
        Ease ease);  // a sequence's own time is always linear; its tweens keep their eases
    Tween& SetDelay(float seconds);
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);  // 0 means 1; negative: endless
    Tween& SetRelative(bool relative = true);
    Tween& SetAutoKill(
        bool autoKill);  // false keeps a finished tween for a later rewind/backward play
    Tween& SetRotateMode(RotateMode mode);
    Tween& OnComplete(TweenCallback callback);  // runs each time the tween finishes all its loops
    // Ties the tween's life to `owner` too (beside its target): it is killed without completing
    // when `owner` is destroyed. Use it when callbacks reach into a component.
    Tween& SetLink(Object& owner);
    Tween& Pause();

    // --- Sequences -------------------------------------------------------------------------
    // Adding takes the tween out of the library's own list: the sequence drives it from then on.
    Tween& Append(Tween tween);  // after everything added so far
    Tween& Join(Tween tween);    // at the same time as the previous addition
    Tween& Insert(float atSeconds, Tween tween);
    Tween& Prepend(Tween tween);  // before everything, moving the rest later
    Tween& AppendInterval(float seconds);
    Tween& AppendCallback(TweenCallback callback);
    Tween& InsertCallback(float atSeconds, TweenCallback callback);

    // --- Control ---------------------------------------------------------------------------
    // Forwards from where it stands; during a smooth rewind that blends back, from the start.
    void Play() const;
    void PlayForward() const { Play(); }
    void PlayBackwards() const;  // towards the start from where it stands; stops there
    // Back to the start values, paused; with includeDelay a later Play waits the delay again.
    void Rewind(bool includeDelay = true) const;
    // Animates from where it stands back to its start values, then stops there paused, delay
    // re-armed; never longer than one loop's duration. Loops already played are skipped: restart
    // and yoyo loops go back along the path of the loop they are in (a yoyo loop on its way back
    // counts as the first loop's way out); incremental loops past the first, whose pose lies
    // beyond the first loop's path, blend back to the start values over one loop with the
    // tweens' own eases. A tween still in its delay is rewound at once.
    void SmoothRewind() const;
    void Restart(bool includeDelay = true) const;  // Rewind, then Play
    void Complete() const;  // jumps to the end (callbacks run); endless tweens are left alone
    void Kill(bool complete = false) const;
    // Moves to `seconds` along the whole timeline (delay excluded, loops included).
    void Goto(float seconds, bool andPlay = false) const;

    bool operator==(const Tween& o) const = default;

private:
    friend class TweenManager;
    Tween(uint32_t manager, uint32_t index, uint32_t generation)
        : m_manager(manager), m_index(index), m_generation(generation) {}
    struct TweenSlot* Get() const;
    TweenManager* Manager() const;

    uint32_t m_manager = 0;
    uint32_t m_index = 0;
    uint32_t m_generation = 0;  // 0: never set
};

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
    TweenSlot& At(uint32_t index) const;
    struct TweenCold& Cold(uint32_t index) const;
    TweenCallback& Callback(uint32_t index) const;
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
