// Sequences: making one, adding tweens and callbacks at their times, walking the items between two
// points of the sequence's own time, and putting nested tweens back for a loop or a rewind.

#include "engine/tween/TweenSequence.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace Engine {

using namespace detail;

// Builds sequences and drives the tweens nested in them. Each addition becomes an Item, kept in
// order of start time in the SequenceData at the sequence's slot index, and the duration stretches
// to cover it. When the sequence's time moves, EvalSequence walks the items and SetChildLocal
// turns the time into a loop and position for MoveTo. RewindChildren and ResetForLoop ready the
// nested tweens for another pass. Additions are refused once the sequence has started, because the
// walks hold references into the item list.
Tween TweenManager::Sequence() {
    uint32_t i = NewSlot(KIND_SEQUENCE, VALUE_FLOAT, nullptr, 0.0f);
    // Grows at least twofold to keep resizes rare. Each SequenceData sits behind its own pointer,
    // so references held by a running walk survive when a callback creates a sequence.
    if (m_sequences.size() <= i)
        m_sequences.resize(std::max<size_t>(i + 1, m_sequences.size() * 2));
    if (!m_sequences[i]) m_sequences[i] = std::make_unique<SequenceData>();
    m_sequences[i]->items.clear();
    m_sequences[i]->lastAt = 0.0f;
    At(i).ease = static_cast<uint8_t>(Ease::Linear);
    return Handle(i);
}

void TweenManager::AddToSequence(const Tween& seqHandle, float at, Tween childHandle, int how) {
    static const char* const NAMES[] = {"Append", "Join", "Insert", "Prepend"};
    const char* what = NAMES[how];
    TweenSlot* seq = seqHandle.Get();
    if (!Editable(seq, what)) return;
    if (seq->kind != KIND_SEQUENCE) {
        Log::Error(std::string(what) + ": the tween is not a sequence");
        return;
    }
    if (seq->started) {
        Log::Error(std::string(what) +
                   ": the sequence has already started; build it before it first runs");
        return;
    }
    // From here to the switch, each check returns before anything is changed, so a refused
    // addition leaves both tweens as they were.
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
    if (child->started || child->delayElapsed > 0.0f) {
        Log::Error(std::string(what) + ": the tween has already started running on its own");
        return;
    }
    // A negative loop count would also make the span below meaningless.
    if (child->loops < 0) {
        Log::Error(std::string(what) + ": a tween with endless loops cannot be part of a sequence");
        return;
    }
    if (how == 2 && !(at >= 0.0f)) {
        Log::Error("Insert: the time must be zero or more seconds");
        return;
    }
    SequenceData& sd = *m_sequences[seqHandle.m_index];
    // The time the child takes up, delay and loops included: a delay of 0.5 s and three loops of 2
    // s give 6.5 s.
    float span = child->delay + child->duration * static_cast<float>(child->loops);
    switch (how) {
        case 0:
            at = seq->duration;
            break;
        case 1:
            // Only tween additions set lastAt, so a Join after AddCallback still lines up with the
            // last added tween; after a Prepend it starts at 0.
            at = sd.lastAt;
            break;
        case 3:
            // Callbacks shift along with the tweens. Prepending 1.5 s to a 4 s sequence moves
            // every item 1.5 s later and makes the duration 5.5 s.
            for (Item& it : sd.items) it.at += span;
            seq->duration += span;
            at = 0.0f;
            break;
        default:
            break;
    }
    child->parent = seqHandle.m_index;
    child->playing = false;
    ++m_nestedSinceCompact;
    Item item;
    item.at = at;
    item.tween = childHandle.m_index;
    // The first item later than `at` is the insertion point, so items with equal times keep the
    // order they were added in.
    auto pos = std::upper_bound(sd.items.begin(), sd.items.end(), at,
                                [](float a, const Item& it) { return a < it.at; });
    // A prepended tween goes ahead even of items that also stand at 0, as they do when its span is
    // zero.
    if (how == 3) pos = sd.items.begin();
    sd.items.insert(pos, std::move(item));
    sd.lastAt = at;
    // In a 5 s sequence, a 2 s tween inserted at 1 leaves the duration alone; inserted at 4 it
    // makes it 6.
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
    sd.items.insert(pos, std::move(item));
    seq->duration = std::max(seq->duration, at);
}

