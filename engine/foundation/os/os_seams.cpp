// The shipped answers of the os layer's link seams: the system as it is.
#include "os/os_seams.h"

namespace mvos::seam {

bool RefuseDirectIo() { return false; }
std::uint32_t ForcedSectorSize() { return 0; }
void DirectRead(std::uint64_t, std::uint64_t) {}
bool TakeWriteError(int&) { return false; }
bool TakeSyncError(int&) { return false; }
bool Sleep(std::uint32_t) { return false; }
bool FileSize(int, std::uint64_t&, bool&) { return false; }
bool WorkingSet(std::uint64_t&) { return false; }
bool MonotonicCounter(std::uint64_t&) { return false; }
void BeforeVerifyRead(const char*) {}

}  // namespace mvos::seam
