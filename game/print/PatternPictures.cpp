/*
 * Draws missing masks and button pictures on a worker thread and hands them to their presets on
 * the frame's thread. The state of an item decides who may use it: the worker claims it by moving
 * QUEUED to DRAWING and releases it as DRAWN, while TAKEN turns the worker away. Step starts the
 * worker and delivers what is ready; Hand serves a preset that cannot wait. Add, Remove, Hand and
 * Step touch m_items without a lock and so belong on the frame's thread.
 */
#include "game/print/PatternPictures.h"

#include <algorithm>
#include <system_error>

#ifdef __linux__
#include <sys/resource.h>
#endif

#include "game/print/PatternPreset.h"

namespace Orvane::PrintSystem::Patterns {

PatternPictures::PatternPictures(Engine::World& world) : m_world(world) {
    world.Subscribe(Engine::FramePhase::Render, this);
}

PatternPictures::~PatternPictures() {
    // The worker looks at the flag between items, so the join waits for at most the drawing in
    // progress. The links are cleared afterwards so that a preset outliving this queue does not
    // call Remove on it.
    m_stop = true;
    if (m_worker.joinable()) m_worker.join();
    for (auto& item : m_items)
        if (item->preset) item->preset->m_queue.queue = nullptr;
    m_world.Unsubscribe(this);
}

void PatternPictures::Add(PatternPreset& preset) {
    if (preset.m_queue.queue == this) return;
    if (preset.m_queue.queue) preset.m_queue.queue->Remove(preset);
    auto item = std::make_shared<Item>();
    item->preset = &preset;
    item->shape = preset.maskShape;
    // Only what the preset lacks is drawn; a mask or picture set in the data files is kept.
    item->mask = !preset.patternMask;
    item->picture = !preset.patternSpriteUI;
    preset.m_queue.queue = this;
    m_items.push_back(item);
    std::lock_guard<std::mutex> lock(m_lock);
    m_work.push_back(std::move(item));
}

void PatternPictures::Remove(PatternPreset& preset) {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->preset == &preset) {
            // The worker may still be drawing it; what it draws is dropped with the item.
            m_items[i]->state.store(TAKEN);
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    if (preset.m_queue.queue == this) preset.m_queue.queue = nullptr;
}

void PatternPictures::Hand(PatternPreset& preset) {
    for (size_t i = 0; i < m_items.size(); ++i) {
        Item& item = *m_items[i];
        if (item.preset != &preset) continue;
        int queued = QUEUED;
        // The exchange lets just one side win a queued item: either the preset draws it now or the
        // worker does, not both.
        if (item.state.compare_exchange_strong(queued, TAKEN)) {
            // Its turn has not come: the pattern draws its own now.
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
            preset.m_queue.queue = nullptr;
            return;
        }
        std::unique_lock<std::mutex> lock(m_lock);
        m_drawn.wait(lock, [&] { return item.state.load() == DRAWN; });
        lock.unlock();
        Deliver(i);
        return;
    }
}

void PatternPictures::Deliver(size_t index) {
    // This copy keeps the item alive once the list drops it, as its results are still to be moved
    // out.
    std::shared_ptr<Item> item = m_items[index];
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    PatternPreset* preset = item->preset;
    if (!preset) return;
    preset->m_queue.queue = nullptr;
    if (!preset->patternMask) preset->patternMask = std::move(item->drawnMask);
    if (!preset->patternSpriteUI) preset->patternSpriteUI = std::move(item->drawnPicture);
}

void PatternPictures::Draw(Item& item) {
    if (item.mask) item.drawnMask = MakeMaskTexture(item.shape);
    if (item.picture) item.drawnPicture = MakeMaskSprite(item.shape);
}

void PatternPictures::Work() {
#ifdef __linux__
    // Gives way to the frame's threads, yet gets on on a busy machine too (this thread only).
    setpriority(PRIO_PROCESS, 0, 19);
#endif
    while (!m_stop) {
        std::shared_ptr<Item> item;
        {
            // Held only while an item is taken out, not while it is drawn, so the frame's thread
            // is not kept waiting for a drawing when it adds work.
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_work.empty()) break;
            item = std::move(m_work.front());
            m_work.erase(m_work.begin());
        }
        int queued = QUEUED;
        if (!item->state.compare_exchange_strong(queued, DRAWING)) continue;  // taken meanwhile
        Draw(*item);
        {
            // DRAWN is stored under the lock that Hand waits with. Otherwise the store and the
            // notify could fall between Hand's check and its sleep, and Hand would miss the
            // wake-up.
            std::lock_guard<std::mutex> lock(m_lock);
            item->state.store(DRAWN);
        }
        m_drawn.notify_all();
    }
    // Work added just after the queue was found empty is not lost: a later Step sees it and starts
    // a new worker.
    m_working = false;
}

void PatternPictures::StartWorker() {
    // A worker that has run out of work is still joinable, and assigning a new thread over it
    // would end the program.
    if (m_worker.joinable()) m_worker.join();
    // Set before the thread exists, because the thread clears it when done; set afterwards, it
    // could overwrite that and block later starts.
    m_working = true;
    try {
        m_worker = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
        m_working = false;
        m_noThreads = true;
    }
}

void PatternPictures::Step(Engine::FramePhase phase, float) {
    if (phase != Engine::FramePhase::Render || m_items.empty()) return;
    // Counts only frames in which something is queued, as an empty queue returns above.
    if (m_frames < FRAMES_BEFORE) {
        ++m_frames;
        return;
    }
    if (m_noThreads) {
        // One a frame, on the frame's thread.
        Item& item = *m_items.front();
        item.state.store(DRAWN);
        Draw(item);
        Deliver(0);
        return;
    }
    // Deliver removes entry i, so the index moves on only when nothing was delivered.
    for (size_t i = 0; i < m_items.size();) {
        if (m_items[i]->state.load() == DRAWN)
            Deliver(i);
        else
            ++i;
    }
    bool work;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        work = !m_work.empty();
    }
    if (work && !m_working) StartWorker();
}

}  // namespace Orvane::PrintSystem::Patterns
