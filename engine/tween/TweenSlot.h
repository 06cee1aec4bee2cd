#pragma once
// Private to the tweening library: the pooled record of one tween or sequence (a hot half read
// every frame and a cold half for start-up, completion and the rarer kinds), the codes stored in
// it, and the pool's slot accessors. The functions declared here that read and write a tween's
// animated value live in Tween.cpp.

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/tween/TweenManager.h"

namespace Engine {

class GameObject;

namespace detail {

constexpr uint32_t NONE = 0xFFFFFFFFu;
// Frame deltas added up in floats miss exact ends by a few ulps; anything this close is there.
constexpr float TIME_EPSILON = 1e-5f;
// A root tween crosses at most this many loop ends in one step (tiny durations with endless loops).
constexpr int MAX_WRAPS_PER_STEP = 1000;

enum SlotKind : uint8_t {
    KIND_GENERIC,
    KIND_POSITION,
    KIND_LOCAL_POSITION,
    KIND_ROTATION,
    KIND_LOCAL_ROTATION,
    KIND_LOCAL_SCALE,
    KIND_JUMP,
    KIND_LOCAL_JUMP,
    KIND_SHAKE,
    KIND_SEQUENCE,
};

// How a smooth rewind brings a tween back (TweenSlot::rewinding).
enum RewindMode : uint8_t {
    REWIND_NONE,
    REWIND_BACKWARDS,  // plays backwards along its own path, from a pose inside its first loop
    REWIND_RETURN,     // blends from where it stands to the start values, over one loop
};

// Which property of its context a tween writes; two tweens of one family and context fight.
enum PropertyFamily : uint8_t {
    FAMILY_NONE,
    FAMILY_POSITION,
    FAMILY_ROTATION,
    FAMILY_SCALE,
    FAMILY_GENERIC,
};

enum ValueKind : uint8_t {
    VALUE_FLOAT = 0,
    VALUE_VEC2 = 1,
    VALUE_VEC3 = 2,
    VALUE_VEC4 = 3,
    VALUE_COLOR = 4,
    VALUE_QUAT = 5,
    VALUE_EULER = 6,  // a rotation given as Euler degrees, reached by the rotate mode
};

inline glm::quat ToQuat(const glm::vec4& v) {
    return glm::quat(v.w, v.x, v.y, v.z);
}
inline glm::vec4 FromQuat(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}

}  // namespace detail

// One pooled tween or sequence. The first cache line holds all that a running tween reads every
// frame, the second its values; callbacks live in a separate array.
struct alignas(64) TweenSlot {
    uint32_t generation = 1;
    uint32_t parent = detail::NONE;  // the sequence that owns it
    uint8_t kind = detail::KIND_GENERIC;
    uint8_t valueKind = detail::VALUE_FLOAT;
    uint8_t ease = static_cast<uint8_t>(Ease::Unset);
    uint8_t loopType = 0;
    uint8_t rotateMode = 0;
    uint8_t shakeMode = 0;
    bool alive = false;
    bool playing = false;
    bool backwards = false;
    bool complete = false;
    bool started = false;  // start values read (sequences: entered)
    bool fresh = true;     // sequences: at a loop start, callbacks there not yet run
    bool autoKill = true;
    uint8_t rewinding = detail::REWIND_NONE;  // a RewindMode while a smooth rewind runs
    bool hasTarget = false;
    bool hasLink = false;
    float duration = 0.0f;
    float delay = 0.0f;
    float delayElapsed = 0.0f;
    float pos = 0.0f;  // seconds into the current loop
    int32_t loops = 1;
    int32_t loop = 0;         // loops completed
    void* context = nullptr;  // the Transform, or the generic tween's context
    void (*setter)() = nullptr;

    // The second cache line, whatever the size of a pointer.
    alignas(64) glm::vec4 from{0.0f};  // read at start
    glm::vec4 to{0.0f};                // worked out at start
    uint32_t serial = 0;  // bumped when an operation repositions the tween from outside the walk
    uint32_t targetSlot = 0, targetGeneration = 0;
    uint32_t index = 0;  // of this slot, to reach its cold half
    GameObject* owner =
        nullptr;  // the target's object: a destroy asked for this frame stops it at once
    float param0 = 0.0f, param1 = 0.0f;  // jump: power, count; shake: vibrato, randomness
};
static_assert(offsetof(TweenSlot, from) == 64, "the per-frame fields fit in the first cache line");
static_assert(sizeof(TweenSlot) == 128, "two cache lines a tween");

// What a tween needs only when it starts, when it ends or for the rarer kinds.
struct TweenCold {
    TweenCallback onComplete;
    void (*getter)() = nullptr;
    glm::vec4 given{0.0f};  // the end value (or offset) as the caller gave it
    uint32_t linkSlot = 0, linkGeneration = 0;
    GameObject* linkOwner = nullptr;
    uint32_t seed = 0;
    bool relative = false;
    bool fadeOut = false;
    // The value the tween read when it first started, and the from/to worked out from it. Loops
    // of an incremental sequence read their start values afresh; a rewind goes back to these.
    bool hasOrigin = false;
    glm::vec4 origin{0.0f};
    glm::vec4 originFrom{0.0f}, originTo{0.0f};
    // A smooth rewind that returns by blending: the value it started from, and its clock (roots).
    glm::vec4 shown{0.0f};
    float returnElapsed = 0.0f;
};

inline TweenSlot& TweenManager::At(uint32_t index) const {
    return m_chunks[index >> CHUNK_BITS][index & (CHUNK - 1)];
}

inline TweenCold& TweenManager::Cold(uint32_t index) const {
    return m_coldChunks[index >> CHUNK_BITS][index & (CHUNK - 1)];
}

inline TweenCallback& TweenManager::Callback(uint32_t index) const {
    return Cold(index).onComplete;
}

namespace detail {
// The managers of all worlds, by id less one (a handle's first field); a destroyed one leaves null.
std::vector<TweenManager*>& TweenManagers();
// The animated value as it stands, in the space the tween works in (rotations as quaternions).
glm::vec4 ReadRaw(const TweenSlot& s, const TweenCold& cold);
void WriteRaw(const TweenSlot& s, const glm::vec4& v);
// Two tweens that write the same property of the same context.
bool SameProperty(const TweenSlot& a, const TweenSlot& b);
bool IsRotationValue(const TweenSlot& s);
}  // namespace detail

}  // namespace Engine
