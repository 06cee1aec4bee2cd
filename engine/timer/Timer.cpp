/*
 * Runs callbacks after a delay on the frame clock, each tied to an owning component. After fills a
 * reusable slot and returns a handle made of service id, slot index and generation; Step advances
 * the clock, sweeps out ended timers and calls those due in time order. Cancelling only marks a
 * slot as finished, and the next sweep releases it. A handle whose generation no longer matches
 * its slot is simply not pending, so it can outlive both timer and service.
 */
#include "engine/timer/Timer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace Engine {

namespace {
// Seconds added frame by frame in floating point land a hair short of round intervals.
constexpr double TIME_EPSILON = 1e-6;

std::vector<TimerService*>& Services() {
    static std::vector<TimerService*> s_services;
    return s_services;
}
}  // namespace

// Ids start at 1, so 0 means no service and id 3 looks up element 2. The result is also null once
// that service is destroyed.
TimerService* Timer::Service() const {
    if (m_service == 0 || m_service > Services().size()) return nullptr;
    return Services()[m_service - 1];
}

// The generation test stops an old handle from acting on a newer timer that has taken over the
// same slot.
bool Timer::IsPending() const {
    TimerService* s = Service();
    if (!s || m_index >= s->m_entries.size()) return false;
    const auto& e = s->m_entries[m_index];
    return e.pending && e.generation == m_generation;
}

float Timer::Remaining() const {
    if (!IsPending()) return 0.0f;
    TimerService* s = Service();
    return static_cast<float>(std::max(0.0, s->m_entries[m_index].due - s->m_now));
}

void Timer::Cancel() {
    if (IsPending()) Service()->Finish(m_index);
}

TimerService::TimerService(World& world) : m_world(world) {
    Services().push_back(this);
    m_id = static_cast<uint32_t>(Services().size());
    world.Subscribe(FramePhase::Timers, this);
}

TimerService::~TimerService() {
    m_world.Unsubscribe(this);
    Services()[m_id - 1] = nullptr;  // ids are not reused: old handles read as not pending
}

Timer TimerService::After(Component& owner, float seconds, TimerCallback callback) {
    if (!callback) {
        Log::Error("Timers::After: no callback given; no timer was made");
        return {};
    }
    if (!(seconds == seconds)) {  // NaN
        Log::Error("Timers::After: the interval is not a number; no timer was made");
        return {};
    }
    uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = static_cast<uint32_t>(m_entries.size());
        m_entries.emplace_back();
    }
    Entry& e = m_entries[index];
    e.pending = true;
    e.owner = &owner;
    e.ownerObject = &owner.GetGameObject();
    // Negative delays count as zero. A timer made inside a callback is not in the list being run,
    // so even with zero delay it waits for a later Step.
    e.due = m_now + std::max(0.0, static_cast<double>(seconds));
    e.order = m_nextOrder++;
    e.callback = std::move(callback);
    m_pending.push_back(index);
    return Timer(m_id, index, e.generation);
}

int TimerService::CancelAll(const Component& owner) {
    int n = 0;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].pending && m_entries[i].owner.Get() == &owner) {
            Finish(static_cast<uint32_t>(i));
            ++n;
        }
    return n;
}

// Covers owners on the root object itself and on its descendants. Entries whose owner is already
// gone are skipped here and cancelled by Step.
void TimerService::StopUnder(const GameObject& root) {
    const Transform& top = root.GetTransform();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        if (!e.pending) continue;
        const Component* owner = e.owner.Get();
        if (!owner) continue;
        const Transform& t = owner->GetGameObject().GetTransform();
        if (&t == &top || t.IsChildOf(top)) Finish(static_cast<uint32_t>(i));
    }
}

// An owner counts as gone as soon as its object starts being destroyed, even while the component
// still exists.
bool TimerService::OwnerAlive(const Entry& e) const {
    return e.owner.Get() != nullptr && !(e.ownerObject && e.ownerObject->IsDestroying());
}

// The entry stops being pending at once; its slot is reused after the pending list drops it.
void TimerService::Finish(uint32_t index) {
    Entry& e = m_entries[index];
    e.pending = false;
    // The new generation makes existing handles to this slot stale; 0 is skipped when the counter
    // wraps.
    if (++e.generation == 0) e.generation = 1;
}

void TimerService::Step(FramePhase phase, float dt) {
    if (phase != FramePhase::Timers) return;
    m_now += dt;
    m_due.clear();
    // Drop finished entries, cancel those whose owner is gone, collect the ones due.
    size_t kept = 0;
    // Live indices are moved down in place, keeping their order. Slots return to the free list
    // only here, once each, so a slot cannot be reused while the pending list still names it.
    for (size_t i = 0; i < m_pending.size(); ++i) {
        uint32_t index = m_pending[i];
        Entry& e = m_entries[index];
        if (e.pending && !OwnerAlive(e)) Finish(index);
        if (!e.pending) {
            e.callback.Reset();
            e.owner.Reset();
            m_free.push_back(index);
            continue;
        }
        m_pending[kept++] = index;
        // With a due time of 1.0, a clock at 0.9999995 already counts as due and does not wait
        // another frame.
        if (e.due <= m_now + TIME_EPSILON) m_due.push_back(index);
    }
    m_pending.resize(kept);
    // Equal due times run in order of creation, which makes the sequence repeatable.
    std::sort(m_due.begin(), m_due.end(), [this](uint32_t a, uint32_t b) {
        const Entry& x = m_entries[a];
        const Entry& y = m_entries[b];
        return x.due != y.due ? x.due < y.due : x.order < y.order;
    });
    // An earlier callback in this loop may have cancelled a later timer or begun destroying its
    // owner, so both are tested again just before the call.
    for (uint32_t index : m_due) {
        // Callbacks may make timers (m_entries may grow) or cancel others: look up afresh.
        if (!m_entries[index].pending || !OwnerAlive(m_entries[index])) {
            if (m_entries[index].pending) Finish(index);
            continue;
        }
        // Finishing first means the timer already reads as not pending inside its own callback.
        // The callback is moved to a local because a new timer may reallocate the entries while it
        // runs.
        Finish(index);
        TimerCallback callback = std::move(m_entries[index].callback);
        callback();
    }
}

namespace Timers {
TimerService& Service() {
    return World::Current().GetService<TimerService>();
}
}  // namespace Timers

}  // namespace Engine
