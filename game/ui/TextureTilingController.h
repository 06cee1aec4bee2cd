#pragma once
// Keeps a stretched floor or wall at its texture density: when the object is created, the main
// texture scale of its renderer's own material becomes (scale x * ratio.x, scale z * ratio.y).
// A later change of scale needs another SetTiling.

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/TypeDecl.h"

namespace Engine {
class Renderer;
class ValidationReport;
}  // namespace Engine

namespace Orvane {

class TextureTilingController : public Engine::Component {
    ENGINE_TYPE(TextureTilingController)
public:
    glm::vec2 ratio{1.0f};  // texture repeats per unit of local scale x (x) and z (y)

    void SetTiling();

    void Awake() override;

    static void Check(const TextureTilingController& c, Engine::ValidationReport& r);

private:
    Engine::Ref<Engine::Renderer> m_renderer;
};

}  // namespace Orvane
