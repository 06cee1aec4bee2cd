/*
 * Builds a complete store scene as JSON text and stocks its shelves, so that a test changes only
 * the settings it cares about. A test fills in StoreOptions, StoreScene pastes those values into
 * the scene through Substitute, and the test loads the resulting text into its world. FillShelf
 * comes after loading, because it needs a live ShelfController to put shirts on. By default the
 * scene allows no customers and leaves the counter unsupervised, so a test has to switch on the
 * traffic and service it wants.
 */
#pragma once
// A small store for the customer tests: a floor with a navigation mesh, one shelf with its
// browsing spot, one counter, the entrance, exit and deletion point, and every manager.

#include <map>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/data/Instantiate.h"
#include "game/store/stack/ShelfController.h"
#include "game/store/stack/StackableShirt.h"
#include "support/TestScene.h"

namespace CustomersTest {

// Replaces each ${KEY} in the text with its value. Keys are handled in the map's sorted order, so
// a value that contains the token of a later key is expanded too. Tokens without an entry in the
// map stay in the text as they are.
inline std::string Substitute(std::string text, const std::map<std::string, std::string>& values) {
    for (auto& [key, value] : values) {
        std::string token = "${" + key + "}";
        // The search resumes behind the inserted value, not at its start. A value that contains
        // its own token would otherwise be replaced again without end.
        for (size_t at = text.find(token); at != std::string::npos;
             at = text.find(token, at + value.size()))
            text.replace(at, token.size(), value);
    }
    return text;
}

// Each field is pasted into the JSON as it stands, so it must be a valid JSON fragment for its
// place: a bare number, true or false, or a bracketed pair such as [0.5, 0.5]. The strings are not
// checked here, and a malformed one shows up only when the scene is loaded.
struct StoreOptions {
    // With zero customers allowed, a test that only needs the store's furniture is not disturbed
    // by generated shoppers.
    std::string maxCustomers = "0";
    std::string cooldown = "1";
    std::string sellDuration = "2";
    std::string observe = "[0.5, 0.5]";
    std::string buy = "1";
    std::string cont = "0";
    std::string males = "0.5";
    std::string supervised = "false";
    std::string floor = "true";  // false: no navigation mesh, agents never arrive
};

// Layout (metres, y up): entrance (-6, 0, -4), exit (6, 0, -4), deletion point (8, 0, -8),
// generation point (0, 0, -8); shelf at (0, 0, 5) with its spot at (0, 0, 3); counter queue from
// (5, 0, 2) stepping (0, 0, -1.2).
inline std::string StoreScene(const StoreOptions& o) {
    // A raw string keeps the JSON quotes readable. Each placeholder in it needs an entry of the
    // same name in the map below. Child positions are relative to their parent: the counter at (5,
    // 0, 4) with its Queue child at (0, 0, -2) puts the first customer at (5, 0, 2), and the next
    // one at (5, 0, 0.8).
    return Substitute(R"({"objects": [
  {"name": "Floor", "active": ${FLOOR}, "position": [0, -0.05, 0], "components": [{"type": "NavSurface", "size": [24, 0.1, 24]}]},
  {"name": "Managers", "components": [
    {"type": "GameManager", "moneyGainRange": [5, 8]},
    {"type": "StoreAccesswaysManager", "deletionPoint": "#del", "entrances": ["#in"], "exits": ["#out"]},
    {"type": "StoreShelfWanderPointsManager", "storeShelfWanderPoints": ["#spot:StoreShelfWanderPoint"]},
    {"type": "StoreCountersManager", "sellDuration": ${SELL}, "storeCounters": ["#counter:StoreCounter"]},
    {"type": "CustomersGenerationManager", "maxCustomers": ${MAX}, "generationCooldown": ${COOLDOWN},
     "maleCustomerTemplate": "template:customers/customer.json",
     "femaleCustomerTemplate": "template:customers/customer_female.json",
     "generationPoint": "#gen", "shelfControllers": ["#shelf:ShelfController"]},
    {"type": "CustomerBehaviourParameters", "minMaxObserveTime": ${OBSERVE}, "buyPercentage": ${BUY},
     "willContinueShoppingPercentage": ${CONT}},
    {"type": "CustomizationManager", "malesPercentage": ${MALES}, "spectaclesPercentage": 0.5}]},
  {"id": "in", "name": "Entrance", "position": [-6, 0, -4]},
  {"id": "out", "name": "Exit", "position": [6, 0, -4]},
  {"id": "del", "name": "Deletion", "position": [8, 0, -8]},
  {"id": "gen", "name": "Generation", "position": [0, 0, -8]},
  {"id": "shelf", "name": "Shelf", "position": [0, 0, 5], "components": [
    {"type": "ShelfController", "observePoint": "#shelf/Observe", "firstSlot": "#shelf/Slot", "dimensions": [2, 2, 4]}],
   "children": [{"name": "Observe", "position": [0, 1, 0]}, {"name": "Slot", "position": [0, 1, 0]}]},
  {"id": "spot", "name": "ShelfSpot", "position": [0, 0, 3], "components": [
    {"type": "StoreShelfWanderPoint", "shelfController": "#shelf:ShelfController", "size": [1, 1, 0.4]}]},
  {"id": "counter", "name": "Counter", "position": [5, 0, 4], "components": [
    {"type": "StoreCounter", "isSupervised": ${SUPERVISED}, "queueFirstSpot": "#counter/Queue", "offsetPerCustomer": [0, 0, -1.2]},
    {"type": "StoreCounterAnimator", "directionalMoneyTemplate": "template:customers/money.json",
     "directionalMoneyLocalPosition": [0, 1.5, 0], "cashRegister": "#counter/Register", "timerText": "#counter/Label:WorldText"},
    {"type": "RadialFillTimerUI", "storeCounter": "#counter:StoreCounter", "spriteRenderer": "#counter/Arc:MeshRenderer"}],
   "children": [
    {"name": "Queue", "position": [0, 0, -2]},
    {"name": "Register", "position": [0, 1, 0]},
    {"name": "Label", "position": [0, 2.5, 0], "components": [{"type": "WorldText", "text": ""}]},
    {"name": "Arc", "position": [0, 0.02, -2], "components": [{"type": "MeshRenderer",
      "mesh": {"shape": "box", "size": [1, 0.01, 1]}, "material": "asset:customers/arc.json"}]}]}
]})",
                      {{"FLOOR", o.floor},
                       {"SELL", o.sellDuration},
                       {"MAX", o.maxCustomers},
                       {"COOLDOWN", o.cooldown},
                       {"OBSERVE", o.observe},
                       {"BUY", o.buy},
                       {"CONT", o.cont},
                       {"MALES", o.males},
                       {"SUPERVISED", o.supervised}});
}

// Lays n shirts of the fixture template on a shelf.
inline void FillShelf(TestSupport::TestWorld& t,
                      Orvane::StoreSystem::StackSystem::ShelfController& shelf, int n) {
    // The assertions below leave only this helper when they fail, and the calling test carries on.
    // A caller that depends on a full shelf has to check for it. With n at zero or less the
    // template is still fetched, but nothing is laid down.
    std::vector<Engine::LoadError> errors;
    Engine::GameObject* source = t.assets.Template("customers/shirt.json", errors);
    // The error list may be empty even if there is no template, so its first entry is read only
    // after that check.
    ASSERT_NE(source, nullptr) << (errors.empty() ? "" : errors[0].ToString());
    for (int i = 0; i < n; ++i) {
        // Each pass makes its own copy, so the shelf receives n separate shirts and the shared
        // template is never placed itself.
        Engine::GameObject& copy = Engine::Instantiate(*source);
        auto* shirt = copy.GetComponent<Orvane::StoreSystem::StackSystem::StackableShirt>();
        ASSERT_NE(shirt, nullptr);
        shelf.AddToShelf(*shirt);
    }
}

}  // namespace CustomersTest
