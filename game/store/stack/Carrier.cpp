/*
 * Takes shirts onto a carried stack and passes them on to shelves, one at a time, with tweens for
 * the motion and events to announce each step. A new shirt is appended before anything else
 * happens to it, so its slot, its sound's pitch and the full test all count it already. Slots
 * follow from the heights of the shirts below, and each pick-up moves the whole stack to its slots
 * again. The animated flag links the two directions: it is set when the jump starts, cleared on
 * landing, and read when choosing which shirt leaves.
 */
#include "game/store/stack/Carrier.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/Sound.h"
#include "engine/core/Log.h"
#include "engine/data/Codecs.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenCodecs.h"
#include "game/store/stack/ShelfController.h"

namespace Orvane::StoreSystem::StackSystem {

using namespace Engine;

ENGINE_REGISTER(Carrier) {
    t.Field("maxCapacity", &Carrier::maxCapacity).Range(0, 1000);
    t.Field("stack", &Carrier::stack);
    t.Field("shirtsParent", &Carrier::shirtsParent).Required();
    t.Field("heightMargin", &Carrier::heightMargin).Range(0, 10);
    t.Field("animationDuration", &Carrier::animationDuration).Range(0, 60);
    t.Field("eulerInStack", &Carrier::eulerInStack);
    t.Field("rotateEase", &Carrier::rotateEase);
    t.Field("jumpToStackEase", &Carrier::jumpToStackEase);
    t.Field("pickUpSound", &Carrier::pickUpSound);
    t.Field("pickUpVolume", &Carrier::pickUpVolume).Range(0, 1);
    t.Field("pickUpPitchStep", &Carrier::pickUpPitchStep);
    t.Field("pickUpMaxSemitones", &Carrier::pickUpMaxSemitones);
    t.Field("onShirtPickedUp", &Carrier::onShirtPickedUp);
    t.Field("onShirtShelved", &Carrier::onShirtShelved);
    t.Field("onStackFull", &Carrier::onStackFull);
    t.Property("CurrentCarriage", &Carrier::CurrentCarriage);
    t.Property("IsEmpty", &Carrier::IsEmpty);
    t.Property("IsFull", &Carrier::IsFull);
}

// Sums the layers below `index`; with shirts 0.1 high and a margin of 0.02, index 3 gives y =
// 0.36. Empty references add no height.
glm::vec3 Carrier::GetPositionInStack(int index) const {
    glm::vec3 position{0.0f};
    for (int i = 0; i < index && i < CurrentCarriage(); ++i)
        if (const StackableShirt* below = stack[i].Get())
            position.y += below->size.y + heightMargin;
    return position;
}

void Carrier::AddShirtToStack(StackableShirt& shirt) {
    if (CurrentCarriage() == maxCapacity) return;
    stack.emplace_back(&shirt);
    if (Collider* c = shirt.collider.Get()) c->SetEnabled(false);
    // Must come before the tweens, whose targets are in the anchor's local space.
    shirt.GetTransform().SetParent(shirtsParent.Get(), true);
    AnimateBlockToStack(shirt);
    UpdateBlockPositions();
    if (pickUpSound) {
        // The count includes the new shirt, hence the minus one: the first plays unshifted, and
        // with a step of 1 and a cap of 12 the thirteenth and later ones play at double pitch.
        const float semitones = std::min(
            pickUpPitchStep * static_cast<float>(CurrentCarriage() - 1), pickUpMaxSemitones);
        GetWorld().GetService<Engine::AudioSystem>().Play(*pickUpSound, pickUpVolume,
                                                          std::exp2(semitones / 12.0f));
    }
    onShirtPickedUp.Invoke();
    if (IsFull()) onStackFull.Invoke();
}

void Carrier::AnimateBlockToStack(StackableShirt& shirt) {
    shirt.animated = true;
    Transform& t = shirt.GetTransform();
    const glm::vec3 target = GetPositionInStack(CurrentCarriage() - 1);
    Tween arrival = Tweening::Sequence();
    arrival
        .Append(Tweening::LocalJump(t, target, 0.0f, 1, animationDuration).SetEase(jumpToStackEase))
        .Join(Tweening::LocalRotate(t, eulerInStack, animationDuration, RotateMode::Fast)
                  .SetEase(rotateEase))
        .OnComplete([landed = Ref<StackableShirt>(&shirt)] {
            if (StackableShirt* s = landed.Get()) s->animated = false;
        });
    // Lets the shelf's StopMotion end this jump if the shirt is handed on before it lands.
    shirt.SetFlight(arrival);
    arrival.Play();
}

void Carrier::UpdateBlockPositions() {
    // One pass with a running height instead of asking GetPositionInStack per index.
    glm::vec3 slot{0.0f};
    for (auto& ref : stack) {
        StackableShirt* shirt = ref.Get();
        // Skipped without raising the slot, which keeps these heights equal to
        // GetPositionInStack's.
        if (!shirt) continue;
        Tweening::LocalMove(shirt->GetTransform(), slot, animationDuration)
            .SetEase(rotateEase)
            .Play();
        slot.y += shirt->size.y + heightMargin;
    }
}

void Carrier::AddShirtToShelf(ShelfController& shelf) {
    if (stack.empty()) {
        Log::Error("Carrier.AddShirtToShelf: the stack of \"" + GetGameObject().Name() +
                   "\" is empty; test IsEmpty before handing a shirt on");
        return;
    }
    int picked = 0;  // every shirt still flying: the bottom one goes
    // From the top down: with four shirts and the upper two still flying, index 1 leaves.
    for (int i = CurrentCarriage() - 1; i >= 0; --i) {
        const StackableShirt* s = stack[i].Get();
        if (s && !s->animated) {
            picked = i;
            break;
        }
    }
    // An empty reference puts nothing on the shelf, but its entry is still erased.
    if (StackableShirt* shirt = stack[picked].Get()) shelf.AddToShelf(*shirt);
    stack.erase(stack.begin() + picked);
    onShirtShelved.Invoke();
}

}  // namespace Orvane::StoreSystem::StackSystem
