#pragma once
// One kind of merchandise (T-shirt, hoodie, tote bag...): a data asset made in the data files and
// referenced from the scene, never made by code.

#include <string>

#include "engine/core/GameObject.h"
#include "engine/data/Asset.h"
#include "engine/data/TypeDecl.h"

namespace Orvane::PrintSystem {

class MerchandisePreset : public Engine::Asset {
    ENGINE_TYPE(MerchandisePreset)
public:
    // Template of the flat piece the printing mode copies once per visit and paints. It carries
    // the paintable texture and a renderer whose material has the texture slot "_MainTex".
    Engine::Ref<Engine::GameObject> flat;
    // Template of the folded piece a printer copies for every printed shirt; its root carries the
    // renderer, the StackableShirt and the pick-up collider.
    Engine::Ref<Engine::GameObject> folded;
    // The tier: a sale of this merchandise earns the draw times this (times the design's own
    // factor). 1 earns the draw as it is.
    float saleValue = 1.0f;
    // What the store calls it on its boards ("HOODIE").
    std::string displayName;
};

}  // namespace Orvane::PrintSystem
