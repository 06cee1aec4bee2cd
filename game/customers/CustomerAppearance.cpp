/*
 * Gives customers a random look, shows emojis over them and drives their walking animation. The
 * checks report unusable settings, while the runtime code also tolerates empty references by
 * skipping them. On Start the customizer swaps the template's default parts for drawn ones, taking
 * the share of spectacle wearers from the CustomizationManager if one is registered. The emoji and
 * animation controllers work independently of that, each on references it keeps between calls.
 */
#include "game/customers/CustomerAppearance.h"

#include "engine/core/Random.h"
#include "engine/data/Codecs.h"
#include "engine/data/Instantiate.h"
#include "engine/nav/Nav.h"
#include "engine/render/Animator.h"

namespace Orvane::CustomerSystem {

ENGINE_REGISTER(CustomizationManager) {
    t.Field("malesPercentage", &CustomizationManager::malesPercentage).Range(0, 1);
    t.Field("spectaclesPercentage", &CustomizationManager::spectaclesPercentage).Range(0, 1);
    t.Validate(&CustomizationManager::Check);
}

ENGINE_REGISTER(CharacterCustomizer) {
    t.Field("heads", &CharacterCustomizer::heads);
    t.Field("hairs", &CharacterCustomizer::hairs);
    t.Field("glasses", &CharacterCustomizer::glasses);
    t.Field("torsos", &CharacterCustomizer::torsos);
    t.Field("legs", &CharacterCustomizer::legs);
    t.DumpOnly("m_wearsGlasses", &CharacterCustomizer::m_wearsGlasses);
    t.Validate(&CharacterCustomizer::Check);
}

ENGINE_REGISTER(EmojiData) {
    t.Field("startTransform", &EmojiData::startTransform);
    t.Field("emojiTemplate", &EmojiData::emojiTemplate);
}

ENGINE_REGISTER(CustomerEmojisController) {
    t.Field("happyEmojiData", &CustomerEmojisController::happyEmojiData);
    t.Field("angryEmojiData", &CustomerEmojisController::angryEmojiData);
    t.Field("onHappy", &CustomerEmojisController::onHappy);
    t.Field("onAngry", &CustomerEmojisController::onAngry);
    t.Method("ShowHappyEmojis", &CustomerEmojisController::ShowHappyEmojis);
    t.Method("ShowAngryEmojis", &CustomerEmojisController::ShowAngryEmojis);
    t.DumpOnly("m_shown", &CustomerEmojisController::m_shown);
    t.Validate(&CustomerEmojisController::Check);
}

ENGINE_REGISTER(CustomerAnimationsController) {
    t.DumpOnly("m_animator", &CustomerAnimationsController::m_animator);
    t.DumpOnly("m_agent", &CustomerAnimationsController::m_agent);
}

void CustomizationManager::Check(const CustomizationManager& m, Engine::ValidationReport& r) {
    // Written as a negated range test so that NaN is reported too: each comparison with NaN is
    // false, whereas a plain "below 0 or above 1" test would let it through.
    if (!(m.malesPercentage >= 0.0f && m.malesPercentage <= 1.0f))
        r.Error("malesPercentage",
                "is a fraction from 0 to 1, got " + std::to_string(m.malesPercentage));
    if (!(m.spectaclesPercentage >= 0.0f && m.spectaclesPercentage <= 1.0f))
        r.Error("spectaclesPercentage",
                "is a fraction from 0 to 1, got " + std::to_string(m.spectaclesPercentage));
}

// Reports an empty list once and stops there; otherwise each empty entry is reported with its
// index, so one pass shows all the gaps.
void CharacterCustomizer::Check(const CharacterCustomizer& c, Engine::ValidationReport& r) {
    auto list = [&](const std::vector<Engine::Ref<Engine::GameObject>>& parts, const char* field) {
        if (parts.empty()) {
            r.Error(field, "needs at least one body part (entry 0 is the one the template shows)");
            return;
        }
        for (size_t i = 0; i < parts.size(); ++i)
            if (!parts[i]) r.Error(field, "entry " + std::to_string(i) + " is empty");
    };
    list(c.heads, "heads");
    list(c.hairs, "hairs");
    list(c.glasses, "glasses");
    list(c.torsos, "torsos");
    list(c.legs, "legs");
}

namespace {
// An index past the end or an empty reference is ignored, which lets Start hide entry 0 without
// testing each list first.
void SetActive(const std::vector<Engine::Ref<Engine::GameObject>>& parts, size_t i, bool active) {
    if (i < parts.size())
        if (Engine::GameObject* part = parts[i].Get()) part->SetActive(active);
}
// Shows one part drawn uniformly; an empty list draws nothing.
void ShowRandom(const std::vector<Engine::Ref<Engine::GameObject>>& parts) {
    if (parts.empty()) return;
    // The upper bound is exclusive, so the size itself is passed: three parts give index 0, 1 or
    // 2.
    SetActive(parts, static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(parts.size()))),
              true);
}
}  // namespace

