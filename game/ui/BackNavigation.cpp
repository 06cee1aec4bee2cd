/*
 * Turns each press of Back into a single step. Update polls the two keys and calls Back, which
 * tries its cases in a fixed order and returns at the first that applies. The dialog buttons,
 * hooked up in Start, call the same answer methods that Back uses for a "no". Leaving the studio
 * has two phases: LeaveStudio freezes the visit at once, and a listener on the idle transition's
 * halfway event takes it apart. m_leaving spans both and blocks further presses until Update finds
 * the studio inactive.
 */
#include "game/ui/BackNavigation.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/core/GameManager.h"
#include "game/print/PrintingVisit.h"
#include "game/ui/LiftingUI.h"

namespace Orvane::UI {

ENGINE_REGISTER(BackClosable) {
    t.Field("shown", &BackClosable::shown).Required();
    t.Field("onBack", &BackClosable::onBack);
}

ENGINE_REGISTER(BackNavigation) {
    using B = BackNavigation;
    t.Field("studio", &B::studio).Required();
    t.Field("studioPanels", &B::studioPanels);
    t.Field("storePanels", &B::storePanels);
    t.Field("closables", &B::closables);
    t.Field("fades", &B::fades);
    t.Field("leaveDialog", &B::leaveDialog).Required();
    t.Field("leaveYes", &B::leaveYes).Required();
    t.Field("leaveNo", &B::leaveNo).Required();
    t.Field("quitDialog", &B::quitDialog).Required();
    t.Field("quitYes", &B::quitYes).Required();
    t.Field("quitNo", &B::quitNo).Required();
    t.DumpOnly("m_leaving", &B::m_leaving);
    t.Method("Back", &B::Back);
    t.Method("LeaveStudio", &B::LeaveStudio);
    t.Method("StayInStudio", &B::StayInStudio);
    t.Method("Quit", &B::Quit);
    t.Method("StayInGame", &B::StayInGame);
}

namespace {

// Climbs the parent chain starting at the object itself, so the root counts as under itself. A
// null root gives false, which makes every fade count as outside the studio.
bool Under(const Engine::GameObject& object, const Engine::GameObject* root) {
    if (!root) return false;
    for (const Engine::Transform* t = &object.GetTransform(); t; t = t->Parent())
        if (&t->GetGameObject() == root) return true;
    return false;
}

}  // namespace

void BackNavigation::Start() {
    // The listeners keep a Ref and check it at each click, so a click after this component is gone
    // does nothing.
    Engine::Ref<BackNavigation> self = this;
    auto hook = [&](const Engine::Ref<Engine::Button>& button, void (BackNavigation::*answer)()) {
        if (Engine::Button* b = button.Get())
            b->onClick.AddListener([self, answer] {
                if (BackNavigation* n = self.Get()) (n->*answer)();
            });
    };
    hook(leaveYes, &BackNavigation::LeaveStudio);
    hook(leaveNo, &BackNavigation::StayInStudio);
    hook(quitYes, &BackNavigation::Quit);
    hook(quitNo, &BackNavigation::StayInGame);
}

void BackNavigation::Update() {
    // Cleared before the keys are read, so a press in the very frame the studio is gone already
    // acts on the store.
    if (m_leaving && !InStudio()) m_leaving = false;
    const Engine::Input& input = GetWorld().GetService<Engine::Input>();
    if (input.KeyDown(Engine::Key::Escape) || input.KeyDown(Engine::Key::Back)) Back();
}

bool BackNavigation::Shown(const Engine::Ref<Engine::GameObject>& object) {
    const Engine::GameObject* o = object.Get();
    return o && o->ActiveInHierarchy();
}

void BackNavigation::Show(const Engine::Ref<Engine::GameObject>& object, bool shown) {
    if (Engine::GameObject* o = object.Get()) o->SetActive(shown);
}

bool BackNavigation::InStudio() const {
    return Shown(studio);
}

// An enabled fade image at alpha 0 does not count, so fades may stay active between uses without
// blocking Back.
bool BackNavigation::FadeShowing() const {
    for (const auto& ref : fades)
        if (const Engine::Image* fade = ref.Get();
            fade && fade->IsActiveAndEnabled() && fade->color.a > 0.0f)
            return true;
    return false;
}

void BackNavigation::Back() {
    if (m_leaving) return;
    if (Shown(leaveDialog)) return StayInStudio();
    if (Shown(quitDialog)) return StayInGame();
    if (FadeShowing()) return;  // a mode or stage change is under way
    // The test comes before the decrement: three entries are visited as 2, 1, 0, and an empty list
    // is skipped without the unsigned index wrapping.
    for (size_t i = closables.size(); i-- > 0;)
        if (Shown(closables[i].shown)) return closables[i].onBack.Invoke();
    // Returning here keeps store panels and the quit question out of reach while the studio is
    // active.
    if (InStudio()) return Show(leaveDialog, true);
    for (size_t i = storePanels.size(); i-- > 0;) {
        LiftingUI* panel = storePanels[i].Get();
        // Close clears IsOpen before the slide ends, so a second press during the slide moves on
        // to the next open panel.
        if (panel && panel->IsActiveAndEnabled() && panel->IsOpen()) return panel->Close();
    }
    if (GetWorld().IsPhone())
        GetWorld().RequestBackground();
    else
        Show(quitDialog, true);
}

void BackNavigation::StayInStudio() {
    Show(leaveDialog, false);
}

void BackNavigation::StayInGame() {
    Show(quitDialog, false);
}

void BackNavigation::Quit() {
    Show(quitDialog, false);
    GetWorld().RequestQuit();
}

void BackNavigation::StopStudio(PrintSystem::PrintingVisit& visit) {
    visit.Stop();
    // A stage fade stopped half-way would veil the next visit.
    const Engine::GameObject* root = studio.Get();
    // Only fades under the studio are cleared; one outside it belongs to a change of mode and must
    // go on covering the screen.
    for (const auto& ref : fades)
        if (Engine::Image* fade = ref.Get(); fade && Under(fade->GetGameObject(), root)) {
            Engine::Color clear = fade->color;
            clear.a = 0.0f;
            fade->SetColor(clear);
        }
}

bool BackNavigation::ModeFadeShowing() const {
    const Engine::GameObject* root = studio.Get();
    for (const auto& ref : fades)
        if (const Engine::Image* fade = ref.Get(); fade && !Under(fade->GetGameObject(), root) &&
                                                   fade->IsActiveAndEnabled() &&
                                                   fade->color.a > 0.0f)
            return true;
    return false;
}

void BackNavigation::LeaveStudio() {
    // Hidden before the checks below, so the question closes even when the leave does not go
    // ahead.
    Show(leaveDialog, false);
    // The visit ended while the question was open: the game is already on its way back.
    if (!InStudio() || m_leaving || ModeFadeShowing()) return;
    GameManager* game = GameManager::Instance.Get();
    if (!game) return;
    m_leaving = true;
    // Frozen at once; taken apart while the screen is covered, before the idle mode shows.
    auto visit = std::make_shared<PrintSystem::PrintingVisit>(*studio.Get());
    StopStudio(*visit);
    Engine::Ref<BackNavigation> self = this;
    auto& halfway = game->moveToIdleTransition.onHalfway;
    // The id is known only after AddListener returns, when the lambda already exists. Sharing the
    // int lets the lambda read the final id; a plain copy would still hold -1.
    auto id = std::make_shared<int>(-1);
    *id = halfway.AddListener([self, id, visit, game = Engine::Ref<GameManager>(game)] {
        // Runs even if this component is gone by then, since the lambda shares ownership of the
        // visit; only hiding the panels needs the component.
        visit->Abandon();
        if (BackNavigation* n = self.Get())
            for (auto& panel : n->studioPanels) Show(panel, false);
        // Removes itself so that a later transition to idle does not abandon this old visit again.
        if (GameManager* g = game.Get()) g->moveToIdleTransition.onHalfway.RemoveListener(*id);
    });
    // Started last, so the listener is in place before the halfway point can be reached.
    game->moveToIdleTransition.StartTransition();
}

}  // namespace Orvane::UI
