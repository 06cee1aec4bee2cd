/*
 * Puts a line on the label, opens the panel and closes it again once the frame times add up to
 * `seconds`. Show restarts the countdown, and Update ends it through Hide.
 */
#include "game/save/SaveNotice.h"

#include "engine/core/World.h"
#include "engine/data/Codecs.h"

namespace Orvane::Save {

ENGINE_REGISTER(SaveNotice) {
    t.Field("panel", &SaveNotice::panel).Required();
    t.Field("label", &SaveNotice::label).Required();
    t.Field("seconds", &SaveNotice::seconds).Range(0.5, 60);
    t.Property("Shown", &SaveNotice::Shown);
}

void SaveNotice::Show(const std::string& line) {
    m_shown = line;
    m_left = seconds;
    if (Engine::Text* text = label.Get()) text->text = line;
    if (Engine::GameObject* p = panel.Get()) p->SetActive(true);
}

void SaveNotice::Hide() {
    m_shown.clear();
    m_left = 0.0f;
    if (Engine::GameObject* p = panel.Get()) p->SetActive(false);
}

void SaveNotice::Update() {
    // Zero means that no countdown is running, so an idle notice does not call Hide every frame.
    if (m_left <= 0.0f) return;
    m_left -= GetWorld().GetTime().deltaTime;
    if (m_left <= 0.0f) Hide();
}

}  // namespace Orvane::Save
