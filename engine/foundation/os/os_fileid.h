// File identity (device and inode) and renaming.
#pragma once

#include <cstdint>

namespace mvos {

// Device and inode of path (links followed); false when it cannot be read.
bool PathIdentity(const char* path, std::uint64_t& device, std::uint64_t& inode);
// rename(2): replaces an existing target file.
bool RenamePath(const char* from, const char* to);

}  // namespace mvos
