/*
 * Steps a new world once and expects one counted frame.
 */
#include <gtest/gtest.h>
#include "engine/core/World.h"
TEST(GameSmoke, WorldSteps) { Engine::World w; w.Step(0.016f); EXPECT_EQ(w.GetTime().frameCount, 1); }
