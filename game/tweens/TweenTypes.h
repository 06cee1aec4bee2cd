#pragma once
// Whether a tween component's vector is an absolute target or a change from where the object is.
// Stored in scene data as the numbers given here.

#include <cstdint>

enum class MoveType : int32_t { MoveTo = 0, MoveBy = 1 };
enum class RotateType : int32_t { RotateTo = 0, RotateBy = 1 };
enum class ScaleType : int32_t { ScaleTo = 0, ScaleBy = 1 };
