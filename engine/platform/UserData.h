#pragma once
// Where a program may keep the user's files: the platform's per-user data folder.

#include <filesystem>
#include <string>

namespace Engine {

// The folder for `app` of `organisation` (made when missing), ending in a separator; empty when
// the platform has none. On desktop Linux this is under $XDG_DATA_HOME (~/.local/share).
std::filesystem::path UserDataFolder(const std::string& organisation, const std::string& app);

// Tells the platform that a file the program keeps was just written (and synced): where files
// are not stored as they are written (a page keeps them in the browser's storage), this starts
// writing them back. Nothing to do on a desktop.
void UserDataWritten();

}  // namespace Engine
