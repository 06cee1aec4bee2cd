// The common headers and the test framework, for the test programs.
#pragma once

#include "Common.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
