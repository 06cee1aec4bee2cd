/*
 * Runs the colour stage of a print turn: it makes a button for each colour, tints the ingot
 * painter's mesh and decal tool, and closes the stage with a fade. Awake, button clicks and the
 * contrast search all go through ChangeColor, so the tint, the stored index and the marked button
 * stay in step. The pattern stage supplies the shirt's base colour and a count of finished
 * choices, and takes back the index of the colour used.
 */
#include "game/print/PatternColorSelectionManager.h"

#include <string>

#include "engine/data/Codecs.h"
#include "engine/data/Instantiate.h"
#include "game/print/ButtonUI.h"
#include "game/print/PatternSelectionManager.h"

namespace Orvane::PrintSystem::Patterns {

namespace {
void Check(const PatternColorSelectionManager& m, Engine::ValidationReport& r) {
    if (m.colors.empty())
        r.Error("colors", "offer at least one colour; colour 0 is in force from the start");
    if (Engine::GameObject* button = m.colorButtonTemplate.Get())
        if (!button->GetComponent<ButtonUI>())
            r.Error("colorButtonTemplate", "the button template's root needs a ButtonUI");
}
}  // namespace

ENGINE_REGISTER(PatternColorSelectionManager) {
    using M = PatternColorSelectionManager;
    t.Field("colors", &M::colors).MaxLength(64);
    t.Field("colorButtonTemplate", &M::colorButtonTemplate).Required();
    t.Field("colorsContent", &M::colorsContent).Required();
    t.Field("ingotPainterMesh", &M::ingotPainterMesh).Required();
    t.Field("ingotPainterDecal", &M::ingotPainterDecal).Required();
    t.Field("fadeToPainting", &M::fadeToPainting);
    t.DumpOnly("m_currentColor", &M::m_currentColor);
    t.DumpOnly("m_paintedSelection", &M::m_paintedSelection);
    t.Method("FinishedColorSelection", &M::FinishedColorSelection);
    t.Method("ChooseContrastingColor", &M::ChooseContrastingColor);
    t.Validate(&Check);
}

void PatternColorSelectionManager::Awake() {
    Engine::GameObject* proto = colorButtonTemplate.Get();
    Engine::Transform* content = colorsContent.Get();
    Engine::Ref<PatternColorSelectionManager> self = this;
    if (proto && content) {
        for (size_t i = 0; i < colors.size(); ++i) {
            Engine::GameObject& copy = Engine::Instantiate(*proto, content);
            copy.SetName(proto->Name() + " " + std::to_string(i));
            ButtonUI* ui = copy.GetComponent<ButtonUI>();
            // Stored even when null, so that position i in m_buttons stays colour i; ChangeColor
            // compares positions with the chosen index.
            m_buttons.push_back(ui);
            if (!ui) continue;
            if (Engine::Image* image = ui->image.Get()) image->SetColor(colors[i]);
            const int index = static_cast<int>(i);
            if (Engine::Button* button = ui->button.Get())
                button->onClick.AddListener([self, index] {
                    // The listener holds a Ref instead of a bare pointer and looks it up at each
                    // click, so a click with no manager behind it does nothing.
                    if (PatternColorSelectionManager* m = self.Get()) m->ChangeColor(index);
                });
        }
    }
    ChangeColor(0);
}

// An index out of range leaves the colour in force untouched. With an empty list even Awake's call
// for 0 returns here, and m_currentColor stays -1.
void PatternColorSelectionManager::ChangeColor(int index) {
    if (index < 0 || index >= static_cast<int>(colors.size())) return;
    const Engine::Color& color = colors[static_cast<size_t>(index)];
    if (Engine::Renderer* mesh = ingotPainterMesh.Get()) mesh->GetMaterial().SetColor(color);
    if (Engine::DecalPainter* decal = ingotPainterDecal.Get()) decal->SetColor(color);
    m_currentColor = index;
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (ButtonUI* ui = m_buttons[i].Get()) ui->SetChosen(static_cast<int>(i) == index);
}

void PatternColorSelectionManager::ChooseContrastingColor() {
    const PatternSelectionManager* patterns = PatternSelectionManager::Instance.Get();
    if (!patterns || colors.empty()) return;
    const Engine::Color& base = patterns->BaseColor();
    int best = 0;
    // Starts below any possible distance, so the first colour is taken even if it equals the base.
    // The strict comparison below keeps the lower index on a tie.
    float farthest = -1.0f;
    for (size_t i = 0; i < colors.size(); ++i) {
        const Engine::Color& c = colors[i];
        // Differences weighted as the eye weighs them: green most, blue least.
        const float dr = c.r - base.r, dg = c.g - base.g, db = c.b - base.b;
        // A squared distance is enough for ranking, so no root is taken. On a white base, black
        // scores 0.3 + 0.59 + 0.11 = 1.0 and pure red 0.59 + 0.11 = 0.7, so black wins. Alpha
        // plays no part.
        const float d = 0.3f * dr * dr + 0.59f * dg * dg + 0.11f * db * db;
        if (d > farthest) {
            farthest = d;
            best = static_cast<int>(i);
        }
    }
    ChangeColor(best);
}

void PatternColorSelectionManager::FinishedColorSelection() {
    // Without a pattern stage in the scene every press counts.
    if (PatternSelectionManager* patterns = PatternSelectionManager::Instance.Get()) {
        // With the count at 3, the first press stores 3 and goes on; a second finds 3 == 3 and
        // leaves before the colour is recorded again or the fade restarts.
        if (patterns->FinishedSelections() == m_paintedSelection) return;
        m_paintedSelection = patterns->FinishedSelections();
        patterns->RecordColor(m_currentColor);
    }
    fadeToPainting.StartTransition();
}

}  // namespace Orvane::PrintSystem::Patterns
