// The four upgrades in a small store: prices, effects on the carrier, the printers, the customer
// generator and the store layout, start-up, purchases clicked through the upgrades panel, and the
// set-up errors reported at load.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Codecs.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameManager.h"
#include "game/customers/CustomersGenerationManager.h"
#include "game/store/printers/PrintersManager.h"
#include "game/store/stack/Carrier.h"
#include "game/ui/LiftingUI.h"
#include "game/upgrades/UpgradeCapacity.h"
#include "game/upgrades/UpgradePatterns.h"
#include "game/upgrades/UpgradePopularity.h"
#include "game/upgrades/UpgradeStoreSize.h"
#include "game/upgrades/UpgradesManager.h"
#include "support/TestScene.h"

namespace {

using namespace Orvane;
using namespace Orvane::UpgradeSystem;

// Sits on an object that a store-size level switches on; remembers the customer limit in force
// at that moment.
class LayoutProbe : public Engine::Component {
    // The scene text built by Store::Json puts this component on the objects A1, A2 and so on, one
    // for each store-size level above 0, so a test can tell which level steps switched their
    // objects on.
    ENGINE_TYPE(LayoutProbe)
public:
    // Stays -1 until an enable finds a generator, a value no entry of MAX_CUSTOMERS has, so a
    // probe that never fired cannot pass for one that saw a limit.
    int32_t maxCustomersSeen = -1;
    int32_t enables = 0;
    void OnEnable() override {
        ++enables;
        // Without a generator the enable is still counted, but the remembered limit keeps its
        // earlier value.
        if (auto* g = CustomerSystem::CustomersGenerationManager::Instance.Get())
            maxCustomersSeen = g->maxCustomers;
    }
};

}  // namespace

// The registration stands at file scope, between the two halves of the unnamed namespace. The type
// name here has to match the "LayoutProbe" that Store::Json writes as a component type.
ENGINE_REGISTER(LayoutProbe) {
    t.DumpOnly("maxCustomersSeen", &LayoutProbe::maxCustomersSeen);
    t.DumpOnly("enables", &LayoutProbe::enables);
}

namespace {

// Per-level values of the test store; each differs from its neighbours so an index off by one
// shows.
const std::array<int, 7> CAPACITY = {4, 6, 8, 10, 12, 14, 16};
const std::array<float, 7> COOLDOWN = {8.0f, 6.5f, 5.0f, 4.0f, 3.0f, 2.5f, 2.0f};
// Indexed by store-size level, not by popularity level: the popularity upgrade sets the
// generator's cooldown while the store-size upgrade sets its customer limit.
const std::array<int, 7> MAX_CUSTOMERS = {3, 4, 5, 6, 8, 10, 12};

// Writes the first count values as a JSON array; JsonList(CAPACITY, 4) gives "[4, 6, 8, 10]". A
// smaller count makes the lists that are too short in the set-up tests. It must not exceed N, as
// nothing checks it before the array is read. Floats come out with six decimals, such as 6.500000,
// which is still valid JSON.
template <class T, size_t N>
std::string JsonList(const std::array<T, N>& values, size_t count = N) {
    std::string s = "[";
    for (size_t i = 0; i < count; ++i) s += (i ? ", " : "") + std::to_string(values[i]);
    return s + "]";
}

// A store with a player, two printers, a customer generator, a layout of seven levels, the
// money label and the upgrades panel. Scene values the upgrades overwrite at start are 99.
struct Store {
    int money = 0;
    // The order is the same as in managerList and BUTTONS, so one index from 0 to 3 means the same
    // upgrade in all three places.
    std::array<int, 4> levels{0, 0, 0, 0};  // capacity, patterns, popularity, store size
    // The patterns upgrade has its maximum written into the scene. The others get no maxLevel
    // field unless capacityExtra adds one, and so rely on the default of 6.
    int patternsMaxLevel = 6;
    // Patterns level n shows n + 1 patterns, so a maximum of 6 needs 7 wings. Fewer wings make the
    // start-up report that the set-up tests look for.
    int wings = 7;      // per printer
    int layoutTop = 6;  // the highest store-size level the layout has
    std::string capacityPerLevel = JsonList(CAPACITY);
    std::string cooldownPerLevel = JsonList(COOLDOWN);
    std::string maxCustomersPerShopLevel = JsonList(MAX_CUSTOMERS);
    // It is pasted straight after the last field of the capacity component, so a text that is not
    // empty has to begin with a comma or the scene is no longer valid JSON.
    std::string capacityExtra;  // more fields of the capacity upgrade, ", \"maxLevel\": 3"
    std::string managerList =
        R"(["#cap:UpgradeCapacity", "#pat:UpgradePatterns", "#pop:UpgradePopularity", "#size:UpgradeStoreSize"])";

