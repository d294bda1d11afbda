#include "StorageFileRead.h"

#include "os/os_files.h"
#include "tinctor/storage/MvLog.h"

namespace mvstorage {

bool ReadDocumentFile(const char* path, std::uint64_t maxBytes, std::string& out) {
  std::string bytes;
  const mvos::ReadResult r = mvos::ReadWholeFile(path, maxBytes, bytes);
  if (r == mvos::ReadResult::kOk) {
    if (bytes.empty()) return false;
    out.swap(bytes);
    return true;
  }
  CMvLog* log = GetEngineLog();
  if (!log) return false;
  switch (r) {
    case mvos::ReadResult::kNotRegular: log->Log("Storage", "Not a regular file: %s", path); break;
    case mvos::ReadResult::kTooLarge:
      log->Log("Storage", "File larger than %llu bytes: %s", static_cast<unsigned long long>(maxBytes), path);
      break;
    case mvos::ReadResult::kNoMemory: log->Log("Storage", "Out of memory reading: %s", path); break;
    case mvos::ReadResult::kReadFailed: log->Log("Storage", "Read failed: %s", path); break;
    default: break;  // a missing file is the common case, not worth a line
  }
  return false;
}

}  // namespace mvstorage
