// Builds the precompiled header the project's targets reuse (see the top CMakeLists.txt).
