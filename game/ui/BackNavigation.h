#pragma once
// The way back: Escape on a desktop, the back button on a phone. Back closes what is open,
// innermost first: an open question (as its "no"), then in the printing mode it asks whether to
// leave the studio, in the store it closes an open panel, and with nothing open it asks whether to
// quit (a phone goes to the background instead). Back waits while a screen fade is showing.
//
// Leaving the studio abandons the visit: every move of the studio stops at once, the design
// shirt and its pieces go while the screen is covered, the stages forget their choices, and the
// game fades back to the store through the game's usual way to the idle mode, without handing
// anything to the printer, which keeps the design it had (or none).

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"

namespace Engine {
class Button;
class GameObject;
class Image;
}  // namespace Engine

namespace Orvane::PrintSystem {
class PrintingVisit;
}

namespace Orvane::UI {

class LiftingUI;

// Something else that Back closes while it is shown (a settings panel, a question on it): Back
// calls `onBack`, which the scene wires to the thing's own way out.
struct BackClosable {
    ENGINE_TYPE_NAMED(BackClosable, "Orvane.UI.BackClosable")
public:
    Engine::Ref<Engine::GameObject> shown;  // open while active in the hierarchy
    Engine::EventList onBack;
};

class BackNavigation : public Engine::Component {
    ENGINE_TYPE(BackNavigation)
public:
    Engine::Ref<Engine::GameObject> studio;                     // the printing mode's root
    std::vector<Engine::Ref<Engine::GameObject>> studioPanels;  // hidden when a visit is left
    std::vector<Engine::Ref<LiftingUI>> storePanels;  // closed by Back, the last listed first
    std::vector<BackClosable> closables;            // before the studio and the panels, last first
    std::vector<Engine::Ref<Engine::Image>> fades;  // Back waits while one of them shows
    Engine::Ref<Engine::GameObject> leaveDialog;    // "Leave the studio?"
    Engine::Ref<Engine::Button> leaveYes;
    Engine::Ref<Engine::Button> leaveNo;
    Engine::Ref<Engine::GameObject> quitDialog;  // desktop only
    Engine::Ref<Engine::Button> quitYes;
    Engine::Ref<Engine::Button> quitNo;

    // One press of Back, as the keys give it.
    void Back();
    // The answers of the two questions.
    void LeaveStudio();
    void StayInStudio();
    void Quit();
    void StayInGame();

    bool Leaving() const { return m_leaving; }

    void Start() override;
    void Update() override;

private:
    bool FadeShowing() const;
    bool ModeFadeShowing() const;  // a fade outside the studio: a change of mode under way
    bool InStudio() const;
    static bool Shown(const Engine::Ref<Engine::GameObject>& object);
    static void Show(const Engine::Ref<Engine::GameObject>& object, bool shown);
    // Freezes the visit and clears the studio's stage fades.
    void StopStudio(PrintSystem::PrintingVisit& visit);

    bool m_leaving = false;  // from "yes" until the studio is gone
};

}  // namespace Orvane::UI