    // Builds one printer whose id is also its name, so that references like "#P1/Wings/W0" and
    // search paths like "Printers/P1/Wings/W0" lead to the same object.
    std::string Printer(const std::string& id) const {
        std::string datas, children;
        // One loop writes both the wing's data entry and the child object it refers to, so no
        // entry can point at a missing wing whatever the count is.
        for (int i = 0; i < wings; ++i) {
            std::string w = "W" + std::to_string(i);
            datas += std::string(i ? ", " : "") + R"({"wing": "#)" + id + "/Wings/" + w +
                     R"(", "shirtSpawn": "#)" + id + "/Wings/" + w + R"("})";
            children += std::string(i ? ", " : "") + R"({"name": ")" + w + R"("})";
        }
        return R"({"id": ")" + id + R"(", "name": ")" + id +
               R"(", "components": [{"type": "PrinterController",
            "wingsParent": "#)" +
               id + R"(/Wings", "wingAnimationDatas": [)" + datas + R"(],
            "shirtsZoneData": {"zone": "#)" +
               id + R"(/Zone", "firstPosition": "#)" + id + R"(/Zone"}}],
            "children": [{"name": "Wings", "children": [)" +
               children + R"(]}, {"name": "Zone", "active": false}]})";
    }

    // Joins the four strings made in the loop with fixed text into the whole scene. The ids given
    // here (cap, pat, pop, size, panel, gen, player, Mover) are what the references elsewhere in
    // the text resolve to, so renaming one means changing its references too.
    std::string Json() const {
        std::string fully, added, moves, stands;
        // For a layoutTop of 1 the loop gives "#L0", "#L1" as the replaceable objects, [1,
        // ["#A1"]] as the additions and a move of the Mover to (1, 0, 0) for level 1.
        for (int l = 0; l <= layoutTop; ++l) {
            std::string n = std::to_string(l);
            fully += std::string(l ? ", " : "") + "\"#L" + n + "\"";
            // Only L0 starts active, which is the state a store at level 0 should already be in. A
            // step into level n is then visible as Ln on and L(n-1) off.
            stands += std::string(l ? ", " : "") + R"({"id": "L)" + n + R"(", "name": "L)" + n +
                      R"(", "active": )" + (l == 0 ? "true" : "false") + "}";
            // Level 0 is the starting layout and gets no additions or moves. Those two lists name
            // their level in each entry, whereas the replaceable objects go by position and
            // therefore need the entry for level 0.
            if (l == 0) continue;
            added += std::string(l > 1 ? ", " : "") + "[" + n + R"(, ["#A)" + n + R"("]])";
            // The Mover's x equals the level number, so its position alone tells which step was
            // made last.
            moves += std::string(l > 1 ? ", " : "") + "[" + n +
                     R"(, [{"t": "#Mover", "position": [)" + n + R"(, 0, 0]}]])";
            // The object starts inactive, so its probe's enable comes from a layout step and not
            // from loading. The leading comma needs no condition, because L0 has been written by
            // the time the first addition is.
            stands += R"(, {"id": "A)" + n + R"(", "name": "A)" + n +
                      R"(", "active": false, "components": [{"type": "LayoutProbe"}]})";
        }
        return R"({"objects": [
  {"name": "GM", "components": [{"type": "GameManager", "money": )" +
               std::to_string(money) +
               R"(, "patternsCount": 99, "moneyGainRange": [4, 5]}]},
  {"id": "player", "name": "Player", "components": [{"type": "Carrier", "maxCapacity": 99,
      "shirtsParent": "#player/Stack"}], "children": [{"name": "Stack"}]},
  {"name": "Printers", "components": [{"type": "PrintersManager",
      "printerControllers": ["#P1:PrinterController", "#P2:PrinterController"]}],
   "children": [)" +
               Printer("P1") + ", " + Printer("P2") + R"(]},
  {"id": "gen", "name": "Generator", "components": [{"type": "CustomersGenerationManager",
      "maxCustomers": 99, "generationCooldown": 99,
      "maleCustomerTemplate": "template:upgrades/customer.json",
      "femaleCustomerTemplate": "template:upgrades/customer.json", "generationPoint": "#gen"}]},
  {"id": "Mover", "name": "Mover"},
  {"name": "Layout", "components": [{"type": "StoreSizeManager",
      "fullyReplaceableObjectsPerStoreSizeLevel": [)" +
               fully + R"(],
      "repositionersPerStoreSizeLevel": [)" +
               moves + R"(],
      "objectsAddedPerStoreSizeLevel": [)" +
               added + R"(]}],
   "children": [)" +
               stands + R"(]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"id": "money", "name": "Money", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "anchoredPosition": [0, -100],
         "sizeDelta": [400, 120]},
        {"type": "Image"},
        {"type": "MoneyUI", "moneyValue": "#money/Label:Text", "moneyIcon": "#money/Icon",
         "backgroundImage": "#money:Image", "scale": "#money:Scale"},
        {"type": "Scale", "scaleType": 1, "amount": [0.1, 0.1, 0.1], "loopDuration": 0.1}],
     "children": [{"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
                  {"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
    {"id": "panel", "template": "templates/upgrades/UpgradesPanel.json"}]},
  {"name": "Upgrades", "components": [{"type": "UpgradesManager", "upgrades": )" +
               managerList + R"(}],
   "children": [
    {"id": "cap", "name": "Capacity", "components": [{"type": "UpgradeCapacity", "level": )" +
               std::to_string(levels[0]) + R"(, "playerCarrier": "#player:Carrier",
        "capacityPerLevel": )" +
               capacityPerLevel + R"(, "upgradeButton": "#panel/Capacity:UpgradeButton")" +
               capacityExtra + R"(}]},
    {"id": "pat", "name": "Patterns", "components": [{"type": "UpgradePatterns", "level": )" +
               std::to_string(levels[1]) + R"(, "maxLevel": )" + std::to_string(patternsMaxLevel) +
               R"(,
        "upgradeButton": "#panel/Patterns:UpgradeButton"}]},
    {"id": "pop", "name": "Popularity", "components": [{"type": "UpgradePopularity", "level": )" +
               std::to_string(levels[2]) + R"(,
        "cooldownPerLevel": )" +
               cooldownPerLevel + R"(, "upgradeButton": "#panel/Popularity:UpgradeButton"}]},
    {"id": "size", "name": "StoreSize", "components": [{"type": "UpgradeStoreSize", "level": )" +
               std::to_string(levels[3]) + R"(,
        "maxCustomersPerShopLevel": )" +
               maxCustomersPerShopLevel + R"(, "upgradeButton": "#panel/StoreSize:UpgradeButton"}]}
  ]}
]})";
    }
};

// These are the names of the button objects below the panel, used to build their paths. The order
// has to follow Store::managerList, because Upgrade(i) goes by the list and ButtonOf(i) by these
// names.
const char* const BUTTONS[4] = {"Capacity", "Patterns", "Popularity", "StoreSize"};

// A test world with short cuts into the store. The accessors dereference singletons and found
// objects without checking, so a scene has to be loaded before they are used, and a wrong path
// ends in a null dereference rather than a failed expectation.
struct StoreWorld : TestSupport::TestWorld {
    StoreWorld()
        : input(world.GetService<Engine::Input>()), ui(world.GetService<Engine::UiSystem>()) {
        // The size is set before any scene loads, so every test works with the same 540 by 960
        // screen.
        input.SetScreenSize({540, 960});
    }

    // Loads the store, runs the start-up frame and slides the panel into view, as the upgrade zone
    // does.
    void Open(const Store& store) {
        // The order matters: the scene is loaded, one frame runs the start-up, and only then is
        // the panel slid in. Tests that merely read labels and flags load and step by themselves
        // and leave the panel closed; tests that click go through here.
        LoadOk(store.Json());
        Step();
        auto* panel = Find("Canvas/UpgradesPanel");
        // A failed ASSERT returns from Open alone, so it guards the dereference below but does not
        // end the calling test.
        ASSERT_NE(panel, nullptr);
        panel->GetComponent<Orvane::UI::LiftingUI>()->Open();
        // Gives the slide enough frames to finish, so that later clicks meet the buttons at their
        // resting places.
        Step(40);
    }

    GameManager& Game() { return *GameManager::Instance; }
    UpgradesManager& Manager() { return *UpgradesManager::Instance; }
    // The index follows the manager's list in the scene, and at() throws for an index the list
    // does not have instead of reading past its end.
    UpgradeBase& Upgrade(int i) { return *Manager().upgrades.at(i); }
    UpgradeSystem::UI::UpgradeButton& ButtonOf(int i) {
        return *Find(std::string("Canvas/UpgradesPanel/") + BUTTONS[i])
                    ->GetComponent<UpgradeSystem::UI::UpgradeButton>();
    }
    bool Interactable(int i) { return ButtonOf(i).button->interactable; }
    std::string LevelText(int i) { return ButtonOf(i).level->text; }
    std::string CostText(int i) { return ButtonOf(i).cost->text; }
    std::string MoneyText() {
        return Find("Canvas/Money/Label")->GetComponent<Engine::Text>()->text;
    }
    int Capacity() {
        return Find("Player")->GetComponent<StoreSystem::StackSystem::Carrier>()->maxCapacity;
    }
    CustomerSystem::CustomersGenerationManager& Generator() {
        return *CustomerSystem::CustomersGenerationManager::Instance;
    }
    // Counts how many wings are switched on, not which ones. The loop covers the largest printer,
    // and the null check skips wings that a smaller one lacks, so a printer with three wings gives
    // at most 3.
    int WingsShown(const std::string& printer) {
        int shown = 0;
        for (int i = 0; i < 7; ++i)
            if (auto* w = Find(printer + "/Wings/W" + std::to_string(i)); w && w->ActiveSelf())
                ++shown;
        return shown;
    }
    bool Active(const std::string& path) { return Find(path)->ActiveSelf(); }
    LayoutProbe& Probe(int level) {
        return *Find("Layout/A" + std::to_string(level))->GetComponent<LayoutProbe>();
    }

    // A click on an upgrade's button through the UI's pointer path.
    bool Click(int i) {
        // The UI's answer is kept before the frame runs, and the frame then passes before the test
        // looks at the store. Tests that expect a refused click ignore the result and check money
        // and level instead.
        bool clicked = ui.ClickPath(std::string("Canvas/UpgradesPanel/") + BUTTONS[i]);
        Step();
        return clicked;
    }
    // The same as a script click fed to the input, handled in the next frame's input phase.
    void FeedClick(int i) {
        // The path is copied into the closure, so the feeder does not depend on i or on a
        // temporary string. The closure is mutable because fed has to survive from one call to the
        // next: it limits the feeder to a single click however often the input asks.
        input.SetFeeder([path = std::string("Canvas/UpgradesPanel/") + BUTTONS[i],
                         fed = false](Engine::Input& in) mutable {
            if (!fed) in.FeedClick(path);
            fed = true;
        });
        Step();
        // The feeder is taken out again, so later frames of the same test run without it.
        input.SetFeeder(nullptr);
    }

    Engine::Input& input;
    Engine::UiSystem& ui;
};

// Collects warnings and errors while alive.
struct LogLines {
    LogLines() {
        // The sink captures this, so the object must stay where it was built until its destructor
        // puts the earlier sink back.
        previous = Engine::Log::SetSink([this](Engine::LogLevel level, std::string_view line) {
            // The line arrives as a view; emplace_back makes an owned string of it, so it can be
            // read after the call has returned.
            if (level != Engine::LogLevel::Info) lines.emplace_back(line);
        });
    }
    // Restoring the saved sink works for nested collectors too, as long as they are destroyed in
    // reverse order, which locals in a scope are.
    ~LogLines() { Engine::Log::SetSink(previous); }
    // Counts lines that contain the text; a line holding it twice still counts once.
    int Count(const std::string& part) const {
        int n = 0;
        for (auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
    std::vector<std::string> lines;
    Engine::Log::Sink previous;
};

// ---------------------------------------------------------------------------------------------
// Prices

TEST(UpgradePrices, FollowTheLevelTable) {
    // A price is the upgrade's step times the level plus one: capacity at level 2 costs 34 x 3 =
    // 102. Six purchases from level 0 cost 21 steps, so 34 x 21 = 714 in total.
    struct Row {
        const char* upgrade;
        std::array<int, 6> prices;  // at levels 0..5
        int total;
    };
    const Row rows[] = {
        {"Capacity", {34, 68, 102, 136, 170, 204}, 714},
        {"Patterns", {100, 200, 300, 400, 500, 600}, 2100},
        {"Popularity", {12, 24, 36, 48, 60, 72}, 252},
        {"StoreSize", {500, 1000, 1500, 2000, 2500, 3000}, 10500},
    };
    StoreWorld w;
    w.LoadOk(Store{}.Json());
    w.Step();
    for (int i = 0; i < 4; ++i) {
        UpgradeBase& u = w.Upgrade(i);
        EXPECT_EQ(u.maxLevel, 6) << rows[i].upgrade << ": the default maximum";
        int total = 0;
        for (int level = 0; level < 6; ++level) {
            // The level is written directly, without a purchase, so nothing is paid here. Pricing
            // is expected to follow the current level alone.
            u.level = level;
            EXPECT_EQ(u.NextLevelCost(), rows[i].prices[level])
                << rows[i].upgrade << " at level " << level;
            EXPECT_FALSE(u.Maxed()) << rows[i].upgrade << " at level " << level;
            total += u.NextLevelCost();
        }
        EXPECT_EQ(total, rows[i].total) << rows[i].upgrade;
        // A level equal to the maximum already counts as maxed; the last price asked for is the
        // one at level 5, which leads into level 6.
        u.level = 6;
        EXPECT_TRUE(u.Maxed()) << rows[i].upgrade;
    }
}

// Prices are worked out in 64 bits and held to what a signed 32-bit count can show; a level set
// by code beyond what the formula can price never makes a purchase cheap or money negative.
TEST(UpgradePrices, StayPositiveAndPurchasesNeverTakeMoneyBelowZeroAtHugeLevels) {
    // The rows sit on both sides of the limit: 100 x 21474836 = 2147483600 still fits, while 100 x
    // 21474837 = 2147483700 does not and is held at 2147483647. At level 2147483647 even adding
    // one would overflow 32 bits, and level -1 gives 12 x 0 = 0.
    const struct {
        int32_t step, level, price;
    } prices[] = {
        {100, 5, 600},
        {100, 21474835, 2147483600},
        {100, 21474836, 2147483647},
        {500, 2147483647, 2147483647},
        {12, -1, 0},
    };
    for (const auto& p : prices)
        EXPECT_EQ(UpgradeBase::SteppedPrice(p.step, p.level), p.price)
            << p.step << " x " << p.level;

    StoreWorld w;
    Store store;
    store.money = 50;
    w.Open(store);
    UpgradeBase& patterns = w.Upgrade(1);
    // With the maximum out of the way, being maxed cannot be what stops these purchases; the price
    // has to.
    patterns.maxLevel = 2147483647;
    // In wrapping 32-bit arithmetic all three prices would turn negative; the last, 100 x
    // 2147483647, would become -100. A negative price would look affordable with 50 coins, and
    // paying it would add money.
    for (int32_t level : {21474836, 21474846, 2147483646}) {
        patterns.level = level;
        EXPECT_GT(patterns.NextLevelCost(), 0) << "level " << level;
        w.Manager().TryUpgrade(patterns);
        EXPECT_EQ(w.Game().money, 50) << "level " << level;
        EXPECT_EQ(patterns.level, level);
    }
}

// ---------------------------------------------------------------------------------------------
// Start-up

TEST(UpgradesStartUp, LevelZeroValuesTakeEffectAndTheLayoutStaysAsItIs) {
    StoreWorld w;
    w.LoadOk(Store{}.Json());
    // Before the first frame the scene's own values are still in force.
    EXPECT_EQ(w.Capacity(), 99);
    w.Step();
    // The start-up frame applies each upgrade's current level, even level 0, so the 99 of the
    // scene gives way to the first table entry.
    EXPECT_EQ(w.Capacity(), CAPACITY[0]);
    // The patterns count is the level plus one, so a new store already has one pattern and one
    // wing shown on each printer.
    EXPECT_EQ(w.Game().patternsCount, 1);
    EXPECT_EQ(w.WingsShown("Printers/P1"), 1);
    EXPECT_EQ(w.WingsShown("Printers/P2"), 1);
    EXPECT_FLOAT_EQ(w.Generator().generationCooldown, COOLDOWN[0]);
    EXPECT_EQ(w.Generator().maxCustomers, MAX_CUSTOMERS[0]);
    // No store-size step: nothing switched, nothing moved.
    EXPECT_TRUE(w.Active("Layout/L0"));
    EXPECT_FALSE(w.Active("Layout/L1"));
    EXPECT_FALSE(w.Active("Layout/A1"));
    // Level 0 is applied to the customer limit but not to the layout: an enable here would mean
    // the layout had stepped although the store is already as level 0 wants it.
    EXPECT_EQ(w.Probe(1).enables, 0);
    EXPECT_EQ(w.Find("Mover")->GetTransform().Position(), glm::vec3(0.0f));
    // Every button shows level 1 and the first price; with no money none is clickable.
    const char* costs[4] = {"34", "100", "12", "500"};
    // Buttons show the level counted from 1, so level 0 reads "LVL 1", and the first price is one
    // step.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w.LevelText(i), "LVL 1") << BUTTONS[i];
        EXPECT_EQ(w.CostText(i), costs[i]) << BUTTONS[i];
        EXPECT_FALSE(w.ButtonOf(i).maxed->GetGameObject().ActiveSelf()) << BUTTONS[i];
        EXPECT_FALSE(w.Interactable(i)) << BUTTONS[i];
    }
}

TEST(UpgradesStartUp, SceneLevelsTakeEffectWithOnlyTheLastStoreSizeStep) {
    Store store;
    // Capacity 2, patterns 3, popularity 6 (its maximum) and store size 3, so the start-up covers
    // a partly upgraded store and a maxed button at once.
    store.levels = {2, 3, 6, 3};
    store.money = 150;
    StoreWorld w;
    w.LoadOk(store.Json());
    w.Step();
    EXPECT_EQ(w.Capacity(), CAPACITY[2]);
    EXPECT_EQ(w.Game().patternsCount, 4);
    EXPECT_EQ(w.WingsShown("Printers/P1"), 4);
    EXPECT_FLOAT_EQ(w.Generator().generationCooldown, COOLDOWN[6]);
    EXPECT_EQ(w.Generator().maxCustomers, MAX_CUSTOMERS[3]);
    EXPECT_TRUE(w.Active("Layout/L3"));
    EXPECT_TRUE(w.Active("Layout/A3"));
    // The probe saw 6 and not the scene's 99, so the customer limit was already set when the
    // layout switched A3 on. The order holds at start-up as well as for purchases.
    EXPECT_EQ(w.Probe(3).maxCustomersSeen, MAX_CUSTOMERS[3]);
    // The steps into levels 1 and 2 were never made.
    EXPECT_FALSE(w.Active("Layout/A1"));
    EXPECT_FALSE(w.Active("Layout/A2"));
    // The position shows that the step into level 3 was made; A1 and A2, which are still off, show
    // that it was made directly.
    EXPECT_EQ(w.Find("Mover")->GetTransform().Position(), glm::vec3(3, 0, 0));
    // With 150 coins: capacity (102) is affordable, patterns (400) and store size (2000) are not.
    EXPECT_EQ(w.LevelText(0), "LVL 3");
    EXPECT_EQ(w.CostText(0), "102");
    EXPECT_TRUE(w.Interactable(0));
    EXPECT_EQ(w.CostText(1), "400");
    EXPECT_FALSE(w.Interactable(1));
    // A maxed button shows its maxed label in place of both the level and the cost.
    EXPECT_TRUE(w.ButtonOf(2).maxed->GetGameObject().ActiveSelf());
    EXPECT_FALSE(w.ButtonOf(2).level->GetGameObject().ActiveSelf());
    EXPECT_FALSE(w.ButtonOf(2).cost->GetGameObject().ActiveSelf());
    EXPECT_FALSE(w.Interactable(2)) << "maxed, though 150 would cover a price of its table";
    EXPECT_EQ(w.CostText(3), "2000");
}

// ---------------------------------------------------------------------------------------------
// Purchases through the panel

TEST(UpgradePurchase, ExactMoneyBuysCapacityAndLeavesNothing) {
    StoreWorld w;
    Store store;
    // Exactly the first capacity price, so the purchase passes only if money equal to the price is
    // enough.
    store.money = 34;
    w.Open(store);
    EXPECT_TRUE(w.Interactable(0));
    EXPECT_FALSE(w.Interactable(1));
    EXPECT_TRUE(w.Interactable(2)) << "popularity costs 12";
    EXPECT_FALSE(w.Interactable(3));
    // This purchase goes in through the input rather than through the UI call that Click uses, so
    // both ways of clicking are covered in this group.
    w.FeedClick(0);
    EXPECT_EQ(w.Game().money, 0);
    EXPECT_EQ(w.MoneyText(), "0");
    EXPECT_EQ(w.Upgrade(0).level, 1);
    EXPECT_EQ(w.Capacity(), CAPACITY[1]);
    EXPECT_EQ(w.LevelText(0), "LVL 2");
    EXPECT_EQ(w.CostText(0), "68");
    // Popularity was clickable before this purchase, so a purchase has to refresh the buttons of
    // the other upgrades as well, not just its own.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(w.Interactable(i)) << BUTTONS[i] << ": no price is 0";
}

TEST(UpgradePurchase, TooLittleMoneyChangesNothing) {
    struct Case {
        const char* how;
        bool direct;  // TryUpgrade called by code, past the button's flag
    };
    // The two cases test two separate barriers: the button that is not interactable, and the money
    // check within TryUpgrade, which has to hold even when no button is involved.
    for (const Case c : {Case{"clicked", false}, Case{"called directly", true}}) {
        StoreWorld w;
        Store store;
        // One coin less than the first capacity price.
        store.money = 33;
        w.Open(store);
        EXPECT_FALSE(w.Interactable(0)) << c.how;
        if (c.direct)
            w.Manager().TryUpgrade(w.Upgrade(0));
        else
            w.Click(0);
        EXPECT_EQ(w.Game().money, 33) << c.how;
        EXPECT_EQ(w.Upgrade(0).level, 0) << c.how;
        EXPECT_EQ(w.Capacity(), CAPACITY[0]) << c.how;
        EXPECT_EQ(w.LevelText(0), "LVL 1") << c.how;
        EXPECT_EQ(w.CostText(0), "34") << c.how;
    }
}

// Buys each upgrade six times from level 0 with plenty of money and checks its effect after every
// purchase, then the maxed look.
TEST(UpgradePurchase, SixPurchasesWalkEveryLevelAndMaxTheButton) {
    const int totals[4] = {714, 2100, 252, 10500};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(BUTTONS[i]);
        // A new world for each upgrade, so the check at the end that the others are still at level
        // 0 means something.
        StoreWorld w;
        Store store;
        // More than the dearest full set, 10500 for the store size, so money never limits a
        // purchase and a button that stops being interactable can only be maxed.
        store.money = 100000;
        w.Open(store);
        for (int level = 1; level <= 6; ++level) {
            SCOPED_TRACE("purchase " + std::to_string(level));
            const int before = w.Game().money;
            // The price is read before the click, because the purchase raises the level and with
            // it the price.
            const int price = w.Upgrade(i).NextLevelCost();
            // ASSERT ends the test at the first click that does not land, instead of letting every
            // later level fail as well.
            ASSERT_TRUE(w.Click(i));
            EXPECT_EQ(w.Game().money, before - price);
            EXPECT_EQ(w.MoneyText(), std::to_string(before - price));
            EXPECT_EQ(w.Upgrade(i).level, level);
            switch (i) {
                case 0:
                    EXPECT_EQ(w.Capacity(), CAPACITY[level]);
                    break;
                case 1:
                    EXPECT_EQ(w.Game().patternsCount, level + 1);
                    EXPECT_EQ(w.WingsShown("Printers/P1"), level + 1);
                    EXPECT_EQ(w.WingsShown("Printers/P2"), level + 1);
                    break;
                case 2:
                    EXPECT_FLOAT_EQ(w.Generator().generationCooldown, COOLDOWN[level]);
                    break;
                case 3:
                    EXPECT_EQ(w.Generator().maxCustomers, MAX_CUSTOMERS[level]);
                    // The limit was in force before the layout stepped into the level.
                    EXPECT_EQ(w.Probe(level).maxCustomersSeen, MAX_CUSTOMERS[level]);
                    EXPECT_TRUE(w.Active("Layout/L" + std::to_string(level)));
                    // Replaceable objects are exchanged, so the previous level's object goes off,
                    // whereas added objects such as A1 remain on through all later levels.
                    EXPECT_FALSE(w.Active("Layout/L" + std::to_string(level - 1)));
                    EXPECT_TRUE(w.Active("Layout/A1")) << "earlier additions stay";
                    EXPECT_EQ(w.Find("Mover")->GetTransform().Position(), glm::vec3(level, 0, 0));
                    break;
            }
            // After the sixth purchase the level and cost labels are hidden, so their texts are
            // checked only below the maximum.
            if (level < 6) {
                EXPECT_EQ(w.LevelText(i), "LVL " + std::to_string(level + 1));
                EXPECT_EQ(w.CostText(i), std::to_string(w.Upgrade(i).NextLevelCost()));
                EXPECT_TRUE(w.Interactable(i));
            }
        }
        EXPECT_EQ(w.Game().money, 100000 - totals[i]);
        UpgradeSystem::UI::UpgradeButton& b = w.ButtonOf(i);
        EXPECT_TRUE(b.maxed->GetGameObject().ActiveSelf());
        EXPECT_FALSE(b.level->GetGameObject().ActiveSelf());
        EXPECT_FALSE(b.cost->GetGameObject().ActiveSelf());
        EXPECT_FALSE(w.Interactable(i));
        // Neither a click nor more money changes a maxed upgrade.
        w.Click(i);
        // TryUpgrade is called directly as well, since a click on a disabled button would not show
        // whether the manager itself refuses a maxed upgrade.
        w.Manager().TryUpgrade(w.Upgrade(i));
        // Writing the money field does not go through the game's own earning, so the buttons are
        // refreshed by hand before the flag is read.
        w.Game().money += 1000000;
        w.Manager().UpdateButtonsInteractibility();
        EXPECT_FALSE(w.Interactable(i));
        EXPECT_EQ(w.Upgrade(i).level, 6);
        // The start of 100000 plus the million added, less the six prices: a seventh purchase that
        // was charged would show here even if the level had not moved.
        EXPECT_EQ(w.Game().money, 1100000 - totals[i]);
        // The other upgrades were untouched.
        for (int j = 0; j < 4; ++j) {
            if (j == i) continue;
            EXPECT_EQ(w.Upgrade(j).level, 0) << BUTTONS[j];
        }
    }
}

TEST(UpgradePurchase, ASaleMakesAnAffordableButtonClickableAtOnce) {
    StoreWorld w;
    Store store;
    store.money = 30;  // a sale earns 4
    w.Open(store);
    EXPECT_FALSE(w.Interactable(0));
    EXPECT_TRUE(w.Interactable(2));
    // 30 + 4 = 34, exactly the first capacity price. No frame is stepped before the checks, so the
    // label and the buttons have to be updated within this call.
    w.Game().ItemSold();
    EXPECT_EQ(w.Game().money, 34);
    EXPECT_EQ(w.MoneyText(), "34");
    EXPECT_TRUE(w.Interactable(0)) << "without waiting for a frame";
    EXPECT_FALSE(w.Interactable(1));
    EXPECT_FALSE(w.Interactable(3));
    EXPECT_TRUE(w.Click(0));
    EXPECT_EQ(w.Upgrade(0).level, 1);
}

TEST(UpgradePurchase, ConnectingTheButtonsAgainStillBuysOncePerClick) {
    StoreWorld w;
    Store store;
    store.money = 1000;
    w.Open(store);
    // The start-up has connected the buttons already. If this added a second handler, one click
    // would buy twice: level 2 for 12 + 24 = 36 coins instead of level 1 for 12.
    w.Manager().ConnectButtonsToUpgrades();
    w.Click(2);
    EXPECT_EQ(w.Upgrade(2).level, 1);
    EXPECT_EQ(w.Game().money, 1000 - 12);
}

// ---------------------------------------------------------------------------------------------
// Set-up errors

TEST(UpgradeSetUp, PerLevelListsNeedAnEntryForEveryLevel) {
    struct Case {
        const char* name;
        Store store;
        // Only the tail of the error's pointer is compared, so a case need not spell out where in
        // the scene the component sits.
        const char* pointerEnd;  // nullptr: loads
        const char* message;
    };
    // Takes a function that changes a fresh default Store and returns the result, so a case
    // differs from a valid scene by exactly what it states.
    auto with = [](auto change) {
        Store s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"all lists complete", Store{}, nullptr, nullptr},
        {"capacity list one short",
         with([](Store& s) { s.capacityPerLevel = JsonList(CAPACITY, 6); }), "/capacityPerLevel",
         "one entry per level 0..6 is needed (7), got 6"},
        {"cooldown list empty", with([](Store& s) { s.cooldownPerLevel = "[]"; }),
         "/cooldownPerLevel", "got 0"},
        {"customer list one short",
         with([](Store& s) { s.maxCustomersPerShopLevel = JsonList(MAX_CUSTOMERS, 6); }),
         "/maxCustomersPerShopLevel", "(7), got 6"},
        {"shorter list for a lower maximum", with([](Store& s) {
             // With a maximum of 3 the levels are 0 to 3, so four entries are complete. The needed
             // length follows the upgrade's own maximum, not a fixed seven.
             s.capacityPerLevel = JsonList(CAPACITY, 4), s.capacityExtra = R"(, "maxLevel": 3)";
         }),
         nullptr, nullptr},
        {"level above the maximum", with([](Store& s) { s.levels[1] = 7; }), "/level",
         "from 0 to maxLevel (6), got 7"},
        {"negative maximum", with([](Store& s) { s.capacityExtra = R"(, "maxLevel": -1)"; }),
         "/maxLevel", "expected a value from 0 to 100"},
        {"empty entry in the manager's list",
         with([](Store& s) { s.managerList = R"(["#cap:UpgradeCapacity", null])"; }), "/upgrades/1",
         "empty entry"},
        // Levels far beyond any price the 32-bit money can pay are refused by the field's range.
        {"patterns maximum whose price would not fit 32 bits",
         with([](Store& s) { s.patternsMaxLevel = 21474836; }), "/maxLevel",
         "expected a value from 0 to 100"},
        {"patterns maximum at the top of its range",
         with([](Store& s) { s.patternsMaxLevel = 100; }), nullptr, nullptr},
        {"upgrade listed twice", with([](Store& s) {
             // The repeated entry is at index 2 with another upgrade between, so comparing
             // neighbours alone would not find it. The error points at the repeat and names the
             // first place.
             s.managerList =
                 R"(["#cap:UpgradeCapacity", "#pop:UpgradePopularity", "#cap:UpgradeCapacity"])";
         }),
         "/upgrades/2", "already listed at index 0"},
        // One error per repeated upgrade, however often it repeats (one per pair grew
        // quadratically).
        {"upgrade listed forty times", with([](Store& s) {
             s.managerList = "[\"#pop:UpgradePopularity\"";
             // Popularity is at index 0 and capacity at 1 to 40. The first repeat is therefore
             // index 2, the first place is index 1, and the single error gives the count of 40.
             for (int i = 0; i < 40; ++i) s.managerList += ", \"#cap:UpgradeCapacity\"";
             s.managerList += "]";
         }),
         "/upgrades/2", "already listed at index 1 (40 entries in all)"},
    };
    for (const Case& c : cases) {
        StoreWorld w;
        // Load hands the errors back for inspection. No frame is stepped, so these faults have to
        // be found during the load itself.
        auto errors = w.Load(c.store.Json());
        if (!c.pointerEnd) {
            EXPECT_TRUE(errors.empty())
                << c.name << ": " << (errors.empty() ? "" : errors[0].ToString());
            continue;
        }
        // One fault must give one error without others following from it. It has to be an ASSERT,
        // since the first error is read right below.
        ASSERT_EQ(errors.size(), 1u)
            << c.name << (errors.empty() ? "" : ": " + errors[0].ToString());
        // The length is compared before the subtraction further down; with a pointer shorter than
        // the expected end, the unsigned difference would wrap around.
        const std::string& ptr = errors[0].pointer;
        const std::string end = c.pointerEnd;
        EXPECT_TRUE(ptr.size() >= end.size() &&
                    ptr.compare(ptr.size() - end.size(), end.size(), end) == 0)
            << c.name << ": " << ptr;
        EXPECT_NE(errors[0].message.find(c.message), std::string::npos)
            << c.name << ": " << errors[0].message;
        // A refused scene leaves no objects behind, not even those whose own data was valid.
        EXPECT_EQ(w.world.ObjectCount(), 0u) << c.name << ": the load stops";
    }
}

TEST(UpgradeSetUp, PrintersWithTooFewWingsAreReportedAndThePatternsStopInTime) {
    struct Case {
        const char* name;
        int wings, maxLevel;
        bool error;
        // Three wings can show the counts 1 to 3, which are the levels 0 to 2, so purchases end at
        // level 2.
        int reachable;  // the patterns level the purchases end at
    };
    const Case cases[] = {
        {"a wing for every patterns count", 7, 6, false, 6},
        {"three wings, seven patterns", 3, 6, true, 2},
        {"three wings, maximum lowered in the scene", 3, 2, false, 2},
    };
    for (const Case& c : cases) {
        LogLines log;
        StoreWorld w;
        Store store;
        store.money = 100000;
        store.wings = c.wings;
        store.patternsMaxLevel = c.maxLevel;
        w.Open(store);
        if (c.error) {
            // Unlike the faults above, this does not refuse the scene: it loads, each printer that
            // is too small is logged once, and the maximum is lowered so that play can go on.
            EXPECT_EQ(log.Count("printer Printers/P1 has 3 wings"), 1) << c.name;
            EXPECT_EQ(log.Count("printer Printers/P2 has 3 wings"), 1) << c.name;
            // Seven is the scene's maximum of 6 plus one; the text appears once for each of the
            // two printers.
            EXPECT_EQ(log.Count("reaches 7 patterns"), 2) << c.name;
        } else {
            // The message after << is evaluated only when the expectation fails, and then there is
            // at least one line, so reading the first is valid.
            EXPECT_TRUE(log.lines.empty()) << c.name << ": " << log.lines[0];
        }
        // Eight clicks are more than the six levels, so the level has to stop by the maximum and
        // not because the clicks ran out.
        for (int i = 0; i < 8; ++i) w.Click(1);
        EXPECT_EQ(w.Upgrade(1).level, c.reachable) << c.name;
        EXPECT_EQ(w.Game().patternsCount, c.reachable + 1) << c.name;
        EXPECT_EQ(w.WingsShown("Printers/P1"), std::min(c.wings, c.reachable + 1)) << c.name;
        // The button shows as maxed at the lowered maximum too, so the player is not offered a
        // pattern that the printers cannot show.
        EXPECT_TRUE(w.ButtonOf(1).maxed->GetGameObject().ActiveSelf()) << c.name;
    }
}

TEST(UpgradeSetUp, ALayoutWithTooFewLevelsIsReportedAndTheStoreSizeStopsInTime) {
    struct Case {
        const char* name;
        int layoutTop;
        bool error;
        // A layout up to level 4 has five entries, 0 to 4, so the highest store size that can be
        // bought is 4 even though the upgrade's default maximum is 6.
        int reachable;
    };
    const Case cases[] = {
        {"a layout for every level", 6, false, 6},
        {"layout up to level 4", 4, true, 4},
    };
    for (const Case& c : cases) {
        LogLines log;
        StoreWorld w;
        Store store;
        store.money = 100000;
        store.layoutTop = c.layoutTop;
        w.Open(store);
        if (c.error) {
            EXPECT_EQ(
                log.Count(
                    "Upgrades/StoreSize reaches level 6, but Layout lays out levels 0..4 only"),
                1)
                << c.name;
            EXPECT_EQ(log.Count("store-size upgrade now stops at level 4"), 1) << c.name;
        } else {
            EXPECT_TRUE(log.lines.empty()) << c.name << ": " << log.lines[0];
        }
        // The same eight clicks as in the printers' test, here on the store size; the dearest run
        // costs 10500 of the 100000 coins, so money is not what stops it.
        for (int i = 0; i < 8; ++i) w.Click(3);
        EXPECT_EQ(w.Upgrade(3).level, c.reachable) << c.name;
        // The store ends in the last layout it has, with its objects on, rather than in a level
        // with nothing to show.
        EXPECT_TRUE(w.Active("Layout/L" + std::to_string(c.reachable))) << c.name;
        EXPECT_TRUE(w.ButtonOf(3).maxed->GetGameObject().ActiveSelf()) << c.name;
        // No purchase met a missing level: the layout reported nothing.
        EXPECT_EQ(log.Count("has no stand-in objects"), 0) << c.name;
    }
}

}  // namespace
