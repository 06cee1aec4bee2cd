// Headers nearly every source of the project reads, parsed once per build into a precompiled
// header instead of once per source file. Only the standard library and the header-only
// libraries: the project's own headers stay out, so the layers each target may include are
// still checked by the compiler.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
