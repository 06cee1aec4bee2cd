/*
 * Loads a pattern preset's fields from data and draws the mask or button picture that the data
 * left out.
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

void PatternPreset::Prepare() {
    // The two are checked separately, so a preset with its own picture still gets a drawn mask.
    if (!patternMask) patternMask = MakeMaskTexture(maskShape);
    if (!patternSpriteUI) patternSpriteUI = MakeMaskSprite(maskShape);
}

}  // namespace Orvane::PrintSystem::Patterns
