#pragma once
// Shows a first-time player what to do next: an arrow bobbing over the next thing to go to (a
// printer's activation zone, then the printed shirts, then a shelf, then a counter, then the
// upgrade corner once the money covers an upgrade, then a second printer's zone) and a flat
// arrow on the floor turned towards it while it is far away. A hint to drag shows until the
// player first walks. A step ends when the player has done it; after the second printer starts
// the guide hides itself for good.

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/Codecs.h"
#include "engine/data/TypeDecl.h"

namespace Engine {
class Transform;
class ValidationReport;
}  // namespace Engine
namespace Orvane::StoreSystem {
class StoreCounter;
}
namespace Orvane::StoreSystem::Printers {
class PrinterController;
}
namespace Orvane::StoreSystem::StackSystem {
class Carrier;
class ShelfController;
}  // namespace Orvane::StoreSystem::StackSystem
namespace Orvane::Zones {
class ActivatePrinterZone;
class StoreCounterZone;
class UpgradeZone;
}  // namespace Orvane::Zones

namespace Orvane::UI {

enum class GuideStep {
    ActivatePrinter,
    PickUpShirts,
    StockShelf,
    SellAtCounter,
    BuyUpgrade,
    NextPrinter,
    Done
};

class GuideArrow : public Engine::Component {
    ENGINE_TYPE(GuideArrow)
public:
    Engine::Ref<Engine::Transform> marker;   // hovers over the target, pointing down
    Engine::Ref<Engine::Transform> compass;  // lies at the player's feet, pointing at the target
    Engine::Ref<StoreSystem::StackSystem::Carrier> carrier;  // the player's stack
    std::vector<Engine::Ref<Zones::ActivatePrinterZone>> printerZones;
    std::vector<Engine::Ref<StoreSystem::Printers::PrinterController>> printers;
    std::vector<Engine::Ref<StoreSystem::StackSystem::ShelfController>> shelves;
    std::vector<Engine::Ref<Zones::StoreCounterZone>> counterZones;
    std::vector<Engine::Ref<Zones::UpgradeZone>> upgradeZones;
    Engine::Ref<Engine::GameObject> walkHint;  // "drag to walk", shown until the player first walks
    float walkHintDistance = 1.0f;             // metres walked that count as having walked
    float hoverHeight = 2.2f;    // metres above the target of the arrow's tip, lowest point
    float bobHeight = 0.35f;     // metres of the bob
    float bobPeriod = 0.9f;      // seconds of one bob
    float compassRadius = 1.3f;  // metres from the player's feet
    // Extra metres when the target lies away from the camera: there the floor just beyond the
    // feet is drawn behind the player's body, so the compass goes out past the head.
    float compassFarRadius = 0.0f;
    float compassHideDistance = 3.5f;  // metres: closer than this the marker alone is enough

    GuideStep Step() const { return m_step; }
    // A resumed game goes on from the step it had reached (steps before it count as done).
    void ResumeAt(GuideStep step);
    // World position the guide points at; meaningless once the step is Done.
    glm::vec3 Target() const { return m_target; }

    void Start() override;
    void LateUpdate() override;

    static void Check(const GuideArrow& g, Engine::ValidationReport& r);

private:
    bool StepDone() const;
    void Advance();
    // Nearest candidate of the current step to the player; false when none is there yet.
    bool FindTarget(const glm::vec3& from, glm::vec3& out) const;
    int ShelvedShirts() const;
    void Show(bool markerShown, bool compassShown);

    GuideStep m_step = GuideStep::ActivatePrinter;
    glm::vec3 m_target{0.0f};
    int m_shelvedAtStep = 0;  // shirts on the shelves when the step began
    int m_moneyAtStep = 0;    // money when the step began
    glm::vec3 m_walkFrom{0.0f};
    bool m_walked = false;
};

}  // namespace Orvane::UI

namespace Engine {
template <>
struct EnumNames<Orvane::UI::GuideStep> {
    static const std::vector<std::pair<std::string_view, int>>& Get() {
        static const std::vector<std::pair<std::string_view, int>> s_names = {
            {"ActivatePrinter", 0}, {"PickUpShirts", 1}, {"StockShelf", 2}, {"SellAtCounter", 3},
            {"BuyUpgrade", 4},      {"NextPrinter", 5},  {"Done", 6}};
        return s_names;
    }
};
}  // namespace Engine
