/*
 * Plays an emoji's life as one tween sequence that Awake builds in full: grow, hold, shrink while
 * fading, then destroy the object. Size changes pass through SetSize, and the size tween reads its
 * value back from m_size, so it works on a plain fraction and never sees the parent's scale. Check
 * turns away times that would leave the sequence without any length.
 */
#include "game/customers/EmojiPop.h"

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/tween/TweenCodecs.h"
#include "engine/ui/WorldDisplay.h"

namespace Orvane::CustomerSystem {

ENGINE_REGISTER(EmojiPop) {
    t.Field("popInDuration", &EmojiPop::popInDuration).Range(0, 60);
    t.Field("holdDuration", &EmojiPop::holdDuration).Range(0, 60);
    t.Field("popOutDuration", &EmojiPop::popOutDuration).Range(0, 60);
    t.Field("popInEase", &EmojiPop::popInEase);
    t.Field("popOutEase", &EmojiPop::popOutEase);
    t.Field("rise", &EmojiPop::rise).Range(-100, 100);
    t.DumpOnly("m_fullScale", &EmojiPop::m_fullScale);
    t.DumpOnly("m_size", &EmojiPop::m_size);
    t.Validate(&EmojiPop::Check);
}

void EmojiPop::Check(const EmojiPop& e, Engine::ValidationReport& r) {
    bool wrong = false;
    auto seconds = [&](float v, const char* field) {
        // Written as a pass test so that NaN, which fails every comparison, is reported as well as
        // negative numbers.
        if (v >= 0.0f) return;
        r.Error(field, "is seconds and must not be negative, got " + std::to_string(v));
        wrong = true;
    };
    seconds(e.popInDuration, "popInDuration");
    seconds(e.holdDuration, "holdDuration");
    seconds(e.popOutDuration, "popOutDuration");
    // Skipped once a field has been reported, so one bad time does not bring a second message.
    // With no negative time left, the sum is 0 only when all three are 0.
    if (!wrong && !(e.Lifetime() > 0.0f))
        r.Error("holdDuration",
                "an emoji needs some life: give it a pop-in, a hold or a pop-out time");
}

void EmojiPop::SetSize(float size) {
    m_size = size;
    Engine::Transform& self = GetTransform();
    glm::vec3 parentScale{1.0f};
    if (const Engine::Transform* parent = self.Parent()) parentScale = parent->LossyScale();
    // A world size is turned into a local one by dividing out the parent's scale on each axis.
    // With a full scale of 2, size 0.5 and a parent scale of 4, the local scale is 1 / 4 = 0.25.
    // An axis the parent has flattened to 0 gets 0 instead of a division by zero.
    glm::vec3 local = m_fullScale * size;
    for (int i = 0; i < 3; ++i)
        local[i] = parentScale[i] != 0.0f ? local[i] / parentScale[i] : 0.0f;
    self.SetLocalScale(local);
}

void EmojiPop::Awake() {
    Engine::Transform& self = GetTransform();
    // Must be read before SetSize(0), which flattens the transform; read afterwards, the full
    // scale would be 0 and the emoji would never show.
    m_fullScale = self.LossyScale();
    SetSize(0.0f);  // nothing shows until the pop starts

    auto& tweens = GetWorld().GetService<Engine::TweenManager>();
    auto size = [&](float to, float seconds) {
        return tweens.To<float>([](void* c) { return static_cast<EmojiPop*>(c)->m_size; },
                                [](void* c, float v) { static_cast<EmojiPop*>(c)->SetSize(v); },
                                this, to, seconds, this);
    };
    // With the default times it grows until 0.25 s, holds until 1.45 s, and shrinks and fades
    // until 1.75 s.
    m_life = tweens.Sequence();
    m_life.Append(size(1.0f, popInDuration).SetEase(popInEase));
    m_life.AppendInterval(holdDuration);
    m_life.Append(size(0.0f, popOutDuration).SetEase(popOutEase));
    // Sprites and texts fade while it shrinks.
    std::vector<Engine::SpriteRenderer*> sprites;
    std::vector<Engine::WorldText*> texts;
    GetGameObject().GetComponentsInChildren(sprites, true);
    GetGameObject().GetComponentsInChildren(texts, true);
    // The fades join the step appended last, so these loops have to stay after the pop-out and
    // before anything else is appended. Each target keeps its own red, green and blue, and only
    // alpha goes to 0.
    for (Engine::SpriteRenderer* s : sprites) {
        Engine::Color clear = s->color;
        clear.a = 0.0f;
        m_life.Join(tweens
                        .To<Engine::Color>(
                            [](void* c) { return static_cast<Engine::SpriteRenderer*>(c)->color; },
                            [](void* c, Engine::Color v) {
                                static_cast<Engine::SpriteRenderer*>(c)->color = v;
                            },
                            s, clear, popOutDuration, s)
                        .SetEase(Engine::Ease::InQuad));
    }
    for (Engine::WorldText* t : texts) {
        Engine::Color clear = t->color;
        clear.a = 0.0f;
        m_life.Join(
            tweens
                .To<Engine::Color>(
                    [](void* c) { return static_cast<Engine::WorldText*>(c)->color; },
                    [](void* c, Engine::Color v) { static_cast<Engine::WorldText*>(c)->color = v; },
                    t, clear, popOutDuration, t)
                .SetEase(Engine::Ease::InQuad));
    }
    // Floats up over the whole life, from wherever it has been put by then.
    if (rise != 0.0f)
        m_life.Insert(0.0f, tweens.LocalMove(self, {0.0f, rise, 0.0f}, Lifetime())
                                .SetRelative()
                                .SetEase(Engine::Ease::OutSine));
    // Appended last, so the object is destroyed only after the shrink has run.
    m_life.AppendCallback([this] { GetWorld().Destroy(GetGameObject()); });
    m_life.SetLink(*this);
}

void EmojiPop::OnDestroy() {
    // The sequence's steps and closing callback use this component, so it is stopped when the
    // component goes.
    m_life.Kill(false);
}

}  // namespace Orvane::CustomerSystem
