#pragma once

#include "app/CommandLine.h"

namespace App {

// Runs the game as the options say; returns the process exit code (2 for bad input).
int Run(const Options& options);

}  // namespace App
