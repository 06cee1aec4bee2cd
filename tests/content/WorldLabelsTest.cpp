// The labels in the store (prices over printers and shelves, ring names, the order board, pay
// spots) are never drawn under the HUD's money display, settings button or goals: wherever the
// player stands, each label the camera shows is projected to the screen and kept clear of those
// rectangles, on a portrait phone, a tall one and a landscape window, in the store as it starts
// and at its largest, with a design on every printer so that every price shows. Nor does the
// order board stand between the camera and a ring or the name on the floor in front of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

#include "content/ShippedGame.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/WorldDisplay.h"
#include "game/core/GameManager.h"
#include "game/print/MerchandisePreset.h"
#include "game/store/printers/PrinterController.h"
#include "game/upgrades/UpgradeStoreSize.h"
#include "game/upgrades/UpgradesManager.h"

namespace {

using ContentTest::AllOf;
using ContentTest::DT;
using ContentTest::ShippedGame;
using Orvane::StoreSystem::Printers::PrinterController;

// The parts of the HUD that stay on the screen while the player walks the store.
constexpr const char* HUD_PARTS[] = {"Canvas/MoneyDisplay", "Canvas/Settings/Gear",
                                     "Canvas/GoalsPanel", "Canvas/GiftOffer"};

// Labels this near the player (metres along the floor) are what it is dealing with.
constexpr float NEAR = 6.0f;

struct LabelCase {
    const char* name;
    int storeSize;  // store-size upgrade levels bought
    glm::ivec2 screen;
};

void PrintTo(const LabelCase& c, std::ostream* os) {
    *os << c.name;
}

class WorldLabels : public testing::TestWithParam<LabelCase> {};

bool Overlap(const Engine::UiRect& a, const Engine::UiRect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

TEST_P(WorldLabels, AreNeverDrawnUnderTheHud) {
    const LabelCase& c = GetParam();
    ShippedGame game;
    game.Step(1, DT);
    auto* manager = Orvane::UpgradeSystem::UpgradesManager::Instance.Get();
    auto sizes = AllOf<Orvane::UpgradeSystem::UpgradeStoreSize>(game.world);
    ASSERT_TRUE(manager && sizes.size() == 1 && Orvane::GameManager::Instance.Get());
    for (int i = 0; i < c.storeSize; ++i) {
        Orvane::GameManager::Instance->money = 1'000'000;
        manager->TryUpgrade(*sizes[0]);
    }
    ASSERT_EQ(sizes[0]->level, c.storeSize);
    // Every printer prints a design, so that its price shows.
    std::vector<Engine::LoadError> errors;
    auto preset = std::dynamic_pointer_cast<Orvane::PrintSystem::MerchandisePreset>(
        game.assets.LoadAsset("data/merch_tshirt.json", errors));
    ASSERT_TRUE(preset && errors.empty());
    int printers = 0;
    for (PrinterController* p : AllOf<PrinterController>(game.world))
        if (p->GetGameObject().ActiveInHierarchy()) {
            p->ActivatePrinter(preset, std::make_shared<Engine::Material>());
            ++printers;
        }
    ASSERT_GE(printers, 4);
    Orvane::GameManager::Instance->money = 0;  // no pay spot or upgrade is on offer
    game.Step(2, DT);

    auto& input = game.world.GetService<Engine::Input>();
    input.SetScreenSize(c.screen);
    auto& ui = game.world.GetService<Engine::UiSystem>();
    Engine::GameObject* player = game.Find("Player");
    ASSERT_NE(player, nullptr);
    auto wall = [&](const char* name) {
        Engine::GameObject* o = game.Find(std::string("Store/Room/") + name);
        EXPECT_NE(o, nullptr) << name;
        return o ? o->GetTransform().Position() : glm::vec3(0.0f);
    };
    const float left = wall("LeftWall").x + 1.0f, right = wall("RightWall").x - 1.0f;
    // From inside the door to the printers' piles, the farthest place the player goes to.
    float back = -1e9f;
    for (PrinterController* p : AllOf<PrinterController>(game.world))
        if (p->GetGameObject().ActiveInHierarchy() && p->shirtsZoneData.zone)
            back = std::max(back, p->shirtsZoneData.zone->GetTransform().Position().z);
    const float front = wall("FrontWallLeft").z + 1.1f;
    ASSERT_NE(ui.GetFont(), nullptr);
    const Engine::Texture2D* atlas = &ui.GetFont()->Atlas();
    int looked = 0;
    for (int row = 0; row <= 4; ++row)
        for (int col = 0; col <= 4; ++col) {
            const glm::vec3 at(left + (right - left) * col / 4.0f, 0.0f,
                               front + (back - front) * row / 4.0f);
            player->GetTransform().SetPosition(at);
            game.Step(150, DT);  // the camera settles
            player->GetTransform().SetPosition(at);
            game.Step(1, DT);
            const Engine::Camera* camera = Engine::Camera::Main();
            ASSERT_NE(camera, nullptr);
            ui.Build(c.screen);
            std::vector<Engine::UiRect> hud;
            std::vector<std::string> hudNames;
            for (const char* path : HUD_PARTS) {
                Engine::GameObject* part = game.Find(path);
                ASSERT_NE(part, nullptr) << path;
                if (!part->ActiveInHierarchy()) continue;
                hud.push_back(part->GetComponent<Engine::RectTransform>()->ScreenRect());
                hudNames.push_back(path);
            }
            // Each letter of world text, projected; named after the label whose anchor lies
            // nearest to it on the screen.
            std::set<std::string> under;
            for (const Engine::WorldQuad& q : ui.DrawList().world) {
                if (q.texture != atlas) continue;  // a sprite, not a letter
                Engine::UiRect r{glm::vec2(1e9f), glm::vec2(-1e9f)};
                bool inFront = true;
                for (const glm::vec3& corner : q.corners) {
                    const glm::vec3 s = camera->WorldToScreenPoint(corner);
                    inFront = inFront && s.z > 0.0f;
                    r.min = glm::min(r.min, glm::vec2(s));
                    r.max = glm::max(r.max, glm::vec2(s));
                }
                if (!inFront) continue;
                ++looked;
                for (size_t h = 0; h < hud.size(); ++h) {
                    if (!Overlap(r, hud[h])) continue;
                    const Engine::Component* label = nullptr;
                    float nearest = 1e9f;
                    auto consider = [&](const Engine::Component* c) {
                        const glm::vec3 s =
                            camera->WorldToScreenPoint(c->GetTransform().Position());
                        const float d = glm::length(glm::vec2(s) - r.Center());
                        if (d < nearest) nearest = d, label = c;
                    };
                    for (Engine::WorldText* t : AllOf<Engine::WorldText>(game.world))
                        if (t->IsActiveAndEnabled() && !t->text.empty()) consider(t);
                    if (!label) continue;
                    const glm::vec3 where = label->GetTransform().Position();
                    if (glm::length(glm::vec2(where.x - at.x, where.z - at.z)) > NEAR) continue;
                    std::ostringstream line;
                    line << label->GetGameObject().Path() << " (a letter at " << r.min.x << ", "
                         << r.min.y << " - " << r.max.x << ", " << r.max.y << ") under "
                         << hudNames[h];
                    under.insert(line.str());
                }
            }
            for (const std::string& u : under)
                ADD_FAILURE() << "player at " << at.x << ", " << at.z << ": " << u;
        }
    EXPECT_GT(looked, 100) << "labels in view";
}

INSTANTIATE_TEST_SUITE_P(Screens, WorldLabels,
                         testing::Values(LabelCase{"PortraitFirstStore", 0, {540, 960}},
                                         LabelCase{"PortraitLargestStore", 6, {540, 960}},
                                         LabelCase{"TallPortraitFirstStore", 0, {540, 1200}},
                                         LabelCase{"LandscapeFirstStore", 0, {960, 540}},
                                         LabelCase{"LandscapeLargestStore", 6, {960, 540}}),
                         [](const testing::TestParamInfo<LabelCase>& info) {
                             return std::string(info.param.name);
                         });

// Whether the segment from `from` to `to` passes through the box around a mesh drawn with the
// transform `m` (the box in mesh space, so a turned board is seen as it is drawn).
bool SegmentHitsMesh(const glm::vec3& from, const glm::vec3& to, const Engine::Mesh& mesh,
                     const glm::mat4& m) {
    const glm::mat4 inv = glm::inverse(m);
    const glm::vec3 a(inv * glm::vec4(from, 1.0f)), b(inv * glm::vec4(to, 1.0f));
    const glm::vec3 lo = mesh.boundsCenter - mesh.boundsExtents;
    const glm::vec3 hi = mesh.boundsCenter + mesh.boundsExtents;
    float t0 = 0.0f, t1 = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float d = b[i] - a[i];
        if (std::abs(d) < 1e-6f) {
            if (a[i] < lo[i] || a[i] > hi[i]) return false;
            continue;
        }
        float e0 = (lo[i] - a[i]) / d, e1 = (hi[i] - a[i]) / d;
        if (e0 > e1) std::swap(e0, e1);
        t0 = std::max(t0, e0);
        t1 = std::min(t1, e1);
        if (t0 > t1) return false;
    }
    return true;
}

struct ViewCase {
    const char* name;
    glm::ivec2 screen;
};

void PrintTo(const ViewCase& c, std::ostream* os) {
    *os << c.name;
}

class RingsInView : public testing::TestWithParam<ViewCase> {};

// The camera as it rests where the game starts and in front of each ring: every point of each
// ring's edge and every letter of the name on the floor beside it is seen without the order
// board (its meshes or colliders) in the way.
TEST_P(RingsInView, NoRingNorItsNameIsBehindTheOrderBoard) {
    const ViewCase& c = GetParam();
    ShippedGame game;
    game.Step(1, DT);
    Engine::GameObject* board = game.Find("OrderBoard");
    ASSERT_NE(board, nullptr);
    Engine::GameObject& boardObject = *board;
    std::vector<Engine::MeshRenderer*> boardMeshes;
    boardObject.GetComponentsInChildren(boardMeshes);
    ASSERT_FALSE(boardMeshes.empty());
    auto onBoard = [&](const Engine::GameObject* o) {
        for (const Engine::Transform* t = o ? &o->GetTransform() : nullptr; t; t = t->Parent())
            if (&t->GetGameObject() == &boardObject) return true;
        return false;
    };

    // The rings' names: the floor labels of the zones the store starts with.
    std::vector<Engine::WorldText*> names;
    for (Engine::WorldText* t : AllOf<Engine::WorldText>(game.world))
        if (t->IsActiveAndEnabled() && !t->text.empty() && !t->faceCamera &&
            t->GetGameObject().Name() == "Label" && t->GetTransform().Parent())
            names.push_back(t);
    ASSERT_GE(names.size(), 4u) << "ring names in the store";

    auto& input = game.world.GetService<Engine::Input>();
    input.SetScreenSize(c.screen);
    auto& ui = game.world.GetService<Engine::UiSystem>();
    ASSERT_NE(ui.GetFont(), nullptr);
    const Engine::Texture2D* atlas = &ui.GetFont()->Atlas();
    Engine::GameObject* player = game.Find("Player");
    ASSERT_NE(player, nullptr);

    // Where the player stands: where it starts, then a few steps in front of each ring.
    std::vector<std::pair<std::string, glm::vec3>> stands{
        {"the start", player->GetTransform().Position()}};
    for (Engine::WorldText* t : names) {
        const glm::vec3 ring = t->GetTransform().Parent()->Position();
        stands.push_back({"before " + t->GetGameObject().Path(), ring - glm::vec3(0, 0, 3.0f)});
    }
    int seen = 0;
    for (const auto& [where, at] : stands) {
        player->GetTransform().SetPosition(at);
        game.Step(150, DT);  // the camera settles
        player->GetTransform().SetPosition(at);
        game.Step(1, DT);
        Engine::Physics::SyncTransforms();
        const Engine::Camera* camera = Engine::Camera::Main();
        ASSERT_NE(camera, nullptr);
        const glm::vec3 eye = camera->GetTransform().Position();
        ui.Build(c.screen);

        std::set<std::string> hidden;
        auto look = [&](const glm::vec3& target, const std::string& what) {
            const glm::vec3 s = camera->WorldToScreenPoint(target);
            if (s.z <= 0.0f || s.x < 0 || s.y < 0 || s.x > c.screen.x || s.y > c.screen.y)
                return;  // not on the screen from here
            ++seen;
            for (Engine::MeshRenderer* r : boardMeshes)
                if (const Engine::Mesh* mesh = r->RenderMesh();
                    mesh && SegmentHitsMesh(eye, target, *mesh, r->GetTransform().LocalToWorld()))
                    hidden.insert(what + " behind " + r->GetGameObject().Path());
            Engine::RaycastHit hit;
            const glm::vec3 d = target - eye;
            if (Engine::Physics::Raycast(eye, glm::normalize(d), hit, glm::length(d) - 0.05f) &&
                hit.collider && onBoard(&hit.collider->GetGameObject()))
                hidden.insert(what + " behind the collider of " +
                              hit.collider->GetGameObject().Path());
        };
        for (Engine::WorldText* t : names) {
            const glm::vec3 ring = t->GetTransform().Parent()->Position();
            const std::string zone = t->GetTransform().Parent()->GetGameObject().Path();
            for (int k = 0; k < 16; ++k) {
                const float a = glm::two_pi<float>() * k / 16.0f;
                look(ring + glm::vec3(std::cos(a), 0.03f, std::sin(a)), zone + "'s ring");
            }
        }
        // Each letter on the floor, given to the name it lies nearest to.
        for (const Engine::WorldQuad& q : ui.DrawList().world) {
            if (q.texture != atlas) continue;
            const glm::vec3 mid = (q.corners[0] + q.corners[2]) * 0.5f;
            const Engine::WorldText* owner = nullptr;
            float nearest = 1.5f;
            for (Engine::WorldText* t : names)
                if (float d = glm::length(mid - t->GetTransform().Position()); d < nearest)
                    nearest = d, owner = t;
            if (!owner) continue;
            for (const glm::vec3& corner : q.corners)
                look(corner, owner->GetGameObject().Path() + " \"" + owner->text + "\"");
        }
        for (const std::string& h : hidden) ADD_FAILURE() << "player at " << where << ": " << h;
    }
    EXPECT_GT(seen, 100) << "ring points and letters on the screen";
}

INSTANTIATE_TEST_SUITE_P(Screens, RingsInView,
                         testing::Values(ViewCase{"Portrait", {540, 960}},
                                         ViewCase{"Landscape", {960, 540}}),
                         [](const testing::TestParamInfo<ViewCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
