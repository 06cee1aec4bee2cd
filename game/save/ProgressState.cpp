/*
 * Turns a running store into a ProgressData record and a record back into a store. CaptureProgress
 * reads the world, CheckProgress holds a record against a world, and ApplyProgress rebuilds the
 * store from it. ApplyProgress indexes the record's lists without range tests, so it needs a
 * record that CheckProgress accepted for the same world. Objects are identified by their scene
 * path, shirts by the position of their printer's design in the record's design list.
 * CaptureStaffRates estimates flows per minute for the record, and SettleShelves puts the net
 * result of sales and deliveries on the shelves.
 */
#include "game/save/ProgressState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/Nav.h"
#include "engine/paint/PaintableTexture.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "game/core/GameManager.h"
#include "game/customers/CustomerBehaviourParameters.h"
#include "game/customers/CustomersGenerationManager.h"
#include "game/guide/GuideArrow.h"
#include "game/player/PlayerMovement.h"
#include "game/print/MerchandiseSelectionManager.h"
#include "game/print/PatternColorSelectionManager.h"
#include "game/print/PatternSelectionManager.h"
#include "game/print/SolidPainter.h"
#include "game/save/DesignRecorder.h"
#include "game/save/GoalsState.h"
#include "game/staff/Cashier.h"
#include "game/staff/HelperUpgrade.h"
#include "game/staff/StaffMember.h"
#include "game/staff/Stocker.h"
#include "game/store/StoreCounter.h"
#include "game/store/StoreCountersManager.h"
#include "game/store/StoreRoom.h"
#include "game/store/StoreShelfWanderPoints.h"
#include "game/store/StoreSizeManager.h"
#include "game/store/printers/PrintersManager.h"
#include "game/store/stack/Carrier.h"
#include "game/store/stack/ShelfController.h"
#include "game/store/stack/ShelfStacker.h"
#include "game/ui/MoneyUI.h"
#include "game/upgrades/UpgradeCapacity.h"
#include "game/upgrades/UpgradeStoreSize.h"
#include "game/upgrades/UpgradesManager.h"
#include "game/zones/ActivatePrinterZone.h"
#include "game/zones/PaySpot.h"

