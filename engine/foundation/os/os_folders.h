// Special folders, the application folder, the working folder and the
// environment.
#pragma once

#include <cstdint>
#include <string>

namespace mvos {

// 5 home, 26 configuration (XDG), 0 desktop; no trailing '/'; "" for other
// ids or when unknown.
std::string SpecialFolder(std::uint32_t id);
// Folder of the running executable with a trailing '/', and its name;
// TINCTOR_APP_FOLDER (absolute) replaces the folder.
std::string ExecutableFolder();
std::string ExecutableName();
// TINCTOR_USER_FOLDER when set and absolute (with a trailing '/'), else "".
std::string UserFolderOverride();
std::string CurrentFolder();
// "" when unset.
std::string Environment(const char* name);

}  // namespace mvos
