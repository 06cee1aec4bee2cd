#pragma once
// Where customers come into the store, where they go out, and where they disappear.

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Transform.h"
#include "engine/data/TypeDecl.h"
#include "game/core/GloballyAccessibleBase.h"

namespace Engine {
class ValidationReport;
}

namespace Orvane::StoreSystem {

class StoreAccesswaysManager : public GloballyAccessibleBase<StoreAccesswaysManager> {
    ENGINE_TYPE(StoreAccesswaysManager)
public:
    // A customer that reached an exit walks on to this point and is deleted there.
    Engine::Ref<Engine::Transform> deletionPoint;
    std::vector<Engine::Ref<Engine::Transform>> entrances;  // at least one
    std::vector<Engine::Ref<Engine::Transform>> exits;      // at least one

    // World position, read now, of an entrance / exit drawn uniformly.
    glm::vec3 GetRandomEntrance() const { return RandomPoint(entrances); }
    glm::vec3 GetRandomExit() const { return RandomPoint(exits); }

    static void Check(const StoreAccesswaysManager& m, Engine::ValidationReport& r);

private:
    static glm::vec3 RandomPoint(const std::vector<Engine::Ref<Engine::Transform>>& points);
};

}  // namespace Orvane::StoreSystem