namespace Orvane::Save {

using PrintSystem::Patterns::PatternColorSelectionManager;
using PrintSystem::Patterns::PatternSelectionManager;
using PrintSystem::Selections::MerchandiseSelectionManager;
using StoreSystem::Printers::PrinterController;
using StoreSystem::Printers::PrintersManager;
using StoreSystem::StackSystem::Carrier;
using StoreSystem::StackSystem::ShelfController;
using StoreSystem::StackSystem::StackableShirt;
using UpgradeSystem::UpgradeBase;
using UpgradeSystem::UpgradesManager;

namespace {

// The most shirts one place may hold in a file this game reads; far above what play reaches.
constexpr int32_t MAX_SHIRTS_IN_ONE_PLACE = 10000;

// Collects one T from each object that has it and is not being destroyed, in the world's object
// order. Inactive objects are included, so a caller that wants just the active ones tests for that
// itself. The result is a separate list, which lets callers make or destroy objects while they
// walk it.
template <class T>
std::vector<T*> Every(const Engine::World& world) {
    std::vector<T*> out;
    for (const auto& o : world.Objects())
        if (!o->IsDestroying())
            if (T* c = o->GetComponent<T>()) out.push_back(c);
    return out;
}

// The scene's one component of type T, active or not; null when there is none.
template <class T>
T* Find(const Engine::World& world) {
    return world.FindObjectOfTypeIncludingInactive<T>();
}

// Helpers have carriers too, so the one on or below the object with PlayerMovement is looked for
// first. Any carrier in the scene is the fallback for a store without such an object; null means
// there is none at all.
Carrier* PlayerCarrier(const Engine::World& world) {
    for (const auto& o : world.Objects())
        if (o->GetComponent<PlayerSystem::PlayerMovement>())
            if (Carrier* c = o->GetComponentInChildren<Carrier>(true)) return c;
    return Find<Carrier>(world);
}

// Keeps the order of the manager's list and drops empty references. CaptureProgress numbers the
// designs in this order. Without a manager the list is empty and the callers' loops do nothing.
std::vector<PrinterController*> Printers() {
    std::vector<PrinterController*> out;
    if (const PrintersManager* m = PrintersManager::Instance.Get())
        for (const auto& ref : m->printerControllers)
            if (ref) out.push_back(ref.Get());
    return out;
}

// Both parts are needed: a preset without a material, or the reverse, counts as no design, and
// such a printer is left out of records and rates.
bool HasDesign(const PrinterController& p) {
    return p.merchandisePreset && p.shirtMaterial;
}

// Index of the design whose printer printed `shirt`, or -1.
int32_t DesignOf(const StackableShirt& shirt, const std::vector<PrinterController*>& designed) {
    // A shirt whose printer is gone gives a null pointer, which is not in the list, so it ends as
    // -1 like a shirt of an undesigned printer.
    auto at = std::find(designed.begin(), designed.end(), shirt.parentPrinter.Get());
    return at == designed.end() ? -1 : static_cast<int32_t>(at - designed.begin());
}

// The scene path is the identity written to the file. Renaming or moving the object in the scene
// therefore makes older records fail to find it, and CheckProgress refuses them.
UpgradeBase* UpgradeAt(const std::string& path) {
    if (const UpgradesManager* m = UpgradesManager::Instance.Get())
        for (const auto& ref : m->upgrades)
            if (ref && ref->GetGameObject().Path() == path) return ref.Get();
    return nullptr;
}

// Searches the manager's list rather than the scene, so a printer the manager does not hold is not
// found even if it exists.
PrinterController* PrinterAt(const std::string& path) {
    for (PrinterController* p : Printers())
        if (p->GetGameObject().Path() == path) return p;
    return nullptr;
}

// Inactive shelves are found as well, which CheckProgress relies on: a shelf may belong to a store
// size that has not been applied yet.
ShelfController* ShelfAt(const Engine::World& world, const std::string& path) {
    for (ShelfController* s : Every<ShelfController>(world))
        if (s->GetGameObject().Path() == path) return s;
    return nullptr;
}

// Also finds objects by a base type: asked for a StaffMember it returns cashiers and stockers,
// which callers then tell apart with dynamic_cast.
template <class T>
T* ComponentAt(const Engine::World& world, const std::string& path) {
    for (T* c : Every<T>(world))
        if (c->GetGameObject().Path() == path) return c;
    return nullptr;
}

// The helper upgrade a pay spot sells, or null for a spot that hires.
Staff::HelperUpgrade* UpgradeSoldAt(const Engine::World& world, const Zones::PaySpot& spot) {
    for (Staff::HelperUpgrade* u : Every<Staff::HelperUpgrade>(world))
        if (u->spot.Get() == &spot) return u;
    return nullptr;
}

// A level outside the table has capacity 0, so a record with such a level passes only with empty
// hands. With the table {5, 8}, level 1 gives 8 and level 2 gives 0.
int32_t CapacityAt(const UpgradeSystem::UpgradeCapacity& u, int32_t level) {
    if (level < 0 || static_cast<size_t>(level) >= u.capacityPerLevel.size()) return 0;
    return u.capacityPerLevel[static_cast<size_t>(level)];
}

// Rebuilds a printer's material from the saved pixels. The material is cloned before its texture
// is replaced, because the renderer's shared one may be in use by other objects. The caller owns
// the result, and it is never null: without a renderer or material a plain new one is used.
std::shared_ptr<Engine::Material> DesignMaterial(const PrintSystem::MerchandisePreset& preset,
                                                 const DesignData& d) {
    std::shared_ptr<Engine::Material> material;
    // The same start as a printing visit's: a copy of the flat piece's material.
    if (const Engine::GameObject* flat = preset.flat.Get()) {
        // The renderer beside the paintable texture is preferred, as that is the surface designs
        // are painted on; any renderer below the flat piece serves otherwise.
        const Engine::Renderer* renderer = nullptr;
        if (const auto* paintable = flat->GetComponentInChildren<Engine::PaintableTexture>(true))
            renderer = paintable->GetGameObject().GetComponent<Engine::Renderer>();
        if (!renderer) renderer = flat->GetComponentInChildren<Engine::Renderer>(true);
        if (renderer && renderer->SharedMaterial()) material = renderer->SharedMaterial()->Clone();
    }
    if (!material) material = std::make_shared<Engine::Material>();
    // The runs were checked with the file; decoding cannot fail here.
    std::vector<uint8_t> pixels;
    std::string error;
    const TextureData& t = d.texture;
    // The sizes are widened before multiplying so that the byte count, four per pixel, cannot
    // overflow 32 bits. A 512x512 texture, for example, needs 1048576 bytes.
    DecodePixels(t.runs, static_cast<uint64_t>(t.width) * static_cast<uint64_t>(t.height) * 4,
                 pixels, error);
    auto texture = std::make_shared<Engine::Texture2D>(t.width, t.height);
    if (pixels.size() == static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4)
        std::memcpy(texture->Data(), pixels.data(), pixels.size());
    // The pixels were written through the raw data pointer, so the texture has to be told that its
    // content is new.
    texture->MarkChanged();
    material->SetTexture("_MainTex", std::move(texture));
    return material;
}

// Whether the record `d` has the room `room` open.
bool OpenIn(const ProgressData& d, const StoreSystem::StoreRoom& room) {
    // A room that the record does not list counts as closed.
    const std::string path = room.GetGameObject().Path();
    return std::any_of(d.rooms.begin(), d.rooms.end(),
                       [&](const RoomData& r) { return r.open && r.room == path; });
}

// Whether `object` is part of the store once it has the size `level` and the rooms `d` opens:
// objects that stand for a size are there at that size only, objects added by a size from that
// size on, objects a room adds while it is open.
bool InStoreAt(const Engine::World& world, const Engine::GameObject& object, int32_t level,
               const ProgressData& d) {
    const auto* sizes = StoreSystem::StoreSizeManager::Instance.Get();
    const std::vector<StoreSystem::StoreRoom*> rooms = Every<StoreSystem::StoreRoom>(world);
    for (const Engine::GameObject* o = &object; o;
         o = o->GetTransform().Parent() ? &o->GetTransform().Parent()->GetGameObject() : nullptr) {
        bool decided = false;
        for (const StoreSystem::StoreRoom* room : rooms)
            if (!decided && room->Adds(*o)) {
                if (!OpenIn(d, *room)) return false;
                decided = true;
            }
        if (sizes) {
            const auto& standIns = sizes->fullyReplaceableObjectsPerStoreSizeLevel;
            // The index in this list is the size itself. At level 2 the object at index 1 is
            // absent, while an object added at size 1 is still there, since additions stay for all
            // larger sizes.
            for (size_t k = 0; k < standIns.size() && !decided; ++k)
                if (standIns[k].Get() == o) {
                    if (static_cast<int32_t>(k) != level) return false;
                    decided = true;
                }
            for (const auto& [k, added] : sizes->objectsAddedPerStoreSizeLevel.entries)
                for (const auto& ref : added)
                    if (!decided && ref.Get() == o) {
                        if (k > level) return false;
                        decided = true;
                    }
        }
        // No rule changes this object, so its own active flag is the answer.
        if (!decided && !o->ActiveSelf()) return false;
    }
    return true;
}

// Whether the player may stand at `p`: on the navigation mesh (which leaves out the furniture),
// within a step of it. Without navigation only the declared bounds hold.
bool OnTheFloor(Engine::World& world, const glm::vec3& p) {
    auto* nav = world.FindService<Engine::NavigationWorld>();
    if (!nav) return true;
    // In the first frame the mesh may not be built yet: it is built now, once, for the check.
    if (!nav->HasMesh()) nav->Rescan();
    if (!nav->HasMesh()) return true;
    glm::vec3 on;
    // The nearest mesh point must then be close in both directions, measured apart: 0.35 sideways
    // and 0.6 in height. A point 0.3 to the side and 0.5 lower passes; one 0.4 to the side fails
    // even at the same height.
    if (!nav->NearestPoint(p, on, 0.5f)) return false;
    const glm::vec2 side(on.x - p.x, on.z - p.z);
    return glm::length(side) <= 0.35f && std::abs(on.y - p.y) <= 0.6f;
}

}  // namespace

// Counts the inactive shelves too. SettleShelves uses the sum as the limit of what can be sold,
// and SellFromShelves walks the same shelves, so the two have to agree.
int ShelvedShirts(const Engine::World& world) {
    int n = 0;
    for (const ShelfController* s : Every<ShelfController>(world)) n += s->Count();
    return n;
}

// Empties the shelves one after the other in object order, not evenly. The result is the number
// really taken, which is below `count` when the shelves run out and 0 for a zero or negative
// `count`.
int SellFromShelves(Engine::World& world, int count) {
    int sold = 0;
    for (ShelfController* s : Every<ShelfController>(world)) {
        while (sold < count && s->HasShirts()) {
            Engine::Ref<Orvane::StoreSystem::StackSystem::ShirtSource> printer;
            s->TakeNewestShirt(printer);
            ++sold;
        }
    }
    return sold;
}

// Estimates how many shirts the store prints, shelves and sells per minute from its present state,
// without simulating anything. Whatever is missing, such as a manager, a zone or a hired helper,
// leaves its rate at the starting value instead of failing. Each divisor is tested or given a
// lower limit first, so a zero duration cannot produce an infinite rate that CheckProgress would
// refuse.
StaffRatesData CaptureStaffRates(const Engine::World& world) {
    StaffRatesData r;
    const auto* counters = StoreSystem::StoreCountersManager::Instance.Get();
    const float sellSeconds = counters ? counters->sellDuration : 0.0f;
    std::vector<glm::vec3> zones, spots;
    for (PrinterController* p : Printers())
        if (HasDesign(*p)) {
            // One cycle yields a batch of patternsCount shirts, taken as at least 1. A batch of 3
            // and a cycle of 6 seconds give 3 * 60 / 6 = 30 shirts a minute, added up over the
            // designed printers.
            const GameManager* game = GameManager::Instance.Get();
            const float batch = game ? static_cast<float>(std::max(1, game->patternsCount)) : 1.0f;
            if (p->CycleDuration() > 0.0f) r.printedPerMinute += batch * 60.0f / p->CycleDuration();
            if (const Engine::GameObject* zone = p->shirtsZoneData.zone.Get())
                zones.push_back(zone->GetTransform().Position());
        }
    if (const auto* points = StoreSystem::StoreShelfWanderPointsManager::Instance.Get())
        for (const auto& ref : points->storeShelfWanderPoints)
            if (ref && ref->GetGameObject().ActiveInHierarchy())
                spots.push_back(ref->GetTransform().Position());
    // A stocker's round: from an average shirts zone to an average shelf and back.
    float trip = 0.0f;
    // Sums the floor distance of each pair of zone and spot, leaving height out. The sum is then
    // divided by the number of pairs and doubled for the way back: one zone with spots 4 and 6
    // away gives 2 * 10 / 2 = 10.
    for (const glm::vec3& a : zones)
        for (const glm::vec3& b : spots) trip += glm::length(glm::vec2(a.x - b.x, a.z - b.z));
    if (!zones.empty() && !spots.empty())
        trip = 2.0f * trip / static_cast<float>(zones.size() * spots.size());
    for (const Staff::StaffMember* helper : Every<Staff::StaffMember>(world)) {
        if (!helper->Hired()) continue;
        if (const auto* cashier = dynamic_cast<const Staff::Cashier*>(helper)) {
            // A cashier counts only at an active counter. With a sale of 2 seconds and a pace of
            // 1.5 it adds 60 * 1.5 / 2 = 45 sales a minute.
            const StoreSystem::StoreCounter* counter = cashier->counter.Get();
            if (counter && counter->GetGameObject().ActiveInHierarchy() && sellSeconds > 0.0f)
                r.cashierSalesPerMinute += 60.0f * cashier->Pace() / sellSeconds;
        } else if (const auto* stocker = dynamic_cast<const Staff::Stocker*>(helper)) {
            // Walking both ways, a second to take the shirts and one frame per shirt to shelve.
            const float seconds = trip / std::max(0.1f, stocker->Speed()) + 1.0f +
                                  static_cast<float>(stocker->Capacity()) / 60.0f;
            // Without a zone or a spot the trip is 0 and the round would look very short, so no
            // rate is added. With a trip of 12, speed 3 and capacity 6 a round takes 4 + 1 + 0.1 =
            // 5.1 seconds, about 70.6 shirts a minute.
            if (!zones.empty() && !spots.empty())
                r.stockerShirtsPerMinute +=
                    60.0f * static_cast<float>(stocker->Capacity()) / seconds;
        }
    }
    const auto* generator = CustomerSystem::CustomersGenerationManager::Instance.Get();
    const auto* behaviour = CustomerSystem::CustomerBehaviourParameters::Instance.Get();
    // A new customer every 4 seconds, half of whom buy, gives 60 / 4 * 0.5 = 7.5 buyers a minute.
    // The share is clamped to 0..1, and without behaviour parameters every customer counts as a
    // buyer.
    if (generator && generator->generationCooldown > 0.0f)
        r.buyersPerMinute = 60.0f / generator->generationCooldown *
                            (behaviour ? std::clamp(behaviour->buyPercentage, 0.0f, 1.0f) : 1.0f);
    // The room the stockers fill the shelves to (none without a stocker).
    int layers = 0;
    for (const Staff::Stocker* stocker : Every<Staff::Stocker>(world))
        if (stocker->Hired())
            if (const auto* stacker =
                    stocker->GetComponent<StoreSystem::StackSystem::ShelfStacker>())
                layers = std::max(layers, stacker->fillLayers);
    // The highest fill of the hired stockers applies to all active shelves. A 4x2 shelf filled 3
    // layers high has 24 places; with 20 shirts on it 4 are left. A shelf piled higher than that
    // adds 0, so it does not eat into the room of the others.
    for (const ShelfController* shelf : Every<ShelfController>(world))
        if (shelf->GetGameObject().ActiveInHierarchy())
            r.shelfRoom +=
                std::max(0, shelf->dimensions.x * shelf->dimensions.y * layers - shelf->Count());
    return r;
}

// Only the difference of the two flows touches the shelves, limited by what lies there and by
// `room`. With 12 sold, 20 brought and room for 5, the change of 8 becomes 5. With 30 sold, 10
// brought and 15 on the shelves, -20 becomes -15 and the shelves end empty.
void SettleShelves(Engine::World& world, int sold, int brought, int room) {
    const int change = std::clamp(brought - sold, -ShelvedShirts(world), std::max(0, room));
    if (change < 0) {
        SellFromShelves(world, -change);
        return;
    }
    std::vector<PrinterController*> designed;
    for (PrinterController* p : Printers())
        if (HasDesign(*p)) designed.push_back(p);
    // Every new shirt needs a printer to make it, so a store without designs gets no deliveries.
    if (designed.empty()) return;
    for (int i = 0; i < change; ++i) {
        // The emptiest active shelf is looked up again for each shirt because the last one changed
        // the counts. On a tie the first in object order wins, so equal shelves fill in turn.
        ShelfController* emptiest = nullptr;
        for (ShelfController* shelf : Every<ShelfController>(world))
            if (shelf->GetGameObject().ActiveInHierarchy() &&
                (!emptiest || shelf->Count() < emptiest->Count()))
                emptiest = shelf;
        if (!emptiest) return;
        // The designs take turns: with two of them, shirts 0, 2 and 4 come from the first and 1, 3
        // and 5 from the second. A printer that returns no shirt loses its turn, and fewer shirts
        // arrive.
        if (StackableShirt* shirt = designed[static_cast<size_t>(i) % designed.size()]->MakeShirt())
            emptiest->PlaceOnShelf(*shirt);
    }
}

// Reads the whole store into a new record and changes nothing in the world. The designs come first
// because all shirts are written as indices into them. Shirts on shelves and in stacks are noted
// in `placed` on the way, and what remains is counted as lying in the zones. The settings and the
// version are not set here.
ProgressData CaptureProgress(const Engine::World& world, const DesignRecorder* recorder) {
    ProgressData d;
    if (const GameManager* game = GameManager::Instance.Get()) d.money = game->money;
    if (const UpgradesManager* m = UpgradesManager::Instance.Get())
        for (const auto& ref : m->upgrades)
            if (ref) d.upgrades.push_back({ref->GetGameObject().Path(), ref->level});

    std::vector<PrinterController*> designed;
    for (PrinterController* p : Printers()) {
        if (!HasDesign(*p)) continue;
        const auto texture = p->shirtMaterial->GetTexture("_MainTex");
        // Skipped before either list grows, so that `designed` and d.designs stay parallel: index
        // n means the same printer in both. A shirt of a skipped printer gets index -1 and is not
        // saved.
        if (!texture || texture->Width() < 1) continue;
        designed.push_back(p);
        DesignData design;
        design.printer = p->GetGameObject().Path();
        if (const DesignChoices* c = recorder ? recorder->ChoicesOf(*p) : nullptr) {
            design.merchandise = c->merchandise;
            design.patterns = c->patterns;
            design.colors = c->colors;
        }
        // The merchandise is the printer's preset whatever the record says.
        if (const auto* merch = Find<MerchandiseSelectionManager>(world)) {
            const auto& list = merch->merchandisePresets;
            // The position in the selection list is what the file stores, so reordering that list
            // changes what older records mean. If the preset is not in the list, the recorder's
            // choice stands.
            auto at = std::find(list.begin(), list.end(), p->merchandisePreset);
            if (at != list.end()) design.merchandise = static_cast<int32_t>(at - list.begin());
        }
        design.texture.width = texture->Width();
        design.texture.height = texture->Height();
        design.texture.runs = EncodePixels(std::vector<uint8_t>(
            texture->Data(),
            texture->Data() + static_cast<size_t>(texture->Width()) * texture->Height() * 4));
        d.designs.push_back(std::move(design));
    }

    std::set<const StackableShirt*> placed;
    for (const ShelfController* s : Every<ShelfController>(world)) {
        // Empty shelves are written as well, along with those that are not part of the store yet.
        ShelfData shelf{s->GetGameObject().Path(), {}};
        for (const auto& ref : s->PiledShirts())
            if (const StackableShirt* shirt = ref.Get()) {
                // Noted before the design is looked up, so a shirt without a saved design is still
                // not mistaken for one in a zone.
                placed.insert(shirt);
                const int32_t design = DesignOf(*shirt, designed);
                if (design >= 0) shelf.shirts.push_back(design);
            }
        d.shelves.push_back(std::move(shelf));
    }
    if (const Carrier* carrier = PlayerCarrier(world)) {
        for (const auto& ref : carrier->stack)
            if (const StackableShirt* shirt = ref.Get()) {
                placed.insert(shirt);
                const int32_t design = DesignOf(*shirt, designed);
                if (design >= 0) d.carried.push_back(design);
            }
        d.playerPosition = carrier->GetGameObject().GetTransform().Position();
    }
    // Overrides the carrier's position, which may differ when the carrier is a child of the player
    // object.
    if (const auto* player = Find<PlayerSystem::PlayerMovement>(world))
        d.playerPosition = player->GetTransform().Position();
    for (const Staff::StaffMember* helper : Every<Staff::StaffMember>(world)) {
        // Being listed is what marks a helper as present: ApplyProgress activates every helper in
        // the list and leaves the others as they are.
        if (!helper->GetGameObject().ActiveSelf()) continue;
        HelperData h{helper->GetGameObject().Path(), {}};
        if (const Carrier* carrier = helper->GetComponent<Carrier>())
            for (const auto& ref : carrier->stack)
                if (const StackableShirt* shirt = ref.Get()) {
                    placed.insert(shirt);
                    const int32_t design = DesignOf(*shirt, designed);
                    if (design >= 0) h.carried.push_back(design);
                }
        d.helpers.push_back(std::move(h));
    }
    for (const Zones::PaySpot* spot : Every<Zones::PaySpot>(world))
        d.paySpots.push_back({spot->GetGameObject().Path(), spot->Offered(), spot->paid});
    for (const Staff::HelperUpgrade* u : Every<Staff::HelperUpgrade>(world))
        d.helperLevels.push_back({u->GetGameObject().Path(), u->level});
    d.staffRates = CaptureStaffRates(world);
    for (const StoreSystem::StoreRoom* room : Every<StoreSystem::StoreRoom>(world))
        d.rooms.push_back({room->GetGameObject().Path(), room->IsOpen()});
    // Every other shirt of a printer lies in (or flies to) its shirts zone.
    for (const StackableShirt* shirt : Every<StackableShirt>(world)) {
        // A shirt with a parent is attached to something and so does not lie loose in a zone, even
        // if no pile or stack listed it.
        if (placed.count(shirt) || shirt->GetTransform().Parent() != nullptr) continue;
        const int32_t design = DesignOf(*shirt, designed);
        // The index is in range because `designed` and d.designs grew together.
        if (design >= 0) ++d.designs[static_cast<size_t>(design)].zoneShirts;
    }
    if (const auto* guide = Find<UI::GuideArrow>(world))
        d.guideStep = static_cast<int32_t>(guide->Step());
    d.goals = CaptureGoals(world);
    return d;
}

// Tests a record against this store before anything is applied, so a bad file is refused while the
// world is still untouched. It stops at the first problem and describes it in `error`. The world
// must not have its designs yet, as a printer that already prints is refused. Limits that depend
// on purchases are taken from the levels in the record, not from the world, which still has the
// old ones.
bool CheckProgress(const Engine::World& world, const ProgressData& d, std::string& error) {
    // Sets the message and returns false, so that a check can report and leave in one statement.
    auto fail = [&error](std::string what) {
        error = std::move(what);
        return false;
    };
    if (d.money < 0) return fail("money is negative (" + std::to_string(d.money) + ")");
    const UpgradeSystem::UpgradeCapacity* capacity = nullptr;
    int32_t capacityLevel = 0;
    // Shared by the checks for duplicates; it has to be cleared before each new list, or a path
    // used in two lists would count as listed twice.
    std::set<std::string> seen;
    for (const UpgradeData& u : d.upgrades) {
        const UpgradeBase* upgrade = UpgradeAt(u.upgrade);
        if (!upgrade) return fail("no upgrade \"" + u.upgrade + "\" in this store");
        if (!seen.insert(u.upgrade).second)
            return fail("the upgrade \"" + u.upgrade + "\" is listed twice");
        if (u.level < 0 || u.level > upgrade->maxLevel)
            return fail("the upgrade \"" + u.upgrade + "\" is at level " + std::to_string(u.level) +
                        ", outside 0.." + std::to_string(upgrade->maxLevel));
        if (const auto* c = dynamic_cast<const UpgradeSystem::UpgradeCapacity*>(upgrade)) {
            capacity = c;
            capacityLevel = u.level;
        }
    }
    // An upgrade that came later than the file may be missing from it. One with savedSince 3 is
    // not asked for in a version 2 file, but its absence from a version 3 file is an error.
    if (const UpgradesManager* m = UpgradesManager::Instance.Get())
        for (const auto& ref : m->upgrades)
            if (ref && ref->savedSince <= d.version && !seen.count(ref->GetGameObject().Path()))
                return fail("the upgrade \"" + ref->GetGameObject().Path() + "\" is not listed");
    // The size the store will have once the record is applied; 0 when no size upgrade is listed.
    int32_t storeSize = 0;
    for (const UpgradeData& u : d.upgrades)
        if (dynamic_cast<const UpgradeSystem::UpgradeStoreSize*>(UpgradeAt(u.upgrade)))
            storeSize = u.level;
    const auto* merch = Find<MerchandiseSelectionManager>(world);
    const auto* patterns = Find<PatternSelectionManager>(world);
    const auto* colors = Find<PatternColorSelectionManager>(world);
    seen.clear();
    for (const DesignData& design : d.designs) {
        const std::string who = "the design of \"" + design.printer + "\"";
        const PrinterController* printer = PrinterAt(design.printer);
        if (!printer) return fail("no printer \"" + design.printer + "\" in this store");
        if (!seen.insert(design.printer).second) return fail(who + " is listed twice");
        if (HasDesign(*printer))
            return fail("the printer \"" + design.printer + "\" already prints");
        // Without the selection manager the count is 0, so every index fails the range test and
        // `merch` is not dereferenced after it.
        const size_t presets = merch ? merch->merchandisePresets.size() : 0;
        if (design.merchandise < 0 || static_cast<size_t>(design.merchandise) >= presets ||
            !merch->merchandisePresets[static_cast<size_t>(design.merchandise)])
            return fail(who + " names merchandise " + std::to_string(design.merchandise) + " of " +
                        std::to_string(presets));
        const size_t patternCount = patterns ? patterns->patternPresets.size() : 0;
        for (int32_t p : design.patterns)
            if (p < 0 || static_cast<size_t>(p) >= patternCount)
                return fail(who + " names pattern " + std::to_string(p) + ", but there are " +
                            std::to_string(patternCount));
        const size_t colorCount = colors ? colors->colors.size() : 0;
        // -1 is allowed beside the real indices. The count is cast to a signed type for this
        // reason: compared as unsigned, -1 would become a huge number and be refused.
        for (int32_t c : design.colors)
            if (c < -1 || c >= static_cast<int32_t>(colorCount))
                return fail(who + " names colour " + std::to_string(c) + ", but there are " +
                            std::to_string(colorCount));
        if (design.texture.width != PrintSystem::SolidPainter::TextureSize() ||
            design.texture.height != PrintSystem::SolidPainter::TextureSize())
            return fail(who + " has a " + std::to_string(design.texture.width) + "x" +
                        std::to_string(design.texture.height) + " texture; designs are " +
                        std::to_string(PrintSystem::SolidPainter::TextureSize()) +
                        " pixels square");
        // A zone without a positive maximum of its own falls back to the general limit.
        const int zoneLimit = printer->shirtsZoneData.maxShirts > 0
                                  ? printer->shirtsZoneData.maxShirts
                                  : MAX_SHIRTS_IN_ONE_PLACE;
        if (design.zoneShirts < 0 || design.zoneShirts > zoneLimit)
            return fail(who + " has " + std::to_string(design.zoneShirts) +
                        " shirts in its zone, which holds " + std::to_string(zoneLimit));
    }
    const auto designs = static_cast<int32_t>(d.designs.size());
    // ApplyProgress uses these numbers directly as indices, so this test is what keeps it inside
    // its list. With 2 designs just 0 and 1 pass, and with none any shirt is an error.
    auto checkShirts = [&](const std::vector<int32_t>& shirts, const std::string& where) {
        if (shirts.size() > static_cast<size_t>(MAX_SHIRTS_IN_ONE_PLACE))
            return fail(where + " holds " + std::to_string(shirts.size()) + " shirts");
        for (int32_t s : shirts)
            if (s < 0 || s >= designs)
                return fail(where + " holds a shirt of design " + std::to_string(s) +
                            ", but there are " + std::to_string(designs));
        return true;
    };
    // The rooms before the shelves: a shelf of a room is there only once the room is open.
    seen.clear();
    for (const RoomData& r : d.rooms) {
        if (!ComponentAt<StoreSystem::StoreRoom>(world, r.room))
            return fail("no room \"" + r.room + "\" beside this store");
        if (!seen.insert(r.room).second) return fail("the room \"" + r.room + "\" is listed twice");
    }
    seen.clear();
    for (const ShelfData& shelf : d.shelves) {
        const ShelfController* at = ShelfAt(world, shelf.shelf);
        if (!at) return fail("no shelf \"" + shelf.shelf + "\" in this store");
        // Only a shelf with shirts must exist at the saved size. CaptureProgress also lists the
        // empty shelves of sizes not bought yet, and refusing those would refuse ordinary saves.
        if (!shelf.shirts.empty() && !InStoreAt(world, at->GetGameObject(), storeSize, d))
            return fail("the shelf \"" + shelf.shelf + "\" holds shirts, but the store of size " +
                        std::to_string(storeSize) + " has no such shelf");
        if (!seen.insert(shelf.shelf).second)
            return fail("the shelf \"" + shelf.shelf + "\" is listed twice");
        if (!checkShirts(shelf.shirts, "the shelf \"" + shelf.shelf + "\"")) return false;
    }
    if (!checkShirts(d.carried, "the carried stack")) return false;
    // Both the table and the level belong to the capacity upgrade found in the record; if none is
    // listed, just the general limit holds.
    if (capacity && static_cast<int32_t>(d.carried.size()) > CapacityAt(*capacity, capacityLevel))
        return fail("the carried stack holds " + std::to_string(d.carried.size()) +
                    " shirts, above the capacity " +
                    std::to_string(CapacityAt(*capacity, capacityLevel)));
    if (!d.carried.empty() && !PlayerCarrier(world))
        return fail("this store has no player to carry shirts");
    // The position, the guide step and the sales figures are within their declared ranges; where
    // the player stands is judged once the store has its size (ApplyProgress).
    seen.clear();
    for (const UpgradeData& level : d.helperLevels) {
        const Staff::HelperUpgrade* u = ComponentAt<Staff::HelperUpgrade>(world, level.upgrade);
        if (!u) return fail("no helper upgrade \"" + level.upgrade + "\" in this store");
        if (!seen.insert(level.upgrade).second)
            return fail("the helper upgrade \"" + level.upgrade + "\" is listed twice");
        if (level.level < 0 || level.level > u->maxLevel)
            return fail("the helper upgrade \"" + level.upgrade + "\" is at level " +
                        std::to_string(level.level) + ", outside 0.." +
                        std::to_string(u->maxLevel));
    }
    seen.clear();
    for (const PaySpotData& spotData : d.paySpots) {
        const Zones::PaySpot* spot = ComponentAt<Zones::PaySpot>(world, spotData.spot);
        if (!spot) return fail("no pay spot \"" + spotData.spot + "\" in this store");
        if (!seen.insert(spotData.spot).second)
            return fail("the pay spot \"" + spotData.spot + "\" is listed twice");
        // A spot that sells a helper's level costs what that level costs.
        int32_t price = spot->price;
        // The level's price is asked for at the level in the record, because the world still has
        // the level from before. If the record does not list the upgrade, its present level is
        // used.
        if (const Staff::HelperUpgrade* u = UpgradeSoldAt(world, *spot)) {
            int32_t level = u->level;
            for (const UpgradeData& l : d.helperLevels)
                if (l.upgrade == u->GetGameObject().Path()) level = l.level;
            price = u->PriceAt(level);
        }
        // The full price itself is accepted; one coin more is not.
        if (spotData.paid < 0 || spotData.paid > price)
            return fail("the pay spot \"" + spotData.spot + "\" holds " +
                        std::to_string(spotData.paid) + " coins of its price " +
                        std::to_string(price));
    }
    seen.clear();
    for (const HelperData& h : d.helpers) {
        const Staff::StaffMember* helper = ComponentAt<Staff::StaffMember>(world, h.helper);
        if (!helper) return fail("no helper \"" + h.helper + "\" in this store");
        if (!seen.insert(h.helper).second)
            return fail("the helper \"" + h.helper + "\" is listed twice");
        if (!checkShirts(h.carried, "the stack of \"" + h.helper + "\"")) return false;
        const auto* stocker = dynamic_cast<const Staff::Stocker*>(helper);
        if (!h.carried.empty() && !stocker)
            return fail("the helper \"" + h.helper + "\" carries no shirts");
        if (stocker) {
            // The limit is the largest capacity over all levels, not that of the current level.
            // With {4, 6, 9} a stack of 9 passes at any level, and ApplyProgress widens the stack
            // to take it.
            int32_t most = 0;
            for (int32_t c : stocker->capacityByLevel) most = std::max(most, c);
            if (static_cast<int32_t>(h.carried.size()) > most)
                return fail("the stack of \"" + h.helper + "\" holds " +
                            std::to_string(h.carried.size()) + " shirts, above its most " +
                            std::to_string(most));
        }
    }
    if (d.settings.frameRate != 30 && d.settings.frameRate != 60)
        return fail("frame rate " + std::to_string(d.settings.frameRate) + " (30 or 60)");
    const StaffRatesData& rates = d.staffRates;
    // NaN must be caught by isfinite, as both comparisons after it are false for NaN and would let
    // it through.
    for (float v : {rates.cashierSalesPerMinute, rates.stockerShirtsPerMinute,
                    rates.printedPerMinute, rates.buyersPerMinute})
        if (!std::isfinite(v) || v < 0.0f || v > 100000.0f)
            return fail("the helpers' rates are out of range");
    if (rates.shelfRoom < 0 || rates.shelfRoom > 1000000)
        return fail("the shelves' room is out of range");
    return CheckGoals(world, d.goals, error);
}

// Rebuilds the store from a record that CheckProgress accepted; `recorder` may be null. The order
// matters: purchases and rooms create the places, designs make the printers able to produce
// shirts, and then shelves, player and helpers receive them. Objects the store lacks are passed
// over, but design indices are trusted to be in range.
void ApplyProgress(Engine::World& world, const ProgressData& d, DesignRecorder* recorder) {
    // Purchases first, one level at a time, as the player made them: the store grows step by
    // step and every effect is in force before the shirts come back.
    if (UpgradesManager* upgrades = UpgradesManager::Instance.Get()) {
        // Levels only rise here. From 0 to 3, OnUpgrade runs three times and sees level 1, 2 and
        // 3, since the level is raised before the call.
        for (const UpgradeData& u : d.upgrades)
            if (UpgradeBase* upgrade = UpgradeAt(u.upgrade))
                while (upgrade->level < u.level) {
                    ++upgrade->level;
                    upgrade->OnUpgrade();
                    // A maxed button keeps the labels of its last purchase, hidden.
                    upgrades->UpdateButtonsUI();
                }
        // Needed once more for a record without purchases, where the loop above never refreshed
        // the buttons.
        upgrades->UpdateButtonsUI();
    }
    // The rooms bought open next, before anything is laid on their shelves or floors.
    for (const RoomData& r : d.rooms)
        if (StoreSystem::StoreRoom* room = ComponentAt<StoreSystem::StoreRoom>(world, r.room))
            if (r.open) room->Restore();
    // Set after the purchases, so the saved sum is what remains whatever they did. The buttons are
    // refreshed last and so see this sum.
    if (GameManager* game = GameManager::Instance.Get()) game->money = d.money;
    if (UI::MoneyUI* label = UI::MoneyUI::Instance.Get()) label->ShowValueAtOnce();
    if (UpgradesManager* upgrades = UpgradesManager::Instance.Get())
        upgrades->UpdateButtonsInteractibility();

    const auto* merch = Find<MerchandiseSelectionManager>(world);
    std::vector<PrinterController*> designed;
    for (const DesignData& design : d.designs) {
        PrinterController* printer = PrinterAt(design.printer);
        // Pushed even when null, so that positions keep matching the design numbers in the record;
        // the loops that make shirts test for null.
        designed.push_back(printer);
        if (!printer || !merch) continue;
        const auto& preset = merch->merchandisePresets[static_cast<size_t>(design.merchandise)];
        printer->ActivatePrinter(preset, DesignMaterial(*preset, design));
        PrintSystem::PrintDesign choices;
        choices.merchandise = design.merchandise;
        choices.patterns = design.patterns;
        choices.colors = design.colors;
        // Hands the printer the choices behind the picture as well, since the material alone
        // carries just the finished pixels.
        printer->SetDesign(choices);
        // A designed printer has no activation zone any more, unless its zone stays for new
        // designs.
        for (Zones::ActivatePrinterZone* zone : Every<Zones::ActivatePrinterZone>(world))
            if (zone->printerController.Get() == printer && !zone->keepAfterDesign)
                world.Destroy(zone->GetGameObject());
        // The printer has its preset and material by now, which its shirts are made from.
        printer->PlaceShirtsInZone(design.zoneShirts);
        // Without this the next CaptureProgress would find no choices for the printer and write
        // the design without its patterns and colours.
        if (recorder)
            recorder->Remember(*printer, {design.merchandise, design.patterns, design.colors});
    }
    for (const ShelfData& shelfData : d.shelves) {
        ShelfController* shelf = ShelfAt(world, shelfData.shelf);
        if (!shelf) continue;
        // Shirts are made anew by their printer and laid down in the recorded order.
        for (int32_t design : shelfData.shirts)
            if (PrinterController* printer = designed[static_cast<size_t>(design)])
                if (StackableShirt* shirt = printer->MakeShirt()) shelf->PlaceOnShelf(*shirt);
    }
    Carrier* carrier = PlayerCarrier(world);
    auto* player = Find<PlayerSystem::PlayerMovement>(world);
    if (player) {
        // Asked only now because the purchases and rooms above decide where there is floor.
        if (OnTheFloor(world, d.playerPosition))
            player->GetTransform().SetPosition(d.playerPosition);
        else
            Engine::Log::Info(
                "progress: the saved place of the player is off the walkable floor; "
                "the player starts at the start");
    }
    // The player was moved by writing the transform, so physics is brought up to date before the
    // shirts are stacked.
    Engine::Physics::SyncTransforms();
    if (carrier)
        for (int32_t design : d.carried)
            if (PrinterController* printer = designed[static_cast<size_t>(design)])
                if (StackableShirt* shirt = printer->MakeShirt()) {
                    // The shirt starts where the carrier stands instead of where the printer made
                    // it.
                    shirt->GetTransform().SetPosition(carrier->GetTransform().Position());
                    carrier->AddShirtToStack(*shirt);
                }
    // Helpers: the levels with what the spots selling them hold, the other spots, then the hired
    // helpers walk in again with the shirts they carried.
    for (const UpgradeData& level : d.helperLevels)
        if (Staff::HelperUpgrade* u = ComponentAt<Staff::HelperUpgrade>(world, level.upgrade)) {
            // Stays null when the upgrade has no spot or the record does not list it; the upgrade
            // is then restored as not offered, with 0 coins paid.
            const PaySpotData* sold = nullptr;
            if (const Zones::PaySpot* spot = u->spot.Get())
                for (const PaySpotData& p : d.paySpots)
                    if (p.spot == spot->GetGameObject().Path()) sold = &p;
            u->Restore(level.level, sold && sold->offered, sold ? sold->paid : 0);
        }
    // Spots that sell a helper upgrade were handled through the upgrade above and are left out
    // here, so their state is not restored twice.
    for (const PaySpotData& spotData : d.paySpots)
        if (Zones::PaySpot* spot = ComponentAt<Zones::PaySpot>(world, spotData.spot))
            if (!UpgradeSoldAt(world, *spot)) spot->Restore(spotData.offered, spotData.paid);
    for (const HelperData& h : d.helpers) {
        Staff::StaffMember* helper = ComponentAt<Staff::StaffMember>(world, h.helper);
        if (!helper) continue;
        // Activated before the test below, so that helpers without a stack, such as cashiers,
        // return as well.
        helper->GetGameObject().SetActive(true);
        auto* stocker = dynamic_cast<Staff::Stocker*>(helper);
        Carrier* stack = helper->GetComponent<Carrier>();
        if (!stocker || !stack) continue;
        // Widened to the saved stack if need be: with capacity 4 and 6 shirts carried it becomes
        // 6, so that all of them find a place.
        stack->maxCapacity =
            std::max<int32_t>(stocker->Capacity(), static_cast<int32_t>(h.carried.size()));
        for (int32_t design : h.carried)
            if (PrinterController* printer = designed[static_cast<size_t>(design)])
                if (StackableShirt* shirt = printer->MakeShirt()) {
                    shirt->GetTransform().SetPosition(helper->GetTransform().Position());
                    stack->AddShirtToStack(*shirt);
                }
    }
    // The goals last: an order drawn anew draws from the merchandise and patterns now owned. A file
    // older than the goals leaves them as a new game starts them.
    if (d.version >= 3) ApplyGoals(world, d.goals);
    // Resumed at the very end, when the store the guide points into is complete.
    if (auto* guide = Find<UI::GuideArrow>(world))
        guide->ResumeAt(static_cast<UI::GuideStep>(d.guideStep));
}

}  // namespace Orvane::Save
