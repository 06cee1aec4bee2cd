#pragma once
// project.json: the build's scene list, tags and layers, physics and navigation settings,
// font candidates and window defaults.

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/data/Codecs.h"

namespace Engine {

struct NavigationSettings {
    ENGINE_TYPE(NavigationSettings)
public:
    float agentRadius = 0.35f;
    float agentHeight = 1.8f;
    float agentMaxClimb = 0.3f;
    float agentMaxSlope = 45.0f;
    float cellSize = 0.1f;
    float cellHeight = 0.1f;
};

struct WindowSettings {
    ENGINE_TYPE(WindowSettings)
public:
    std::string title = "Print Shop";
    int width = 540;
    int height = 960;
};

struct ProjectSettings {
    ENGINE_TYPE(ProjectSettings)
public:
    std::vector<std::string> scenes;  // build index -> file under assets/
    std::vector<std::string> tags{"Untagged"};
    std::vector<std::string> layers;  // index = layer number, at most 32
    // Layer -> the layers it meets. A layer that is not listed meets every layer; a pair meets
    // only when neither side rules the other out.
    Dictionary<std::string, std::vector<std::string>> layerCollisionMatrix;
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    bool queriesHitTriggers = true;
    NavigationSettings navigation;
    std::vector<std::string> fonts;
    WindowSettings window;

    // -1 when unknown. Accepts a number 0..31 too.
    int LayerIndex(std::string_view name) const;
    bool HasTag(std::string_view tag) const;
    bool LayersMeet(int a, int b) const;
};

}  // namespace Engine
