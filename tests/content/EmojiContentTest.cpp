// The reaction emojis of the shipped customers: each pops up over the customer, stays a moment
// and goes, and a customer never wears two at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "ShippedGame.h"
#include "engine/core/GameObject.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/nav/Nav.h"
#include "engine/ui/WorldDisplay.h"
#include "game/customers/CustomerAppearance.h"
#include "game/customers/CustomerController.h"
#include "game/customers/CustomersGenerationManager.h"

namespace {

using ContentTest::DT;
using ContentTest::ShippedGame;
using Engine::GameObject;
using Orvane::CustomerSystem::CustomerEmojisController;
using Orvane::CustomerSystem::CustomersGenerationManager;
using Orvane::CustomerSystem::EmojiData;

enum class Sex { Male, Female };
enum class Reaction { Happy, Angry };

// A customer made as the generator makes one: its template at the generation point.
CustomerEmojisController& NewCustomer(ShippedGame& game, Sex sex) {
    auto* generator = CustomersGenerationManager::Instance.Get();
    EXPECT_NE(generator, nullptr);
    GameObject* source =
        (sex == Sex::Male ? generator->maleCustomerTemplate : generator->femaleCustomerTemplate)
            .Get();
    EXPECT_NE(source, nullptr);
    GameObject& customer = Engine::Instantiate(*source, generator->generationPoint->Position(),
                                               source->GetTransform().LocalRotation());
    game.Step(1, DT);
    // It stays where it was made: with no shirt on any shelf it would walk out and be deleted
    // while its reactions are still being watched.
    if (auto* c = customer.GetComponent<Orvane::CustomerSystem::CustomerController>())
        for (Engine::Component* sub : std::initializer_list<Engine::Component*>{
                 c->Accessway(), c->Shopping(), c->Counter(), c->Deletion()})
            if (sub) sub->SetEnabled(false);
    if (auto* agent = customer.GetComponent<Engine::NavAgent>()) agent->SetCanMove(false);
    auto* emojis = customer.GetComponent<CustomerEmojisController>();
    EXPECT_NE(emojis, nullptr);
    return *emojis;
}

const EmojiData& DataOf(const CustomerEmojisController& c, Reaction r) {
    return r == Reaction::Happy ? c.happyEmojiData : c.angryEmojiData;
}

void Show(CustomerEmojisController& c, Reaction r) {
    if (r == Reaction::Happy)
        c.ShowHappyEmojis();
    else
        c.ShowAngryEmojis();
}

// The emojis under a customer's emoji point that are still meant to be seen.
std::vector<GameObject*> ShownEmojis(const CustomerEmojisController& c, Reaction r) {
    std::vector<GameObject*> out;
    const Engine::Transform* point = DataOf(c, r).startTransform.Get();
    if (!point) return out;
    for (Engine::Transform* child : point->Children()) {
        GameObject& go = child->GetGameObject();
        if (go.ActiveInHierarchy() && !go.IsDestroying()) out.push_back(&go);
    }
    return out;
}

// How visible an emoji is this frame: its scale times the strongest alpha it draws with.
float Visibility(const GameObject& emoji) {
    std::vector<Engine::SpriteRenderer*> sprites;
    std::vector<Engine::WorldText*> texts;
    emoji.GetComponentsInChildren(sprites);
    emoji.GetComponentsInChildren(texts);
    float alpha = 0.0f;
    for (auto* s : sprites) alpha = std::max(alpha, s->IsActiveAndEnabled() ? s->color.a : 0.0f);
    for (auto* t : texts) alpha = std::max(alpha, t->IsActiveAndEnabled() ? t->color.a : 0.0f);
    return emoji.GetTransform().LossyScale().x * alpha;
}

struct EmojiCase {
    Sex sex;
    Reaction reaction;
};

class ShippedEmoji : public testing::TestWithParam<EmojiCase> {};

// Shown on a customer, an emoji is up at once or within a quarter second, holds for a moment
// (at least one second in all), fades or shrinks on the way out and is destroyed within four
// seconds, long before the customer leaves.
TEST_P(ShippedEmoji, PopsUpHoldsAndGoes) {
    ShippedGame game;
    CustomerEmojisController& customer = NewCustomer(game, GetParam().sex);
    const Reaction reaction = GetParam().reaction;
    ASSERT_TRUE(ShownEmojis(customer, reaction).empty());
    Show(customer, reaction);
    auto shown = ShownEmojis(customer, reaction);
    ASSERT_EQ(shown.size(), 1u);
    Engine::Ref<GameObject> emoji = shown[0];

    std::vector<float> visibility;
    for (float t = 0.0f; t < 6.0f && emoji; t += DT) {
        game.Step(1, DT);
        if (emoji) visibility.push_back(Visibility(*emoji));
    }
    EXPECT_FALSE(emoji) << "the emoji is still there after 6 s";
    const float life = visibility.size() * DT;
    EXPECT_GE(life, 1.0f) << "gone before anyone could see it";
    EXPECT_LE(life, 4.0f) << "a reaction lasts a moment, not " << life << " s";
    ASSERT_FALSE(visibility.empty());
    const float peak = *std::max_element(visibility.begin(), visibility.end());
    EXPECT_GT(peak, 0.1f) << "never visible";
    const size_t quarter = std::min(visibility.size() - 1, static_cast<size_t>(0.25f / DT));
    EXPECT_GE(visibility[quarter], 0.8f * peak) << "not up within a quarter second";
    EXPECT_LT(visibility.back(), 0.5f * peak) << "it vanishes at full size instead of going out";
}

// A second reaction replaces the first at once: one emoji over the customer, the newer one.
TEST_P(ShippedEmoji, ANewReactionReplacesTheOneShowing) {
    ShippedGame game;
    CustomerEmojisController& customer = NewCustomer(game, GetParam().sex);
    const Reaction second = GetParam().reaction;
    for (Reaction first : {Reaction::Happy, Reaction::Angry}) {
        SCOPED_TRACE(first == Reaction::Happy ? "after a happy one" : "after an angry one");
        Show(customer, first);
        game.Step(20, DT);
        ASSERT_EQ(ShownEmojis(customer, first).size(), 1u);
        Show(customer, second);
        auto now = ShownEmojis(customer, second);
        ASSERT_EQ(now.size(), 1u) << "two emojis at once over one customer";
        game.Step(1, DT);
        now = ShownEmojis(customer, second);
        ASSERT_EQ(now.size(), 1u);
        const std::string want = DataOf(customer, second).emojiTemplate->Name();
        EXPECT_EQ(now[0]->Name(), want) << "the newer reaction is the one shown";
        game.Step(static_cast<int>(5.0f / DT), DT);
        EXPECT_TRUE(ShownEmojis(customer, second).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCustomerAndReaction, ShippedEmoji,
                         testing::Values(EmojiCase{Sex::Male, Reaction::Happy},
                                         EmojiCase{Sex::Male, Reaction::Angry},
                                         EmojiCase{Sex::Female, Reaction::Happy},
                                         EmojiCase{Sex::Female, Reaction::Angry}),
                         [](const testing::TestParamInfo<EmojiCase>& info) {
                             return std::string(info.param.sex == Sex::Male ? "Male" : "Female") +
                                    (info.param.reaction == Reaction::Happy ? "Happy" : "Angry");
                         });

// The cases above reach every emoji template that ships.
TEST(ShippedEmojiFiles, EveryEmojiTemplateIsOneACustomerShows) {
    ShippedGame game;
    auto* generator = CustomersGenerationManager::Instance.Get();
    ASSERT_NE(generator, nullptr);
    std::set<std::string> used;
    for (GameObject* source :
         {generator->maleCustomerTemplate.Get(), generator->femaleCustomerTemplate.Get()}) {
        ASSERT_NE(source, nullptr);
        auto* c = source->GetComponent<CustomerEmojisController>();
        ASSERT_NE(c, nullptr);
        for (const EmojiData* d : {&c->happyEmojiData, &c->angryEmojiData})
            if (d->emojiTemplate) used.insert(game.assets.TemplateName(*d->emojiTemplate));
    }
    const auto folder = TestSupport::AssetsDir() / "templates" / "customers";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("emoji_", 0) != 0) continue;
        ++files;
        EXPECT_TRUE(used.count("templates/customers/" + name))
            << name << " is shown by no customer";
    }
    EXPECT_GE(files, 2);
}

}  // namespace
