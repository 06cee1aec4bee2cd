#pragma once
// Helpers shared by the printing-mode tests.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Transform.h"
#include "support/TestScene.h"

namespace PrintTest {

// Degrees between a transform's local rotation and the given local Euler angles.
inline float LocalAngleTo(const Engine::Transform& t, glm::vec3 euler) {
    return Engine::Rotation::Angle(t.LocalRotation(), Engine::Rotation::FromEuler(euler));
}
inline float WorldAngleTo(const Engine::Transform& t, glm::vec3 euler) {
    return Engine::Rotation::Angle(t.Rotation(), Engine::Rotation::FromEuler(euler));
}

// The fade image and a canvas, which every transition of these scenes uses.
inline const char* FADE_OBJECTS = R"(
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"id": "fade", "name": "Fade", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
                                                  {"type": "Image", "color": [0, 0, 0, 0]}]}]})";

// A fade of `seconds` per half on the shared image, with optional event lists (JSON text).
inline std::string Fade(float seconds, const std::string& events = "") {
    std::string s = R"({"image": "#fade:Image", "duration": )" + std::to_string(seconds);
    if (!events.empty()) s += ", " + events;
    return s + "}";
}

}  // namespace PrintTest
