#pragma once
// A store printer: idle until it is given a design, then prints shirts in an endless animated
// cycle and throws each batch onto the grid of its shirts zone.

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/data/TypeDecl.h"
#include "engine/render/Material.h"
#include "engine/tween/Tween.h"
#include "game/print/MerchandisePreset.h"
#include "game/store/stack/StackableShirt.h"

namespace Orvane::StoreSystem::Printers {

// One wing of a printer.
struct WingAnimationData {
    ENGINE_TYPE_NAMED(WingAnimationData, "Orvane.StoreSystem.Printers.WingAnimationData")
public:
    Engine::Ref<Engine::Transform> wing;
    glm::vec3 upEuler{0.0f};
    glm::vec3 downEuler{0.0f};
    Engine::Ref<Engine::Transform> shirtSpawn;
    glm::vec3 shirtLocalEuler{0.0f};
};

// The printer's shirts zone: where thrown shirts land.
struct ShirtsZoneData {
    ENGINE_TYPE_NAMED(ShirtsZoneData, "Orvane.StoreSystem.Printers.ShirtsZoneData")
public:
    Engine::Ref<Engine::GameObject> zone;
    Engine::Ref<Engine::Transform> firstPosition;
    glm::vec3 shirtEuler{0.0f};
    glm::ivec3 dimensions{1, 1, 1};
    float animationDuration = 0.5f;
};

class PrinterController : public Engine::Component {
    ENGINE_TYPE(PrinterController)
public:
    std::shared_ptr<PrintSystem::MerchandisePreset> merchandisePreset;
    std::shared_ptr<Engine::Material> shirtMaterial;
    ShirtsZoneData shirtsZoneData;

    // Stores the design, starts the print cycle and shows the shirts zone.
    void ActivatePrinter(std::shared_ptr<PrintSystem::MerchandisePreset> preset,
                         std::shared_ptr<Engine::Material> material);
    // Shows exactly the first patterns-count wings.
    void ToggleWings();
    // The player touched one of this printer's shirts: the next throw starts at slot 0 again.
    void ThrownShirtPickedUp();

    // Scene-set (private in spirit).
    Engine::Ref<Engine::Transform> wingsParent;
    std::vector<WingAnimationData> wingAnimationDatas;
    float wingsParentMoveDuration = 0.5f;
    float wingMoveDuration = 0.4f;
    float printingDelay = 0.5f;

private:
    void StartPrintingAnimation();
    void Print();
    void ThrowShirtsToZone();
    glm::vec3 GetPositionInZone(const StackSystem::StackableShirt& shirt) const;
    void AnimationComplete();

    Engine::Tween m_printSequence;
    std::vector<Engine::Ref<StackSystem::StackableShirt>> m_shirtsToThrow;
    int m_batchCount = 0;
};

}  // namespace Orvane::StoreSystem::Printers
