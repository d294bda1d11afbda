// Reading a whole storage or XML file, refused and logged when it is not a
// regular file, is larger than the bound or does not fit in memory.
#pragma once

#include <cstdint>
#include <string>

namespace mvstorage {

// Storage and tag-reader files above this are not read: both are small
// documents, and a text is held whole (a CMvString, or the reader's buffer).
constexpr std::uint64_t kMaxDocumentBytes = 256ull << 20;

// True with the bytes in out; false (out untouched) for a file that cannot be
// opened, is no regular file, is above maxBytes, cannot be buffered or
// yields no bytes. The reasons other than a missing file go to the engine log.
bool ReadDocumentFile(const char* path, std::uint64_t maxBytes, std::string& out);

}  // namespace mvstorage
