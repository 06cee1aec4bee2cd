#pragma once
// Applies one store-size level to the scene: the level's stand-in object is swapped in, objects
// move and appear, and the navigation mesh is built again over the new layout.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/Codecs.h"
#include "engine/data/TypeDecl.h"
#include "game/core/GloballyAccessibleBase.h"

namespace Engine {
class ValidationReport;
}

namespace Orvane::StoreSystem {

// An object that moves to a new world position when a store-size level is reached.
struct Repositioner {
    ENGINE_TYPE_NAMED(Repositioner, "Orvane.StoreSystem.Repositioner")
public:
    Engine::Ref<Engine::Transform> t;
    glm::vec3 position{0.0f};  // world, metres
};

class StoreSizeManager : public GloballyAccessibleBase<StoreSizeManager> {
    ENGINE_TYPE(StoreSizeManager)
public:
    // Index = level: the one object standing for that level as a whole.
    std::vector<Engine::Ref<Engine::GameObject>> fullyReplaceableObjectsPerStoreSizeLevel;
    Engine::Dictionary<int32_t, std::vector<Repositioner>> repositionersPerStoreSizeLevel;
    Engine::Dictionary<int32_t, std::vector<Engine::Ref<Engine::GameObject>>>
        objectsAddedPerStoreSizeLevel;

    // The step from level - 1 into `level`; level 0 changes nothing.
    void UpgradeStoreSize(int32_t level);

    static void Check(const StoreSizeManager& m, Engine::ValidationReport& r);
};

}  // namespace Orvane::StoreSystem
