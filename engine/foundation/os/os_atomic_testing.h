// Test hook of the atomic replacement: makes the next syncs fail (its writes
// fail through InjectWriteErrorForTesting of os_testing.h). Only test
// programs include this (through tinctor_foundation_testing).
#pragma once

#include <cstdint>

namespace mvos {

// The next `count` fsync calls of ReplaceFileAtomically fail with errorNumber (0 clears).
void InjectSyncFailureForTesting(int errorNumber, std::uint32_t count);

}  // namespace mvos
