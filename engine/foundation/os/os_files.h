// Whole-file reads and writes for the string's file operations.
#pragma once

#include <cstdint>
#include <string>

namespace mvos {

enum class ReadResult { kOk, kOpenFailed, kTooLarge, kReadFailed, kNotRegular, kNoMemory };

// Reads the whole regular file at path into out (out is touched only on
// kOk). Files larger than maxBytes give kTooLarge without reading; anything
// but a regular file (a FIFO, a device, a folder) gives kNotRegular without
// blocking; a buffer that cannot be had gives kNoMemory.
ReadResult ReadWholeFile(const char* path, std::uint64_t maxBytes, std::string& out);

// Creates or truncates path and writes size bytes; false when the file
// cannot be created, a write fails or the close reports an error.
bool WriteWholeFile(const char* path, const void* data, std::uint64_t size);

}  // namespace mvos
