// Hooks of the os layer that only tests reach. No public header includes this
// file; the setters are defined in the tinctor_foundation_testing library
// (testing/os_testing.cpp), never in the shipped one.
#pragma once

#include <cstdint>

namespace mvos {

// Size query behind ReadWholeFile; tests replace it to fake huge files.
using FileSizeHook = bool (*)(int fd, std::uint64_t& size);
void SetFileSizeHookForTesting(FileSizeHook hook);

// File access (os_fileio): refuse O_DIRECT opens and toggles (as a file
// system without direct I/O would), force the direct-I/O alignment (0 gives
// the real one), watch direct reads, fail the next writes with an errno and
// replace the sleep of retry loops.
void SetRefuseDirectIoForTesting(bool refuse);
void SetSectorSizeForTesting(std::uint32_t bytes);
using DirectReadObserver = void (*)(std::uint64_t offset, std::uint64_t length);
void SetDirectReadObserverForTesting(DirectReadObserver observer);
void InjectWriteErrorForTesting(int error, std::uint32_t count);
using SleepHook = void (*)(std::uint32_t ms);
void SetSleepHookForTesting(SleepHook hook);

// Process working set behind the heap's trims (os_memory); null: the real one.
using WorkingSetHook = std::uint64_t (*)();
void SetWorkingSetHookForTesting(WorkingSetHook hook);

// Verified copies (os_dirs): called between writing the target and reading
// it back, so that a test can corrupt it there.
using VerifyReadHook = void (*)(const char* target);
void SetVerifyReadHookForTesting(VerifyReadHook hook);
// Replaces the 10 MHz monotonic counter behind every timer; null restores it.
using CounterHook = std::uint64_t (*)();
void SetMonotonicCounterHookForTesting(CounterHook hook);

}  // namespace mvos
