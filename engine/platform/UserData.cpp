/*
 * Copies SDL's folder string into a path and frees it before returning, so callers have nothing to
 * release.
 */
#include "engine/platform/UserData.h"

#include <SDL2/SDL.h>

namespace Engine {

std::filesystem::path UserDataFolder(const std::string& organisation, const std::string& app) {
    char* path = SDL_GetPrefPath(organisation.c_str(), app.c_str());
    if (!path) return {};
    std::filesystem::path folder(path);
    SDL_free(path);
    return folder;
}

}  // namespace Engine
