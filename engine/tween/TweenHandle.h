#pragma once
// The Tween handle: a generation-counted reference to a pooled tween or sequence, with the
// settings, sequence building and control calls made through it, and the enumerations those
// calls take. The overview of the library is in Tween.h.

#include <cstdint>

#include "engine/core/InlineFunction.h"
#include "engine/tween/Ease.h"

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

}  // namespace Engine
