// Replacing a file's content atomically: a temporary file beside the target,
// every write and sync checked, renamed over the target.
#pragma once

#include <cstdint>
#include <string>

namespace mvos {

// Writes size bytes to "<target>.<pid>.<n>.tmp" in the target's folder
// (O_EXCL), syncs it, renames it over path (a symbolic link is resolved
// first, so the link stays) and syncs the folder. A target that exists keeps
// its permission bits. On any failure the temporary file is removed, the old
// file is left as it was, errno is kept and the result is false.
bool ReplaceFileAtomically(const char* path, const void* data, std::uint64_t size);

// For writers that fill a file of their own and rename it over path: sets
// finalTarget to path with its links resolved and returns an unused name
// "<finalTarget>.<pid>.<n>.tmp" beside it.
std::string TemporaryNameBeside(const char* path, std::string& finalTarget);

// Gives file the permission bits of model when model is a regular file.
void KeepPermissionBits(const char* model, const char* file);

}  // namespace mvos
