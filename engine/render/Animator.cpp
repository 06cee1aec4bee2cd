/*
 * Poses limbs procedurally from bool parameters. Bind resolves the clips' child names into one
 * list of limbs with their rest pose; Update then fades the clip weights, advances the phases,
 * sums the swings and bobs per limb and writes rest pose plus offset. Clip states match
 * ActiveClips by index, so both must have the same length before Update walks them. A transform is
 * listed once however many clips use it, which lets a walk and a run blend on the same leg.
 */
#include "engine/render/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace Engine {

ENGINE_REGISTER(AnimatorClip) {
    t.Field("name", &AnimatorClip::name);
    t.Field("parameter", &AnimatorClip::parameter);
    t.Field("frequency", &AnimatorClip::frequency).Range(0, 100);
    t.Field("swing", &AnimatorClip::swing).Range(-360, 360);
    t.Field("bob", &AnimatorClip::bob).Range(-100, 100);
    t.Field("forward", &AnimatorClip::forward);
    t.Field("backward", &AnimatorClip::backward);
    t.Field("body", &AnimatorClip::body);
}

ENGINE_REGISTER(Animator) {
    t.Field("clips", &Animator::clips).MaxLength(64);
    t.Field("bools", &Animator::bools).MaxLength(64);
    t.Field("blendTime", &Animator::blendTime).Range(0, 60);
    t.Field("speed", &Animator::speed).Range(0, 100);
}

namespace {
// Built on the first call and kept, so the returned reference stays valid. Limb names are left at
// AnimatorClip's defaults.
const std::vector<AnimatorClip>& DefaultClips() {
    static const std::vector<AnimatorClip> s_clips = [] {
        AnimatorClip run;
        run.name = "Run";
        run.parameter = "Running";
        run.frequency = 2.4f;
        run.swing = 45.0f;
        run.bob = 0.06f;
        AnimatorClip walk;
        walk.name = "Walk";
        walk.parameter = "Walking";
        walk.frequency = 1.6f;
        walk.swing = 25.0f;
        walk.bob = 0.03f;
        return std::vector<AnimatorClip>{run, walk};
    }();
    return s_clips;
}
}  // namespace

const std::vector<AnimatorClip>& Animator::ActiveClips() const {
    return clips.empty() ? DefaultClips() : clips;
}

void Animator::SetBool(const std::string& name, bool value) {
    if (bool* b = bools.Find(name)) {
        *b = value;
        return;
    }
    bools.entries.emplace_back(name, value);
}

bool Animator::GetBool(const std::string& name) const {
    const bool* b = bools.Find(name);
    return b && *b;
}

// The first clip with this parameter wins. The second bound matters before Bind has run or after
// clips were added, when there are fewer states than clips.
float Animator::ClipWeight(const std::string& parameter) const {
    const auto& list = ActiveClips();
    for (size_t i = 0; i < list.size() && i < m_states.size(); ++i)
        if (list[i].parameter == parameter) return m_states[i].weight;
    return 0.0f;
}

// The pose the limbs have at this moment becomes their rest pose, and weights and phases start
// again from zero.
void Animator::Bind() {
    m_bound = true;
    m_limbs.clear();
    m_states.clear();
    auto limbOf = [this](const std::string& name) -> long {
        if (name.empty()) return -1;
        Transform* t = GetTransform().Find(name);
        if (!t) {
            // Limbs may sit deeper than the direct children ("Body/LeftArm").
            std::vector<Transform*> stack{&GetTransform()};
            // Children are compared before they are pushed, and the last one pushed is searched
            // first; the first match ends the search.
            while (!stack.empty() && !t) {
                Transform* cur = stack.back();
                stack.pop_back();
                for (Transform* c : cur->Children()) {
                    if (c->GetGameObject().Name() == name) {
                        t = c;
                        break;
                    }
                    stack.push_back(c);
                }
            }
        }
        if (!t) return -1;
        for (size_t i = 0; i < m_limbs.size(); ++i)
            if (m_limbs[i].transform.Get() == t) return static_cast<long>(i);
        m_limbs.push_back({t, t->LocalRotation(), t->LocalPosition()});
        return static_cast<long>(m_limbs.size() - 1);
    };
    for (const AnimatorClip& clip : ActiveClips()) {
        ClipState st;
        for (auto& n : clip.forward)
            if (long i = limbOf(n); i >= 0) st.uses.push_back({static_cast<size_t>(i), 1.0f});
        for (auto& n : clip.backward)
            if (long i = limbOf(n); i >= 0) st.uses.push_back({static_cast<size_t>(i), -1.0f});
        if (long i = limbOf(clip.body); i >= 0) st.uses.push_back({static_cast<size_t>(i), 0.0f});
        // Pushed even when no limb was found, to keep states and clips in step.
        m_states.push_back(std::move(st));
    }
}

void Animator::Start() {
    Bind();
}

void Animator::Update() {
    if (!m_bound) Bind();
    float dt = GetWorld().GetTime().deltaTime * speed;
    const auto& list = ActiveClips();
    if (m_states.size() != list.size()) Bind();
    for (auto& l : m_limbs) l.angle = l.lift = 0.0f;
    constexpr float TWO_PI = 6.2831853f;
    // With blendTime 0.15 and a dt of 0.015 the step is 0.1, so a full fade takes ten frames; a
    // blendTime of 0 switches at once.
    float step = blendTime > 0 ? dt / blendTime : 1.0f;
    for (size_t i = 0; i < list.size(); ++i) {
        ClipState& st = m_states[i];
        float target = GetBool(list[i].parameter) ? 1.0f : 0.0f;
        st.weight = target > st.weight ? std::min(target, st.weight + step)
                                       : std::max(target, st.weight - step);
        if (st.weight <= 0.0f) {
            // A clip that starts again begins at sin 0, with its limbs at rest.
            st.phase = 0.0f;
            continue;
        }
        // Wrapped to one turn to keep float precision. At frequency 2.4 and 60 frames per second a
        // stride takes 25 frames.
        st.phase = std::fmod(st.phase + dt * list[i].frequency * TWO_PI, TWO_PI);
        float s = std::sin(st.phase);
        for (auto& u : st.uses) {
            Limb& l = m_limbs[u.limb];
            // A sign of 0 marks the body. The absolute sine peaks twice per turn, hence two rises
            // per stride.
            if (u.sign == 0.0f)
                l.lift += st.weight * list[i].bob * std::abs(std::sin(st.phase));
            else
                l.angle += st.weight * list[i].swing * s * u.sign;
        }
    }
    // Idle with every clip faded out: the limbs were put back at rest once; leave them to
    // whatever else moves them.
    bool active = false;
    for (auto& st : m_states) active |= st.weight > 0.0f;
    if (!active && !m_posed) return;
    m_posed = active;
    for (auto& l : m_limbs) {
        Transform* t = l.transform.Get();
        if (!t) continue;
        // The swing stands to the right of the rest rotation, so it turns about the limb's own X
        // axis.
        t->SetLocalPositionAndRotation(l.restPosition + glm::vec3(0, l.lift, 0),
                                       l.rest * Rotation::AngleAxis(l.angle, {1, 0, 0}));
    }
}

}  // namespace Engine
