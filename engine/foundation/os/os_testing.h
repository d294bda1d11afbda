// Hooks of the os layer that only tests reach. No public header includes this
// file; test programs get it through the tinctor_foundation_testing target.
#pragma once

#include <cstdint>

namespace mvos {

// Size query behind ReadWholeFile; tests replace it to fake huge files.
using FileSizeHook = bool (*)(int fd, std::uint64_t& size);
void SetFileSizeHookForTesting(FileSizeHook hook);

// Replaces the 10 MHz monotonic counter behind every timer; null restores it.
using CounterHook = std::uint64_t (*)();
void SetMonotonicCounterHookForTesting(CounterHook hook);

}  // namespace mvos
