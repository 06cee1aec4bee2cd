// Customer generation (timing with an empty and a full store), the customer's look, and the
// decision draws at their boundaries (<= for sex and decisions, < for glasses).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/data/Instantiate.h"
#include "game/customers/CustomerAppearance.h"
#include "game/customers/CustomerBehaviourParameters.h"
#include "game/customers/CustomerController.h"
#include "game/customers/CustomersGenerationManager.h"
#include "game/customers/StoreTestSupport.h"

namespace {

using namespace Orvane::CustomerSystem;
using CustomersTest::FillShelf;
using CustomersTest::StoreOptions;
using CustomersTest::StoreScene;
using Orvane::StoreSystem::StackSystem::ShelfController;
using TestSupport::TestWorld;

// The tests predict random outcomes instead of sampling them: they copy the world's generator,
// repeat the coming draws on the copy, and set a share exactly at, just above or just below the
// drawn value. Generation is checked by frame numbers, and a quarter-second step makes them exact,
// so a cooldown of 3 s is 12 frames. The look tests compare the active parts of a new customer
// with the predicted indices. The last tests call the decision methods directly on a parameters
// component.
constexpr float DT = 0.25f;

// Without a floor the agents never arrive, so generated customers stay where they are.
class Generation : public ::testing::Test {
protected:
    // The limits are strings because they are pasted into the scene text. The fixture's pointers
    // are taken only after loading, when the components exist.
    void Load(const std::string& max, const std::string& cooldown,
              const std::string& males = "0.5") {
        StoreOptions o;
        o.floor = "false";
        o.maxCustomers = max;
        o.cooldown = cooldown;
        o.males = males;
        t.LoadOk(StoreScene(o));
        generator = CustomersGenerationManager::Instance.Get();
        shelf = t.Find("Shelf")->GetComponent<ShelfController>();
        ASSERT_TRUE(generator && shelf);
    }
    // Steps until `seconds` have passed and returns the frames (1-based) on which a customer came.
    std::vector<int> Run(float seconds) {
        // The frame counter is a member and runs on between calls, so numbers from a second Run
        // continue from the first. With 20 s it makes 80 steps.
        std::vector<int> frames;
        for (int i = 1; i <= static_cast<int>(seconds / DT); ++i) {
            size_t before = generator->customerControllers.size();
            t.Step(1, DT);
            if (generator->customerControllers.size() > before)
                frames.push_back(++frame);
            else
                ++frame;
        }
        return frames;
    }
    TestWorld t;
    CustomersGenerationManager* generator = nullptr;
    ShelfController* shelf = nullptr;
    int frame = 0;
};

TEST_F(Generation, FirstCustomerAtOnceThenOneEachCooldownUpToTheLimit) {
    Load("3", "3");
    FillShelf(t, *shelf, 2);
    // The first check comes in frame 1 and the others follow 12 frames apart. The limit of 3 then
    // holds for the remaining 55 frames.
    EXPECT_EQ(Run(20.0f), (std::vector<int>{1, 13, 25}));
    EXPECT_EQ(generator->LiveCustomers(), 3);
    // They appear at the generation point with the template's own rotation.
    Engine::GameObject& first = generator->customerControllers[0]->GetGameObject();
    EXPECT_EQ(first.GetTransform().Position(), glm::vec3(0, 0, -8));
}

TEST_F(Generation, AnEmptyStoreHoldsGenerationBackWhileTheTimerRunsOn) {
    Load("3", "3");
    // Forty frames pass without a customer, long past the cooldown.
    EXPECT_TRUE(Run(10.0f).empty());
    EXPECT_TRUE(generator->IsStoreEmpty());
    FillShelf(t, *shelf, 1);
    EXPECT_FALSE(generator->IsStoreEmpty());
    // The very next check generates; the next one comes three seconds later.
    EXPECT_EQ(Run(4.0f), (std::vector<int>{41, 53}));
}

TEST_F(Generation, ALimitOfZeroNeverGenerates) {
    Load("0", "0.5");
    FillShelf(t, *shelf, 3);
    EXPECT_TRUE(Run(10.0f).empty());
    EXPECT_EQ(t.Find("Customer"), nullptr);
}

TEST_F(Generation, DeletingFromAFullStoreMakesRoomAtTheNextCheck) {
    Load("2", "1");
    FillShelf(t, *shelf, 1);
    // A cooldown of 1 s is 4 frames, which gives frames 1 and 5. The store is then full for the
    // rest of the 24 frames.
    EXPECT_EQ(Run(6.0f), (std::vector<int>{1, 5}));
    CustomerController* first = generator->customerControllers[0].Get();
    Engine::Ref<Engine::GameObject> firstObject = &first->GetGameObject();
    generator->DeleteCustomer(*first);
    // The count drops at once, although the object itself only goes at the end of the frame.
    EXPECT_EQ(generator->LiveCustomers(), 1);
    // A single step is enough because the cooldown ran out long ago.
    EXPECT_EQ(Run(DT), (std::vector<int>{25}));
    EXPECT_FALSE(firstObject);  // destroyed at the end of the frame
    EXPECT_EQ(generator->LiveCustomers(), 2);
}

TEST_F(Generation, TheSexDrawComparesWithLessOrEqual) {
    struct Case {
        const char* name;
        int shift;  // malesPercentage = next draw, moved this many float steps
        const char* expected;
    };
    const Case cases[] = {{"equal draw is male", 0, "Customer"},
                          {"just above the draw", 1, "Customer"},
                          {"just below the draw", -1, "FemaleCustomer"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own world; the fixture's world stays empty here because Load isn't
        // called.
        TestWorld w;
        StoreOptions o;
        o.floor = "false";
        o.maxCustomers = "1";
        w.LoadOk(StoreScene(o));
        // Without a shirt the generator would hold back and no sex would be drawn.
        FillShelf(w, *w.Find("Shelf")->GetComponent<ShelfController>(), 1);
        // Copying leaves the world's generator untouched, so the next draw in the world repeats r.
        // This needs the sex draw to be the first one taken in the step.
        Engine::RandomGenerator copy = w.world.GetRandom();
        float r = copy.Value();
        auto* looks = CustomizationManager::Instance.Get();
        // nextafter moves by a single float step. One step below r makes the draw larger than the
        // share, and the customer comes out female.
        looks->malesPercentage = c.shift == 0 ? r : std::nextafter(r, c.shift > 0 ? 2.0f : -1.0f);
        w.Step(1, DT);
        auto* generator = CustomersGenerationManager::Instance.Get();
        ASSERT_EQ(generator->LiveCustomers(), 1);
        EXPECT_EQ(generator->customerControllers[0]->GetGameObject().Name(), c.expected);
    }
}

TEST_F(Generation, SexSharesOfOneAndZero) {
    for (auto [males, name] : {std::pair{"1", "Customer"}, std::pair{"0", "FemaleCustomer"}}) {
        TestWorld w;
        StoreOptions o;
        o.floor = "false";
        o.maxCustomers = "40";
        // With no cooldown one customer comes each frame, so 40 steps reach the limit of 40.
        o.cooldown = "0";
        o.males = males;
        w.LoadOk(StoreScene(o));
        FillShelf(w, *w.Find("Shelf")->GetComponent<ShelfController>(), 1);
        w.Step(40, DT);
        auto* generator = CustomersGenerationManager::Instance.Get();
        ASSERT_EQ(generator->LiveCustomers(), 40);
        for (auto& c : generator->customerControllers) EXPECT_EQ(c->GetGameObject().Name(), name);
    }
}

// The look: entry 0 of every list is hidden, then head, hair, torso and legs are drawn, then the
// glasses decision (strictly less) and the glasses model.
class Look : public ::testing::Test {
protected:
    void SetUp() override {
        t.LoadOk(
            R"({"objects": [{"name": "Looks", "components": [{"type": "CustomizationManager"}]}]})");
        std::vector<Engine::LoadError> errors;
        source = t.assets.Template("customers/customer.json", errors);
        ASSERT_NE(source, nullptr);
        looks = CustomizationManager::Instance.Get();
        ASSERT_NE(looks, nullptr);
    }
    struct Draws {
        int head, hair, torso, legs;
        float glasses;
    };
    // Repeats on a copy the draws the customizer is about to make. Order and ranges have to match
    // it exactly, since one draw more or less would shift all later values.
    Draws Predict() {
        Engine::RandomGenerator copy = t.world.GetRandom();
        Draws d{};
        // The upper bound is excluded, so three heads give 0, 1 or 2, and the single pair of legs
        // can only give 0.
        d.head = copy.Range(0, 3);
        d.hair = copy.Range(0, 2);
        d.torso = copy.Range(0, 2);
        d.legs = copy.Range(0, 1);
        d.glasses = copy.Value();
        return d;
    }
    // Returns the names of the active parts among the first n, so two visible heads would show up
    // as a list of two. A missing part counts as hidden.
    static std::vector<std::string> Shown(Engine::GameObject& customer, const std::string& prefix,
                                          int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            Engine::Transform* part = customer.GetTransform().Find(prefix + std::to_string(i));
            if (part && part->GetGameObject().ActiveSelf())
                out.push_back(prefix + std::to_string(i));
        }
        return out;
    }
    TestWorld t;
    Engine::GameObject* source = nullptr;
    CustomizationManager* looks = nullptr;
};

TEST_F(Look, OnePartOfEachListShowsInTheDrawOrder) {
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        looks->spectaclesPercentage = 1.0f;
        // The prediction has to come before the customer is created and stepped, because dressing
        // it uses up the draws.
        Draws d = Predict();
        Engine::GameObject& customer = Engine::Instantiate(*source);
        t.Step(1, DT);
        EXPECT_EQ(Shown(customer, "Head", 3),
                  (std::vector<std::string>{"Head" + std::to_string(d.head)}));
        EXPECT_EQ(Shown(customer, "Hair", 2),
                  (std::vector<std::string>{"Hair" + std::to_string(d.hair)}));
        EXPECT_EQ(Shown(customer, "Torso", 2),
                  (std::vector<std::string>{"Torso" + std::to_string(d.torso)}));
        EXPECT_EQ(Shown(customer, "Legs", 1), (std::vector<std::string>{"Legs0"}));
        // Only the presence of glasses is predicted, not the model, so the size of the list is
        // compared.
        EXPECT_EQ(Shown(customer, "Glasses", 2).size(), d.glasses < 1.0f ? 1u : 0u);
        // The old customer is removed and a frame run before the next round predicts again.
        t.world.Destroy(customer);
        t.Step(1, DT);
    }
}

