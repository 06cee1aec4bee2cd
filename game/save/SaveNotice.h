#pragma once
// A short line at the top of the screen about the progress file: that the game cannot be saved
// (a full disk, a read-only folder, another game on the same file) and that it is saved again.
// Shown for `seconds`, then hidden; a newer line replaces the one shown.

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"
#include "engine/ui/Text.h"

namespace Orvane::Save {

class SaveNotice : public Engine::Component {
    ENGINE_TYPE(SaveNotice)
public:
    Engine::Ref<Engine::GameObject> panel;  // shown with the line
    Engine::Ref<Engine::Text> label;
    float seconds = 4.0f;  // how long a line stays

    void Show(const std::string& line);
    void Hide();
    // The line shown, empty when hidden.
    const std::string& Shown() const { return m_shown; }

    void Update() override;

private:
    std::string m_shown;
    float m_left = 0.0f;
};

}  // namespace Orvane::Save
