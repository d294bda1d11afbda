// Test variant of the development library (lib/testing/libSonyRawDev.so.1 only):
// call counters, the last settings seen, injected failures and a latch on process.
#pragma once

#include <array>
#include <cstdint>

#include "sonyrawdev/SonyRawDev.h"

namespace sonyrawdev::testing {

enum class Op : uint32_t {
    create = 0,
    destroy,
    getAttribute,
    initialize,
    isInitialized,
    process,
    getErrorText,
    uninitialize,
    count
};

SONYRAWDEV_EXPORT uint32_t Calls(Op op);
SONYRAWDEV_EXPORT uint32_t Calls(const SonyRawDev* instance, Op op);
SONYRAWDEV_EXPORT void ResetCounters();
// The 464 bytes last given to getAttribute or initialize (zeros before any call).
SONYRAWDEV_EXPORT std::array<uint8_t, 464> LastSettings(Op op);

// A failure code that makes the call throw std::bad_alloc instead of answering, as the
// library does when its own allocation fails.
inline constexpr int32_t kThrowBadAlloc = int32_t(0x8000BAD0u);

// The next `times` calls of op answer code without doing anything.
SONYRAWDEV_EXPORT void FailNext(Op op, uint32_t times, int32_t code);
SONYRAWDEV_EXPORT void FailAlways(Op op, int32_t code);
SONYRAWDEV_EXPORT void ClearFailures();
// After `skip` more successful creations, the next `times` creations answer null.
SONYRAWDEV_EXPORT void FailCreate(uint32_t times, uint32_t skip = 0);

// While held, process blocks on entry until released.
SONYRAWDEV_EXPORT void HoldProcess(bool hold);
SONYRAWDEV_EXPORT void ReleaseProcess(uint32_t n);
// Waits until `count` calls are blocked; false on timeout.
SONYRAWDEV_EXPORT bool WaitForHeld(uint32_t count, uint32_t timeoutMs);
SONYRAWDEV_EXPORT void SetProcessDelay(uint32_t microseconds);

// The most threads one pass of the last process spread its rows over (1: none started).
SONYRAWDEV_EXPORT uint32_t LastProcessThreads();

}  // namespace sonyrawdev::testing
