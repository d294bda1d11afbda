// The shipped answers of the os layer's link seams: the system as it is.
// Weak, so that the testing library's definitions win whatever the order in
// which a test program's libraries are searched.
#include "os/os_seams.h"

#define MV_SEAM __attribute__((weak))

namespace mvos::seam {

MV_SEAM bool RefuseDirectIo() { return false; }
MV_SEAM std::uint32_t ForcedSectorSize() { return 0; }
MV_SEAM void DirectRead(std::uint64_t, std::uint64_t) {}
MV_SEAM bool TakeWriteError(int&) { return false; }
MV_SEAM bool TakeSyncError(int&) { return false; }
MV_SEAM bool Sleep(std::uint32_t) { return false; }
MV_SEAM bool FileSize(int, std::uint64_t&, bool&) { return false; }
MV_SEAM bool WorkingSet(std::uint64_t&) { return false; }
MV_SEAM bool MonotonicCounter(std::uint64_t&) { return false; }
MV_SEAM void BeforeVerifyRead(const char*) {}

}  // namespace mvos::seam
