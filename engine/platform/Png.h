#pragma once
// PNG files from RGBA pixels (top row first).

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace Engine {

// False with the reason in `error` when the file cannot be written.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, glm::ivec2 size,
              std::string& error);

}  // namespace Engine
