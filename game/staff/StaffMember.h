#pragma once
// What every hired helper shares: it walks by path-finding (a NavAgent on its object), shows
// "Walking" on its animator while it moves, and is hired by showing its object (a pay spot's paid
// event does that). Its object starts where the helper comes in.

#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"

namespace Engine {
class Animator;
class NavAgent;
}  // namespace Engine

namespace Orvane::Staff {

class HelperUpgrade;

class StaffMember : public Engine::Component {
    ENGINE_TYPE(StaffMember)
public:
    static constexpr const char* WALKING = "Walking";

    // Hired: the object is shown.
    bool Hired() const;
    // Walking somewhere it has not reached yet.
    bool Walking() const;

    void Awake() override;
    void LateUpdate() override;

protected:
    // Sends the helper to a point on the floor.
    void WalkTo(const glm::vec3& point);
    bool Arrived() const;
    // The entry of `list` for the level of `upgrade` (level 0 without one), the last entry past
    // the end; `fallback` for an empty list.
    template <class V>
    static V ForLevel(const std::vector<V>& list, const HelperUpgrade* upgrade, V fallback);
    static int LevelOf(const HelperUpgrade* upgrade);

    Engine::Ref<Engine::NavAgent> m_agent;
    Engine::Ref<Engine::Animator> m_animator;
};

template <class V>
V StaffMember::ForLevel(const std::vector<V>& list, const HelperUpgrade* upgrade, V fallback) {
    if (list.empty()) return fallback;
    const size_t i = static_cast<size_t>(LevelOf(upgrade));
    return list[i < list.size() ? i : list.size() - 1];
}

}  // namespace Orvane::Staff
