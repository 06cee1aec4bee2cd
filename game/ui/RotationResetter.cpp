/*
 * Writes the same world angles every LateUpdate, overriding whatever rotation the parent passed
 * on.
 */
#include "game/ui/RotationResetter.h"

#include "engine/core/Transform.h"
#include "engine/data/Codecs.h"

namespace Orvane {

ENGINE_REGISTER(RotationResetter) {
    t.Field("euler", &RotationResetter::euler);
}

void RotationResetter::LateUpdate() {
    GetTransform().SetEulerAngles(euler);
}

}  // namespace Orvane
