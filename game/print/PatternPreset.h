#pragma once
// One pattern the player can choose: the picture on its button, the 3D piece that travels into
// the machine's wing, and the mask that limits the paint on the shirt.

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/data/Asset.h"
#include "engine/data/TypeDecl.h"
#include "engine/render/Texture.h"
#include "engine/ui/Sprite.h"
#include "game/print/PatternMask.h"

namespace Orvane::PrintSystem::Patterns {

class PatternPreset : public Engine::Asset {
    ENGINE_TYPE(PatternPreset)
public:
    std::shared_ptr<Engine::Sprite> patternSpriteUI;  // null: a picture made from maskShape
    Engine::Ref<Engine::GameObject> patternTemplate;  // the piece
    std::shared_ptr<Engine::Texture2D> patternMask;   // null: made from maskShape
    PatternMaskDescription maskShape;                 // how to draw the mask and picture

    // Fills in a missing mask and button picture from maskShape (once; later calls keep them).
    void Prepare();
    // Both are drawn as the file loads, so the studio's first frame finds them ready.
    void OnLoaded() override { Prepare(); }
};

}  // namespace Orvane::PrintSystem::Patterns
