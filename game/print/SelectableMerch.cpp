/*
 * Switches a merchandise object's highlight by writing 1 or 0 into its renderer's material, and
 * registers its fields and both methods with the engine's type data; while the renderer reference
 * is empty both calls do nothing.
 */
#include "game/print/SelectableMerch.h"

#include "engine/data/Codecs.h"

namespace Orvane::PrintSystem::Selections {

ENGINE_REGISTER(SelectableMerch) {
    t.Field("index", &SelectableMerch::index).Range(0, 1000);
    t.Field("merchRenderer", &SelectableMerch::merchRenderer).Required();
    t.Method("GetSelected", &SelectableMerch::GetSelected);
    t.Method("GetDeselected", &SelectableMerch::GetDeselected);
}

void SelectableMerch::GetSelected() {
    if (Engine::Renderer* r = merchRenderer.Get()) r->GetMaterial().SetInt("_ActiveFresnel", 1);
}

void SelectableMerch::GetDeselected() {
    if (Engine::Renderer* r = merchRenderer.Get()) r->GetMaterial().SetInt("_ActiveFresnel", 0);
}

}  // namespace Orvane::PrintSystem::Selections
