/*
 * Runs the pattern stage: it creates the design shirt, slides the chosen piece into the machine's
 * wing and, on finishing, masks the shirt's paint and fades to the colour stage. A visit starts
 * with InstantiateShirt; each turn then takes one or more SelectPattern calls and one
 * FinishedSelection; DestroyShirt or AbandonVisit clears up. Two guards hold back taps:
 * m_patternsCurrentlyAnimated while pieces move, and m_finishedTurn until the machine's turn
 * changes. m_visitDesign gathers the choices made along the way.
 */
#include "game/print/PatternSelectionManager.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/data/Codecs.h"
#include "engine/data/Instantiate.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "game/print/ButtonUI.h"
#include "game/print/MerchandiseSelectionManager.h"
#include "game/print/PrintingMachineTurnManager.h"
#include "game/print/SolidPainter.h"

namespace Orvane::PrintSystem::Patterns {

namespace {
// Compares the two ends with each other as well as with the limits: [0.8, 0.4] is refused although
// both numbers lie between 0 and 1.
void CheckRange(const glm::vec2& range, const char* field, Engine::ValidationReport& r) {
    if (range.x < 0 || range.y > 1 || range.x > range.y)
        r.Error(field, "give [minimum, maximum] with 0 <= minimum <= maximum <= 1");
}

void Check(const PatternSelectionManager& m, Engine::ValidationReport& r) {
    if (m.patternPresets.empty()) r.Error("patternPresets", "list at least one pattern preset");
    for (size_t i = 0; i < m.patternPresets.size(); ++i)
        if (!m.patternPresets[i])
            r.Error("patternPresets/" + std::to_string(i), "a pattern preset is missing here");
    if (Engine::GameObject* button = m.patternButtonTemplate.Get())
        if (!button->GetComponent<ButtonUI>())
            r.Error("patternButtonTemplate", "the button template's root needs a ButtonUI");
    CheckRange(m.shirtSaturationRange, "shirtSaturationRange", r);
    CheckRange(m.shirtBrightnessRange, "shirtBrightnessRange", r);
    if (m.middleDuration < 0 || m.edgesDuration < 0)
        r.Error("middleDuration", "durations are seconds and cannot be negative");
}
}  // namespace

ENGINE_REGISTER(PatternSelectionManager) {
    using M = PatternSelectionManager;
    t.Field("patternPresets", &M::patternPresets).MaxLength(256);
    t.Field("onPieceSlideIn", &M::onPieceSlideIn);
    t.Field("patternButtonTemplate", &M::patternButtonTemplate).Required();
    t.Field("patternButtonsContent", &M::patternButtonsContent).Required();
    t.Field("shirtSaturationRange", &M::shirtSaturationRange).Range(0, 1);
    t.Field("shirtBrightnessRange", &M::shirtBrightnessRange).Range(0, 1);
    t.Field("instantiateTransform", &M::instantiateTransform).Required();
    t.Field("destroyTransform", &M::destroyTransform).Required();
    t.Field("middleTransform", &M::middleTransform).Required();
    t.Field("insideWingTransform", &M::insideWingTransform).Required();
    t.Field("middleDuration", &M::middleDuration).Range(0, 60);
    t.Field("edgesDuration", &M::edgesDuration).Range(0, 60);
    t.Field("moveToColorSelectionTransition", &M::moveToColorSelectionTransition);
    t.Field("finishButton", &M::finishButton);
    t.DumpOnly("m_patternsCurrentlyAnimated", &M::m_patternsCurrentlyAnimated);
    t.DumpOnly("m_selectedPatternPreset", &M::m_selectedPatternPreset);
    t.DumpOnly("m_selectedPattern", &M::m_selectedPattern);
    t.DumpOnly("m_shirtPaintableTexture", &M::m_shirtPaintableTexture);
    t.DumpOnly("m_disposablePatterns", &M::m_disposablePatterns);
    t.DumpOnly("m_finishedTurn", &M::m_finishedTurn);
    t.DumpOnly("m_finishedSelections", &M::m_finishedSelections);
    t.DumpOnly("m_visitDesign", &M::m_visitDesign);
    t.Method("InstantiateShirt", &M::InstantiateShirt);
    t.Method("SelectPattern", &M::SelectPattern);
    t.Method("FinishedSelection", &M::FinishedSelection);
    t.Method("DestroyShirt", &M::DestroyShirt);
    t.Validate(&Check);
}

void PatternSelectionManager::Awake() {
    GloballyAccessibleBase::Awake();
    InstantiateButtons();
    // Nothing is chosen yet; the button becomes usable when a piece arrives in the wing.
    SetFinishUsable(false);
}

void PatternSelectionManager::SetFinishUsable(bool usable) {
    if (Engine::Button* button = finishButton.Get()) button->SetInteractable(usable);
}

// Without a machine the turn is 0, which still differs from the -1 that m_finishedTurn holds when
// no turn is finished.
int PatternSelectionManager::CurrentTurn() const {
    const PrintingMachineTurnManager* machine = PrintingMachineTurnManager::Instance.Get();
    return machine ? machine->currentTurn : 0;
}

void PatternSelectionManager::InstantiateButtons() {
    Engine::GameObject* proto = patternButtonTemplate.Get();
    Engine::Transform* content = patternButtonsContent.Get();
    if (!proto || !content) return;
    Engine::Ref<PatternSelectionManager> self = this;
    for (size_t i = 0; i < patternPresets.size(); ++i) {
        PatternPreset* preset = patternPresets[i].get();
        if (!preset) continue;
        // Has to come before the button is filled in below, which copies patternSpriteUI; a preset
        // still waiting for the worker would give it an empty picture.
        preset->Prepare();
        Engine::GameObject& copy = Engine::Instantiate(*proto, content);
        copy.SetName(proto->Name() + " " + std::to_string(i));
        ButtonUI* ui = copy.GetComponent<ButtonUI>();
        // Sized to the presets so that button i belongs to preset i. A missing preset leaves an
        // empty entry instead of shifting the later ones; after the first pass the call changes
        // nothing.
        m_buttons.resize(patternPresets.size());
        m_buttons[i] = ui;
        if (!ui) continue;
        ui->SetChosen(false);
        const int index = static_cast<int>(i);
        if (Engine::Button* button = ui->button.Get())
            button->onClick.AddListener([self, index] {
                if (PatternSelectionManager* m = self.Get()) m->SelectPattern(index);
            });
        if (Engine::Image* image = ui->image.Get()) image->sprite = preset->patternSpriteUI;
    }
}

void PatternSelectionManager::InstantiateShirt() {
    auto* merch = Selections::MerchandiseSelectionManager::Instance.Get();
    std::shared_ptr<MerchandisePreset> preset =
        merch ? merch->SelectedMerchandisePreset() : nullptr;
    // Leaves before anything is reset, so the state of an earlier visit stays as it was.
    if (!preset || !preset->flat) return;  // nothing chosen yet
    // A new visit starts with an unfinished turn and an empty design, or the last visit's turn
    // number could block the first tap.
    m_finishedTurn = -1;
    m_visitDesign = PrintDesign{};
    if (const auto* chosen = merch->SelectedMerch()) m_visitDesign.merchandise = chosen->index;
    Engine::GameObject& shirt = Engine::Instantiate(*preset->flat);
    Engine::PaintableTexture* paintable = shirt.GetComponent<Engine::PaintableTexture>();
    if (!paintable) paintable = shirt.GetComponentInChildren<Engine::PaintableTexture>(true);
    m_shirtPaintableTexture = paintable;
    std::shared_ptr<Engine::Material> material = ShirtMaterial();
    if (!material) return;
    // Hue is free over the whole circle; only saturation and brightness are held within the ranges
    // from the data.
    Engine::Color base =
        Engine::Random::ColorHSV(0.0f, 1.0f, shirtSaturationRange.x, shirtSaturationRange.y,
                                 shirtBrightnessRange.x, shirtBrightnessRange.y, 1.0f, 1.0f);
    // Kept for the colour stage, which measures its palette against the base colour to find the
    // one that stands out most.
    m_baseColor = base;
    SolidPainter::Paint(*material, base);
    // The garment's other parts (sleeves, collar, hood, handles) take the shirt's colour a shade
    // darker, so the whole shape reads as one garment round its painted front.
    std::vector<Engine::MeshRenderer*> parts;
    shirt.GetComponentsInChildren(parts, true);
    const Engine::Color shade{base.r * 0.9f, base.g * 0.9f, base.b * 0.9f, 1.0f};
    // The shirt's root and the parts that share the painted material are passed over, so the front
    // keeps the full base colour. A base of (0.8, 0.5, 0.4) gives the other parts (0.72, 0.45,
    // 0.36).
    for (Engine::MeshRenderer* part : parts)
        if (&part->GetGameObject() != &shirt && part->SharedMaterial() != material)
            part->GetMaterial().SetColor(shade);
}

void PatternSelectionManager::SelectPattern(int index) {
    if (m_patternsCurrentlyAnimated) return;
    // The wing at the working place has its piece: taps wait for the machine's next turn (a tap
    // while the stage fades out would otherwise put a second piece in and leave it selected).
    if (m_finishedTurn == CurrentTurn()) return;
    if (index < 0 || index >= static_cast<int>(patternPresets.size()) ||
        !patternPresets[static_cast<size_t>(index)])
        return;
    const std::shared_ptr<PatternPreset>& chosen = patternPresets[static_cast<size_t>(index)];
    // Tapping the pattern already in the wing changes nothing, and the finish button stays usable.
    if (chosen == m_selectedPatternPreset) return;
    // The finish stays blocked until the new piece reaches the wing, where PlaceNewPattern's last
    // step frees it again.
    SetFinishUsable(false);
    ShowChosen(chosen);
    if (m_selectedPatternPreset) {
        // The new preset is recorded first: the outgoing move only needs the piece, and the
        // incoming piece it brings in at its halfway point is the new one.
        m_selectedPatternPreset = chosen;
        MoveCurrentPatternToDestruction();
    } else {
        m_selectedPatternPreset = chosen;
        PlaceNewPattern();
    }
    m_patternsCurrentlyAnimated = true;
}

// Takes the old piece from the wing to the middle and then out, and brings in its successor from
// the middle on. With middleDuration 1 and edgesDuration 0.5, the old piece is at the middle after
// 1 s and gone after 1.5 s, just as the new one gets to the middle; that one is in the wing after
// 2.5 s.
void PatternSelectionManager::MoveCurrentPatternToDestruction() {
    Engine::GameObject* outgoing = m_selectedPattern.Get();
    Engine::Transform* middle = middleTransform.Get();
    Engine::Transform* gone = destroyTransform.Get();
    if (!outgoing || !middle || !gone) {
        // The piece vanished (or the scene lacks a point): bring the new one in straight away.
        if (outgoing) GetWorld().Destroy(*outgoing);
        PlaceNewPattern();
        return;
    }
    auto& tweens = GetWorld().GetService<Engine::TweenManager>();
    Engine::Ref<PatternSelectionManager> self = this;
    // The outgoing piece gets its own reference, because m_selectedPattern already points to the
    // new piece when this one is destroyed.
    Engine::Ref<Engine::GameObject> piece = outgoing;
    Engine::Tween toMiddle =
        tweens.Move(outgoing->GetTransform(), middle->Position(), middleDuration)
            .SetEase(Engine::Ease::InOutSine)
            .OnComplete([self] {
                if (PatternSelectionManager* m = self.Get()) m->PlaceNewPattern();
            });
    Engine::Tween out = tweens.Move(outgoing->GetTransform(), gone->Position(), edgesDuration)
                            .SetEase(Engine::Ease::InOutSine);
    tweens.Sequence().Append(toMiddle).Append(out).OnComplete([piece] {
        // Uses the piece's own world, so the old piece is removed without needing the manager.
        if (Engine::GameObject* p = piece.Get()) p->GetWorld().Destroy(*p);
    });
}

void PatternSelectionManager::PlaceNewPattern() {
    PatternPreset* preset = m_selectedPatternPreset.get();
    Engine::GameObject* proto = preset ? preset->patternTemplate.Get() : nullptr;
    Engine::Transform* entry = instantiateTransform.Get();
    Engine::Transform* middle = middleTransform.Get();
    Engine::Transform* wing = insideWingTransform.Get();
    if (!proto || !entry || !middle || !wing) {
        m_patternsCurrentlyAnimated = false;
        return;
    }
    // Starts at the entry point but keeps the template's own rotation; the moves that follow
    // change only the position.
    Engine::GameObject& piece =
        Engine::Instantiate(*proto, entry->Position(), proto->GetTransform().Rotation());
    m_selectedPattern = &piece;
    // Remembers the pieces made during the visit, including those later swapped out. DestroyShirt
    // looks each one up before destroying it, so pieces already gone do no harm.
    m_disposablePatterns.push_back(&piece);
    auto& tweens = GetWorld().GetService<Engine::TweenManager>();
    Engine::Ref<PatternSelectionManager> self = this;
    tweens.Sequence()
        .Append(tweens.Move(piece.GetTransform(), middle->Position(), edgesDuration)
                    .SetEase(Engine::Ease::InOutSine))
        .Append(tweens.Move(piece.GetTransform(), wing->Position(), middleDuration)
                    .SetEase(Engine::Ease::InOutSine))
        .SetLink(*this)
        .OnComplete([self] {
            if (PatternSelectionManager* m = self.Get()) {
                // Both changes belong together: from here the player may swap the piece or finish
                // with it.
                m->m_patternsCurrentlyAnimated = false;
                m->SetFinishUsable(true);
            }
        });
    onPieceSlideIn.Invoke();
}

void PatternSelectionManager::FinishedSelection() {
    // The choice is complete only once the chosen piece has reached the wing.
    Engine::GameObject* piece = m_selectedPattern.Get();
    if (!m_selectedPatternPreset || !piece || m_patternsCurrentlyAnimated) return;
    // The mask is read from the selected preset, so this has to happen before the selection is
    // cleared at the end.
    if (Engine::PaintableTexture* paintable = m_shirtPaintableTexture.Get())
        paintable->SetLocalMask(m_selectedPatternPreset->patternMask);
    if (auto* machine = PrintingMachineTurnManager::Instance.Get())
        machine->PlaceInCurrentWing(*piece);
    SetFinishUsable(false);
    // SelectPattern refuses taps as long as the machine's turn equals this number.
    m_finishedTurn = CurrentTurn();
    // The colour stage compares this count with the last one it handled to tell a new choice from
    // a repeated press, so starting or clearing a visit does not reset it.
    ++m_finishedSelections;
    // The design stores the position in patternPresets, so the third preset is saved as 2, or -1
    // if it is no longer listed. A preset listed twice is saved under its first position.
    const auto chosen =
        std::find(patternPresets.begin(), patternPresets.end(), m_selectedPatternPreset);
    m_visitDesign.patterns.push_back(chosen == patternPresets.end()
                                         ? -1
                                         : static_cast<int32_t>(chosen - patternPresets.begin()));
    moveToColorSelectionTransition.StartTransition();
    ShowChosen(nullptr);
    // Forgetting preset and piece sends the next turn's first tap down the branch that only brings
    // a piece in. Otherwise it would drive the piece just handed to the machine out to
    // destruction. It also lets the same pattern be picked again.
    m_selectedPatternPreset.reset();
    m_selectedPattern.Reset();
}

// Returns the topmost parent, so the shirt must stay at the top of the hierarchy: placed under
// another object, it would give that object instead, and AbandonVisit destroys what it gets.
Engine::GameObject* PatternSelectionManager::DesignShirt() const {
    Engine::PaintableTexture* paintable = m_shirtPaintableTexture.Get();
    if (!paintable) return nullptr;
    // The paintable texture may sit on a child of the shirt's root.
    Engine::Transform* t = &paintable->GetTransform();
    while (t->Parent()) t = t->Parent();
    return &t->GetGameObject();
}

void PatternSelectionManager::AbandonVisit() {
    // The shirt is found through m_shirtPaintableTexture, which DestroyShirt clears, so this has
    // to run first.
    if (Engine::GameObject* shirt = DesignShirt()) GetWorld().Destroy(*shirt);
    DestroyShirt();
    // Reset by hand, since the moving piece that would have ended the lock on arrival has just
    // been destroyed.
    m_patternsCurrentlyAnimated = false;
    m_selectedPatternPreset.reset();
    m_selectedPattern.Reset();
    SetFinishUsable(false);
    ShowChosen(nullptr);
}

// Sets every button anew, so the earlier mark needs no record; null unmarks them all. A preset
// listed twice marks both of its buttons.
void PatternSelectionManager::ShowChosen(const std::shared_ptr<PatternPreset>& chosen) {
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (ButtonUI* ui = m_buttons[i].Get())
            ui->SetChosen(chosen && i < patternPresets.size() && patternPresets[i] == chosen);
}

void PatternSelectionManager::DestroyShirt() {
    for (auto& piece : m_disposablePatterns)
        if (Engine::GameObject* p = piece.Get()) GetWorld().Destroy(*p);
    m_disposablePatterns.clear();
    // Frees the choice for the next visit even if the machine's turn number has not changed by
    // then.
    m_finishedTurn = -1;
    // The shirt is switched off and let go here, not destroyed; only the pattern pieces are. What
    // is switched off is the object carrying the paintable texture, which may be a child of the
    // shirt's root.
    if (Engine::PaintableTexture* paintable = m_shirtPaintableTexture.Get())
        paintable->GetGameObject().SetActive(false);
    m_shirtPaintableTexture.Reset();
}

}  // namespace Orvane::PrintSystem::Patterns
