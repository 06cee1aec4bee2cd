// The timeline of root tweens and sequences: the per-frame step and its fast path, moving a tween
// to a loop and position, finishing, rewinding (at once and smoothly), completing, going to a time,
// and one property's takeover by a newcomer.

#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenSequence.h"
#include "engine/tween/TweenSlot.h"

namespace Engine {

using namespace detail;

namespace {
// The float tween inside a loop, without the general Apply's set-up (the hot path of big counts).
inline void ApplyFloat(const TweenSlot& s) {
    float u = s.pos / s.duration;
    if (s.loopType == static_cast<uint8_t>(LoopType::Yoyo) && (s.loop & 1)) u = 1.0f - u;
    const Ease ease = static_cast<Ease>(s.ease);
    float f = (ease == Ease::Unset || ease == Ease::OutQuad) ? u * (2.0f - u)
              : ease == Ease::Linear                         ? u
                                                             : Evaluate(ease, u);
    if (s.loopType == static_cast<uint8_t>(LoopType::Incremental)) f += static_cast<float>(s.loop);
    reinterpret_cast<TweenSetter<float>>(s.setter)(s.context, s.from.x + (s.to.x - s.from.x) * f);
}

bool TargetAlive(const TweenSlot& s) {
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
    bool forward = loop > s.loop || (loop == s.loop && pos >= s.pos);
    if (s.kind != KIND_SEQUENCE) {
        if (!s.started) {
            if (!forward) return false;
            Startup(s);
        }
        s.loop = loop;
        s.pos = pos;
        Apply(s);
    } else {
        const uint32_t serial = s.serial;
        const bool yoyo = s.loopType == static_cast<uint8_t>(LoopType::Yoyo);
        auto eff = [&](int k, float p) { return (yoyo && (k & 1)) ? d - p : p; };
        auto interrupted = [&] { return !s.alive || s.serial != serial; };
        if (forward) {
            int k = s.loop;
            float startEff = (s.started && !s.fresh) ? eff(k, s.pos) : -1.0f;
            s.started = true;
            s.fresh = false;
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
                        RewindChildren(index, false);
                        startEff = -1.0f;
                        break;
                    case LoopType::Incremental:
                        ResetForLoop(index);
                        startEff = -1.0f;
                        break;
                    case LoopType::Yoyo:
                        startEff = (k & 1) ? d : -1.0f;
                        break;
                }
                if (interrupted()) return false;
                s.loop = k;
                s.pos = 0.0f;
            }
        } else {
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
                if (s.loopType == static_cast<uint8_t>(LoopType::Restart))
                    EvalSequence(index, -1.0f, d, false);
                if (interrupted()) return false;
                curP = d;
                s.loop = k;
                s.pos = d;
            }
        }
    }
    bool atEnd = s.loops >= 0 && s.loop >= s.loops - 1 && s.pos >= d - TIME_EPSILON;
    if (atEnd && !s.complete) {
        s.complete = true;
        return true;
    }
    if (!atEnd) s.complete = false;
    return false;
}

