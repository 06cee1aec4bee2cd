#include "game/store/stack/Grabber.h"

#include "engine/core/GameObject.h"
#include "engine/data/Codecs.h"

namespace Orvane::StoreSystem::StackSystem {

ENGINE_REGISTER(Grabber) {
    t.Base<CarrierSphere>();
}

void Grabber::Update() {
    Carrier* carrier = m_carrier.Get();
    if (!carrier) return;
    for (Engine::Collider* c : Query()) {
        StackableShirt* shirt = c->GetGameObject().GetComponent<StackableShirt>();
        if (!shirt) continue;
        carrier->AddShirtToStack(*shirt);
        // Even a shirt the full stack could not take resets the printer's zone slots.
        if (ShirtSource* printer = shirt->parentPrinter.Get()) printer->ThrownShirtPickedUp();
    }
}

}  // namespace Orvane::StoreSystem::StackSystem
