// The operations of a Tween handle: the registry of managers that handles name, resolving a handle
// to its slot, state queries, settings, sequence building and control. Each does nothing once the
// tween is gone; the checks that refuse operations on nested tweens are here too.

#include "engine/tween/TweenHandle.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/tween/TweenSequence.h"
#include "engine/tween/TweenSlot.h"

namespace Engine {

using namespace detail;

// Every handle operation resolves the handle here; kept in this file so that resolution inlines
// into the operations.
std::vector<TweenManager*>& detail::TweenManagers() {
    // A function-local static is constructed on first use, so a manager created during static
    // initialisation still finds a working list.
    static std::vector<TweenManager*> s_managers;
    return s_managers;
}

TweenManager* Tween::Manager() const {
    // Manager ids start at one, which leaves zero for a default-constructed handle: id 1 reads
    // entry 0. An id past the end of the list gives null, so callers must test the result.
    if (m_manager == 0) return nullptr;
    auto& all = TweenManagers();
    return m_manager - 1 < all.size() ? all[m_manager - 1] : nullptr;
}

TweenSlot* Tween::Get() const {
    TweenManager* m = Manager();
    if (!m || m_index >= m->m_slotCount) return nullptr;
    TweenSlot& s = m->At(m_index);
    // Slots are pooled and reused, so the index alone could lead to a later tween. The generation
    // has to match as well before the handle counts as valid.
    return (s.alive && s.generation == m_generation) ? &s : nullptr;
}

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
int Tween::CompletedLoops() const {
    TweenSlot* s = Get();
    // The loop field counts from zero and stays on the last loop at completion, hence the extra
    // one: a finished tween of three loops holds 2 and reports 3.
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
    // SetLoops stores -1 or at least 1, so it never produces the zero that a stale handle reports
    // here.
    return s ? s->loops : 0;
}

Tween& Tween::SetEase(Ease ease) {
    TweenSlot* s = Get();
    // The manager is tested first because Editable is called on it; Editable then rejects a null
    // slot, which makes s usable inside the block. The other setters follow the same pattern.
    if (Manager() && Manager()->Editable(s, "SetEase")) {
        int e = static_cast<int>(ease);
        // The number is checked before it is narrowed to eight bits; without this, 256 would wrap
        // to 0 and silently select another ease.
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
        // Written as a negated comparison so that NaN is refused along with negative delays.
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
        // Every negative count is stored as -1 and zero is raised to one: -5 becomes -1, 0 becomes
        // 1, 3 stays 3.
        s->loops = loops < 0 ? -1 : std::max(1, loops);
        s->loopType = static_cast<uint8_t>(t);
    }
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    TweenSlot* s = Get();
    if (Manager() && Manager()->Editable(s, "SetRelative"))
        Manager()->Cold(m_index).relative = relative;
    return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
    TweenSlot* s = Get();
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

// Get must succeed before the write, since the slot may meanwhile hold a different tween. A second
// call replaces the earlier callback.
Tween& Tween::OnComplete(TweenCallback callback) {
    // Allowed on nested tweens too: their callbacks run whenever the sequence passes their end.
    if (TweenManager* m = Manager(); m && Get()) m->Callback(m_index) = std::move(callback);
    return *this;
}

Tween& Tween::SetLink(Object& owner) {
    TweenSlot* s = Get();
    if (Manager() && Manager()->Editable(s, "SetLink")) {
        TweenCold& c = Manager()->Cold(m_index);
        s->hasLink = true;
        // Slot and generation identify the owner itself, so the link does not depend on a pointer
        // that could dangle.
        c.linkSlot = owner.SlotIndex();
        c.linkGeneration = owner.Generation();
        // For a component, linkOwner becomes its game object, while the slot and generation above
        // still name the component. An owner that is neither kind leaves linkOwner null.
        c.linkOwner = dynamic_cast<GameObject*>(&owner);
        if (!c.linkOwner)
            if (auto* comp = dynamic_cast<Component*>(&owner)) c.linkOwner = &comp->GetGameObject();
    }
    return *this;
}

Tween& Tween::Pause() {
    TweenSlot* s = Get();
    if (Manager() && Manager()->Controllable(s, "Pause")) s->playing = false;
    return *this;
}

Tween& Tween::Append(Tween tween) {
    // The last argument selects the placement: 0 append, 1 join, 2 insert, 3 prepend. Only Insert
    // passes a time of its own; the others give zero.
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
    // This check has to come before m_sequences is indexed below, because sequence data exists
    // only for slots that are sequences.
    if (s->kind != KIND_SEQUENCE) {
        Log::Error("AppendInterval: the tween is not a sequence");
        return *this;
    }
    if (!(seconds >= 0.0f)) {
        Log::Error("AppendInterval: the interval must be zero or more seconds");
        return *this;
    }
    // The old end is recorded before the duration grows, so the interval counts as the latest
    // addition: appending 0.5 to a 2 second sequence sets lastAt to 2 and the duration to 2.5.
    m->m_sequences[m_index]->lastAt = s->duration;
    s->duration += seconds;
    return *this;
}
Tween& Tween::AppendCallback(TweenCallback callback) {
    // The callback goes at the current end of the sequence, so the slot must be resolved first to
    // read its duration.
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
    if (!Manager() || !Manager()->Controllable(s, "Play")) return;
    // A rewind that blends back has left the timeline behind: play on from the start values.
    if (s->rewinding == REWIND_RETURN) Manager()->DoRewind(m_index, false);
    s->backwards = false;
    s->rewinding = REWIND_NONE;
    // A completed tween stays stopped, as nothing remains ahead of it. PlayBackwards has no such
    // test, so it can run a kept, finished tween back towards its start.
    if (!s->complete) s->playing = true;
}

void Tween::PlayBackwards() const {
    TweenSlot* s = Get();
    if (!Manager() || !Manager()->Controllable(s, "PlayBackwards")) return;
    // Going on would clear the rewinding state and so abandon the blend halfway.
    if (s->rewinding == REWIND_RETURN) return;  // already on its way to the start
    s->backwards = true;
    s->rewinding = REWIND_NONE;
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
    // The handle is resolved again because the tween may be gone after the rewind, and the earlier
    // pointer could then refer to a released or reused slot.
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
    // Completing runs callbacks and may already remove the tween, so the handle is checked again
    // before the kill. An endless tween is left alone by DoComplete and is simply killed
    // afterwards.
    if (complete) Manager()->DoComplete(m_index);
    if (Get()) Manager()->KillSlot(m_index);
}

void Tween::Goto(float seconds, bool andPlay) const {
    TweenSlot* s = Get();
    if (!Manager() || !Manager()->Controllable(s, "Goto")) return;
    Manager()->DoGoto(m_index, seconds);
    if ((s = Get())) {
        // A jump always leaves the tween facing forwards. It is paused unless andPlay is set, and
        // landing on the very end keeps it stopped even then.
        s->backwards = false;
        s->playing = andPlay && !s->complete;
    }
}

// --- Checks behind the handle ------------------------------------------------------------------

bool TweenManager::Controllable(const TweenSlot* s, const char* what) const {
    // A stale handle is refused silently, whereas a nested tween logs an error. A true result
    // therefore also promises callers a non-null slot.
    if (!s) return false;  // gone: operations on removed tweens do nothing
    if (s->parent != NONE) {
        Log::Error(std::string(what) +
                   ": the tween belongs to a sequence; control the sequence instead");
        return false;
    }
    return true;
}

// Refuses the same cases as Controllable, with advice suited to settings. A root tween that is
// already running passes, so its settings can change midway.
bool TweenManager::Editable(const TweenSlot* s, const char* what) const {
    if (!s) return false;
    if (s->parent != NONE) {
        Log::Error(std::string(what) +
                   ": the tween belongs to a sequence; set it up before adding it");
        return false;
    }
    return true;
}

}  // namespace Engine