void CharacterCustomizer::Start() {
    // Entry 0 of each list is what the template shows, so it is hidden before drawing. The order
    // matters: a draw of 0 switches that part back on, while hiding afterwards would leave the
    // customer without it.
    SetActive(heads, 0, false);
    SetActive(hairs, 0, false);
    SetActive(glasses, 0, false);
    SetActive(torsos, 0, false);
    SetActive(legs, 0, false);
    ShowRandom(heads);
    ShowRandom(hairs);
    ShowRandom(torsos);
    ShowRandom(legs);
    const CustomizationManager* manager = CustomizationManager::Instance.Get();
    float share = manager ? manager->spectaclesPercentage : 0.5f;
    // With a share of 0.3, a draw of 0.2 gives glasses and a draw of 0.3 does not. Without a
    // manager, the share is one half.
    m_wearsGlasses = Engine::Random::Value() < share;
    if (m_wearsGlasses) ShowRandom(glasses);
}

void CustomerEmojisController::Check(const CustomerEmojisController& c,
                                     Engine::ValidationReport& r) {
    // Takes the field name as a prefix, so an error names the exact setting, such as
    // happyEmojiData.emojiTemplate.
    auto check = [&](const EmojiData& d, const std::string& field) {
        if (!d.startTransform) r.Error(field + ".startTransform", "is not set");
        if (!d.emojiTemplate) r.Error(field + ".emojiTemplate", "is not set");
    };
    check(c.happyEmojiData, "happyEmojiData");
    check(c.angryEmojiData, "angryEmojiData");
}

// Replaces whichever emoji is showing with a new copy of the template. If the template or the
// start point is missing, it returns before touching the old emoji, which then stays.
void CustomerEmojisController::Show(const EmojiData& data) {
    Engine::GameObject* source = data.emojiTemplate.Get();
    Engine::Transform* start = data.startTransform.Get();
    if (!source || !start) return;
    if (Engine::GameObject* previous = m_shown.Get()) {
        // Hidden at once, gone at the end of the frame: never two faces over one customer.
        previous->SetActive(false);
        GetWorld().Destroy(*previous);
    }
    Engine::GameObject& emoji = Engine::Instantiate(*source);
    // Placed at the start point first and then parented to it, so the emoji follows the customer's
    // anchor from there on.
    emoji.GetTransform().SetPosition(start->Position());
    emoji.GetTransform().SetParent(start, true);
    // One slot serves every kind of emoji, which is how the next call finds the one to remove.
    m_shown = &emoji;
}

// Looks both components up once for use in each frame; if either is absent, LateUpdate does
// nothing.
void CustomerAnimationsController::Awake() {
    m_animator = GetComponent<Engine::Animator>();
    m_agent = GetComponent<Engine::NavAgent>();
}

void CustomerAnimationsController::LateUpdate() {
    Engine::Animator* animator = m_animator.Get();
    const Engine::NavAgent* agent = m_agent.Get();
    if (!animator || !agent) return;
    // Compares first, so the animator is written only when walking starts or stops, not in every
    // frame.
    if (animator->GetBool(WALKING) != agent->canMove) animator->SetBool(WALKING, agent->canMove);
}

}  // namespace Orvane::CustomerSystem
