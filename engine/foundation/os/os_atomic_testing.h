// Test hook of the atomic replacement: makes the next writes fail. Only test
// programs include this (through tinctor_foundation_testing).
#pragma once

#include <cstdint>

namespace mvos {

// The next `count` write calls of ReplaceFileAtomically fail with errorNumber
// (0 clears). The syncs can be failed the same way with failSync.
void InjectAtomicWriteFailureForTesting(int errorNumber, std::uint32_t count, bool failSync = false);

}  // namespace mvos
