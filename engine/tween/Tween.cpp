/*
 * Animates values over time behind Tween handles. Creation calls take a slot from a chunked pool
 * and note the target and end value; Startup reads the start value once the delay is over. On the
 * Tweens phase Step walks the active list, Advance turns frame time into a loop and position, and
 * MoveTo applies the value or walks a sequence's items, which lead back into MoveTo. Handles match
 * index and generation, so those of a killed tween do nothing. Callbacks may change tweens during
 * a walk, so repositioning bumps a serial that the walks check, and Compact alone recycles slots.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace Engine {

namespace {

// Stands for "no slot": a tween without a parent, or a sequence item that is a callback.
constexpr uint32_t NONE = 0xFFFFFFFFu;
// Frame deltas added up in floats miss exact ends by a few ulps; anything this close is there.
constexpr float TIME_EPSILON = 1e-5f;
// A root tween crosses at most this many loop ends in one step (tiny durations with endless loops).
constexpr int MAX_WRAPS_PER_STEP = 1000;

// Selects how a slot reads and writes its value. The Transform kinds keep the Transform in
// context, KIND_GENERIC uses the stored getter and setter, and a sequence has no value of its own.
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

// NewGeneric receives these as a plain int, so the numbers are part of its contract with callers.
// VALUE_EULER is set only by the Euler overloads of Rotate and LocalRotate; the generic read and
// write do not handle it.
enum ValueKind : uint8_t {
    VALUE_FLOAT = 0,
    VALUE_VEC2 = 1,
    VALUE_VEC3 = 2,
    VALUE_VEC4 = 3,
    VALUE_COLOR = 4,
    VALUE_QUAT = 5,
    VALUE_EULER = 6,  // a rotation given as Euler degrees, reached by the rotate mode
};

// Indexed by manager id minus one. The entry of a destroyed manager stays as null, so later ids
// keep their places.
std::vector<TweenManager*>& Managers() {
    static std::vector<TweenManager*> s_managers;
    return s_managers;
}

// The glm constructor takes w first, while the vec4 form used in the slots stores x, y, z, w.
glm::quat ToQuat(const glm::vec4& v) {
    return glm::quat(v.w, v.x, v.y, v.z);
}
glm::vec4 FromQuat(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}

// Scrambles the bits with a fixed result for each input. ShakePoint relies on this: it works out
// the same waypoint again on each frame instead of storing it.
uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
// Keeps the top 24 bits, which a float holds exactly, and divides by 2^24. The largest result is
// 16777215 / 16777216, so 1 is not reached through rounding.
float Unit(uint32_t h) {
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}  // [0, 1)

}  // namespace

// One pooled tween or sequence. The first cache line holds all that a running tween reads every
// frame, the second its values; callbacks live in a separate array.
struct alignas(64) TweenSlot {
    // Goes up when the slot is killed and survives reuse, so handles to the earlier tween stop
    // matching. 0 is skipped.
    uint32_t generation = 1;
    uint32_t parent = NONE;  // the sequence that owns it
    uint8_t kind = KIND_GENERIC;
    uint8_t valueKind = VALUE_FLOAT;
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
    uint8_t rewinding = REWIND_NONE;  // a RewindMode while a smooth rewind runs
    bool hasTarget = false;
    bool hasLink = false;
    float duration = 0.0f;
    float delay = 0.0f;
    // Reaches delay when the tween may run. For nested tweens SetChildLocal sets it from the
    // sequence's time.
    float delayElapsed = 0.0f;
    float pos = 0.0f;  // seconds into the current loop
    // -1 for endless, otherwise at least 1; SetLoops keeps it so.
    int32_t loops = 1;
    int32_t loop = 0;         // loops completed
    void* context = nullptr;  // the Transform, or the generic tween's context
    // Stored without its real type. valueKind says which TweenSetter to cast it back to, and
    // calling it through another type would be undefined.
    void (*setter)() = nullptr;

    glm::vec4 from{0.0f};  // read at start
    // For quaternion tweens x, y, z, w; for FastBeyond360 the end angles in degrees; for the
    // axis-add modes the angles to add. Shakes leave it alone.
    glm::vec4 to{0.0f};    // worked out at start
    uint32_t serial = 0;   // bumped when an operation repositions the tween from outside the walk
    // Identify the target object in the ObjectTable; valid only when hasTarget is set.
    uint32_t targetSlot = 0, targetGeneration = 0;
    uint32_t index = 0;  // of this slot, to reach its cold half
    // Read only after the target has been resolved, since the pointer may dangle once the object
    // is gone.
    GameObject* owner =
        nullptr;  // the target's object: a destroy asked for this frame stops it at once
    float param0 = 0.0f, param1 = 0.0f;  // jump: power, count; shake: vibrato, randomness
};
// A new per-frame field must fit in the first 64 bytes; otherwise from moves and the build stops
// here.
static_assert(offsetof(TweenSlot, from) == 64, "the per-frame fields fill the first cache line");
static_assert(sizeof(TweenSlot) == 128, "two cache lines a tween");

// What a tween needs only when it starts, when it ends or for the rarer kinds.
struct TweenCold {
    TweenCallback onComplete;
    // Type-erased like the slot's setter and cast back by valueKind in ReadGeneric.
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
    // The raw value at the first start. Rotations are quaternions here even when from holds Euler
    // angles, so BlendBack can slerp towards it.
    glm::vec4 origin{0.0f};
    glm::vec4 originFrom{0.0f}, originTo{0.0f};
    // A smooth rewind that returns by blending: the value it started from, and its clock (roots).
    glm::vec4 shown{0.0f};
    float returnElapsed = 0.0f;
};

// One entry on a sequence's timeline: either a nested tween or a callback, starting at `at`
// seconds of the sequence.
struct TweenManager::Item {
    float at = 0.0f;
    uint32_t tween = NONE;  // NONE: a callback
    TweenCallback callback;
};

struct TweenManager::SequenceData {
    std::vector<Item> items;  // sorted by start time, then by insertion
    float lastAt = 0.0f;      // start of the latest addition, where Join places the next
};

// --- Handles ---------------------------------------------------------------------------------

TweenManager* Tween::Manager() const {
    // Ids count from 1, so a default handle with 0 belongs to no manager.
    if (m_manager == 0) return nullptr;
    auto& all = Managers();
    return m_manager - 1 < all.size() ? all[m_manager - 1] : nullptr;
}

// Every handle method goes through here. A handle resolves only while its manager exists, its slot
// is alive and the generations match, so a slot reused for another tween is not mistaken for the
// old one.
TweenSlot* Tween::Get() const {
    TweenManager* m = Manager();
    if (!m || m_index >= m->m_slotCount) return nullptr;
    TweenSlot& s = m->At(m_index);
    return (s.alive && s.generation == m_generation) ? &s : nullptr;
}

// The queries answer false or zero for a handle whose tween is gone.
bool Tween::IsPlaying() const {
    TweenSlot* s = Get();
    return s && s->playing;
}
bool Tween::IsComplete() const {
    TweenSlot* s = Get();
    return s && s->complete;
}
bool Tween::IsBackwards() const {
    TweenSlot* s = Get();
    return s && s->backwards;
}
bool Tween::IsSequence() const {
    TweenSlot* s = Get();
    return s && s->kind == KIND_SEQUENCE;
}
bool Tween::IsNested() const {
    TweenSlot* s = Get();
    return s && s->parent != NONE;
}
float Tween::Elapsed() const {
    TweenSlot* s = Get();
    return s ? s->pos : 0.0f;
}
// loop stays on the last index at the end, so completion adds the final one. With 3 loops the
// finished tween has loop = 2 and this returns 3.
int Tween::CompletedLoops() const {
    TweenSlot* s = Get();
    return s ? s->loop + (s->complete ? 1 : 0) : 0;
}
float Tween::Duration() const {
    TweenSlot* s = Get();
    return s ? s->duration : 0.0f;
}
float Tween::Delay() const {
    TweenSlot* s = Get();
    return s ? s->delay : 0.0f;
}
int Tween::Loops() const {
    TweenSlot* s = Get();
    return s ? s->loops : 0;
}

Tween& Tween::SetEase(Ease ease) {
    TweenSlot* s = Get();
    // Editable refuses a null slot, so s may be used inside the block. The other setters follow
    // the same pattern.
    if (Manager() && Manager()->Editable(s, "SetEase")) {
        int e = static_cast<int>(ease);
        if (e < 0 || e >= EASE_COUNT) {
            Log::Error("SetEase: " + std::to_string(e) + " is not an ease number (0 to " +
                       std::to_string(EASE_COUNT - 1) + "); the tween keeps its ease");
            return *this;
        }
        s->ease = static_cast<uint8_t>(e);
    }
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    TweenSlot* s = Get();
    if (Manager() && Manager()->Editable(s, "SetDelay")) {
        // Written as a negated comparison so that NaN is refused too.
        if (!(seconds >= 0.0f)) {
            Log::Error(
                "SetDelay: the delay must be zero or more seconds; the tween keeps its delay");
            return *this;
        }
        s->delay = seconds;
    }
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    TweenSlot* s = Get();
    if (Manager() && Manager()->Editable(s, "SetLoops")) {
        int t = static_cast<int>(type);
        if (t < 0 || t > 2) {
            Log::Error("SetLoops: loop type " + std::to_string(t) +
                       " is unknown (0 restart, 1 yoyo, 2 incremental); the tween keeps its loops");
            return *this;
        }
        // Any negative count means endless and is stored as -1; 0 becomes 1, so a finite tween has
        // at least one loop.
        s->loops = loops < 0 ? -1 : std::max(1, loops);
        s->loopType = static_cast<uint8_t>(t);
    }
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    TweenSlot* s = Get();
    // Read by SetEnds when the tween starts; changing it later does not move ends that are already
    // worked out.
    if (Manager() && Manager()->Editable(s, "SetRelative"))
        Manager()->Cold(m_index).relative = relative;
    return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
    TweenSlot* s = Get();
    // When false, FinishRoot leaves the finished tween alive, so its handle can still rewind or
    // restart it.
    if (Manager() && Manager()->Editable(s, "SetAutoKill")) s->autoKill = autoKill;
    return *this;
}

Tween& Tween::SetRotateMode(RotateMode mode) {
    TweenSlot* s = Get();
    if (Manager() && Manager()->Editable(s, "SetRotateMode")) {
        int m = static_cast<int>(mode);
        if (m < 0 || m > 3) {
            Log::Error(
                "SetRotateMode: mode " + std::to_string(m) +
                " is unknown (0 fast, 1 fast beyond 360, 2 world axis add, 3 local axis add)");
            return *this;
        }
        s->rotateMode = static_cast<uint8_t>(m);
    }
    return *this;
}

Tween& Tween::OnComplete(TweenCallback callback) {
    // Allowed on nested tweens too: their callbacks run whenever the sequence passes their end.
    if (TweenManager* m = Manager(); m && Get()) m->Callback(m_index) = std::move(callback);
    return *this;
}

// Ties the tween's life to another object without animating it: TargetsAlive fails once the object
// no longer resolves or its GameObject is being destroyed, and Advance then kills the tween.
Tween& Tween::SetLink(Object& owner) {
    TweenSlot* s = Get();
    if (Manager() && Manager()->Editable(s, "SetLink")) {
        TweenCold& c = Manager()->Cold(m_index);
        s->hasLink = true;
        c.linkSlot = owner.SlotIndex();
        c.linkGeneration = owner.Generation();
        // The link may be a GameObject or a Component; for a component the GameObject it sits on
        // is remembered, so a requested destroy is noticed before the object is gone.
        c.linkOwner = dynamic_cast<GameObject*>(&owner);
        if (!c.linkOwner)
            if (auto* comp = dynamic_cast<Component*>(&owner)) c.linkOwner = &comp->GetGameObject();
    }
    return *this;
}

Tween& Tween::Pause() {
    TweenSlot* s = Get();
    // Position, direction and a running rewind are kept; only the clock stops.
    if (Manager() && Manager()->Controllable(s, "Pause")) s->playing = false;
    return *this;
}

Tween& Tween::Append(Tween tween) {
    // The last argument selects the placement in AddToSequence: 0 append, 1 join, 2 insert, 3
    // prepend. The time is used by insert alone.
    if (TweenManager* m = Manager()) m->AddToSequence(*this, 0.0f, tween, 0);
    return *this;
}
Tween& Tween::Join(Tween tween) {
    if (TweenManager* m = Manager()) m->AddToSequence(*this, 0.0f, tween, 1);
    return *this;
}
Tween& Tween::Insert(float atSeconds, Tween tween) {
    if (TweenManager* m = Manager()) m->AddToSequence(*this, atSeconds, tween, 2);
    return *this;
}
Tween& Tween::Prepend(Tween tween) {
    if (TweenManager* m = Manager()) m->AddToSequence(*this, 0.0f, tween, 3);
    return *this;
}
Tween& Tween::AppendInterval(float seconds) {
    TweenManager* m = Manager();
    TweenSlot* s = Get();
    if (!m || !m->Editable(s, "AppendInterval")) return *this;
    if (s->kind != KIND_SEQUENCE) {
        Log::Error("AppendInterval: the tween is not a sequence");
        return *this;
    }
    if (!(seconds >= 0.0f)) {
        Log::Error("AppendInterval: the interval must be zero or more seconds");
        return *this;
    }
    // A Join after an interval starts together with the interval, not after it.
    m->m_sequences[m_index]->lastAt = s->duration;
    s->duration += seconds;
    return *this;
}
Tween& Tween::AppendCallback(TweenCallback callback) {
    // Placed at the current end. AddCallback leaves lastAt alone, so a following Join still lines
    // up with the previous tween or interval.
    if (TweenManager* m = Manager())
        if (TweenSlot* s = Get()) m->AddCallback(*this, s->duration, std::move(callback));
    return *this;
}
Tween& Tween::InsertCallback(float atSeconds, TweenCallback callback) {
    if (TweenManager* m = Manager()) m->AddCallback(*this, atSeconds, std::move(callback));
    return *this;
}

void Tween::Play() const {
    TweenSlot* s = Get();
    // Controllable is false for a null slot, so the lines below may use s.
    if (!Manager() || !Manager()->Controllable(s, "Play")) return;
    // A rewind that blends back has left the timeline behind: play on from the start values.
    if (s->rewinding == REWIND_RETURN) Manager()->DoRewind(m_index, false);
    s->backwards = false;
    s->rewinding = REWIND_NONE;
    // A complete tween does not play on from its end; it has to be rewound, restarted or sent
    // elsewhere with Goto first.
    if (!s->complete) s->playing = true;
}

void Tween::PlayBackwards() const {
    TweenSlot* s = Get();
    if (!Manager() || !Manager()->Controllable(s, "PlayBackwards")) return;
    if (s->rewinding == REWIND_RETURN) return;  // already on its way to the start
    s->backwards = true;
    s->rewinding = REWIND_NONE;
    // Works on a complete tween as well: MoveTo clears the complete flag as soon as the position
    // leaves the end.
    s->playing = true;
}

void Tween::Rewind(bool includeDelay) const {
    TweenSlot* s = Get();
    if (!Manager() || !Manager()->Controllable(s, "Rewind")) return;
    Manager()->DoRewind(m_index, includeDelay);
}

void Tween::SmoothRewind() const {
    TweenSlot* s = Get();
    if (!Manager() || !Manager()->Controllable(s, "SmoothRewind")) return;
    Manager()->DoSmoothRewind(m_index);
}

void Tween::Restart(bool includeDelay) const {
    TweenSlot* s = Get();
    if (!Manager() || !Manager()->Controllable(s, "Restart")) return;
    Manager()->DoRewind(m_index, includeDelay);
    // DoRewind leaves the tween stopped and may run setters, so the slot is looked up again before
    // it is set playing.
    if ((s = Get())) s->playing = true;
}

void Tween::Complete() const {
    TweenSlot* s = Get();
    if (!Manager() || !Manager()->Controllable(s, "Complete")) return;
    Manager()->DoComplete(m_index);
}

void Tween::Kill(bool complete) const {
    TweenSlot* s = Get();
    if (!Manager() || !Manager()->Controllable(s, "Kill")) return;
    if (complete) Manager()->DoComplete(m_index);
    // DoComplete may already have killed the tween through auto-kill or its callback; Get tells,
    // and avoids a second kill.
    if (Get()) Manager()->KillSlot(m_index);
}

void Tween::Goto(float seconds, bool andPlay) const {
    TweenSlot* s = Get();
    if (!Manager() || !Manager()->Controllable(s, "Goto")) return;
    Manager()->DoGoto(m_index, seconds);
    // Looked up again because the jump can run setters. A jump that lands on the end leaves the
    // tween stopped whatever andPlay says.
    if ((s = Get())) {
        s->backwards = false;
        s->playing = andPlay && !s->complete;
    }
}

// --- Manager ---------------------------------------------------------------------------------

TweenManager::TweenManager(World& world) : m_world(world) {
    Managers().push_back(this);
    // Taken after the push, so the id is the entry's index plus one and 0 stays free for empty
    // handles.
    m_id = static_cast<uint32_t>(Managers().size());
    // Starting point for the shake seeds; ShakeRotation steps it once for each shake.
    m_randomState = world.GetRandom().NextU32();
    world.Subscribe(FramePhase::Tweens, this);
}

TweenManager::~TweenManager() {
    m_world.Unsubscribe(this);
    Managers()[m_id - 1] = nullptr;  // ids are never reused, so old handles read as invalid
}

TweenSlot& TweenManager::At(uint32_t index) const {
    // The high bits pick a chunk, the low bits the slot in it. Chunks are separate arrays that do
    // not move when the pool grows, so a TweenSlot reference stays valid while a callback creates
    // more tweens.
    return m_chunks[index >> CHUNK_BITS][index & (CHUNK - 1)];
}

TweenCold& TweenManager::Cold(uint32_t index) const {
    // Same addressing as At, so a slot and its cold half share one index.
    return m_coldChunks[index >> CHUNK_BITS][index & (CHUNK - 1)];
}

TweenCallback& TweenManager::Callback(uint32_t index) const {
    return Cold(index).onComplete;
}

Tween TweenManager::Handle(uint32_t index) const {
    return Tween(m_id, index, At(index).generation);
}

size_t TweenManager::ActiveCount() const {
    size_t n = 0;
    // The list can still hold killed and newly nested tweens until the next Compact, hence the
    // test on each entry.
    for (uint32_t i : m_active) {
        const TweenSlot& s = At(i);
        if (s.alive && s.parent == NONE) ++n;
    }
    return n;
}

// Takes a freed slot or the next new one, resets both halves and puts it on the active list, alive
// and playing. The end value is filled in by the caller.
uint32_t TweenManager::NewSlot(uint8_t kind, uint8_t valueKind, Object* target, float duration) {
    uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        // The count is a multiple of the chunk size, so the existing chunks are full; the hot and
        // cold arrays grow together.
        if ((m_slotCount & (CHUNK - 1)) == 0) {
            m_chunks.push_back(std::make_unique<TweenSlot[]>(CHUNK));
            m_coldChunks.push_back(std::make_unique<TweenCold[]>(CHUNK));
        }
        index = m_slotCount++;
    }
    TweenSlot& s = At(index);
    // Carried across the reset. Starting again from 1 would let old handles match the new tween.
    uint32_t generation = s.generation;
    s = TweenSlot{};
    Cold(index) = TweenCold{};
    s.generation = generation;
    s.index = index;
    s.alive = true;
    s.playing = true;
    s.kind = kind;
    s.valueKind = valueKind;
    // Catches NaN as well as negative numbers.
    if (!(duration >= 0.0f)) {
        Log::Error("a tween's duration must be zero or more seconds; it runs with 0");
        duration = 0.0f;
    }
    s.duration = duration;
    if (target) {
        s.hasTarget = true;
        s.targetSlot = target->SlotIndex();
        s.targetGeneration = target->Generation();
        // A component's GameObject is remembered, so TargetAlive can stop the tween as soon as a
        // destroy is requested.
        if (auto* c = dynamic_cast<Component*>(target))
            s.owner = &c->GetGameObject();
        else
            s.owner = dynamic_cast<GameObject*>(target);
    }
    m_active.push_back(index);
    return index;
}

Tween TweenManager::NewGeneric(int valueKind, void (*getter)(), void (*setter)(), void* context,
                               const glm::vec4& to, float duration, Object* target) {
    // Refused before a slot is taken, so the empty handle returned leaves nothing behind.
    if (!getter || !setter) {
        Log::Error("a generic tween needs both a getter and a setter; no tween was made");
        return {};
    }
    uint32_t i = NewSlot(KIND_GENERIC, static_cast<uint8_t>(valueKind), target, duration);
    TweenSlot& s = At(i);
    Cold(i).getter = getter;
    s.setter = setter;
    s.context = context;
    Cold(i).given = to;
    return Handle(i);
}

// Stores the goal only. The start position is read by Startup, so a delayed or nested tween starts
// from wherever the Transform is by then.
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
Tween TweenManager::Rotate(Transform& t, const glm::vec3& e, float d, RotateMode mode) {
    uint32_t i = NewSlot(KIND_ROTATION, VALUE_EULER, &t, d);
    At(i).context = &t;
    Cold(i).given = glm::vec4(e, 0.0f);
    // The mode goes through the setter so that an unknown number is reported there; the slot then
    // keeps its initial mode.
    return Handle(i).SetRotateMode(mode);
}
Tween TweenManager::LocalRotate(Transform& t, const glm::vec3& e, float d, RotateMode mode) {
    uint32_t i = NewSlot(KIND_LOCAL_ROTATION, VALUE_EULER, &t, d);
    At(i).context = &t;
    Cold(i).given = glm::vec4(e, 0.0f);
    return Handle(i).SetRotateMode(mode);
}
// The quaternion form has no rotate mode: Apply treats it as Fast and turns the short way.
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
Tween TweenManager::Jump(Transform& t, const glm::vec3& to, float power, int jumps, float d) {
    uint32_t i = NewSlot(KIND_JUMP, VALUE_VEC3, &t, d);
    TweenSlot& s = At(i);
    s.context = &t;
    Cold(i).given = glm::vec4(to, 0.0f);
    s.param0 = power;
    // At least one hop; Apply multiplies the eased progress by this number.
    s.param1 = static_cast<float>(std::max(1, jumps));
    return Handle(i);
}
Tween TweenManager::LocalJump(Transform& t, const glm::vec3& to, float power, int jumps, float d) {
    Tween h = Jump(t, to, power, jumps, d);
    // Changing the kind afterwards works because nothing has been read from the Transform yet.
    At(h.m_index).kind = KIND_LOCAL_JUMP;
    return h;
}
Tween TweenManager::ShakeRotation(Transform& t, float d, const glm::vec3& strength, int vibrato,
                                  float randomness, bool fadeOut, ShakeRandomness mode) {
    uint32_t i = NewSlot(KIND_SHAKE, VALUE_QUAT, &t, d);
    TweenSlot& s = At(i);
    s.context = &t;
    // For a shake the given value is the strength in degrees for each axis, not an end rotation.
    Cold(i).given = glm::vec4(strength, 0.0f);
    // Swings per second; Apply multiplies it by the duration to get the number of segments.
    s.param0 = static_cast<float>(std::max(1, vibrato));
    s.param1 = std::clamp(randomness, 0.0f, 180.0f);
    Cold(i).fadeOut = fadeOut;
    s.shakeMode = static_cast<uint8_t>(mode == ShakeRandomness::Harmonic ? 1 : 0);
    s.ease =
        static_cast<uint8_t>(Ease::Linear);  // swings evenly spaced in time unless told otherwise
    // Moves the shared state on, so shakes made one after the other get different seeds, while a
    // given shake repeats the same path in each loop.
    m_randomState = Hash(m_randomState + 0x9e3779b9u);
    Cold(i).seed = m_randomState;
    return Handle(i);
}

Tween TweenManager::Sequence() {
    uint32_t i = NewSlot(KIND_SEQUENCE, VALUE_FLOAT, nullptr, 0.0f);
    // The vector is indexed by slot number, so it must reach i. At least doubling it avoids a
    // resize for each new sequence.
    if (m_sequences.size() <= i)
        m_sequences.resize(std::max<size_t>(i + 1, m_sequences.size() * 2));
    // A reused slot keeps its SequenceData, so the item vector's capacity is used again after the
    // clear.
    if (!m_sequences[i]) m_sequences[i] = std::make_unique<SequenceData>();
    m_sequences[i]->items.clear();
    m_sequences[i]->lastAt = 0.0f;
    // Set to Linear because the children carry their own easing; the walk does not ease the
    // sequence's own time.
    At(i).ease = static_cast<uint8_t>(Ease::Linear);
    return Handle(i);
}

// --- Checks behind the handle ------------------------------------------------------------------

bool TweenManager::Controllable(const TweenSlot* s, const char* what) const {
    if (!s) return false;  // gone: operations on removed tweens do nothing
    if (s->parent != NONE) {
        Log::Error(std::string(what) +
                   ": the tween belongs to a sequence; control the sequence instead");
        return false;
    }
    return true;
}

// Gate for set-up calls. The parent's length and later item times were worked out from the child's
// delay, duration and loops, so these are frozen once it is nested. A running root tween passes.
bool TweenManager::Editable(const TweenSlot* s, const char* what) const {
    if (!s) return false;
    if (s->parent != NONE) {
        Log::Error(std::string(what) +
                   ": the tween belongs to a sequence; set it up before adding it");
        return false;
    }
    return true;
}

// Checks both tweens, finds the start time for the chosen placement, then nests the child. No
// cycle can form: a nested sequence is refused as the one being edited, and a child may have one
// parent at most.
void TweenManager::AddToSequence(const Tween& seqHandle, float at, Tween childHandle, int how) {
    static const char* const NAMES[] = {"Append", "Join", "Insert", "Prepend"};
    const char* what = NAMES[how];
    TweenSlot* seq = seqHandle.Get();
    if (!Editable(seq, what)) return;
    if (seq->kind != KIND_SEQUENCE) {
        Log::Error(std::string(what) + ": the tween is not a sequence");
        return;
    }
    // The walks hold references into the item list, so it must not change once the sequence runs.
    if (seq->started) {
        Log::Error(std::string(what) +
                   ": the sequence has already started; build it before it first runs");
        return;
    }
    TweenSlot* child = childHandle.Get();
    if (!child || childHandle.m_manager != m_id) {
        Log::Error(std::string(what) +
                   ": the tween to add no longer exists (or belongs to another world)");
        return;
    }
    if (childHandle.m_index == seqHandle.m_index) {
        Log::Error(std::string(what) + ": a sequence cannot contain itself");
        return;
    }
    if (child->parent != NONE) {
        Log::Error(std::string(what) + ": the tween already belongs to a sequence");
        return;
    }
    // Its start value may already be read and its clock moved, which would not fit time given by
    // the sequence.
    if (child->started || child->delayElapsed > 0.0f) {
        Log::Error(std::string(what) + ": the tween has already started running on its own");
        return;
    }
    // Stored as loops = -1, an endless child would have no usable length.
    if (child->loops < 0) {
        Log::Error(std::string(what) + ": a tween with endless loops cannot be part of a sequence");
        return;
    }
    if (how == 2 && !(at >= 0.0f)) {
        Log::Error("Insert: the time must be zero or more seconds");
        return;
    }
    SequenceData& sd = *m_sequences[seqHandle.m_index];
    // Total time the child takes on the timeline. A delay of 0.5 s and 3 loops of 2 s make 6.5 s.
    float span = child->delay + child->duration * static_cast<float>(child->loops);
    switch (how) {
        case 0:
            at = seq->duration;
            break;
        case 1:
            at = sd.lastAt;
            break;
        case 3:
            // Prepend shifts the existing items later by the child's whole span and puts the child
            // at 0.
            for (Item& it : sd.items) it.at += span;
            seq->duration += span;
            at = 0.0f;
            break;
        default:
            break;
    }
    child->parent = seqHandle.m_index;
    // The child stops running by itself; Advance ignores tweens with a parent, and the sequence
    // moves it from now on.
    child->playing = false;
    // Makes Compact run even when nothing was killed, so that the child leaves the active list.
    ++m_nestedSinceCompact;
    Item item;
    item.at = at;
    item.tween = childHandle.m_index;
    // upper_bound places the child after items with the same start time, so equal times keep the
    // order of insertion.
    auto pos = std::upper_bound(sd.items.begin(), sd.items.end(), at,
                                [](float a, const Item& it) { return a < it.at; });
    // A prepended tween goes first even if its span is 0 and other items also sit at 0.
    if (how == 3) pos = sd.items.begin();
    sd.items.insert(pos, std::move(item));
    sd.lastAt = at;
    // Max, because a joined or inserted tween may end before the present end and must not shorten
    // the sequence.
    seq->duration = std::max(seq->duration, at + span);
}

void TweenManager::AddCallback(const Tween& seqHandle, float at, TweenCallback cb) {
    TweenSlot* seq = seqHandle.Get();
    if (!Editable(seq, "AppendCallback")) return;
    if (seq->kind != KIND_SEQUENCE) {
        Log::Error("AppendCallback/InsertCallback: the tween is not a sequence");
        return;
    }
    if (seq->started) {
        Log::Error(
            "AppendCallback/InsertCallback: the sequence has already started; build it before it "
            "first runs");
        return;
    }
    if (!(at >= 0.0f)) {
        Log::Error("InsertCallback: the time must be zero or more seconds");
        return;
    }
    SequenceData& sd = *m_sequences[seqHandle.m_index];
    Item item;
    item.at = at;
    item.callback = std::move(cb);
    auto pos = std::upper_bound(sd.items.begin(), sd.items.end(), at,
                                [](float a, const Item& it) { return a < it.at; });
    // Among items at the same time the callback comes after those already there, so tweens added
    // earlier are moved before it runs.
    sd.items.insert(pos, std::move(item));
    // A callback beyond the end stretches the sequence; otherwise the walk would not reach it.
    seq->duration = std::max(seq->duration, at);
}

// --- Values ------------------------------------------------------------------------------------

namespace {

// Casts the getter back to the type that valueKind names and widens the result to a vec4, with
// unused components 0, so the rest of the code handles one type.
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

// The counterpart of ReadGeneric: narrows the vec4 to the setter's own type.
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

glm::quat ReadRotation(const TweenSlot& s) {
    const Transform& t = *static_cast<const Transform*>(s.context);
    // A shake counts as local here, matching the local rotation that Apply and WriteRaw set for
    // it.
    return (s.kind == KIND_ROTATION) ? t.Rotation() : t.LocalRotation();
}

// Rotation of a shortest-way tween, k whole loops on (incremental loops repeat the turn).
glm::quat RepeatTurn(const glm::quat& q0, const glm::quat& q1, float loops) {
    // The turn that takes q0 to q1 when multiplied from the left.
    glm::quat delta = q1 * glm::inverse(q0);
    // q and -q are the same rotation; a positive w picks the form with an angle of at most 180
    // degrees.
    if (delta.w < 0.0f) delta = -delta;
    float angle = glm::angle(delta);
    // With almost no angle the axis is meaningless, so the turn is left out.
    if (angle < 1e-6f) return glm::quat(1, 0, 0, 0);
    // A 90 degree tween in its third loop (loops = 2) is turned by 180 degrees before the current
    // loop's slerp counts.
    return glm::angleAxis(angle * loops, glm::axis(delta));
}

// Waypoint i of n of a rotation shake (Euler offsets in degrees); the first and last are zero.
glm::vec3 ShakePoint(const TweenSlot& s, const TweenCold& cold, int i, int n) {
    // Zero at both ends makes the shake start and finish exactly on the rotation it found.
    if (i <= 0 || i >= n) return glm::vec3(0.0f);
    glm::vec3 strength(cold.given);
    bool harmonic = s.shakeMode == 1;
    // Falls in a straight line over the waypoints: at i = 5 of n = 10 half the strength is left.
    float fade = cold.fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(n) : 1.0f;
    // One main direction per shake; the swings alternate along it.
    uint32_t h0 = Hash(cold.seed);
    glm::vec3 base(Unit(h0) * 2.0f - 1.0f, Unit(Hash(h0 + 1)) * 2.0f - 1.0f,
                   Unit(Hash(h0 + 2)) * 2.0f - 1.0f);
    // A vector this short cannot be normalised reliably, so a fixed direction takes its place.
    if (glm::dot(base, base) < 1e-4f) base = glm::vec3(0, 1, 0);
    base = glm::normalize(base);
    if (i % 2 == 0) base = -base;
    // Mixing in the waypoint's number gives each one its own deviation, the same again on each
    // call.
    uint32_t h = Hash(cold.seed ^ (static_cast<uint32_t>(i) * 0x9e3779b9u));
    // Randomness 90 lets a swing stray up to 90 degrees from the main direction, or 45 in harmonic
    // mode.
    float spread = s.param1 * (harmonic ? 0.5f : 1.0f);
    float turn = glm::radians((Unit(h) * 2.0f - 1.0f) * spread);
    glm::vec3 axis(Unit(Hash(h + 1)) * 2.0f - 1.0f, Unit(Hash(h + 2)) * 2.0f - 1.0f,
                   Unit(Hash(h + 3)) * 2.0f - 1.0f);
    // The cross product is perpendicular to base, so turning about it tilts base by the full
    // angle. If the two are nearly parallel it vanishes, and the direction stays as it is.
    axis = glm::cross(base, axis);
    glm::vec3 dir = base;
    if (glm::dot(axis, axis) > 1e-6f) dir = glm::angleAxis(turn, glm::normalize(axis)) * base;
    // Harmonic swings keep their full size; the others vary between half and full.
    float size = harmonic ? 1.0f : 0.5f + 0.5f * Unit(Hash(h + 4));
    // Multiplied by component, so an axis with zero strength does not move.
    return dir * strength * (fade * size);
}

// World and local tweens share a family because both move the same Transform. A sequence writes
// nothing itself and has none.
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

bool SameProperty(const TweenSlot& a, const TweenSlot& b) {
    PropertyFamily f = Family(a);
    // Generic tweens must also share the setter, since one context can have several properties.
    return f != FAMILY_NONE && f == Family(b) && a.context == b.context &&
           (f != FAMILY_GENERIC || a.setter == b.setter);
}

bool IsRotationValue(const TweenSlot& s) {
    return Family(s) == FAMILY_ROTATION || (s.kind == KIND_GENERIC && s.valueKind == VALUE_QUAT);
}

// The animated value as it stands, in the space the tween works in (rotations as quaternions).
glm::vec4 ReadRaw(const TweenSlot& s, const TweenCold& cold) {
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

// Writes a value as ReadRaw returned it, past from, to and the ease; BlendBack uses it.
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

}  // namespace

namespace {
// Works out a tween's from and to from the value it starts at.
void SetEnds(TweenSlot& s, const TweenCold& cold, const glm::vec4& cur) {
    // Only the resting rotation is needed; the offsets come from ShakePoint.
    if (s.kind == KIND_SHAKE) {
        s.from = cur;
        return;
    }
    if (s.valueKind == VALUE_QUAT) {
        glm::quat q0 = ToQuat(cur);
        glm::quat q1 = ToQuat(cold.given);
        // Multiplied on the right, so a relative rotation turns about the object's own axes.
        if (cold.relative) q1 = q0 * q1;
        // Flipping the sign keeps the rotation but makes the slerp take the short arc.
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
                // A relative Fast rotation adds the angles in Euler space and converts the sum
                // once.
                glm::quat q1 = Rotation::FromEuler(cold.relative ? Rotation::ToEuler(q0) + e : e);
                if (glm::dot(q0, q1) < 0.0f) q1 = -q1;  // the short way round
                s.from = FromQuat(q0);
                s.to = FromQuat(q1);
                break;
            }
            // Both ends stay in degrees, because a quaternion cannot tell 720 from 0. From 0 to
            // 720 this makes two full turns.
            case RotateMode::FastBeyond360: {
                glm::vec3 e0 = Rotation::ToEuler(q0);
                s.from = glm::vec4(e0, 0.0f);
                s.to = glm::vec4(cold.relative ? e0 + e : e, 0.0f);
                break;
            }
            default:  // the add modes are relative by nature
                s.from = FromQuat(q0);
                s.to = glm::vec4(e, 0.0f);
                break;
        }
        return;
    }
    s.from = cur;
    // For a relative tween the given value is an offset: starting at 3 with 5 given, it ends at 8.
    s.to = cold.relative ? cur + cold.given : cold.given;
}

}  // namespace

// Runs on the first forward move, and again for the children of an incremental sequence after
// ResetForLoop. A sequence has no value to read, so it is just marked.
void TweenManager::Startup(TweenSlot& s) {
    s.started = true;
    if (s.kind == KIND_SEQUENCE) return;
    // Must come before the read: it may rewind an earlier tween on this property, and this one has
    // to start from the value that leaves behind.
    TakeOver(s);
    TweenCold& cold = Cold(s.index);
    const glm::vec4 cur = ReadRaw(s, cold);
    SetEnds(s, cold, cur);
    // Only the first start is kept, so a rewind can return there even after incremental loops have
    // read new values.
    if (!cold.hasOrigin) {
        cold.hasOrigin = true;
        cold.origin = cur;
        cold.originFrom = s.from;
        cold.originTo = s.to;
    }
    // An endless root can keep writing its property forever, so it is listed where TakeOver can
    // find it.
    if (s.parent == NONE && s.loops < 0) {
        const std::pair<uint32_t, uint32_t> me{s.index, s.generation};
        if (std::find(m_holders.begin(), m_holders.end(), me) == m_holders.end())
            m_holders.push_back(me);
    }
}

namespace {
// The float tween inside a loop, without the general Apply's set-up (the hot path of big counts).
inline void ApplyFloat(const TweenSlot& s) {
    // Step calls this only when the position is short of the end, so there is no test for a zero
    // duration and no clamping.
    float u = s.pos / s.duration;
    if (s.loopType == static_cast<uint8_t>(LoopType::Yoyo) && (s.loop & 1)) u = 1.0f - u;
    const Ease ease = static_cast<Ease>(s.ease);
    // The commonest curves are written out here to save the call; the results match Evaluate.
    float f = (ease == Ease::Unset || ease == Ease::OutQuad) ? u * (2.0f - u)
              : ease == Ease::Linear                         ? u
                                                             : Evaluate(ease, u);
    if (s.loopType == static_cast<uint8_t>(LoopType::Incremental)) f += static_cast<float>(s.loop);
    reinterpret_cast<TweenSetter<float>>(s.setter)(s.context, s.from.x + (s.to.x - s.from.x) * f);
}
}  // namespace

// Writes the value for the slot's current loop and pos without changing either, so callers set
// those first.
void TweenManager::Apply(TweenSlot& s) {
    // With no duration the tween stands at its end at once, which also avoids dividing by zero.
    float u = s.duration > 0.0f ? std::clamp(s.pos / s.duration, 0.0f, 1.0f) : 1.0f;
    // Odd yoyo loops run the curve from its end to its start.
    if (s.loopType == static_cast<uint8_t>(LoopType::Yoyo) && (s.loop & 1)) u = 1.0f - u;
    float f = Evaluate(static_cast<Ease>(s.ease), u);
    // Whole loops to add to the progress. From 0 to 10 in the third loop (loop = 2) the value runs
    // from 20 to 30.
    float inc = s.loopType == static_cast<uint8_t>(LoopType::Incremental)
                    ? static_cast<float>(s.loop)
                    : 0.0f;
    Transform* t = static_cast<Transform*>(s.context);

    if (s.kind == KIND_SHAKE) {
        // Number of segments between waypoints: 10 swings per second for 0.5 s give 5. At least 2
        // are needed, as the outer waypoints are zero and one segment would show nothing.
        int n = std::max(2, static_cast<int>(std::lround(s.param0 * s.duration)));
        float x = std::clamp(f, 0.0f, 1.0f) * static_cast<float>(n);
        // Capped so that f = 1 is the end of the last segment rather than the start of one beyond
        // it.
        int i = std::min(static_cast<int>(x), n - 1);
        float k = x - static_cast<float>(i);
        // Smoothstep: the speed is zero at each waypoint, so the swings turn round softly.
        k = k * k * (3.0f - 2.0f * k);
        const TweenCold& cold = Cold(s.index);
        glm::vec3 offset = glm::mix(ShakePoint(s, cold, i, n), ShakePoint(s, cold, i + 1, n), k);
        // Offset from the start rotation instead of the current one, so errors do not add up from
        // frame to frame.
        t->SetLocalRotation(ToQuat(s.from) * Rotation::FromEuler(offset));
        return;
    }
    if (s.valueKind == VALUE_QUAT || s.valueKind == VALUE_EULER) {
        glm::quat q;
        // FastBeyond360 does not use q0: its from holds Euler degrees, not a quaternion.
        glm::quat q0 = ToQuat(s.from);
        RotateMode mode =
            s.valueKind == VALUE_QUAT ? RotateMode::Fast : static_cast<RotateMode>(s.rotateMode);
        switch (mode) {
            case RotateMode::Fast: {
                glm::quat q1 = ToQuat(s.to);
                q = glm::slerp(q0, q1, f);
                // The turns of the earlier loops go on top of this loop's slerp.
                if (inc > 0.0f) q = RepeatTurn(q0, q1, inc) * q;
                break;
            }
            case RotateMode::FastBeyond360: {
                glm::vec3 e0(s.from), e1(s.to);
                q = Rotation::FromEuler(e0 + (e1 - e0) * (f + inc));
                break;
            }
            case RotateMode::WorldAxisAdd:
                // Multiplied from the left, the added turn is about the fixed outer axes.
                q = Rotation::FromEuler(glm::vec3(s.to) * (f + inc)) * q0;
                break;
            case RotateMode::LocalAxisAdd:
                // Multiplied from the right, it is about the object's own axes.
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
            // Each hop is a parabola over its share of the (eased) way; it lands on the target.
            float fc = std::clamp(f, 0.0f, 1.0f);
            float hops = fc * s.param1;
            float ph = hops - std::floor(hops);
            if (fc >= 1.0f) ph = 0.0f;
            // 4 * ph * (1 - ph) is 0 at both ends of a hop and 1 in the middle, so power is the
            // height. With 2 hops, a quarter of the way gives ph = 0.5 and the full height.
            v.y += s.param0 * 4.0f * ph * (1.0f - ph);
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

// --- Timeline ----------------------------------------------------------------------------------

namespace {
bool TargetAlive(const TweenSlot& s) {
    // The order matters: owner may be followed only once the target still resolves.
    return ObjectTable::Resolve(s.targetSlot, s.targetGeneration) &&
           !(s.owner && s.owner->IsDestroying());
}
}  // namespace

bool TweenManager::TargetsAlive(uint32_t index) const {
    const TweenSlot& s = At(index);
    if (s.hasTarget && !TargetAlive(s)) return false;
    if (s.hasLink) {
        const TweenCold& cold = Cold(index);
        if (!ObjectTable::Resolve(cold.linkSlot, cold.linkGeneration)) return false;
        if (cold.linkOwner && cold.linkOwner->IsDestroying()) return false;
    }
    // A sequence depends on all its nested tweens: one lost target makes Advance kill the whole
    // sequence.
    if (s.kind == KIND_SEQUENCE)
        for (const Item& it : m_sequences[index]->items)
            if (it.tween != NONE && !TargetsAlive(it.tween)) return false;
    return true;
}

// Moves a tween to (loop, pos). Sequences walk their items in time order on the way; `fire` runs
// the callbacks passed going forwards. Returns true when this move made the tween complete.
bool TweenManager::MoveTo(uint32_t index, int loop, float pos, bool fire) {
    TweenSlot& s = At(index);
    const float d = s.duration;
    // Staying in place counts as forward, so a first move to time 0 starts the tween.
    bool forward = loop > s.loop || (loop == s.loop && pos >= s.pos);
    if (s.kind != KIND_SEQUENCE) {
        if (!s.started) {
            // Going backwards over a tween that has not started must not start it, as it has
            // nothing to undo.
            if (!forward) return false;
            Startup(s);
        }
        s.loop = loop;
        s.pos = pos;
        Apply(s);
    } else {
        // A callback in the walk may rewind or kill this sequence. Comparing the serial after each
        // stretch shows that, and the walk stops without overwriting the new state.
        const uint32_t serial = s.serial;
        const bool yoyo = s.loopType == static_cast<uint8_t>(LoopType::Yoyo);
        // Turns a loop position into the time on the item list. With a 2 s yoyo, 0.5 s into loop 1
        // is 1.5 on the list.
        auto eff = [&](int k, float p) { return (yoyo && (k & 1)) ? d - p : p; };
        auto interrupted = [&] { return !s.alive || s.serial != serial; };
        if (forward) {
            int k = s.loop;
            // -1 lies before any item, so a callback at exactly 0 s also counts as passed at a
            // loop start.
            float startEff = (s.started && !s.fresh) ? eff(k, s.pos) : -1.0f;
            s.started = true;
            s.fresh = false;
            // Takes one loop per turn: the rest of the current loop, the change to the next one,
            // and so on up to the requested position. Skipping loops would lose their callbacks.
            for (;;) {
                bool last = k >= loop;
                float endP = last ? pos : d;
                EvalSequence(index, startEff, eff(k, endP), fire);
                if (interrupted()) return false;
                s.loop = k;
                s.pos = endP;
                if (last) break;
                ++k;
                switch (static_cast<LoopType>(s.loopType)) {
                    case LoopType::Restart:
                        // The children go back to the start values they already have, so each
                        // restart loop plays the same way.
                        RewindChildren(index, false);
                        startEff = -1.0f;
                        break;
                    case LoopType::Incremental:
                        // The children forget their start and read it again, which lets each loop
                        // build on where the last one ended.
                        ResetForLoop(index);
                        startEff = -1.0f;
                        break;
                    case LoopType::Yoyo:
                        // An odd yoyo loop walks down from the end; an even one starts before 0
                        // again, so its callbacks there run.
                        startEff = (k & 1) ? d : -1.0f;
                        break;
                }
                if (interrupted()) return false;
                s.loop = k;
                s.pos = 0.0f;
            }
        } else {
            // The backward walk mirrors the forward one: down to the loop's start, then into the
            // end of the loop before.
            int k = s.loop;
            float curP = s.pos;
            for (;;) {
                bool last = k <= loop;
                float endP = last ? pos : 0.0f;
                EvalSequence(index, eff(k, curP), eff(k, endP), fire);
                if (interrupted()) return false;
                s.loop = k;
                s.pos = endP;
                if (last) break;
                // Earlier loops of an incremental sequence read other start values: stop at this
                // start.
                if (s.loopType == static_cast<uint8_t>(LoopType::Incremental)) break;
                --k;
                // In the restart case the children stand at their start, so they are first put
                // silently at the loop's end to be played back from there.
                if (s.loopType == static_cast<uint8_t>(LoopType::Restart))
                    EvalSequence(index, -1.0f, d, false);
                if (interrupted()) return false;
                curP = d;
                s.loop = k;
                s.pos = d;
            }
        }
    }
    // The epsilon accepts a position that float steps left just short. Endless tweens do not get
    // here.
    bool atEnd = s.loops >= 0 && s.loop >= s.loops - 1 && s.pos >= d - TIME_EPSILON;
    // True is returned only on the change to complete, so the callers fire the completion callback
    // once per arrival.
    if (atEnd && !s.complete) {
        s.complete = true;
        return true;
    }
    if (!atEnd) s.complete = false;
    return false;
}

// Moves the children from e0 to e1 on the item list: in list order going forwards, in reverse
// going back, so that where several write one property the right one writes last.
void TweenManager::EvalSequence(uint32_t index, float e0, float e1, bool fire) {
    TweenSlot& s = At(index);
    const uint32_t serial = s.serial;
    SequenceData& sd = *m_sequences[index];
    auto& items = sd.items;  // fixed once the sequence runs
    if (e1 >= e0) {
        for (size_t n = 0; n < items.size(); ++n) {
            Item& it = items[n];
            // The items are sorted by time, so the rest have not been reached either.
            if (e1 < it.at) break;
            if (it.tween == NONE) {
                // Fires for times after e0 and up to e1, so two adjoining stretches do not both
                // fire a callback on their border.
                if (fire && e0 < it.at && it.callback) it.callback();
            } else {
                const TweenSlot& c = At(it.tween);
                float span = c.delay + c.duration * static_cast<float>(c.loops);
                // Capped at the child's span, so passing its end puts it exactly there, however
                // large the step was.
                SetChildLocal(it.tween, std::min(e1 - it.at, span), fire, true);
            }
            if (!s.alive || s.serial != serial) return;
        }
    } else {
        for (size_t n = items.size(); n-- > 0;) {
            Item& it = items[n];
            // Callbacks are skipped on the way back.
            if (it.tween == NONE) continue;
            const TweenSlot& c = At(it.tween);
            float span = c.delay + c.duration * static_cast<float>(c.loops);
            // Children that begin after e1 are clamped to 0, back at their own start.
            SetChildLocal(it.tween, std::clamp(e1 - it.at, 0.0f, span), fire, false);
            if (!s.alive || s.serial != serial) return;
        }
    }
}

// Puts a nested tween at `local` seconds of its own timeline (its delay included).
void TweenManager::SetChildLocal(uint32_t child, float local, bool fire, bool forward) {
    TweenSlot& c = At(child);
    const float d = c.duration;
    // Where the child stands on its own timeline: delay passed, whole loops and the position in
    // the loop.
    float current = c.delayElapsed + (c.started ? static_cast<float>(c.loop) * d + c.pos : 0.0f);
    if (!c.started) {
        if (!forward) {
            // A child that has not started has written nothing; only its progress through the
            // delay is wound back.
            c.delayElapsed = std::min(c.delayElapsed, local);
            return;
        }
        if (local < c.delay) {
            c.delayElapsed = local;
            return;
        }
    } else if (local == current) {
        // A child already in place is not written again, so a finished tween does not fight a
        // later one on the same property.
        return;
    }
    float t = local - c.delay;
    int k = 0;
    float p = 0.0f;
    if (t < 0.0f) {  // back inside its delay: it shows its start values
        c.delayElapsed = local;
    } else {
        c.delayElapsed = c.delay;
        int lastLoop = c.loops - 1;
        if (d <= 0.0f) {
            // Without a duration there is nothing to divide by; the child goes straight to its
            // last loop.
            k = lastLoop;
        } else {
            // At the very end t / d equals the loop count, so it is capped: with 2 loops of 1 s, t
            // = 2 gives loop 1 at position 1, not loop 2 at 0.
            k = std::min(static_cast<int>(t / d), lastLoop);
            p = std::min(t - static_cast<float>(k) * d, d);
        }
    }
    // Nested tweens do not go through FinishRoot, so their completion callback runs here, and they
    // stay alive as long as the sequence.
    if (MoveTo(child, k, p, fire) && fire) {
        TweenCallback& cb = Callback(child);
        if (cb) cb();
    }
}

// Every nested tween back to its start, latest first, so the earliest wins. A restart loop keeps
// the start values of the loop before; a rewind (toOrigin) goes back to those of the first start,
// which the loops of an incremental sequence have read afresh since.
void TweenManager::RewindChildren(uint32_t index, bool toOrigin) {
    TweenSlot& s = At(index);
    const uint32_t serial = s.serial;
    auto& items = m_sequences[index]->items;
    for (size_t n = items.size(); n-- > 0;) {
        if (items[n].tween == NONE) continue;
        TweenSlot& c = At(items[n].tween);
        if (c.kind == KIND_SEQUENCE) {
            if (c.started || toOrigin) RewindChildren(items[n].tween, toOrigin);
            // Lets the nested sequence run its callbacks at 0 s again on the next pass.
            c.fresh = true;
        } else if (toOrigin && Cold(items[n].tween).hasOrigin) {
            const TweenCold& cold = Cold(items[n].tween);
            // The first ends are put back before Apply, because incremental loops may have
            // replaced them.
            c.from = cold.originFrom;
            c.to = cold.originTo;
            c.started = true;
            c.loop = 0;
            c.pos = 0.0f;
            Apply(c);
        } else if (c.started) {
            c.loop = 0;
            c.pos = 0.0f;
            Apply(c);
        }
        // Cleared for children that never started too, since their delay may have been running.
        c.loop = 0;
        c.pos = 0.0f;
        c.delayElapsed = 0.0f;
        c.complete = false;
        // A setter called by Apply may have changed the sequence; the rest is then left as it
        // stands.
        if (!s.alive || s.serial != serial) return;
    }
}

// Incremental loops: nested tweens start afresh, reading their start values where the last loop
// left them.
void TweenManager::ResetForLoop(uint32_t index) {
    for (Item& it : m_sequences[index]->items) {
        if (it.tween == NONE) continue;
        TweenSlot& c = At(it.tween);
        if (c.kind == KIND_SEQUENCE) {
            ResetForLoop(it.tween);
            c.fresh = true;
        }
        // Makes the next forward move call Startup again. No value is written here, so the
        // property stays where the loop ended.
        c.started = false;
        c.complete = false;
        c.loop = 0;
        c.pos = 0.0f;
        c.delayElapsed = 0.0f;
    }
}

// One frame for one root tween: life check, delay, then forwards, blending back, or backwards.
// Nested tweens return at once, as their parent moves them.
void TweenManager::Advance(uint32_t index, float dt) {
    TweenSlot& s = At(index);
    if (!s.alive || s.parent != NONE) return;
    // Checked before playing, so a paused tween also goes when its target does.
    if ((s.hasTarget || s.hasLink || s.kind == KIND_SEQUENCE) && !TargetsAlive(index)) {
        KillSlot(index);
        return;
    }
    if (!s.playing) return;
    const float d = s.duration;
    if (!s.backwards) {
        if (s.delayElapsed < s.delay) {
            s.delayElapsed += dt;
            if (s.delayElapsed < s.delay - TIME_EPSILON) return;
            // Time left over from the delay goes into the tween: delay 1, 0.99 elapsed and a step
            // of 0.02 give 0.01 s of play.
            dt = std::max(0.0f, s.delayElapsed - s.delay);
            s.delayElapsed = s.delay;
        }
        int k = s.loop;
        float p = s.pos + dt;
        if (d > 0.0f) {
            int wraps = 0;
            // Carries a large step across loops. With d = 1, 3 loops, position 0.9 and dt 1.3, p =
            // 2.2 becomes loop 2 at 0.2. The last loop of a finite tween is not wrapped.
            while (p >= d - TIME_EPSILON && (s.loops < 0 || k < s.loops - 1) &&
                   wraps < MAX_WRAPS_PER_STEP) {
                // The epsilon lets p wrap slightly before d, where the difference would be just
                // below zero.
                p = std::max(0.0f, p - d);
                ++k;
                ++wraps;
            }
            // Snaps to the exact end, so the final value is not a few ulps off. It also drops the
            // time left when the wrap limit was hit.
            if (p > d || (s.loops >= 0 && k >= s.loops - 1 && p >= d - TIME_EPSILON)) p = d;
        } else {
            // With no duration a finite tween jumps to its last loop, while an endless one takes
            // one loop per step after its first.
            k = s.loops < 0 ? (s.started ? k + 1 : 0) : s.loops - 1;
            p = 0.0f;
        }
        uint32_t serial = s.serial;
        bool done = MoveTo(index, k, p, true);
        // A callback may have killed or moved the tween; its new state must not be finished on
        // top.
        if (!s.alive || s.serial != serial) return;
        if (done) FinishRoot(index);
    } else if (s.rewinding == REWIND_RETURN) {
        TweenCold& cold = Cold(index);
        cold.returnElapsed += dt;
        // Once a loop's length has passed, an ordinary rewind sets the exact start state and stops
        // the tween.
        if (cold.returnElapsed >= d - TIME_EPSILON) {
            DoRewind(index, true);
            return;
        }
        uint32_t serial = s.serial;
        // Runs from 1, where the rewind began, down to 0 at the start values.
        BlendBack(index, 1.0f - cold.returnElapsed / d);
        if (!s.alive || s.serial != serial) return;
    } else {
        int k = s.loop;
        float p = s.pos - dt;
        // Borrows whole loops as the position goes below zero: loop 2 at 0.1 with d = 1 and dt 0.3
        // becomes loop 1 at 0.8.
        while (p < 0.0f && k > 0 && d > 0.0f) {
            p += d;
            --k;
        }
        // Snaps to the exact start, so the test for arrival below can compare with 0.
        if (p < TIME_EPSILON && k == 0) p = 0.0f;
        if (p < 0.0f) p = 0.0f;
        uint32_t serial = s.serial;
        MoveTo(index, k, p, true);
        if (!s.alive || s.serial != serial) return;
        if (s.loop == 0 && s.pos <= 0.0f) {
            // Arriving at the start stops the tween but neither completes nor kills it.
            s.playing = false;
            // After a smooth rewind the tween is ready to play forwards again, delay included.
            if (s.rewinding != REWIND_NONE) {
                s.rewinding = REWIND_NONE;
                s.backwards = false;
                s.delayElapsed = 0.0f;
            }
        }
    }
}

void TweenManager::FinishRoot(uint32_t index) {
    TweenSlot& s = At(index);
    // Cleared before the callback, so a callback that plays the tween again is not undone
    // afterwards.
    s.playing = false;
    // The callback's own changes raise the number further, which is how the test after it notices
    // them.
    uint32_t serial = ++s.serial;
    TweenCallback& cb = Callback(index);
    if (cb) cb();
    // A callback that rewound, restarted or killed the tween has the last word.
    if (s.alive && s.serial == serial && s.complete && s.autoKill) KillSlot(index);
}

// Puts the tween back at the beginning of its first loop and leaves it stopped and facing
// forwards. Without includeDelay the progress through the delay is kept.
void TweenManager::DoRewind(uint32_t index, bool includeDelay) {
    TweenSlot& s = At(index);
    // Tells any walk in progress for this tween to stop, as the position changes under it.
    ++s.serial;
    if (s.kind == KIND_SEQUENCE) {
        // The nested tweens hold the values, so rewinding a sequence means rewinding them.
        if (s.started) RewindChildren(index, true);
        s.fresh = true;
    } else if (s.started) {
        // A tween that has not started has no from or to yet, so nothing may be applied.
        s.loop = 0;
        s.pos = 0.0f;
        Apply(s);
    }
    s.loop = 0;
    s.pos = 0.0f;
    s.complete = false;
    s.playing = false;
    s.backwards = false;
    s.rewinding = REWIND_NONE;
    if (includeDelay) s.delayElapsed = 0.0f;
}

void TweenManager::DoSmoothRewind(uint32_t index) {
    TweenSlot& s = At(index);
    const float d = s.duration;
    if (!s.started || d <= 0.0f) {  // still in its delay, or nothing to animate: at once
        DoRewind(index, true);
        return;
    }
    ++s.serial;  // a completion callback that rewinds keeps its tween
    s.complete = false;
    s.backwards = true;
    s.playing = true;
    // A shake repeats itself whatever the loop type: only incremental loops of other kinds climb.
    const bool climbs = s.loopType == static_cast<uint8_t>(LoopType::Incremental) &&
                        s.kind != KIND_SHAKE && s.loop > 0;
    if (climbs) {
        // Past the first loop the pose lies off the first loop's path: blend back instead.
        CaptureShown(index);
        Cold(index).returnElapsed = 0.0f;
        s.rewinding = REWIND_RETURN;
    } else {
        // Earlier loops are skipped: the same pose inside the first loop is where to go back from.
        if (s.loopType == static_cast<uint8_t>(LoopType::Yoyo) && (s.loop & 1))
            s.pos = d - s.pos;
        // Yoyo loop 1 at 0.5 s of 2 s shows the same pose as loop 0 at 1.5 s, so the way back
        // takes at most one loop.
        s.loop = 0;
        s.rewinding = REWIND_BACKWARDS;
    }
    // A finite tween joins the holders too while it rewinds, so that a new tween on the same
    // property can stop it.
    if (s.parent == NONE && s.kind != KIND_SEQUENCE) {
        const std::pair<uint32_t, uint32_t> me{index, s.generation};
        if (std::find(m_holders.begin(), m_holders.end(), me) == m_holders.end())
            m_holders.push_back(me);
    }
}

// Remembers where every tween of a blending rewind stands now.
void TweenManager::CaptureShown(uint32_t index) {
    TweenSlot& s = At(index);
    if (s.kind == KIND_SEQUENCE) {
        for (const Item& it : m_sequences[index]->items)
            if (it.tween != NONE) CaptureShown(it.tween);
        return;
    }
    TweenCold& cold = Cold(index);
    // A tween without an origin has not moved anything, so BlendBack skips it as well.
    if (cold.hasOrigin) cold.shown = ReadRaw(s, cold);
}

// Puts every tween of a blending rewind between its first start value (u = 0) and where the
// rewind found it (u = 1), through its own ease; latest first, so on a property shared by several
// tweens of a sequence the earliest one's start wins.
void TweenManager::BlendBack(uint32_t index, float u) {
    TweenSlot& s = At(index);
    if (s.kind == KIND_SEQUENCE) {
        auto& items = m_sequences[index]->items;
        for (size_t n = items.size(); n-- > 0;)
            if (items[n].tween != NONE) BlendBack(items[n].tween, u);
        return;
    }
    const TweenCold& cold = Cold(index);
    if (!cold.hasOrigin) return;  // never started: it moved nothing
    // The ease runs on u, so the way back follows the curve in reverse.
    const float f = Evaluate(static_cast<Ease>(s.ease), std::clamp(u, 0.0f, 1.0f));
    if (IsRotationValue(s)) {
        // Both ends are quaternions whatever the rotate mode, so the blend takes the short way
        // even after several turns.
        glm::quat q0 = ToQuat(cold.origin), q1 = ToQuat(cold.shown);
        if (glm::dot(q0, q1) < 0.0f) q1 = -q1;
        WriteRaw(s, FromQuat(glm::slerp(q0, q1, f)));
    } else {
        WriteRaw(s, cold.origin + (cold.shown - cold.origin) * f);
    }
}

// A tween starting on a property lets an endless or rewinding earlier tween of that property go
// (see the header). The list holds only such candidates, so this costs nothing when there are none.
void TweenManager::TakeOver(const TweenSlot& incoming) {
    if (m_holders.empty()) return;
    // Entries that stay are moved to the front while the loop reads on; the resize at the end
    // drops the rest.
    size_t keep = 0;
    for (size_t n = 0; n < m_holders.size(); ++n) {
        const auto [index, generation] = m_holders[n];
        TweenSlot& h = At(index);
        // The list keeps index and generation, so an entry whose slot was killed or reused is
        // recognised and dropped.
        const bool live = h.alive && h.generation == generation && h.parent == NONE;
        if (!live || (h.loops >= 0 && h.rewinding == REWIND_NONE)) continue;  // no longer a holder
        // A paused tween, or one playing backwards without a rewind, does not count as holding; it
        // stays listed and is left alone.
        const bool holding = h.playing && (h.rewinding != REWIND_NONE || !h.backwards);
        if (index == incoming.index || !holding || !SameProperty(h, incoming)) {
            m_holders[keep++] = m_holders[n];
            continue;
        }
        // Back at its start; a finite one stays there paused (a holder again only when it is
        // smoothly rewound again), an endless one goes.
        DoRewind(index, true);
        if (h.loops < 0) KillSlot(index);
    }
    m_holders.resize(keep);
}

void TweenManager::DoComplete(uint32_t index) {
    TweenSlot& s = At(index);
    // An endless tween has no end to go to, and one already complete must not run its callback
    // again.
    if (s.loops < 0 || s.complete) return;
    ++s.serial;
    // The delay counts as over, so completing works on a tween that is still waiting.
    s.delayElapsed = s.delay;
    s.backwards = false;
    s.rewinding = REWIND_NONE;
    // MoveTo walks the remaining loops with callbacks on. If one of them moved the tween it
    // returns false, and the finish is left out.
    if (MoveTo(index, s.loops - 1, s.duration, true) && s.alive) FinishRoot(index);
}

void TweenManager::DoGoto(uint32_t index, float seconds) {
    TweenSlot& s = At(index);
    ++s.serial;
    s.rewinding = REWIND_NONE;
    seconds = std::max(0.0f, seconds);
    s.delayElapsed = s.delay;
    int k = 0;
    float p = 0.0f;
    if (s.duration > 0.0f) {
        // 5 s into 2 s loops is loop 2 at 1 s.
        k = static_cast<int>(seconds / s.duration);
        p = seconds - static_cast<float>(k) * s.duration;
        // A time past the last loop means the end of that loop; with 2 loops of 2 s, 5 s gives
        // loop 1 at 2 s.
        if (s.loops >= 0 && k >= s.loops) {
            k = s.loops - 1;
            p = s.duration;
        }
    } else if (s.loops >= 0) {
        k = s.loops - 1;
    }
    // Silent: neither sequence nor completion callbacks run, and the result is ignored, so landing
    // on the end does not auto-kill.
    MoveTo(index, k, p, false);
}

// Marks the slot dead at once but leaves its callbacks and items in place until Compact, as one of
// them may be running.
void TweenManager::KillSlot(uint32_t index) {
    TweenSlot& s = At(index);
    if (!s.alive) return;
    s.alive = false;
    s.playing = false;
    // From here on the existing handles no longer match.
    if (++s.generation == 0) s.generation = 1;  // 0 is the "never set" handle
    // Stops a walk of this tween that is still on the call stack.
    ++s.serial;
    m_dead.push_back(index);
    // Nested tweens belong to the sequence and go with it.
    if (s.kind == KIND_SEQUENCE)
        for (Item& it : m_sequences[index]->items)
            if (it.tween != NONE) KillSlot(it.tween);
}

// Slots are reused only here, at the end of a step, so a callback that kills the tween it runs
// from never pulls the storage from under itself.
void TweenManager::Release(uint32_t index) {
    TweenSlot& s = At(index);
    // Destroys the callback and what it captured now, not when the slot is next reused.
    Callback(index).Reset();
    s.parent = NONE;
    // The items hold callbacks as well; the vector itself stays for the next sequence in this
    // slot.
    if (s.kind == KIND_SEQUENCE) m_sequences[index]->items.clear();
    m_free.push_back(index);
}

void TweenManager::Compact() {
    if (m_dead.empty() && m_nestedSinceCompact == 0) return;
    // Removes nested tweens along with the dead, since a sequence reaches its children through its
    // items.
    std::erase_if(m_active, [this](uint32_t i) {
        const TweenSlot& s = At(i);
        return !s.alive || s.parent != NONE;
    });
    m_nestedSinceCompact = 0;
    // Released only after the list is cleaned: a freed index still on it would appear twice once
    // NewSlot hands it out.
    for (uint32_t i : m_dead) Release(i);
    m_dead.clear();
}

// Moves every tween that was active when the step began, then recycles the dead ones. Other phases
// are ignored.
void TweenManager::Step(FramePhase phase, float dt) {
    if (phase != FramePhase::Tweens) return;
    m_stepping = true;
    // Tweens made by callbacks during this walk are appended and first run next frame.
    const size_t n = m_active.size();
    for (size_t a = 0; a < n; ++a) {
        // Read by index and copied, because a callback that makes a tween can reallocate the list.
        uint32_t i = m_active[a];
        TweenSlot& s = At(i);
        // The common case, kept short: a started tween moving forwards inside a loop.
        if (s.playing && s.started && !s.backwards && !s.hasLink && s.kind != KIND_SEQUENCE &&
            s.parent == NONE && s.delayElapsed >= s.delay && (!s.hasTarget || TargetAlive(s))) {
            float p = s.pos + dt;
            // Short of the end no loop can change and nothing can complete, so the value is
            // applied directly. Everything else takes the full route through Advance.
            if (p < s.duration - TIME_EPSILON) {
                s.pos = p;
                if (s.kind == KIND_GENERIC && s.valueKind == VALUE_FLOAT)
                    ApplyFloat(s);
                else
                    Apply(s);
                continue;
            }
        }
        Advance(i, dt);
    }
    m_stepping = false;
    Compact();
}

// True if the tween, or any tween nested in it, has a target or a link whose life can end it.
bool TweenManager::BoundToSomething(uint32_t index) const {
    const TweenSlot& s = At(index);
    if (s.hasTarget || s.hasLink) return true;
    if (s.kind == KIND_SEQUENCE)
        for (const Item& it : m_sequences[index]->items)
            if (it.tween != NONE && BoundToSomething(it.tween)) return true;
    return false;
}

void TweenManager::OnSceneUnloading() {
    for (size_t a = 0; a < m_active.size(); ++a) {
        uint32_t i = m_active[a];
        const TweenSlot& s = At(i);
        // Unbound tweens have no object whose destruction would stop them, so they are ended with
        // the scene. The bound ones are left to the checks in Advance.
        if (s.alive && s.parent == NONE && !BoundToSomething(i)) KillSlot(i);
    }
}

// Kills the root tweens aimed at this very object and returns how many. Tweens nested in sequences
// are not looked at, and a link does not count as a target.
int TweenManager::Kill(const Object& target, bool complete) {
    int count = 0;
    // The size is read again on each turn, because completion callbacks can add tweens while this
    // runs.
    for (size_t a = 0; a < m_active.size(); ++a) {
        uint32_t i = m_active[a];
        TweenSlot& s = At(i);
        if (!s.alive || s.parent != NONE || !s.hasTarget) continue;
        if (s.targetSlot != target.SlotIndex() || s.targetGeneration != target.Generation())
            continue;
        if (complete) DoComplete(i);
        // Does nothing if completing already killed the tween; it is counted either way.
        KillSlot(i);
        ++count;
    }
    return count;
}

// Kills the root tweens, and their nested ones with them; the count covers roots alone. With
// complete set, finite ones go to their end first.
int TweenManager::KillAll(bool complete) {
    int count = 0;
    for (size_t a = 0; a < m_active.size(); ++a) {
        uint32_t i = m_active[a];
        TweenSlot& s = At(i);
        if (!s.alive || s.parent != NONE) continue;
        if (complete) DoComplete(i);
        KillSlot(i);
        ++count;
    }
    return count;
}

// Asks the predicate about the target, the link and, for a sequence, everything nested. Objects
// that no longer resolve are skipped.
bool TweenManager::Involves(uint32_t index,
                            const std::function<bool(const Object&)>& involved) const {
    const TweenSlot& s = At(index);
    if (s.hasTarget)
        if (const Object* o = ObjectTable::Resolve(s.targetSlot, s.targetGeneration); o && involved(*o))
            return true;
    if (s.hasLink) {
        const TweenCold& cold = Cold(index);
        if (const Object* o = ObjectTable::Resolve(cold.linkSlot, cold.linkGeneration);
            o && involved(*o))
            return true;
    }
    if (s.kind == KIND_SEQUENCE)
        for (const Item& it : m_sequences[index]->items)
            if (it.tween != NONE && Involves(it.tween, involved)) return true;
    return false;
}

// Unlike Kill, this looks into sequences and at links, and one match ends the whole root tween
// without completing it.
int TweenManager::KillInvolving(const std::function<bool(const Object&)>& involved) {
    int count = 0;
    for (size_t a = 0; a < m_active.size(); ++a) {
        const uint32_t i = m_active[a];
        const TweenSlot& s = At(i);
        if (!s.alive || s.parent != NONE || !Involves(i, involved)) continue;
        KillSlot(i);
        ++count;
    }
    return count;
}

namespace Tweening {
TweenManager& Manager() {
    // Looks the service up in the current World on each call, so the result follows a change of
    // world and should not be kept.
    return World::Current().GetService<TweenManager>();
}
}  // namespace Tweening

}  // namespace Engine
