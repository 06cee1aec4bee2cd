#pragma once
// Frame time. Headless runs use a fixed delta; windowed runs a measured, clamped one.

#include <cstdint>

namespace Engine {

struct TimeState {
    float deltaTime = 0.0f;    // seconds of the current frame
    double elapsed = 0.0;      // seconds since the world started, this frame included
    int64_t frameCount = 0;    // frames started so far
    int targetFrameRate = -1;  // -1: uncapped (windowed loop caps at the display rate)
};

// Static view of the current world's time, for game code.
class Time {
public:
    static float DeltaTime();
    static double Elapsed();
    static int64_t FrameCount();
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);
};

}  // namespace Engine
