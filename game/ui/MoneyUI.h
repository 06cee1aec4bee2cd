#pragma once
// The money display of the HUD: the label shows GameManager's money as plain digits, and a scale
// punch plays on every change. A punch still running is cut back to its start first, so rapid
// changes restart the punch instead of stacking growth.

#include <string>

#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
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

    // Shows GameManager's money (no grouping, no currency sign).
    void UpdateValue();
    // Cuts a running punch back to where it started and plays a fresh one.
    void DoScale();
    // Hide or show the whole display: background image, label object and icon object.
    void SetInvisible();
    void SetVisible();

private:
    void SetShown(bool shown);
};

}  // namespace Orvane::UI