void TweenManager::EvalSequence(uint32_t index, float e0, float e1, bool fire) {
    TweenSlot& s = At(index);
    const uint32_t serial = s.serial;
    SequenceData& sd = *m_sequences[index];
    auto& items = sd.items;  // fixed once the sequence runs
    if (e1 >= e0) {
        for (size_t n = 0; n < items.size(); ++n) {
            Item& it = items[n];
            // Items are sorted by time, so none after this one has been reached either.
            if (e1 < it.at) break;
            if (it.tween == NONE) {
                // Fires when e0 < at <= e1. A callback at 1.0 runs in the step from 0.9 to 1.0 and
                // not again in the step from 1.0 to 1.1.
                if (fire && e0 < it.at && it.callback) it.callback();
            } else {
                const TweenSlot& c = At(it.tween);
                float span = c.delay + c.duration * static_cast<float>(c.loops);
                SetChildLocal(it.tween, std::min(e1 - it.at, span), fire, true);
            }
            // A callback may have killed the sequence; the changed serial ends the walk before it
            // touches more items.
            if (!s.alive || s.serial != serial) return;
        }
    } else {
        // Backwards the latest item goes first, so where tweens share a property the earliest has
        // the last word. Callbacks are skipped in this direction.
        for (size_t n = items.size(); n-- > 0;) {
            Item& it = items[n];
            if (it.tween == NONE) continue;
            const TweenSlot& c = At(it.tween);
            float span = c.delay + c.duration * static_cast<float>(c.loops);
            SetChildLocal(it.tween, std::clamp(e1 - it.at, 0.0f, span), fire, false);
            if (!s.alive || s.serial != serial) return;
        }
    }
}

// Puts a nested tween at `local` seconds of its own timeline (its delay included).
void TweenManager::SetChildLocal(uint32_t child, float local, bool fire, bool forward) {
    TweenSlot& c = At(child);
    const float d = c.duration;
    // With a delay of 0.5 s and loops of 2 s, a child 0.3 s into its second loop stands at 0.5 + 2
    // + 0.3 = 2.8.
    float current = c.delayElapsed + (c.started ? static_cast<float>(c.loop) * d + c.pos : 0.0f);
    if (!c.started) {
        if (!forward) {
            c.delayElapsed = std::min(c.delayElapsed, local);
            return;
        }
        if (local < c.delay) {
            c.delayElapsed = local;
            return;
        }
    } else if (local == current) {
        // Already there: a finished child is handed its full span on every forward step and
        // normally ends here.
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
        // Avoids dividing by zero: a child without length goes straight to its last loop.
        if (d <= 0.0f) {
            k = lastLoop;
        } else {
            // Capped so that the very end belongs to the last loop. With three loops of 2 s, t = 6
            // gives k = 2 and p = 2, not the start of a fourth loop.
            k = std::min(static_cast<int>(t / d), lastLoop);
            p = std::min(t - static_cast<float>(k) * d, d);
        }
    }
    // MoveTo must stand first in the condition: with the operands swapped, a silent pass would not
    // move the child at all.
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
            // A rewind to the origin descends even into a sequence not marked started, since
            // ResetForLoop clears that flag while tweens below may still hold a saved origin.
            if (c.started || toOrigin) RewindChildren(items[n].tween, toOrigin);
            c.fresh = true;
        } else if (toOrigin && Cold(items[n].tween).hasOrigin) {
            const TweenCold& cold = Cold(items[n].tween);
            c.from = cold.originFrom;
            c.to = cold.originTo;
            // ResetForLoop may have cleared this, so it is set again together with the restored
            // end values.
            c.started = true;
            c.loop = 0;
            c.pos = 0.0f;
            Apply(c);
        } else if (c.started) {
            // Loop and position are set before Apply, which gets nothing but the slot to work
            // from.
            c.loop = 0;
            c.pos = 0.0f;
            Apply(c);
        }
        c.loop = 0;
        c.pos = 0.0f;
        c.delayElapsed = 0.0f;
        c.complete = false;
        if (!s.alive || s.serial != serial) return;
    }
}

// Incremental loops: nested tweens start afresh, reading their start values where the last loop
// left them.
void TweenManager::ResetForLoop(uint32_t index) {
    // Unlike RewindChildren this applies nothing, so the objects stay where the last loop left
    // them. With `started` and the delay cleared, SetChildLocal waits out each delay again.
    for (Item& it : m_sequences[index]->items) {
        if (it.tween == NONE) continue;
        TweenSlot& c = At(it.tween);
        if (c.kind == KIND_SEQUENCE) {
            ResetForLoop(it.tween);
            c.fresh = true;
        }
        c.started = false;
        c.complete = false;
        c.loop = 0;
        c.pos = 0.0f;
        c.delayElapsed = 0.0f;
    }
}

}  // namespace Engine
