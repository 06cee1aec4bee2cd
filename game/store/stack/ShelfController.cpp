#include "game/store/stack/ShelfController.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Codecs.h"
#include "engine/tween/Tween.h"

namespace Orvane::StoreSystem::StackSystem {

using namespace Engine;

ENGINE_REGISTER(ShelfController) {
    t.Field("observePoint", &ShelfController::observePoint);
    t.Field("firstSlot", &ShelfController::firstSlot).Required();
    t.Field("shirtEuler", &ShelfController::shirtEuler);
    t.Field("dimensions", &ShelfController::dimensions).Range(0, 64).MaxProduct(4096);
    t.Field("animationDuration", &ShelfController::animationDuration).Range(0, 60);
    t.DumpOnly("m_piledShirts", &ShelfController::m_piledShirts);
    t.DumpOnly("m_count", &ShelfController::m_count);
    t.Property("HasShirts", &ShelfController::HasShirts);
    t.Validate(&ShelfController::Check);
}

void ShelfController::Check(const ShelfController& shelf, ValidationReport& report) {
    const glm::ivec3& d = shelf.dimensions;
    if (d.x < 1 || d.y < 1)
        report.Error("dimensions", "x (slots per row) and y (rows) must be at least 1, got [" +
                                       std::to_string(d.x) + ", " + std::to_string(d.y) + ", " +
                                       std::to_string(d.z) + "]");
    if (!shelf.firstSlot)
        report.Error("firstSlot", "needs the transform of the shelf's first slot");
}

void ShelfController::AddToShelf(StackableShirt& shirt) {
    m_piledShirts.emplace_back(&shirt);
    Transform& t = shirt.GetTransform();
    t.SetParent(nullptr, true);
    // The shelf takes over the shirt's motion: whatever still carried it into the stack stops.
    shirt.StopMotion();
    shirt.animated = true;
    const glm::vec3 target = GetPositionOnShelf(shirt);
    Tween jump = Tweening::Sequence();
    jump.Append(Tweening::Jump(t, target, 1.5f, 1, animationDuration).SetEase(Ease::InOutSine))
        .Join(Tweening::Rotate(t, shirtEuler, animationDuration, RotateMode::Fast)
                  .SetEase(Ease::InOutSine))
        .OnComplete([landed = Ref<StackableShirt>(&shirt)] {
            if (StackableShirt* s = landed.Get()) s->animated = false;
        });
    shirt.SetFlight(jump);
    jump.Play();
    ++m_count;
}

void ShelfController::PlaceOnShelf(StackableShirt& shirt) {
    m_piledShirts.emplace_back(&shirt);
    Transform& t = shirt.GetTransform();
    t.SetParent(nullptr, true);
    shirt.StopMotion();
    shirt.animated = false;
    t.SetPosition(GetPositionOnShelf(shirt));
    t.SetEulerAngles(shirtEuler);
    ++m_count;
}

glm::vec3 ShelfController::GetPositionOnShelf(const StackableShirt& shirt) const {
    // A grid below one slot per row or one row is refused at load; code-made shelves get one.
    const int x = std::max(1, dimensions.x);
    const int y = std::max(1, dimensions.y);
    // In 64 bits: x * y slots per layer may not fit an int (and a wrapped product of 0 would
    // divide by zero).
    const int64_t n = std::max(0, m_count);
    const int64_t column = n % x;
    const int64_t row = (n / x) % y;
    const int64_t layer = n / (static_cast<int64_t>(x) * y);
    const glm::vec3 origin = firstSlot ? firstSlot->Position() : GetTransform().Position();
    return origin + glm::vec3(shirt.size.x * static_cast<float>(column),
                              shirt.size.y * static_cast<float>(layer),
                              shirt.size.z * static_cast<float>(row));
}

void ShelfController::GiveToCustomer(ShirtReceiver& customer) {
    Ref<ShirtSource> from;
    if (const StackableShirt* shirt = TakeNewestShirt(from))
        customer.ReceivedShirt(*shirt, from.Get());
}

StackableShirt* ShelfController::TakeNewestShirt(Ref<ShirtSource>& parentPrinter) {
    if (m_piledShirts.empty()) {
        Log::Error("ShelfController: the shelf \"" + GetGameObject().Name() +
                   "\" holds no shirt to hand over; test HasShirts first");
        return nullptr;
    }
    StackableShirt* shirt = m_piledShirts.back().Get();
    m_piledShirts.pop_back();
    --m_count;
    if (!shirt) return nullptr;
    parentPrinter = shirt->parentPrinter;
    // Destroy is deferred to the end of the frame; a jump still running must not move (or
    // complete on) a shirt that is already gone from the shelf.
    shirt->StopMotion();
    GetWorld().Destroy(shirt->GetGameObject());
    return shirt;
}

}  // namespace Orvane::StoreSystem::StackSystem
