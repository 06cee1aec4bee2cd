// The shipped store at every store size, grown the way a player grows it (money, then the
// store-size upgrade bought once per level, each purchase re-scanning the navigation mesh):
// customers can walk from the entrances to every browsing spot, queue spot, exit and the deletion
// point; the player's body walks to every shelf's put-down range and into every zone; the longest
// queue the customer limit allows stays inside the room; and customers stand on the floor.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <glm/glm.hpp>

#include "content/ShippedGame.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/Instantiate.h"
#include "engine/input/Input.h"
#include "engine/nav/Nav.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "game/core/GameManager.h"
#include "game/customers/CustomerController.h"
#include "game/customers/CustomersGenerationManager.h"
#include "game/store/StoreAccesswaysManager.h"
#include "game/store/StoreCounter.h"
#include "game/store/StoreCountersManager.h"
#include "game/store/StoreRoom.h"
#include "game/store/StoreShelfWanderPoints.h"
#include "game/store/stack/ShelfController.h"
#include "game/store/stack/ShelfStacker.h"
#include "game/store/stack/StackableShirt.h"
#include "game/upgrades/UpgradeStoreSize.h"
#include "game/upgrades/UpgradesManager.h"
#include "game/zones/PaySpot.h"
#include "game/zones/ZoneBase.h"