TEST_F(Look, TheGlassesDrawComparesWithStrictlyLess) {
    struct Case {
        const char* name;
        int shift;
        bool glasses;
    };
    const Case cases[] = {{"equal draw: no glasses", 0, false},
                          {"just above: glasses", 1, true},
                          {"below: none", -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Predicted anew for each case, since the previous customer has moved the generator on.
        float r = Predict().glasses;
        looks->spectaclesPercentage =
            c.shift == 0 ? r : std::nextafter(r, c.shift > 0 ? 2.0f : -1.0f);
        Engine::GameObject& customer = Engine::Instantiate(*source);
        t.Step(1, DT);
        EXPECT_EQ(customer.GetComponent<CharacterCustomizer>()->WearsGlasses(), c.glasses);
        EXPECT_EQ(Shown(customer, "Glasses", 2).size(), c.glasses ? 1u : 0u);
        t.world.Destroy(customer);
        t.Step(1, DT);
    }
}

TEST_F(Look, GlassesSharesOfZeroAndOne) {
    for (float share : {0.0f, 1.0f}) {
        // With a strict comparison no draw is below 0, so a share of 0 never gives glasses, while
        // a share of 1 must give them to all 30.
        looks->spectaclesPercentage = share;
        int withGlasses = 0;
        for (int i = 0; i < 30; ++i) {
            Engine::GameObject& customer = Engine::Instantiate(*source);
            t.Step(1, DT);
            withGlasses += customer.GetComponent<CharacterCustomizer>()->WearsGlasses();
            t.world.Destroy(customer);
        }
        EXPECT_EQ(withGlasses, share == 0.0f ? 0 : 30);
    }
}

TEST(BehaviourDraws, DecisionsCompareWithLessOrEqualAndDrawOnce) {
    TestWorld t;
    auto& params = t.world.CreateObject("Params").AddComponent<CustomerBehaviourParameters>();
    using Getter = bool (CustomerBehaviourParameters::*)() const;
    struct Case {
        const char* name;
        float CustomerBehaviourParameters::*share;
        Getter get;
    };
    const Case cases[] = {{"buy", &CustomerBehaviourParameters::buyPercentage,
                           &CustomerBehaviourParameters::GetBuyDecision},
                          {"continue", &CustomerBehaviourParameters::willContinueShoppingPercentage,
                           &CustomerBehaviourParameters::GetContinueShoppingDecision}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int shift : {0, -1, 1}) {
            Engine::RandomGenerator copy = t.world.GetRandom();
            float r = copy.Value();
            params.*c.share = shift == 0 ? r : std::nextafter(r, shift > 0 ? 2.0f : -1.0f);
            // A share equal to the draw or one step above it says yes; one step below says no.
            EXPECT_EQ((params.*c.get)(), shift >= 0) << "shift " << shift;
            // Exactly one draw was used.
            EXPECT_EQ(t.world.GetRandom().Value(), copy.Value());
        }
        params.*c.share = 1.0f;
        for (int i = 0; i < 200; ++i) ASSERT_TRUE((params.*c.get)());
        // Under a less-or-equal comparison, only a draw of exactly 0 would pass this share.
        params.*c.share = 0.0f;
        int yes = 0;
        for (int i = 0; i < 200; ++i) yes += (params.*c.get)();
        EXPECT_EQ(yes, 0);
    }
}

TEST(BehaviourDraws, ObserveTimeStaysInItsRange) {
    TestWorld t;
    auto& params = t.world.CreateObject("Params").AddComponent<CustomerBehaviourParameters>();
    // Equal bounds leave no room for chance, so the result can be compared exactly.
    params.minMaxObserveTime = {2, 2};
    EXPECT_EQ(params.GetObserveTime(), 2.0f);
    params.minMaxObserveTime = {1, 3};
    // The start values lie outside the range on the wrong side, so the first draw replaces both.
    float lo = 9, hi = 0;
    for (int i = 0; i < 1000; ++i) {
        float v = params.GetObserveTime();
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, 1.0f);
    EXPECT_LE(hi, 3.0f);
    // The margin of 0.05 is 2.5 percent of the range at each end, which a thousand even draws are
    // practically certain to reach. This shows that the whole range is used, not just its middle.
    EXPECT_LT(lo, 1.05f);
    EXPECT_GT(hi, 2.95f);
}

}  // namespace
