// Linux side of the clip file reader: descriptors, direct I/O and sector sizes.
#pragma once

#include <cstdint>

namespace osreader {

// Opens for reading with O_DIRECT; falls back to a buffered descriptor when the
// file system refuses direct I/O. -1 on failure.
int OpenForRead(const char* path, bool& direct);

// The alignment direct reads need on fd. False when the descriptor does not
// support direct I/O after all (the caller then reads buffered).
bool QueryDirectAlignment(int fd, uint32_t& sectorSize);

// Turns O_DIRECT off on fd.
bool SwitchToBuffered(int fd);

// pread of count bytes at offset, looping over short counts and EINTR; got is
// the byte count read before the end of the file or an error. errorCode is
// errno of a failing call, 0 otherwise.
bool ReadAt(int fd, void* destination, uint64_t count, uint64_t offset, uint64_t& got,
            int& errorCode);

// The current size of the file behind fd.
bool FileSize(int fd, uint64_t& size);

void CloseDescriptor(int& fd);

}  // namespace osreader
