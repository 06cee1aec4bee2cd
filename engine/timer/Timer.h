#pragma once
// The timer service: calls a callback once, a number of seconds of game time from now, on
// behalf of an owning component. Timers run in the world's Timers phase (after navigation,
// before tweens). A timer is cancelled when its owner is destroyed; disabling the owner or
// deactivating its object does not stop it.
//
//   Timer t = Timers::After(*this, 1.5f, [this] { LeaveShelf(); });  // seconds
//   t.Cancel();                                                      // optional
//
// Timers due in the same frame run in the order they fell due (then in the order they were
// made). A timer made by a timer callback runs at the earliest in the next frame. Callbacks are
// InlineFunctions (up to 48 bytes of captures, never allocated).

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/InlineFunction.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace Engine {

using TimerCallback = InlineFunction<48>;
class TimerService;

// Generation-counted handle: reads as not pending once the timer fired or was cancelled.
class Timer {
public:
    Timer() = default;
    bool IsPending() const;
    float Remaining() const;  // seconds left; 0 when not pending
    void Cancel();
    explicit operator bool() const { return IsPending(); }

private:
    friend class TimerService;
    Timer(uint32_t service, uint32_t index, uint32_t generation)
        : m_service(service), m_index(index), m_generation(generation) {}
    TimerService* Service() const;
    uint32_t m_service = 0;
    uint32_t m_index = 0;
    uint32_t m_generation = 0;
};

class TimerService final : public Service {
public:
    explicit TimerService(World& world);
    ~TimerService() override;
    void Step(FramePhase phase, float dt) override;

    // Calls `callback` once after `seconds` (0 or less: in the next Timers phase).
    Timer After(Component& owner, float seconds, TimerCallback callback);
    // Cancels every pending timer of `owner`; returns how many.
    int CancelAll(const Component& owner);
    // Cancels the timers of the components of `root` and of the objects under it.
    void StopUnder(const GameObject& root) override;
    size_t PendingCount() const { return m_pending.size(); }

private:
    friend class Timer;
    struct Entry {
        uint32_t generation = 1;
        bool pending = false;
        Ref<Component> owner;
        GameObject* ownerObject = nullptr;
        double due = 0.0;
        uint64_t order = 0;
        TimerCallback callback;
    };
    bool OwnerAlive(const Entry& e) const;
    void Finish(uint32_t index);

    World& m_world;
    uint32_t m_id;
    double m_now = 0.0;
    uint64_t m_nextOrder = 0;
    std::vector<Entry> m_entries;
    std::vector<uint32_t> m_free;
    std::vector<uint32_t> m_pending;
    std::vector<uint32_t> m_due;  // scratch, kept to avoid allocating each frame
};

namespace Timers {
// The current world's timer service.
TimerService& Service();
inline Timer After(Component& owner, float seconds, TimerCallback callback) {
    return Service().After(owner, seconds, std::move(callback));
}
}  // namespace Timers

}  // namespace Engine
