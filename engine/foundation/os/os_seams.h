// Link seams of the os layer: the points where tests fake what the system
// would do (refused direct I/O, a sector size, failing writes and syncs, huge
// files, the clock, the working set, the sleep of retry loops). os_seams.cpp
// gives each its plain answer ("nothing to change") as a weak definition; the
// testing library (testing/os_testing.cpp) defines the same functions over
// the setters of os_testing.h, and a test program that links it gets those.
#pragma once

#include <cstdint>

namespace mvos::seam {

// True: an O_DIRECT open or toggle fails with EINVAL.
bool RefuseDirectIo();
// Non-zero: the direct-I/O alignment to report.
std::uint32_t ForcedSectorSize();
// Told of every direct read before it is made.
void DirectRead(std::uint64_t offset, std::uint64_t length);
// True with an errno: the next write (os_fileio) or sync (os_atomic) fails.
bool TakeWriteError(int& error);
bool TakeSyncError(int& error);
// True: the sleep of a retry loop was taken care of.
bool Sleep(std::uint32_t ms);
// True: size (and ok, the query's result) replace ReadWholeFile's size query.
bool FileSize(int fd, std::uint64_t& size, bool& ok);
// True: bytes replaces the process working set.
bool WorkingSet(std::uint64_t& bytes);
// True: ticks replaces the 10 MHz monotonic counter.
bool MonotonicCounter(std::uint64_t& ticks);
// Between writing a verified copy's target and reading it back.
void BeforeVerifyRead(const char* target);

}  // namespace mvos::seam
