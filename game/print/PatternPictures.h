#pragma once
// The patterns' masks and button pictures, drawn on a worker thread of low priority once the
// opening frames are past instead of all while the game's files load: each takes a few milliseconds
// of CPU, loading is what the first frame waits for, and the studio needs them only once the player
// has walked into it, seconds later. The frame's thread hands each finished one to its pattern;
// a pattern needed before its turn is drawn where it is needed (PatternPreset::Prepare), or, if
// the worker is drawing it just then, waited for. Without threads (a page) a frame draws one.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/Texture.h"
#include "engine/ui/Sprite.h"
#include "game/print/PatternMask.h"

namespace Orvane::PrintSystem::Patterns {

class PatternPreset;

class PatternPictures final : public Engine::Service {
public:
    // Frames drawn before the worker begins: the first ones, the start-up's, are left the
    // machine's cores (on two, its drawing made the first frame shown 2-5 ms longer).
    static constexpr int FRAMES_BEFORE = 30;

    explicit PatternPictures(Engine::World& world);
    ~PatternPictures() override;

    // Queues a loaded pattern whose mask or picture is still to be drawn.
    void Add(PatternPreset& preset);
    // Forgets a pattern that goes away before its pictures are handed to it.
    void Remove(PatternPreset& preset);
    // Gives a queued pattern what the worker drew for it, waiting if it is being drawn; a pattern
    // whose turn has not come is taken off the queue and left to draw its own.
    void Hand(PatternPreset& preset);
    // Patterns queued and not handed their pictures yet.
    size_t Pending() const { return m_items.size(); }

    void Step(Engine::FramePhase phase, float dt) override;

private:
    enum State : int { QUEUED, DRAWING, DRAWN, TAKEN };
    struct Item {
        PatternPreset* preset = nullptr;  // the frame's thread's; null once it is gone
        PatternMaskDescription shape;     // a copy: the worker reads nothing else
        bool mask = false, picture = false;
        std::atomic<int> state{QUEUED};
        std::shared_ptr<Engine::Texture2D> drawnMask;
        std::shared_ptr<Engine::Sprite> drawnPicture;
    };
    static void Draw(Item& item);
    void Work();
    void StartWorker();
    // Gives the pattern what was drawn for it and takes the item off the queue.
    void Deliver(size_t index);

    Engine::World& m_world;
    std::vector<std::shared_ptr<Item>> m_items;  // in load order; the list is the frame's thread's
    std::mutex m_lock;                           // guards m_work and the items' hand-over
    std::condition_variable m_drawn;
    std::vector<std::shared_ptr<Item>> m_work;  // what the worker has still to look at
    std::thread m_worker;
    std::atomic<bool> m_working{false};
    std::atomic<bool> m_stop{false};
    bool m_noThreads = false;
    int m_frames = 0;  // drawn since it was made
};

}  // namespace Orvane::PrintSystem::Patterns
