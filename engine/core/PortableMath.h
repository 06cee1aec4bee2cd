#pragma once
// Sine, cosine and arc tangent that give the same bits on every target. The C libraries' own
// (glibc's, the wasm build's musl-derived one) may differ in the last bit, and a seeded run that
// steers by them then drifts apart over an hour of play. These use only +, -, *, / and sqrt on
// doubles, which IEEE 754 rounds the same everywhere, and round once to float at the end; they
// are within an ulp of the exact value.

namespace Engine::PortableMath {

float Sin(float radians);
float Cos(float radians);
float Atan2(float y, float x);
float Asin(float x);  // x in [-1, 1]
float Acos(float x);  // x in [-1, 1]
float Exp2(float x);

}  // namespace Engine::PortableMath
