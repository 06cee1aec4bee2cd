/*
 * Drives the machine through one visit as a cycle of pattern selection, painting and turning.
 * Setup returns the machine to turn 0 and opens pattern selection; TurnFinished then advances
 * currentTurn and either runs AnimateWings, whose completion opens pattern selection again, or
 * raises the wings and sends the game to idle. currentTurn is the shared index: it picks the
 * current wing, and with it the m_pieces entry, while m_stowed counts the slots already filled.
 * Setup and AbandonVisit clear both of these per-visit records.
 */
#include "game/print/PrintingMachineTurnManager.h"

#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/data/Codecs.h"
#include "engine/tween/Tween.h"
#include "game/core/GameManager.h"
#include "game/print/StepsCountManager.h"

namespace Orvane::PrintSystem {

ENGINE_REGISTER(WingAnimationData) {
    t.Field("wing", &WingAnimationData::wing).Required();
    t.Field("upEuler", &WingAnimationData::upEuler);
    t.Field("downEuler", &WingAnimationData::downEuler);
}

namespace {
// Wings closer than this on the body (metres), turned alike to within about 5 degrees (the cosine
// of half that angle), stand in one place.
constexpr float SAME_PLACE = 0.1f;
constexpr float SAME_TURN = 0.999f;

void Check(const PrintingMachineTurnManager& m, Engine::ValidationReport& r) {
    if (m.wingAnimationDatas.empty())
        r.Error("wingAnimationDatas", "the machine needs one wing per pattern; list at least one");
    if (m.wingMoveDuration < 0 || m.wingsParentMoveDuration < 0 || m.stowDuration < 0)
        r.Error("wingMoveDuration", "durations are seconds and cannot be negative");
    // A true comparison adds one, so this counts the wings that need an earlier piece moved away.
    // With six wings at quarter-turn places, wings 4 and 5 repeat the places of 0 and 1, so two
    // slots are required.
    size_t replacing = 0;
    for (size_t i = 0; i < m.wingAnimationDatas.size(); ++i) replacing += m.TakesPlaceOf(i) >= 0;
    if (m.stowSlots.size() < replacing)
        r.Error("stowSlots", std::to_string(replacing) +
                                 (replacing == 1 ? " wing stands" : " wings stand") +
                                 " where an earlier wing stands, and each earlier piece needs "
                                 "somewhere to go: list that many stow slots, got " +
                                 std::to_string(m.stowSlots.size()));
    // A null entry would also block the slots after it: StowReplacedPieces returns before
    // advancing m_stowed, so it would meet the same entry again on the next turn.
    for (size_t i = 0; i < m.stowSlots.size(); ++i)
        if (!m.stowSlots[i])
            r.Error("stowSlots/" + std::to_string(i), "a stow slot is missing here");
}
}  // namespace

ENGINE_REGISTER(PrintingMachineTurnManager) {
    t.Field("currentTurn", &PrintingMachineTurnManager::currentTurn);
    t.Field("wingsParent", &PrintingMachineTurnManager::wingsParent).Required();
    t.Field("onTurn", &PrintingMachineTurnManager::onTurn);
    t.Field("wingAnimationDatas", &PrintingMachineTurnManager::wingAnimationDatas);
    t.Field("wingMoveDuration", &PrintingMachineTurnManager::wingMoveDuration).Range(0, 60);
    t.Field("wingsParentMoveDuration", &PrintingMachineTurnManager::wingsParentMoveDuration)
        .Range(0, 60);
    t.Field("goToPatternSelection", &PrintingMachineTurnManager::goToPatternSelection);
    t.Field("stowSlots", &PrintingMachineTurnManager::stowSlots);
    t.Field("rack", &PrintingMachineTurnManager::rack);
    t.Field("stowDuration", &PrintingMachineTurnManager::stowDuration).Range(0, 60);
    t.DumpOnly("m_pieces", &PrintingMachineTurnManager::m_pieces);
    t.DumpOnly("m_stowed", &PrintingMachineTurnManager::m_stowed);
    t.Property("CurrentWing", &PrintingMachineTurnManager::CurrentWing);
    t.Method("Setup", &PrintingMachineTurnManager::Setup);
    t.Method("TurnFinished", &PrintingMachineTurnManager::TurnFinished);
    t.Method("AnimateWings", &PrintingMachineTurnManager::AnimateWings);
    t.Validate(&Check);
}

// Without a GameManager the visit counts as one pattern, so the first TurnFinished goes straight
// to the closing.
int PrintingMachineTurnManager::PatternsCount() const {
    GameManager* game = GameManager::Instance.Get();
    return game ? game->patternsCount : 1;
}

Engine::Ref<Engine::Transform> PrintingMachineTurnManager::CurrentWing() const {
    if (currentTurn < 0 || currentTurn >= static_cast<int32_t>(wingAnimationDatas.size()))
        return nullptr;
    return wingAnimationDatas[static_cast<size_t>(currentTurn)].wing;
}

// Compares the wings' live local poses, so the answer holds only while both are in like poses, as
// ResetRotations leaves them. The absolute dot product is needed because q and -q are the same
// rotation. When places repeat every four wings, index 8 finds 4 before it could reach 0, whose
// piece had to move when turn 4 came.
int PrintingMachineTurnManager::TakesPlaceOf(size_t index) const {
    if (index >= wingAnimationDatas.size()) return -1;
    const Engine::Transform* wing = wingAnimationDatas[index].wing.Get();
    if (!wing) return -1;
    // The latest earlier wing in that place holds the piece to move.
    for (size_t j = index; j-- > 0;)
        if (const Engine::Transform* earlier = wingAnimationDatas[j].wing.Get())
            if (glm::distance(earlier->LocalPosition(), wing->LocalPosition()) < SAME_PLACE &&
                std::abs(glm::dot(earlier->LocalRotation(), wing->LocalRotation())) > SAME_TURN)
                return static_cast<int>(j);
    return -1;
}

void PrintingMachineTurnManager::PlaceInCurrentWing(Engine::GameObject& piece) {
    Engine::Transform* wing = CurrentWing().Get();
    if (!wing) return;
    piece.GetTransform().SetParent(wing, true);
    const size_t turn = static_cast<size_t>(currentTurn);
    // Grown on demand so that the entry number is the wing number, which StowReplacedPieces relies
    // on.
    if (m_pieces.size() <= turn) m_pieces.resize(turn + 1);
    m_pieces[turn] = &piece;
}

// Each early return leaves m_stowed and m_pieces untouched, so a slot is used up only when a piece
// goes to it.
void PrintingMachineTurnManager::StowReplacedPieces(Engine::Tween& into) {
    const int earlier = TakesPlaceOf(static_cast<size_t>(currentTurn));
    if (earlier < 0 || static_cast<size_t>(earlier) >= m_pieces.size()) return;
    Engine::GameObject* piece = m_pieces[static_cast<size_t>(earlier)].Get();
    if (!piece || static_cast<size_t>(m_stowed) >= stowSlots.size()) return;
    Engine::Transform* slot = stowSlots[static_cast<size_t>(m_stowed)].Get();
    if (!slot) return;
    // The rack holds the slots, so it is switched on before the piece becomes a child of one;
    // under an inactive parent the piece would not be shown.
    if (Engine::GameObject* r = rack.Get(); r && !r->ActiveSelf()) r->SetActive(true);
    ++m_stowed;
    m_pieces[static_cast<size_t>(earlier)].Reset();
    Engine::Transform& t = piece->GetTransform();
    // Keeping the world pose lets the flight start where the piece lies; the tweens then bring its
    // local pose to the slot's origin, unrotated and at scale 1. They are inserted at time 0 to
    // run alongside the rising wings instead of after the lowering.
    t.SetParent(slot, true);
    auto& tweens = GetWorld().GetService<Engine::TweenManager>();
    into.Insert(
        0.0f, tweens.LocalMove(t, glm::vec3(0.0f), stowDuration).SetEase(Engine::Ease::InOutSine));
    into.Insert(
        0.0f,
        tweens.LocalRotate(t, glm::vec3(0.0f), stowDuration).SetEase(Engine::Ease::InOutSine));
    into.Insert(
        0.0f, tweens.LocalScale(t, glm::vec3(1.0f), stowDuration).SetEase(Engine::Ease::InOutSine));
}

void PrintingMachineTurnManager::Setup() {
    currentTurn = 0;
    m_pieces.clear();
    m_stowed = 0;
    if (Engine::GameObject* r = rack.Get(); r && r->ActiveSelf()) r->SetActive(false);
    ResetRotations();
    ToggleWings();
    MoveToPatternSelection();
}

void PrintingMachineTurnManager::OnEnable() {
    if (Engine::GameObject* r = rack.Get(); r && r->ActiveSelf()) r->SetActive(false);
}

void PrintingMachineTurnManager::AbandonVisit() {
    currentTurn = 0;
    m_pieces.clear();
    m_stowed = 0;
    if (Engine::GameObject* r = rack.Get(); r && r->ActiveSelf()) r->SetActive(false);
    ResetRotations();
}

// AnimateWings turns the body by relative steps that add up over a visit, so the body must go back
// to zero here for wing 0 to stand at the working place again.
void PrintingMachineTurnManager::ResetRotations() {
    if (Engine::Transform* body = wingsParent.Get()) body->SetLocalEulerAngles({0, 0, 0});
    for (auto& data : wingAnimationDatas)
        if (Engine::Transform* wing = data.wing.Get()) wing->SetLocalEulerAngles(data.downEuler);
}

// Switches every wing off before enabling the first ones, so none stays on from a visit with more
// patterns. With four wings and a count of 2, wings 0 and 1 end up active.
void PrintingMachineTurnManager::ToggleWings() {
    for (auto& data : wingAnimationDatas)
        if (Engine::Transform* wing = data.wing.Get()) wing->GetGameObject().SetActive(false);
    const int count = PatternsCount();
    for (int i = 0; i < count && i < static_cast<int>(wingAnimationDatas.size()); ++i)
        if (Engine::Transform* wing = wingAnimationDatas[static_cast<size_t>(i)].wing.Get())
            wing->GetGameObject().SetActive(true);
}

void PrintingMachineTurnManager::MoveToPatternSelection() {
    if (StepsCountManager* steps = StepsCountManager::Instance.Get()) steps->ResetToSecondStep();
    goToPatternSelection.StartTransition();
}

void PrintingMachineTurnManager::TurnFinished() {
    // Advanced first, so that AnimateWings and the onTurn listeners already see the coming turn.
    // With three patterns, the first two calls give 1 and 2 and turn the machine; the third gives
    // 3 and closes the visit.
    ++currentTurn;
    if (currentTurn < PatternsCount()) {
        AnimateWings();
        return;
    }
    if (StepsCountManager* steps = StepsCountManager::Instance.Get()) steps->MoveToNextStep();
    auto& tweens = GetWorld().GetService<Engine::TweenManager>();
    Engine::Tween closing = tweens.Sequence();
    for (auto& data : wingAnimationDatas)
        if (Engine::Transform* wing = data.wing.Get())
            closing.Join(tweens.LocalRotate(*wing, data.upEuler, wingMoveDuration)
                             .SetEase(Engine::Ease::InOutSine));
    // The callback captures this, hence the link that ties the sequence to this object.
    closing.SetLink(*this).OnComplete([this] { ReturnToIdle(); });
}

void PrintingMachineTurnManager::AnimateWings() {
    onTurn.Invoke();
    auto& tweens = GetWorld().GetService<Engine::TweenManager>();
    Engine::Tween raise = tweens.Sequence();
    Engine::Tween lower = tweens.Sequence();
    for (auto& data : wingAnimationDatas) {
        Engine::Transform* wing = data.wing.Get();
        if (!wing) continue;
        raise.Join(tweens.LocalRotate(*wing, data.upEuler, wingMoveDuration)
                       .SetEase(Engine::Ease::InOutSine));
        lower.Join(tweens.LocalRotate(*wing, data.downEuler, wingMoveDuration)
                       .SetEase(Engine::Ease::InOutSine));
    }
    Engine::Tween turn = tweens.Sequence();
    // The turn is relative, adding 90 degrees to wherever the body stands: 90, 180, 270, then 360,
    // which brings the first place round again. Without a body, an empty interval keeps the timing
    // the same.
    if (Engine::Transform* body = wingsParent.Get())
        turn = tweens.LocalRotate(*body, {0, 90, 0}, wingsParentMoveDuration)
                   .SetRelative(true)
                   .SetEase(Engine::Ease::InOutSine);
    else
        turn.AppendInterval(wingsParentMoveDuration);
    // The three parts run one after another: with 1 second per wing move and 2 for the body, the
    // wings rise until 1, the body turns until 3 and the wings are down at 4.
    Engine::Tween all = tweens.Sequence();
    all.Append(raise).Append(turn).Append(lower);
    // currentTurn is already the coming turn: its wing may take an earlier wing's place.
    StowReplacedPieces(all);
    all.SetLink(*this).OnComplete([this] { MoveToPatternSelection(); });
}

void PrintingMachineTurnManager::ReturnToIdle() {
    if (GameManager* game = GameManager::Instance.Get()) game->GoToIdle();
}

}  // namespace Orvane::PrintSystem
