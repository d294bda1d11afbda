// Descriptor-level file access for CMvFile and the stdio streams of
// CMvPosixFile. Every call loops on EINTR and keeps errno as the last error.
#pragma once

#include <cstdint>
#include <cstdio>

namespace mvos {

struct OpenRequest {
  bool readWrite = false;  // else read only
  bool create = false;     // O_CREAT | O_TRUNC
  bool direct = false;     // O_DIRECT
  bool writeThrough = false;  // O_DSYNC
};

// A descriptor (O_CLOEXEC, mode 0666), or -1. A folder is refused (EISDIR).
int OpenFile(const char* path, const OpenRequest& request);
void CloseFile(int fd);
// Turns O_DIRECT on or off on an open descriptor; false when refused.
bool SetDirect(int fd, bool on);
bool FileSize(int fd, std::uint64_t& size);

// Reads up to length bytes at offset, looping over short counts until the
// length or the end; direct marks a read made with O_DIRECT on (counted for
// tests). -1 on failure (nothing is counted as read then).
std::int64_t ReadAt(int fd, void* buffer, std::uint64_t length, std::uint64_t offset,
                    bool direct);
// Writes at offset, looping over short counts. Returns the bytes written;
// written < length means failure, with the error kept.
std::uint64_t WriteAt(int fd, const void* data, std::uint64_t length, std::uint64_t offset);

// Alignment for O_DIRECT on the file: statx DIOALIGN (larger of memory and
// offset alignment; supported = false when both are 0), else the device's
// logical block size, else 512. Never 0. fd < 0 uses path (a file that is not
// there: its folder).
struct DirectAlignment {
  std::uint32_t alignment = 512;
  bool supported = true;
};
DirectAlignment QueryDirectAlignment(int fd, const char* path);

// Birth time when the file system reports it, else change time; and the
// modification time. Seconds since 1970.
bool FileTimes(const char* path, std::int64_t& created, std::int64_t& modified);

// fopen with "e" added and "t" dropped.
std::FILE* OpenStream(const char* path, const char* mode);
bool CloseStream(std::FILE* stream);

void SleepMilliseconds(std::uint32_t ms);

}  // namespace mvos
