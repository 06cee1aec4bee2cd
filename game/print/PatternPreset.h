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
#include "game/print/PatternPictures.h"

namespace Orvane::PrintSystem::Patterns {

class PatternPreset : public Engine::Asset {
    ENGINE_TYPE(PatternPreset)
public:
    std::shared_ptr<Engine::Sprite> patternSpriteUI;  // null: a picture made from maskShape
    Engine::Ref<Engine::GameObject> patternTemplate;  // the piece
    std::shared_ptr<Engine::Texture2D> patternMask;   // null: made from maskShape
    PatternMaskDescription maskShape;                 // how to draw the mask and picture

    ~PatternPreset() override;
    // Fills in a missing mask and button picture from maskShape (once; later calls keep them).
    void Prepare();
    // Both are drawn beside the opening frames (PatternPictures), so neither loading nor the
    // studio's first frame waits for them.
    void OnLoaded() override;

private:
    friend class PatternPictures;
    // The queue it waits in, if it does; a copy waits in none.
    struct QueueLink {
        PatternPictures* queue = nullptr;
        QueueLink() = default;
        QueueLink(const QueueLink&) {}
        QueueLink& operator=(const QueueLink&) { return *this; }
    } m_queue;
};

}  // namespace Orvane::PrintSystem::Patterns
