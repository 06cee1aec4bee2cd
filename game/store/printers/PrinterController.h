#pragma once
// A store printer: idle until it is given a design, then prints shirts in an endless animated
// cycle and throws each batch onto the grid of its shirts zone.

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/GameObject.h"
#include "engine/data/TypeDecl.h"
#include "engine/render/Material.h"
#include "engine/tween/Tween.h"
#include "game/print/DesignValue.h"
#include "game/print/MerchandisePreset.h"
#include "game/store/stack/StackableShirt.h"

namespace Engine {
class ValidationReport;
}

namespace Orvane::StoreSystem::Printers {

// One wing of a printer.
struct WingAnimationData {
    ENGINE_TYPE_NAMED(WingAnimationData, "Orvane.StoreSystem.Printers.WingAnimationData")
public:
    // The wing; its local rotation is animated and its object shown or hidden.
    Engine::Ref<Engine::Transform> wing;
    // Local Euler angles (degrees) when raised and when lowered.
    glm::vec3 upEuler{0.0f};
    glm::vec3 downEuler{0.0f};
    // Where this wing's printed shirt is made.
    Engine::Ref<Engine::Transform> shirtSpawn;
    // Euler angles (degrees) of a new shirt relative to the wing.
    glm::vec3 shirtLocalEuler{0.0f};
};

// The printer's shirts zone: where thrown shirts land.
struct ShirtsZoneData {
    ENGINE_TYPE_NAMED(ShirtsZoneData, "Orvane.StoreSystem.Printers.ShirtsZoneData")
public:
    // Shown when the printer is activated.
    Engine::Ref<Engine::GameObject> zone;
    // World position of slot 0.
    Engine::Ref<Engine::Transform> firstPosition;
    // World Euler angles (degrees) of a shirt lying in the zone.
    glm::vec3 shirtEuler{0.0f};
    // x: slots per row along world x; y: rows along world z; z unused. x and y at least 1.
    glm::ivec3 dimensions{1, 1, 1};
    // Seconds of each throw.
    float animationDuration = 0.5f;
    // Most shirts lying in the zone (thrown and not picked up) at once; 0: no limit. A printer
    // whose zone is full prints only as many as still fit, so an untended store stops growing.
    int maxShirts = 0;
};

class PrinterController : public StackSystem::ShirtSource {
    ENGINE_TYPE(PrinterController)
public:
    // Each time a thrown shirt lands in the shirts zone (sound and feedback wiring).
    Engine::EventList onShirtLanded;
    std::shared_ptr<PrintSystem::MerchandisePreset> merchandisePreset;
    std::shared_ptr<Engine::Material> shirtMaterial;
    ShirtsZoneData shirtsZoneData;

    // Stores the design, starts the print cycle and shows the shirts zone.
    void ActivatePrinter(std::shared_ptr<PrintSystem::MerchandisePreset> preset,
                         std::shared_ptr<Engine::Material> material);
    // Makes one shirt of this printer's design (not yet thrown anywhere); null while idle.
    StackSystem::StackableShirt* MakeShirt();
    // Lays `count` shirts of the design in the shirts zone at once, landed and ready to pick up
    // (a resumed game's zone).
    void PlaceShirtsInZone(int count);
    // The choices behind the design it prints; its shirts are worth the design's value from now
    // on (shirts already printed keep theirs).
    void SetDesign(const PrintSystem::PrintDesign& design);
    const PrintSystem::PrintDesign& Design() const { return *m_design; }
    // What one of its shirts sells for, as a factor of the sale's draw (1 while idle).
    float SaleValue() const { return m_saleValue; }
    // The studio's design shirt whose material this printer now prints with. When a later design
    // replaces it, the superseded shirt (hidden since its visit) is removed: its material lives
    // on in the shirts it printed.
    void SetDesignSource(Engine::GameObject* shirt);
    // Runs the print cycle `pace` times as fast as its durations say (from the next cycle on).
    void SetPace(float pace);
    float Pace() const { return m_pace; }
    void LateUpdate() override;
    // Shows exactly the first patterns-count wings.
    void ToggleWings();
    // The player touched one of this printer's shirts: the next throw starts at slot 0 again.
    void ThrownShirtPickedUp() override;

    // Scene-set (private in spirit).
    // The turning parent of the wings.
    Engine::Ref<Engine::Transform> wingsParent;
    // The wings, in the order they are shown and printed; at least as many as the largest
    // patterns count the game reaches.
    std::vector<WingAnimationData> wingAnimationDatas;
    // Seconds of the wings parent's quarter turn.
    float wingsParentMoveDuration = 0.5f;
    // Seconds of the lowering and of the raising of the wings.
    float wingMoveDuration = 0.4f;
    // Seconds the lowered wings wait before rising.
    float printingDelay = 0.5f;

    // Seconds of one print cycle: turn, lowering, pause, raising, at the current pace.
    float CycleDuration() const {
        return (wingsParentMoveDuration + 2.0f * wingMoveDuration + printingDelay) / m_pace;
    }
    int BatchCount() const { return m_batchCount; }
    // Shirts this printer threw that still lie in its zone (or fly there). A pure read.
    int ShirtsInZone() const;
    bool IsPrinting() const { return m_printSequence.IsValid(); }

    static void Check(const PrinterController& printer, Engine::ValidationReport& report);

private:
    void StartPrintingAnimation();
    void Print();
    void ThrowShirtsToZone();
    glm::vec3 GetPositionInZone(const StackSystem::StackableShirt& shirt) const;
    void AnimationComplete();

    // A shirt thrown into the zone, with the throw that carries it there.
    struct Thrown {
        Engine::Ref<StackSystem::StackableShirt> shirt;
        Engine::Tween flight;
    };
    // Still in flight to the zone, or landed and not picked up since. Once out, never back.
    static bool LiesInZone(const Thrown& thrown);

    Engine::Tween m_printSequence;
    std::vector<Engine::Ref<StackSystem::StackableShirt>> m_shirtsToThrow;
    // Shirts thrown while the zone has a limit; those that left are dropped before each print.
    std::vector<Thrown> m_thrown;
    int m_batchCount = 0;
    bool m_reportedWingShortage = false;
    std::shared_ptr<const PrintSystem::PrintDesign> m_design =
        std::make_shared<const PrintSystem::PrintDesign>();
    float m_saleValue = 1.0f;
    float m_pace = 1.0f;
    Engine::Ref<Engine::GameObject> m_designSource;
    bool m_paceChanged = false;  // the cycle is built again at its next end
    bool m_cycleEnded = false;   // set when the wings have risen and thrown, for LateUpdate
};

}  // namespace Orvane::StoreSystem::Printers
