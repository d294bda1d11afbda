// Folder listing and the file and folder operations that name paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvos {

struct FolderEntry {
  std::string name;
  bool isFolder = false;  // links followed
  bool isLink = false;
};

// Every entry of folder, "." and ".." included, sorted by byte order; false
// when the folder cannot be read.
bool ListFolder(const char* folder, std::vector<FolderEntry>& entries);

struct PathInfo {
  std::uint64_t size = 0;
  std::int64_t created = 0;   // birth time, else change time
  std::int64_t modified = 0;
  bool isFolder = false;
  bool isLink = false;
};
// Links are followed for size, times and isFolder; isLink tells whether the
// path itself is one.
bool QueryPath(const char* path, PathInfo& info);

// mkdir with 0777 (umask applies); an existing folder is no error.
bool MakeFolder(const char* path);
bool RemoveFolder(const char* path);
// unlink: never removes a folder.
bool RemoveFile(const char* path);
bool IsSymbolicLink(const char* path);

// Copies source to target with the source's permission bits (copy_file_range,
// else read/write), then fsync. failIfExists opens the target O_EXCL. A
// partial target is removed. A target that is the source itself is refused
// (truncating it would lose the source).
bool CopyFileContents(const char* source, const char* target, bool failIfExists);

// Both paths name one existing file (links followed).
bool SameFile(const char* a, const char* b);


}  // namespace mvos