void TweenManager::Advance(uint32_t index, float dt) {
    TweenSlot& s = At(index);
    if (!s.alive || s.parent != NONE) return;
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
            dt = std::max(0.0f, s.delayElapsed - s.delay);
            s.delayElapsed = s.delay;
        }
        int k = s.loop;
        float p = s.pos + dt;
        if (d > 0.0f) {
            int wraps = 0;
            while (p >= d - TIME_EPSILON && (s.loops < 0 || k < s.loops - 1) &&
                   wraps < MAX_WRAPS_PER_STEP) {
                p = std::max(0.0f, p - d);
                ++k;
                ++wraps;
            }
            if (p > d || (s.loops >= 0 && k >= s.loops - 1 && p >= d - TIME_EPSILON)) p = d;
        } else {
            k = s.loops < 0 ? (s.started ? k + 1 : 0) : s.loops - 1;
            p = 0.0f;
        }
        uint32_t serial = s.serial;
        bool done = MoveTo(index, k, p, true);
        if (!s.alive || s.serial != serial) return;
        if (done) FinishRoot(index);
    } else if (s.rewinding == REWIND_RETURN) {
        TweenCold& cold = Cold(index);
        cold.returnElapsed += dt;
        if (cold.returnElapsed >= d - TIME_EPSILON) {
            DoRewind(index, true);
            return;
        }
        uint32_t serial = s.serial;
        BlendBack(index, 1.0f - cold.returnElapsed / d);
        if (!s.alive || s.serial != serial) return;
    } else {
        int k = s.loop;
        float p = s.pos - dt;
        while (p < 0.0f && k > 0 && d > 0.0f) {
            p += d;
            --k;
        }
        if (p < TIME_EPSILON && k == 0) p = 0.0f;
        if (p < 0.0f) p = 0.0f;
        uint32_t serial = s.serial;
        MoveTo(index, k, p, true);
        if (!s.alive || s.serial != serial) return;
        if (s.loop == 0 && s.pos <= 0.0f) {
            s.playing = false;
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
    s.playing = false;
    uint32_t serial = ++s.serial;
    TweenCallback& cb = Callback(index);
    if (cb) cb();
    // A callback that rewound, restarted or killed the tween has the last word.
    if (s.alive && s.serial == serial && s.complete && s.autoKill) KillSlot(index);
}

void TweenManager::DoRewind(uint32_t index, bool includeDelay) {
    TweenSlot& s = At(index);
    ++s.serial;
    if (s.kind == KIND_SEQUENCE) {
        if (s.started) RewindChildren(index, true);
        s.fresh = true;
    } else if (s.started) {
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
        if (s.loopType == static_cast<uint8_t>(LoopType::Yoyo) && (s.loop & 1)) s.pos = d - s.pos;
        s.loop = 0;
        s.rewinding = REWIND_BACKWARDS;
    }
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
    const float f = Evaluate(static_cast<Ease>(s.ease), std::clamp(u, 0.0f, 1.0f));
    if (IsRotationValue(s)) {
        glm::quat q0 = ToQuat(cold.origin), q1 = ToQuat(cold.shown);
        if (glm::dot(q0, q1) < 0.0f) q1 = -q1;
        WriteRaw(s, FromQuat(Rotation::Slerp(q0, q1, f)));
    } else {
        WriteRaw(s, cold.origin + (cold.shown - cold.origin) * f);
    }
}

// A tween starting on a property lets an endless or rewinding earlier tween of that property go
// (see the header). The list holds only such candidates, so this costs nothing when there are none.
void TweenManager::TakeOver(const TweenSlot& incoming) {
    if (m_holders.empty()) return;
    size_t keep = 0;
    for (size_t n = 0; n < m_holders.size(); ++n) {
        const auto [index, generation] = m_holders[n];
        TweenSlot& h = At(index);
        const bool live = h.alive && h.generation == generation && h.parent == NONE;
        if (!live || (h.loops >= 0 && h.rewinding == REWIND_NONE)) continue;  // no longer a holder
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
    if (s.loops < 0 || s.complete) return;
    ++s.serial;
    s.delayElapsed = s.delay;
    s.backwards = false;
    s.rewinding = REWIND_NONE;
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
        k = static_cast<int>(seconds / s.duration);
        p = seconds - static_cast<float>(k) * s.duration;
        if (s.loops >= 0 && k >= s.loops) {
            k = s.loops - 1;
            p = s.duration;
        }
    } else if (s.loops >= 0) {
        k = s.loops - 1;
    }
    MoveTo(index, k, p, false);
}

void TweenManager::Step(FramePhase phase, float dt) {
    if (phase != FramePhase::Tweens) return;
    m_stepping = true;
    // Tweens made by callbacks during this walk are appended and first run next frame.
    const size_t n = m_active.size();
    for (size_t a = 0; a < n; ++a) {
        uint32_t i = m_active[a];
        TweenSlot& s = At(i);
        // The common case, kept short: a started tween moving forwards inside a loop.
        if (s.playing && s.started && !s.backwards && !s.hasLink && s.kind != KIND_SEQUENCE &&
            s.parent == NONE && s.delayElapsed >= s.delay && (!s.hasTarget || TargetAlive(s))) {
            float p = s.pos + dt;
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

}  // namespace Engine
