/*
 * Runs the tap-to-select stage of a printing visit. OnEnable opens it, Update polls for a tap and
 * casts a ray from the camera, and a hit on an unlocked object moves the highlight there and shows
 * the continue button. ContinueWithSelection or AbandonVisit closes it. The m_choosing flag gates
 * both taps and continuing, while the selected object stays remembered after closing.
 */
#include "game/print/MerchandiseSelectionManager.h"

#include <string>

#include "engine/data/Codecs.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace Orvane::PrintSystem::Selections {

namespace {
void Check(const MerchandiseSelectionManager& m, Engine::ValidationReport& r) {
    if (m.merchandisePresets.empty())
        r.Error("merchandisePresets", "list at least one merchandise preset");
    for (size_t i = 0; i < m.merchandisePresets.size(); ++i) {
        const auto& preset = m.merchandisePresets[i];
        // A null preset must be caught first, since the next branch reads through it.
        if (!preset)
            r.Error("merchandisePresets/" + std::to_string(i),
                    "a merchandise preset is missing here");
        else if (!preset->flat)
            r.Error("merchandisePresets/" + std::to_string(i),
                    "the preset has no `flat` template, so the printing mode has nothing to paint; "
                    "give it one with a PaintableTexture and a renderer");
    }
}
}  // namespace

ENGINE_REGISTER(MerchandiseSelectionManager) {
    t.Field("merchandisePresets", &MerchandiseSelectionManager::merchandisePresets);
    t.Field("rayCamera", &MerchandiseSelectionManager::rayCamera).Required();
    t.Field("continueButton", &MerchandiseSelectionManager::continueButton).Required();
    t.Field("moveToPrintingTransition", &MerchandiseSelectionManager::moveToPrintingTransition);
    t.DumpOnly("m_selectedMerch", &MerchandiseSelectionManager::m_selectedMerch);
    t.DumpOnly("m_choosing", &MerchandiseSelectionManager::m_choosing);
    t.Property("SelectedMerchandisePreset",
               &MerchandiseSelectionManager::SelectedMerchandisePreset);
    t.Method("ContinueWithSelection", &MerchandiseSelectionManager::ContinueWithSelection);
    t.Validate(&Check);
}

void MerchandiseSelectionManager::OnEnable() {
    m_choosing = true;
}

// Closes the stage as continuing does, but starts no transition. It also works when nothing was
// selected, since each reference is tested before use.
void MerchandiseSelectionManager::AbandonVisit() {
    m_choosing = false;
    if (SelectableMerch* merch = m_selectedMerch.Get()) merch->GetDeselected();
    if (Engine::GameObject* button = continueButton.Get()) button->SetActive(false);
}

void MerchandiseSelectionManager::Update() {
    CheckForSelection();
}

void MerchandiseSelectionManager::CheckForSelection() {
    if (!m_choosing) return;
    Engine::Input& input = GetWorld().GetService<Engine::Input>();
    // A press on a button still casts the ray; one on a panel or a covering fade does not.
    if (!input.WorldPointerPressed()) return;
    Engine::Camera* camera = rayCamera.Get();
    if (!camera) return;
    Engine::Ray ray = camera->ScreenPointToRay(input.PointerPosition());
    Engine::RaycastHit hit;
    // Only the nearest hit counts: anything solid in front keeps the object behind unselected.
    if (!GetWorld().GetService<Engine::PhysicsWorld>().Raycast(
            ray.origin, ray.direction, hit, static_cast<float>(MAX_RAY_DISTANCE)))
        return;
    auto* merch = hit.collider->GetGameObject().GetComponent<SelectableMerch>();
    // A tap on a locked object or on anything else leaves the earlier selection and its highlight
    // as they are.
    if (!merch || !merch->Unlocked()) return;
    SelectableMerch* previous = m_selectedMerch.Get();
    // Only a different object loses its highlight; tapping the selected one again just selects it
    // once more.
    if (previous && previous != merch) previous->GetDeselected();
    m_selectedMerch = merch;
    MerchandiseSelected();
}

void MerchandiseSelectionManager::MerchandiseSelected() {
    if (SelectableMerch* merch = m_selectedMerch.Get()) merch->GetSelected();
    if (Engine::GameObject* button = continueButton.Get()) button->SetActive(true);
}

// m_choosing drops before anything else, so a second call returns early and cannot start the
// transition twice. m_selectedMerch is left set, so SelectedMerchandisePreset still answers once
// the stage has closed.
void MerchandiseSelectionManager::ContinueWithSelection() {
    SelectableMerch* merch = m_selectedMerch.Get();
    if (!merch || !m_choosing) return;  // the continue button only shows after a selection
    m_choosing = false;
    merch->GetDeselected();
    if (Engine::GameObject* button = continueButton.Get()) button->SetActive(false);
    moveToPrintingTransition.StartTransition();
}

}  // namespace Orvane::PrintSystem::Selections
