#pragma once
// A software hand cursor for screen recordings: a key toggles between the system cursor and a
// hand image that follows the pointer, shown open while no button is held and pressed while the
// primary button is held.

#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/input/Input.h"

namespace Engine {
class GameObject;
class ValidationReport;
}  // namespace Engine

namespace Orvane {

class HandCursor : public Engine::Component {
    ENGINE_TYPE(HandCursor)
public:
    std::string ToggleVisibleKey = "F";              // key name ("F", "Space", "1", ...)
    Engine::Ref<Engine::GameObject> Pointer;         // hand shown while no button is held
    Engine::Ref<Engine::GameObject> PointerPressed;  // hand shown while the primary button is held

    void Start() override;
    void LateUpdate() override;

    static void Check(const HandCursor& c, Engine::ValidationReport& r);

private:
    bool _isPressed = false;
    bool _isDisplayed = false;
    glm::vec3 _cursorOffset{0.0f};  // pointer tip to the images' centre, screen pixels (y up)
    Engine::Key m_key = Engine::Key::F;
};

}  // namespace Orvane
