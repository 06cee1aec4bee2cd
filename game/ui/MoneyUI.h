#pragma once
// The money display of the HUD: the label shows GameManager's money as plain digits, and a scale
// punch plays on every change. A punch still running is cut back to its start first, so rapid
// changes restart the punch instead of stacking growth.

#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/tween/Tween.h"
#include "game/core/GloballyAccessibleBase.h"

namespace Engine {
class Text;
class Image;
class GameObject;
}  // namespace Engine
namespace Orvane::Tweens {
class Scale;
}

namespace Orvane::UI {

class MoneyUI : public GloballyAccessibleBase<MoneyUI> {
    ENGINE_TYPE(MoneyUI)
public:
    Engine::Ref<Engine::Text> moneyValue;
    Engine::Ref<Engine::GameObject> moneyIcon;
    Engine::Ref<Engine::Image> backgroundImage;
    Engine::Ref<Tweens::Scale> scale;  // the punch
    // Optional: "+N" shown for a rise in money, floating by gainRise (canvas units) while it
    // fades over gainDuration seconds. Rises during a float add up into one label.
    Engine::Ref<Engine::Text> gainLabel;
    glm::vec2 gainRise{0.0f, 50.0f};
    float gainDuration = 0.8f;

    // Shows GameManager's money (no grouping, no currency sign), and the gain label for a rise.
    void UpdateValue();
    // Shows the money as it is now without a gain label (a resumed game's money was not earned
    // just now).
    void ShowValueAtOnce();
    // Cuts a running punch back to where it started and plays a fresh one.
    void DoScale();
    // Hide or show the whole display: background image, label object and icon object.
    void SetInvisible();
    void SetVisible();

    void Start() override;
    void OnDestroy() override;

private:
    int m_moneyListener = 0;  // on GameManager::onMoneyChanged; 0: none
    int m_saleListener = 0;   // on GameManager::onItemSold; 0: none
    void SetShown(bool shown);
    void ShowDigits(int32_t money);
    void ShowGain(int64_t gain);

    int32_t m_shownMoney = 0;
    bool m_hasShown = false;
    int64_t m_floatingGain = 0;  // the sum the gain label shows while it floats
    glm::vec2 m_gainStart{0.0f};
    Engine::Color m_gainColor;
    Engine::Tween m_gainMove, m_gainFade;
};

}  // namespace Orvane::UI
