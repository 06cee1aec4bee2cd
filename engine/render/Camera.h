#pragma once
// A camera: perspective view from its object along +Z. Several may exist; the main camera is the
// enabled one marked isMain (else the first enabled one), and it is the one drawn.

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/data/TypeDecl.h"

namespace Engine {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
    ENGINE_TYPE(Camera)
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    // On screens narrower than this aspect (width / height; 0: off) the vertical field widens
    // so the view keeps the width it has at this aspect: a scene framed for 9:16 stays whole
    // on a taller phone instead of losing its sides.
    float keepWidthBelowAspect = 0.0f;
    // The vertical field of view used at this aspect, degrees.
    float VerticalFieldOfView(float aspect) const;
    float near = 0.3f;    // metres
    float far = 1000.0f;  // metres
    Color clearColor{0.93f, 0.89f, 0.95f, 1.0f};
    bool isMain = true;

    // The current world's main camera, or null.
    static Camera* Main();

    // Aspect of the screen it draws to (width / height), from the input's screen size.
    float Aspect() const;
    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix(float aspect) const;
    glm::mat4 ProjectionMatrix() const { return ProjectionMatrix(Aspect()); }
    // A ray from the camera through a screen point in pixels (origin top left, y down).
    Ray ScreenPointToRay(glm::vec2 pixel) const;
    // World point to pixels (x, y) and depth in metres along the view (z).
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Engine
