/*
 * Sees that a pattern preset ends up with a mask and a button picture. Loading queues it for the
 * worker, or draws at once when there is no world; Prepare settles the matter on the spot for a
 * caller that needs both now.
 */
#include "game/print/PatternPreset.h"

#include "engine/data/Codecs.h"

namespace Orvane::PrintSystem::Patterns {

ENGINE_REGISTER(PatternPreset) {
    t.Field("patternSpriteUI", &PatternPreset::patternSpriteUI);
    t.Field("patternTemplate", &PatternPreset::patternTemplate).Required();
    t.Field("patternMask", &PatternPreset::patternMask);
    t.Field("maskShape", &PatternPreset::maskShape);
}

PatternPreset::~PatternPreset() {
    if (m_queue.queue) m_queue.queue->Remove(*this);
}

void PatternPreset::OnLoaded() {
    if (patternMask && patternSpriteUI) return;
    if (Engine::World* world = Engine::World::CurrentOrNull())
        world->GetService<PatternPictures>().Add(*this);
    else
        Prepare();
}

void PatternPreset::Prepare() {
    // Comes first: Hand may deliver finished drawings or just release the preset, and the null
    // checks then draw whatever is still absent.
    if (m_queue.queue) m_queue.queue->Hand(*this);  // what the worker drew, if it has
    if (!patternMask) patternMask = MakeMaskTexture(maskShape);
    if (!patternSpriteUI) patternSpriteUI = MakeMaskSprite(maskShape);
}

}  // namespace Orvane::PrintSystem::Patterns
