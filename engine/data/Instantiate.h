#pragma once
// Copies of objects: the object, its children and components, fields copied through the type
// registry. References that point inside the copied hierarchy are re-pointed to the copies.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"

namespace Engine {

// A live copy (awake now, started next frame). Under `parent` the local pose is kept.
GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);
// A live copy at a world position and rotation.
GameObject& Instantiate(const GameObject& original, const glm::vec3& position,
                        const glm::quat& rotation, Transform* parent = nullptr);
// A copy that stays detached from the scene (loaders use this for template instances).
GameObject& CloneDetached(const GameObject& original, Transform* parent);

}  // namespace Engine