namespace {

using ContentTest::AllOf;
using ContentTest::DT;
using ContentTest::ShippedGame;
using Orvane::StoreSystem::StoreCounter;
using Orvane::StoreSystem::StoreShelfWanderPoint;
using Orvane::StoreSystem::StackSystem::ShelfController;

// Store-size levels 0 (as the game starts) to the upgrade's maximum; one case per level, and
// one more (ROOM_OPEN) for the largest store with its second room bought.
constexpr int LEVELS = 7;
constexpr int ROOM_OPEN = LEVELS;
// How far a walk may end from the point it was meant for (the mesh's cells are 0.1 m).
constexpr float ARRIVAL = 0.1f;
// The floor of the store is at height 0.
constexpr float FLOOR_Y = 0.0f;
constexpr float ON_FLOOR = 0.01f;

std::string Str(const glm::vec3& v) {
    std::ostringstream s;
    s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return s.str();
}

float Flat(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// A box collider's extent in world space (the store's boxes are not turned).
struct Extent {
    glm::vec3 lo, hi;
};
Extent WorldBox(const Engine::BoxCollider& box) {
    const glm::mat4& m = box.GetTransform().LocalToWorld();
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (int i = 0; i < 8; ++i) {
        glm::vec3 corner =
            box.center +
            box.size * 0.5f * glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        glm::vec3 w(m * glm::vec4(corner, 1.0f));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return {lo, hi};
}

// The shipped game grown to a store-size level: money enough, then the store-size upgrade bought
// through the upgrades manager once per level, as its button does; at ROOM_OPEN the largest
// store, and then its second room bought on its pay spot.
class GrownStore {
public:
    explicit GrownStore(int stage) {
        const int level = std::min(stage, LEVELS - 1);
        game.Step(1, DT);  // start-up: the upgrades apply their scene levels
        for (auto* u : AllOf<Orvane::UpgradeSystem::UpgradeStoreSize>(game.world)) storeSize = u;
        manager = Orvane::UpgradeSystem::UpgradesManager::Instance.Get();
        if (!storeSize || !manager || !Orvane::GameManager::Instance.Get()) {
            ADD_FAILURE()
                << "the game scene has no store-size upgrade, upgrades manager or game manager";
            return;
        }
        for (int i = 0; i < level; ++i) {
            Orvane::GameManager::Instance->money = 1'000'000;
            manager->TryUpgrade(*storeSize);
        }
        EXPECT_EQ(storeSize->level, level);
        game.Step(1, DT);
        if (stage == ROOM_OPEN) {
            EXPECT_TRUE(ContentTest::BuyRoom(game)) << "the room did not open";
        }
        Engine::Physics::SyncTransforms();
    }

    Engine::NavigationWorld& Nav() { return game.world.GetService<Engine::NavigationWorld>(); }
    int CustomerLimit() const { return storeSize->maxCustomersPerShopLevel.at(storeSize->level); }

    // The counters customers may be sent to: the first always, the others while active.
    std::vector<StoreCounter*> Counters() const {
        std::vector<StoreCounter*> out;
        const auto& list = Orvane::StoreSystem::StoreCountersManager::Instance->storeCounters;
        for (size_t i = 0; i < list.size(); ++i)
            if (StoreCounter* c = list[i].Get(); c && (i == 0 || c->GetGameObject().ActiveSelf()))
                out.push_back(c);
        return out;
    }
    // The browsing spots customers may be sent to.
    std::vector<StoreShelfWanderPoint*> BrowsingSpots() const {
        std::vector<StoreShelfWanderPoint*> out;
        for (const auto& ref :
             Orvane::StoreSystem::StoreShelfWanderPointsManager::Instance->storeShelfWanderPoints)
            if (StoreShelfWanderPoint* p = ref.Get(); p && p->GetGameObject().ActiveSelf())
                out.push_back(p);
        return out;
    }
    template <class T>
    std::vector<T*> Active() const {
        std::vector<T*> out;
        for (T* c : AllOf<T>(game.world))
            if (c->GetGameObject().ActiveInHierarchy()) out.push_back(c);
        return out;
    }
    // The floor inside the store's walls (their inner faces), from the room's own wall colliders.
    bool Interior(float& x0, float& x1, float& z0, float& z1) {
        auto wall = [&](const char* name, Extent& e) {
            Engine::GameObject* o = game.Find(std::string("Store/Room/") + name);
            auto* box = o ? o->GetComponent<Engine::BoxCollider>() : nullptr;
            if (!box || !o->ActiveInHierarchy()) return false;
            e = WorldBox(*box);
            return true;
        };
        Extent left, right, back, front;
        if (!wall("LeftWall", left) || !wall("RightWall", right) || !wall("BackWall", back) ||
            !wall("FrontWallLeft", front))
            return false;
        x0 = left.hi.x;
        x1 = right.lo.x;
        z0 = front.hi.z;
        z1 = back.lo.z;
        return true;
    }

    ShippedGame game;
    Orvane::UpgradeSystem::UpgradeStoreSize* storeSize = nullptr;
    Orvane::UpgradeSystem::UpgradesManager* manager = nullptr;
};

// The walk over the navigation mesh from `from` ends at `to` itself, not at the nearest point the
// mesh offers (inside a wall, behind a shelf, outside the store), and at floor height.
testing::AssertionResult WalkEndsAt(Engine::NavigationWorld& nav, const glm::vec3& from,
                                    const glm::vec3& to) {
    std::vector<glm::vec3> corners;
    if (!nav.FindPath(from, to, corners))
        return testing::AssertionFailure()
               << "no walk at all from " << Str(from) << " to " << Str(to);
    const glm::vec3 end = corners.back();
    if (Flat(end, to) > ARRIVAL)
        return testing::AssertionFailure()
               << "the walk from " << Str(from) << " to " << Str(to) << " ends " << Flat(end, to)
               << " m away, at " << Str(end);
    return testing::AssertionSuccess();
}

class StoreAtEverySize : public testing::TestWithParam<int> {};

TEST(StoreAtEverySizeCases, TheTableCoversEveryStoreSizeLevel) {
    GrownStore store(0);
    ASSERT_NE(store.storeSize, nullptr);
    EXPECT_EQ(store.storeSize->maxLevel + 1, LEVELS);
    EXPECT_EQ(static_cast<int>(store.storeSize->maxCustomersPerShopLevel.size()), LEVELS);
}

TEST_P(StoreAtEverySize, CustomersCanWalkFromTheEntrancesToEverySpotTheyAreSentTo) {
    GrownStore store(GetParam());
    ASSERT_NE(store.storeSize, nullptr);
    auto& nav = store.Nav();
    ASSERT_TRUE(nav.HasMesh());
    const auto* ways = Orvane::StoreSystem::StoreAccesswaysManager::Instance.Get();
    ASSERT_NE(ways, nullptr);

    struct Target {
        std::string what;
        glm::vec3 at;
    };
    std::vector<Target> targets;
    for (StoreShelfWanderPoint* spot : store.BrowsingSpots()) {
        // The whole rectangle a customer draws its point from: the centre and the corners.
        const glm::vec3 c = spot->GetTransform().Position() + spot->offset;
        const glm::vec3 h{0.5f * spot->size.x, 0.0f, 0.5f * spot->size.z};
        for (const glm::vec3 k : {glm::vec3(0), glm::vec3(-1, 0, -1), glm::vec3(1, 0, -1),
                                  glm::vec3(-1, 0, 1), glm::vec3(1, 0, 1)})
            targets.push_back({spot->GetGameObject().Path(), c + k * h});
    }
    const int limit = store.CustomerLimit();
    for (StoreCounter* counter : store.Counters())
        for (int i = 0; i < limit; ++i)
            targets.push_back({counter->GetGameObject().Path() + " queue spot " + std::to_string(i),
                               counter->QueueSpot(i)});
    for (const auto& exit : ways->exits) targets.push_back({"exit", exit->Position()});
    targets.push_back({"the deletion point", ways->deletionPoint->Position()});

    for (const auto& entrance : ways->entrances)
        for (const Target& t : targets)
            EXPECT_TRUE(WalkEndsAt(nav, entrance->Position(), t.at))
                << "store size " << GetParam() << ": " << t.what;
}

// The player's body, moved the way the thumb-stick moves it (CharacterBody::Move at the player's
// speed, one frame at a time, falling while not grounded), follows the mesh's way to each target.
// False when the body gets stuck against something on the way.
// `stop`, when given, is asked after every frame's move and ends the walk early.
bool WalkBody(Engine::CharacterBody& body, Engine::NavigationWorld& nav, const glm::vec3& goal,
              float speed, std::string& why, const std::function<bool()>& stop = {}) {
    std::vector<glm::vec3> corners;
    const glm::vec3 start = body.GetTransform().Position();
    if (!nav.FindPath(start, goal, corners)) {
        why = "no way from " + Str(start);
        return false;
    }
    const float step = speed * DT;
    for (const glm::vec3& corner : corners) {
        const float distance = Flat(body.GetTransform().Position(), corner);
        const int budget = static_cast<int>(distance / step) * 2 + 30;
        for (int frame = 0;; ++frame) {
            const glm::vec3 at = body.GetTransform().Position();
            glm::vec3 to{corner.x - at.x, 0.0f, corner.z - at.z};
            const float left = glm::length(to);
            if (left < 0.05f) break;
            if (frame > budget) {
                why = "stuck at " + Str(at) + " on the way to " + Str(corner);
                return false;
            }
            body.Move({0.0f, body.IsGrounded() ? 0.0f : -9.81f * DT, 0.0f});
            body.Move(to / left * std::min(step, left));
            if (stop && stop()) return true;
        }
    }
    return true;
}

TEST_P(StoreAtEverySize, ThePlayerWalksToEveryShelfAndIntoEveryZone) {
    GrownStore store(GetParam());
    ASSERT_NE(store.storeSize, nullptr);
    Engine::GameObject* player = store.game.Find("Player");
    ASSERT_NE(player, nullptr);
    auto* body = player->GetComponent<Engine::CharacterBody>();
    auto* stacker = player->GetComponent<Orvane::StoreSystem::StackSystem::ShelfStacker>();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(stacker, nullptr);
    constexpr float SPEED = 5.0f;  // the player's walking speed in the shipped template

    // Each shelf stands clear of every other solid thing.
    for (ShelfController* shelf : store.Active<ShelfController>()) {
        auto* own = shelf->GetGameObject().GetComponent<Engine::BoxCollider>();
        ASSERT_NE(own, nullptr) << shelf->GetGameObject().Path();
        const Extent a = WorldBox(*own);
        for (Engine::BoxCollider* other : store.Active<Engine::BoxCollider>()) {
            if (other == own || other->isTrigger || !other->Enabled()) continue;
            const Extent b = WorldBox(*other);
            const bool overlap = a.lo.x < b.hi.x && b.lo.x < a.hi.x && a.lo.z < b.hi.z &&
                                 b.lo.z < a.hi.z && a.lo.y < b.hi.y && b.lo.y < a.hi.y;
            EXPECT_FALSE(overlap) << "store size " << GetParam() << ": "
                                  << shelf->GetGameObject().Path() << " stands in "
                                  << other->GetGameObject().Path();
        }
    }
    for (ShelfController* shelf : store.Active<ShelfController>()) {
        const std::string name = shelf->GetGameObject().Path();
        std::string why;
        ASSERT_TRUE(WalkBody(*body, store.Nav(), shelf->GetTransform().Position(), SPEED, why))
            << "store size " << GetParam() << ", to " << name << ": " << why;
        // The put-down sphere's own query, from where the body stopped.
        glm::vec3 centre;
        float radius;
        stacker->Sphere(centre, radius);
        std::vector<Engine::Collider*> hits;
        Engine::Physics::OverlapSphere(centre, radius, hits, stacker->layerMask);
        bool inRange = false;
        for (Engine::Collider* c : hits) inRange |= &c->GetGameObject() == &shelf->GetGameObject();
        EXPECT_TRUE(inRange) << "store size " << GetParam() << ": the body stops at "
                             << Str(body->GetTransform().Position()) << ", out of reach of " << name
                             << " at " << Str(shelf->GetTransform().Position());
    }
    for (Orvane::Zones::ZoneBase* zone : store.Active<Orvane::Zones::ZoneBase>()) {
        const std::string name = zone->GetGameObject().Path();
        std::string why;
        ASSERT_TRUE(WalkBody(*body, store.Nav(), zone->GetTransform().Position(), SPEED, why))
            << "store size " << GetParam() << ", to " << name << ": " << why;
        store.game.Step(1, DT);  // the physics step tells the zone who entered
        EXPECT_TRUE(zone->ZoneEntered())
            << "store size " << GetParam() << ": the body stops at "
            << Str(body->GetTransform().Position()) << ", outside " << name;
    }
}

TEST_P(StoreAtEverySize, TheLongestQueueStandsInsideTheRoomOnItsMarkers) {
    GrownStore store(GetParam());
    ASSERT_NE(store.storeSize, nullptr);
    float x0, x1, z0, z1;
    ASSERT_TRUE(store.Interior(x0, x1, z0, z1)) << "the room's walls are missing";
    const float r = store.game.assets.Project().navigation.agentRadius;
    // Every customer the store lets in may stand in one queue.
    const int limit = store.CustomerLimit();
    for (StoreCounter* counter : store.Counters()) {
        const std::string name = counter->GetGameObject().Path();
        for (int i = 0; i < limit; ++i) {
            const glm::vec3 p = counter->QueueSpot(i);
            EXPECT_TRUE(p.x - r >= x0 && p.x + r <= x1 && p.z - r >= z0 && p.z + r <= z1)
                << "store size " << GetParam() << ": spot " << i << " of " << name << " at "
                << Str(p) << " is not inside the room (x " << x0 << ".." << x1 << ", z " << z0
                << ".." << z1 << ")";
        }
        // A queued customer stands neither where browsing customers stand (their rectangle, grown
        // by two agents' radii) nor on a zone's ring, where it would hide it.
        for (int i = 0; i < limit; ++i) {
            const glm::vec3 p = counter->QueueSpot(i);
            for (StoreShelfWanderPoint* spot : store.BrowsingSpots()) {
                const glm::vec3 c = spot->GetTransform().Position() + spot->offset;
                EXPECT_FALSE(std::abs(p.x - c.x) < 0.5f * spot->size.x + 2 * r &&
                             std::abs(p.z - c.z) < 0.5f * spot->size.z + 2 * r)
                    << "store size " << GetParam() << ": spot " << i << " of " << name << " at "
                    << Str(p) << " is where customers browse at " << spot->GetGameObject().Path();
            }
            for (Orvane::Zones::ZoneBase* zone : store.Active<Orvane::Zones::ZoneBase>()) {
                auto* box = zone->GetGameObject().GetComponent<Engine::BoxCollider>();
                if (!box) continue;
                const Extent e = WorldBox(*box);
                EXPECT_FALSE(p.x > e.lo.x && p.x < e.hi.x && p.z > e.lo.z && p.z < e.hi.z)
                    << "store size " << GetParam() << ": spot " << i << " of " << name << " at "
                    << Str(p) << " is on the ring of " << zone->GetGameObject().Path();
            }
        }
        // The floor markers show where the first places are.
        Engine::GameObject* markers = store.game.Find(name + "/QueueSpots");
        ASSERT_NE(markers, nullptr) << name;
        int i = 0;
        for (Engine::Transform* marker : markers->GetTransform().Children()) {
            EXPECT_LT(Flat(marker->Position(), counter->QueueSpot(i)), 0.01f)
                << name << ": marker " << i << " at " << Str(marker->Position())
                << ", its place at " << Str(counter->QueueSpot(i));
            ++i;
        }
        EXPECT_GT(i, 0) << name;
    }
}

// Wherever the player stands, the store camera keeps the view on the store: at most a fifth of
// the screen shows what lies outside its walls (the street, the space past the back wall), at
// every store size, on a portrait phone, a tall one and a landscape window; and the player is
// always in view.
TEST_P(StoreAtEverySize, TheCameraKeepsTheStoreOnTheScreen) {
    GrownStore store(GetParam());
    ASSERT_NE(store.storeSize, nullptr);
    auto wall = [&](const char* name) {
        return store.game.Find(std::string("Store/Room/") + name)->GetTransform().Position();
    };
    // The room's inner faces (the walls are 0.4 m thick).
    const float left = wall("LeftWall").x + 0.2f, right = wall("RightWall").x - 0.2f;
    const float front = wall("FrontWallLeft").z + 0.2f, back = wall("BackWall").z - 0.2f;
    Engine::GameObject* player = store.game.Find("Player");
    ASSERT_NE(player, nullptr);
    auto& input = store.game.world.GetService<Engine::Input>();
    const glm::ivec2 screens[] = {{540, 960}, {540, 1200}, {960, 540}};
    // Where the player can stand: the corners by the walls, the printers' rings, the counters.
    const float xs[] = {left + 1.0f, 0.5f * (left + right), right - 1.0f};
    const float zs[] = {front + 1.1f, 0.0f, 8.3f};
    for (const glm::ivec2 screen : screens) {
        input.SetScreenSize(screen);
        for (float x : xs)
            for (float z : zs) {
                player->GetTransform().SetPosition({x, 0.0f, z});
                store.game.Step(150, DT);  // the camera settles
                player->GetTransform().SetPosition({x, 0.0f, z});
                store.game.Step(1, DT);
                const Engine::Camera* camera = Engine::Camera::Main();
                ASSERT_NE(camera, nullptr);
                constexpr int COLS = 27, ROWS = 48;
                int outside = 0;
                for (int r = 0; r < ROWS; ++r)
                    for (int c = 0; c < COLS; ++c) {
                        const glm::vec2 px((c + 0.5f) * screen.x / COLS,
                                           (r + 0.5f) * screen.y / ROWS);
                        const Engine::Ray ray = camera->ScreenPointToRay(px);
                        bool in = false;
                        if (ray.direction.y < -1e-4f) {
                            const glm::vec3 g = ray.GetPoint(-ray.origin.y / ray.direction.y);
                            in = g.x >= left && g.x <= right && g.z >= front && g.z <= back;
                        }
                        outside += !in;
                    }
                // The player stays in view, whole, clear of the screen's edges.
                for (const glm::vec3 part : {glm::vec3(0), glm::vec3(0, 1.8f, 0),
                                             glm::vec3(0.4f, 0.9f, 0), glm::vec3(-0.4f, 0.9f, 0)}) {
                    const glm::vec3 at =
                        camera->WorldToScreenPoint(player->GetTransform().Position() + part);
                    EXPECT_TRUE(at.x > 0.03f * screen.x && at.x < 0.97f * screen.x &&
                                at.y > 0.03f * screen.y && at.y < 0.97f * screen.y)
                        << "store size " << GetParam() << ", screen " << screen.x << "x" << screen.y
                        << ": the player at " << x << ", " << z << " is drawn at " << at.x << ", "
                        << at.y;
                }
                const float share = static_cast<float>(outside) / (COLS * ROWS);
                EXPECT_LE(share, 0.2f)
                    << "store size " << GetParam() << ", screen " << screen.x << "x" << screen.y
                    << ", player at " << x << ", " << z << ": " << share * 100 << " % outside";
            }
    }
}

// The floor reads as one floor at every size: every walkable piece the same colour, and each of
// its stripes running unbroken from the left wall to the right one, over the extensions too.
TEST_P(StoreAtEverySize, TheFloorIsOneShadeAndItsStripesRunWallToWall) {
    GrownStore store(GetParam());
    ASSERT_NE(store.storeSize, nullptr);
    const float left = store.game.Find("Store/Room/LeftWall")->GetTransform().Position().x + 0.2f;
    const float right = store.game.Find("Store/Room/RightWall")->GetTransform().Position().x - 0.2f;
    std::vector<Engine::Color> shades;
    std::map<int, std::vector<std::pair<float, float>>> stripes;  // row (z in cm) -> spans along x
    for (Engine::MeshRenderer* r : store.Active<Engine::MeshRenderer>()) {
        const Engine::GameObject& go = r->GetGameObject();
        const glm::vec3 p = go.GetTransform().Position();
        if (go.Path().find("Store/") != 0 || r->mesh.shape != Engine::MeshShape::Plane) continue;
        if (go.GetComponent<Engine::NavSurface>() && p.z > -13.0f && p.z < 13.0f &&
            r->SharedMaterial())
            shades.push_back(r->SharedMaterial()->color);
        if (go.Name().rfind("Inlay", 0) == 0)
            stripes[static_cast<int>(std::lround(p.z * 100))].push_back(
                {p.x - 0.5f * r->mesh.size.x, p.x + 0.5f * r->mesh.size.x});
    }
    ASSERT_GE(shades.size(), 1u);
    for (const Engine::Color& c : shades)
        EXPECT_TRUE(c.r == shades[0].r && c.g == shades[0].g && c.b == shades[0].b)
            << "store size " << GetParam() << ": a floor piece of another shade";
    ASSERT_GE(stripes.size(), 2u);
    for (auto& [row, spans] : stripes) {
        std::sort(spans.begin(), spans.end());
        float reach = spans.front().first;
        EXPECT_LE(reach, left + 0.05f)
            << "store size " << GetParam() << ", stripe at z " << row / 100.0f;
        for (const auto& [from, to] : spans) {
            EXPECT_LE(from, reach + 0.01f)
                << "store size " << GetParam() << ": a gap in the stripe at z " << row / 100.0f;
            reach = std::max(reach, to);
        }
        EXPECT_GE(reach, right - 0.05f) << "store size " << GetParam() << ": the stripe at z "
                                        << row / 100.0f << " stops short of the right wall";
    }
}

// The second room is part of the store only once it is bought: before, its floor, walls and
// furniture are hidden, the store's left wall is whole with a closed door in it and no way leads
// there; after, the door is a doorway, the store's left wall is the room's far wall, and there is
// a way from the entrances to the middle of the room.
TEST_P(StoreAtEverySize, TheSecondRoomIsThereOnlyOnceBought) {
    GrownStore store(GetParam());
    ASSERT_NE(store.storeSize, nullptr);
    const bool open = GetParam() == ROOM_OPEN;
    Engine::GameObject* roomObject = store.game.Find(ContentTest::ROOM);
    ASSERT_NE(roomObject, nullptr);
    auto* room = roomObject->GetComponent<Orvane::StoreSystem::StoreRoom>();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->IsOpen(), open);
    for (const char* part : {"Floor", "WallSouth", "WallNorth", "BackWall", "FrontWall", "Shelf0",
                             "Printer0", "Counter", "CounterZone"}) {
        Engine::GameObject* o = store.game.Find(std::string(ContentTest::ROOM) + "/" + part);
        ASSERT_NE(o, nullptr) << part;
        EXPECT_EQ(o->ActiveInHierarchy(), open) << "store size " << GetParam() << ": " << part;
    }
    EXPECT_EQ(store.game.Find(std::string(ContentTest::ROOM) + "/ClosedDoor")->ActiveSelf(), !open);
    const float leftWall = store.game.Find("Store/Room/LeftWall")->GetTransform().Position().x;
    EXPECT_FLOAT_EQ(leftWall, open ? -17.2f : -9.2f);

    auto& nav = store.Nav();
    const glm::vec3 inside{-13.2f, 0.0f, 6.0f};
    glm::vec3 on;
    const bool walkable = nav.NearestPoint(inside, on, 0.5f) && Flat(on, inside) < ARRIVAL;
    EXPECT_EQ(walkable, open) << "store size " << GetParam() << ": the room's floor";
    const glm::vec3 entrance =
        Orvane::StoreSystem::StoreAccesswaysManager::Instance->entrances[0]->Position();
    if (open)
        EXPECT_TRUE(WalkEndsAt(nav, entrance, inside));
    else
        EXPECT_FALSE(nav.PathExists(entrance, inside))
            << "store size " << GetParam() << ": a way leads into the closed room";
    // The pay spot shows only where the store can grow no more and the room is not yet bought.
    auto* spot = store.game.Find(ContentTest::ROOM_SPOT)->GetComponent<Orvane::Zones::PaySpot>();
    Orvane::GameManager::Instance->money = 1'000'000;
    store.game.Step(2, DT);
    EXPECT_EQ(spot->Shown(), GetParam() == LEVELS - 1) << "store size " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Levels, StoreAtEverySize, testing::Range(0, ROOM_OPEN + 1),
                         [](const testing::TestParamInfo<int>& p) {
                             return p.param == ROOM_OPEN ? std::string("SecondRoomOpen")
                                                         : "StoreSize" + std::to_string(p.param);
                         });

// A customer who has walked to a shelf and turned to it stands on the floor and looks at the shelf
// level (not tipped back by standing above the floor).
TEST(ShippedCustomers, StandOnTheFloorAndLookLevelWhileBrowsing) {
    ShippedGame game;
    game.Step(1, DT);
    auto* shelf = game.Find("Store/Shelf0")->GetComponent<ShelfController>();
    ASSERT_NE(shelf, nullptr);
    std::vector<Engine::LoadError> errors;
    Engine::GameObject* shirtTemplate =
        game.assets.Template("templates/store/folded_tshirt.json", errors);
    ASSERT_NE(shirtTemplate, nullptr) << (errors.empty() ? "" : errors[0].ToString());
    for (int i = 0; i < 6; ++i) {
        auto* shirt = Engine::Instantiate(*shirtTemplate)
                          .GetComponent<Orvane::StoreSystem::StackSystem::StackableShirt>();
        ASSERT_NE(shirt, nullptr);
        shelf->AddToShelf(*shirt);
    }
    auto* generator = Orvane::CustomerSystem::CustomersGenerationManager::Instance.Get();
    ASSERT_NE(generator, nullptr);

    // Until the first customer stands at the shelf and has finished turning to it.
    Orvane::CustomerSystem::AI::CustomerShoppingController* shopper = nullptr;
    float turned = 0.0f;
    for (int frame = 0; frame < 60 * 40 && turned < 0.6f; ++frame) {
        game.Step(1, DT);
        if (!shopper && !generator->customerControllers.empty())
            shopper = generator->customerControllers[0]
                          ->GetGameObject()
                          .GetComponent<Orvane::CustomerSystem::AI::CustomerShoppingController>();
        if (shopper && shopper->currentStoreShelfWanderPoint && !shopper->Enabled() &&
            !shopper->GetGameObject().GetComponent<Engine::NavAgent>()->canMove)
            turned += DT;
    }
    ASSERT_NE(shopper, nullptr) << "no customer came";
    ASSERT_GE(turned, 0.6f) << "the customer never stood at the shelf";
    const Engine::Transform& t = shopper->GetTransform();
    EXPECT_NEAR(t.Position().y, FLOOR_Y, ON_FLOOR)
        << "the customer's feet at " << Str(t.Position());
    const float pitch = glm::degrees(std::asin(glm::clamp(t.Forward().y, -1.0f, 1.0f)));
    EXPECT_NEAR(pitch, 0.0f, 0.5f) << "degrees the customer leans while looking at the shelf";
}

// The store grown while customers walk, its mesh built on the worker as in a window: until the
// new mesh is in place every customer walks the old one, and then each one on its way keeps its
// destination, stands on the new mesh, has a way there over it and gets there.
TEST(ShippedCustomers, KeepTheirWaysWhenTheStoreGrowsAndItsMeshIsBuiltOnTheWorker) {
    GrownStore store(0);
    ASSERT_NE(store.storeSize, nullptr);
    ShippedGame& game = store.game;
    Engine::NavigationWorld& nav = store.Nav();
    std::vector<Engine::LoadError> errors;
    Engine::GameObject* shirtTemplate =
        game.assets.Template("templates/store/folded_tshirt.json", errors);
    ASSERT_NE(shirtTemplate, nullptr) << (errors.empty() ? "" : errors[0].ToString());
    for (ShelfController* shelf : store.Active<ShelfController>())
        for (int i = 0; i < 6; ++i)
            shelf->AddToShelf(
                *Engine::Instantiate(*shirtTemplate)
                     .GetComponent<Orvane::StoreSystem::StackSystem::StackableShirt>());
    auto walking = [&] {
        std::vector<Engine::NavAgent*> out;
        for (Engine::NavAgent* a : store.Active<Engine::NavAgent>())
            if (a->HasDestination() && a->canMove && !a->HasReachedDestination()) out.push_back(a);
        return out;
    };
    for (int frame = 0; frame < 60 * 60 && walking().size() < 3; ++frame) game.Step(1, DT);
    // Handles: a customer may be served and leave the store (its object destroyed) while the
    // mesh is built, more so on a busy machine where the worker takes longer.
    std::vector<Engine::Ref<Engine::NavAgent>> onTheirWay;
    for (Engine::NavAgent* a : walking()) onTheirWay.emplace_back(a);
    ASSERT_GE(onTheirWay.size(), 3u) << "fewer than three customers walking at once";
    std::vector<glm::vec3> destinations;
    for (const auto& a : onTheirWay) destinations.push_back(a->destination);
    // Still on the way it was on before the purchase (not sent on by the game, nor gone).
    auto onTheSameWay = [&](size_t i) {
        return onTheirWay[i] && onTheirWay[i]->destination == destinations[i];
    };

    nav.SetBuildOnWorker(true);
    const uint64_t version = nav.MeshVersion();
    Orvane::GameManager::Instance->money = 1'000'000;
    store.manager->TryUpgrade(*store.storeSize);
    ASSERT_EQ(store.storeSize->level, 1);
    EXPECT_TRUE(nav.RebuildPending()) << "the purchase's frame waited for the new mesh";
    int pendingFrames = 0;
    for (; pendingFrames < 3000 && nav.MeshVersion() == version; ++pendingFrames) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        game.Step(1, DT);
        for (size_t i = 0; i < onTheirWay.size(); ++i) {
            if (!onTheSameWay(i)) continue;
            EXPECT_TRUE(onTheirWay[i]->IsOnNavMesh())
                << onTheirWay[i]->GetGameObject().Name() << " fell off the old mesh";
        }
    }
    ASSERT_EQ(nav.MeshVersion(), version + 1) << "the new mesh never came in";
    EXPECT_FALSE(nav.RebuildPending());

    std::vector<bool> arrived(onTheirWay.size(), false);
    size_t stillOnTheirWay = 0;
    for (size_t i = 0; i < onTheirWay.size(); ++i) {
        if (!onTheSameWay(i)) {
            arrived[i] = true;  // sent on by the game meanwhile: its way was ended by the game
            continue;
        }
        ++stillOnTheirWay;
        Engine::NavAgent& a = *onTheirWay[i];
        SCOPED_TRACE(a.GetGameObject().Name() + " walking to " + Str(destinations[i]));
        EXPECT_TRUE(a.IsOnNavMesh());
        EXPECT_TRUE(a.HasDestination());
        EXPECT_TRUE(nav.PathExists(a.GetTransform().Position(), a.destination))
            << "no way over the new mesh from " << Str(a.GetTransform().Position());
    }
    if (pendingFrames < 60) {
        EXPECT_GE(stillOnTheirWay, 1u) << "the mesh came in quickly, yet no customer kept its way";
    }
    for (int frame = 0; frame < 60 * 20; ++frame) {
        game.Step(1, DT);
        for (size_t i = 0; i < onTheirWay.size(); ++i)
            arrived[i] = arrived[i] || !onTheSameWay(i) || onTheirWay[i]->HasReachedDestination();
    }
    for (size_t i = 0; i < onTheirWay.size(); ++i)
        EXPECT_TRUE(arrived[i]) << onTheirWay[i]->GetGameObject().Name() << " never reached "
                                << Str(destinations[i]) << "; it stands at "
                                << Str(onTheirWay[i]->GetTransform().Position());
}

// With shirts only on a shelf of the second room, customers walk in from the street, through the
// store and its doorway, choose there and queue at the room's own counter (no other), where the
// player, standing in the counter's zone, sells to them.
TEST(ShippedCustomers, ChooseInTheSecondRoomAndPayAtItsCounter) {
    GrownStore store(ROOM_OPEN);
    ASSERT_NE(store.storeSize, nullptr);
    ShippedGame& game = store.game;
    const std::string room = ContentTest::ROOM;
    auto* shelf = game.Find(room + "/Shelf0")->GetComponent<ShelfController>();
    auto* spot = game.Find(room + "/BrowseSpot0")->GetComponent<StoreShelfWanderPoint>();
    auto* counter = game.Find(room + "/Counter")->GetComponent<StoreCounter>();
    Engine::GameObject* zone = game.Find(room + "/CounterZone");
    ASSERT_TRUE(shelf && spot && counter && zone);
    std::vector<Engine::LoadError> errors;
    Engine::GameObject* shirtTemplate =
        game.assets.Template("templates/store/folded_tshirt.json", errors);
    ASSERT_NE(shirtTemplate, nullptr) << (errors.empty() ? "" : errors[0].ToString());
    for (int i = 0; i < 6; ++i)
        shelf->AddToShelf(*Engine::Instantiate(*shirtTemplate)
                               .GetComponent<Orvane::StoreSystem::StackSystem::StackableShirt>());
    Engine::GameObject* player = game.Find("Player");
    player->GetTransform().SetPosition(zone->GetTransform().Position());
    Engine::Physics::SyncTransforms();

    bool browsedThere = false;
    int queuedThere = 0, queuedElsewhere = 0, sold = 0;
    std::vector<const void*> seen;
    int money = Orvane::GameManager::Instance->money;
    for (int frame = 0; frame < 60 * 120 && sold == 0; ++frame) {
        game.Step(1, DT);
        for (auto* shopper : store.Active<Orvane::CustomerSystem::AI::CustomerShoppingController>())
            if (shopper->currentStoreShelfWanderPoint.Get() == spot &&
                Flat(shopper->GetTransform().Position(), spot->GetTransform().Position()) < 1.0f)
                browsedThere = true;
        for (StoreCounter* c : store.Counters())
            for (const auto& member : c->customersInQueue)
                if (member && std::find(seen.begin(), seen.end(), member.Get()) == seen.end()) {
                    seen.push_back(member.Get());
                    ++(c == counter ? queuedThere : queuedElsewhere);
                }
        const int now = Orvane::GameManager::Instance->money;
        if (now > money) ++sold;
        money = now;
    }
    EXPECT_TRUE(browsedThere) << "no customer stood at the room's shelf";
    EXPECT_GE(queuedThere, 1) << "no customer queued at the room's counter";
    EXPECT_EQ(queuedElsewhere, 0) << "customers of the room queued at the store's counters";
    EXPECT_EQ(sold, 1) << "the room's counter sold nothing";
    EXPECT_TRUE(counter->isSupervised) << "the player in the zone does not sell at the counter";
}

// Wherever the player walks, straight on in any direction from the street or from inside the
// store, the body stays on floor that the store and the street lay out (the walkable mesh below
// it): no way leads onto bare ground beside the store or off the edge of the world.
TEST_P(StoreAtEverySize, ThePlayerCannotLeaveTheStoreAndTheStreet) {
    GrownStore store(GetParam());
    ASSERT_NE(store.storeSize, nullptr);
    Engine::GameObject* player = store.game.Find("Player");
    ASSERT_NE(player, nullptr);
    auto* body = player->GetComponent<Engine::CharacterBody>();
    ASSERT_NE(body, nullptr);
    auto& nav = store.Nav();
    constexpr float SPEED = 5.0f;
    constexpr float OFF_MESH = 0.5f;  // more than a body's radius from the mesh is off the floor
    const glm::vec3 directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1},  {0, 0, -1},
                                    {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1}};
    std::vector<glm::vec3> starts;
    for (float x = -11.0f; x <= 17.0f; x += 2.0f)
        starts.push_back({x, 0.0f, -16.0f});  // the street
    starts.push_back({0.0f, 0.0f, -7.0f});    // the store
    starts.push_back({6.0f, 0.0f, 6.0f});
    for (const glm::vec3& start : starts)
        for (const glm::vec3& d : directions) {
            player->GetTransform().SetPosition(start);
            Engine::Physics::SyncTransforms();
            const glm::vec3 step = glm::normalize(d) * SPEED * DT;
            for (int frame = 0; frame < 4 * 60; ++frame) {
                body->Move({0.0f, body->IsGrounded() ? 0.0f : -9.81f * DT, 0.0f});
                body->Move(step);
                const glm::vec3 at = body->GetTransform().Position();
                glm::vec3 on;
                const bool near = nav.NearestPoint(at, on) && Flat(at, on) <= OFF_MESH &&
                                  std::abs(at.y - on.y) <= OFF_MESH;
                if (!near) {
                    ADD_FAILURE() << "store size " << GetParam() << ": walking from " << Str(start)
                                  << " towards " << Str(d) << " the body reached " << Str(at)
                                  << ", off the store and the street";
                    break;
                }
            }
        }
}

// Where agents are put on the mesh is the floor, wherever the store has grown to.
TEST_P(StoreAtEverySize, TheWalkableSurfaceLiesOnTheFloor) {
    GrownStore store(GetParam());
    ASSERT_NE(store.storeSize, nullptr);
    auto& nav = store.Nav();
    for (StoreShelfWanderPoint* spot : store.BrowsingSpots()) {
        glm::vec3 on;
        ASSERT_TRUE(nav.NearestPoint(spot->GetTransform().Position(), on))
            << spot->GetGameObject().Path();
        EXPECT_NEAR(on.y, FLOOR_Y, ON_FLOOR)
            << "store size " << GetParam() << ": " << spot->GetGameObject().Path();
    }
}

}  // namespace
