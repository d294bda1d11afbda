// Byte-order kernels (16-bit and 32-bit unit swaps) and their lazily bound
// resolver group.
#pragma once

#include <atomic>
#include <cstdint>

#include "tinctor/kernels/cpu_features.h"

namespace Tinctor {

// count: 32-bit units, a positive multiple of 16. dst may equal src.
using SwapBytesFn = void (*)(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count,
                             const std::uint8_t* mask);

alignas(16) inline constexpr std::uint8_t kSwapMask16[16] = {1, 0, 3, 2, 5, 4, 7, 6,
                                                             9, 8, 11, 10, 13, 12, 15, 14};
alignas(16) inline constexpr std::uint8_t kSwapMask32[16] = {3, 2, 1, 0, 7, 6, 5, 4,
                                                             11, 10, 9, 8, 15, 14, 13, 12};

// Output byte i of each 16-byte unit is input byte (mask[i] & 15), or 0 when
// mask[i] has its top bit set. Any count of 32-bit units.
void ShuffleBytes_Reference(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count,
                            const std::uint8_t* mask);
void SwapBytes16_Reference(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count,
                           const std::uint8_t* mask);
void SwapBytes32_Reference(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count,
                           const std::uint8_t* mask);

void SwapBytesShuffle_SSSE3(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count,
                            const std::uint8_t* mask);
void SwapBytesShuffle_SSSE3_Unaligned(std::uint8_t* dst, const std::uint8_t* src,
                                      std::uint32_t count, const std::uint8_t* mask);
void SwapBytesShuffle_AVX2(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count,
                           const std::uint8_t* mask);
void SwapBytesShuffle_AVX2_Unaligned(std::uint8_t* dst, const std::uint8_t* src,
                                     std::uint32_t count, const std::uint8_t* mask);
void SwapBytes16_SSE2(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count,
                      const std::uint8_t* mask);
void SwapBytes16_SSE2_Unaligned(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count,
                                const std::uint8_t* mask);
void SwapBytes32_SSE2(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count,
                      const std::uint8_t* mask);
void SwapBytes32_Scalar(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count,
                        const std::uint8_t* mask);

// Preference "AVX2" > "SSSE3" > SSE2 or scalar, over a 20-byte feature set.
SwapBytesFn SelectSwapBytes16(const std::uint8_t* features);
SwapBytesFn SelectSwapBytes16Aligned(const std::uint8_t* features);
SwapBytesFn SelectSwapBytes32(const std::uint8_t* features);
SwapBytesFn SelectSwapBytes32Aligned(const std::uint8_t* features);

// One copy of the group of four lazy pointers per Tag: each source file that
// swaps byte order instantiates its own. A pointer starts at its stub, which
// reads effective set 1 once, stores the choice and forwards the call. No lock:
// racing stubs store the same value.
template <class Tag>
struct ResolveSwapBytes {
  static void ResolveSwapBytes16(std::uint8_t* d, const std::uint8_t* s, std::uint32_t n,
                                 const std::uint8_t* m) {
    Bind(swap16, SelectSwapBytes16(GetCpuState().effectiveFeatures[1]))(d, s, n, m);
  }
  static void ResolveSwapBytes16Aligned(std::uint8_t* d, const std::uint8_t* s, std::uint32_t n,
                                        const std::uint8_t* m) {
    Bind(swap16Aligned, SelectSwapBytes16Aligned(GetCpuState().effectiveFeatures[1]))(d, s, n, m);
  }
  static void ResolveSwapBytes32(std::uint8_t* d, const std::uint8_t* s, std::uint32_t n,
                                 const std::uint8_t* m) {
    Bind(swap32, SelectSwapBytes32(GetCpuState().effectiveFeatures[1]))(d, s, n, m);
  }
  static void ResolveSwapBytes32Aligned(std::uint8_t* d, const std::uint8_t* s, std::uint32_t n,
                                        const std::uint8_t* m) {
    Bind(swap32Aligned, SelectSwapBytes32Aligned(GetCpuState().effectiveFeatures[1]))(d, s, n, m);
  }

  static inline std::atomic<SwapBytesFn> swap16{&ResolveSwapBytes16};
  static inline std::atomic<SwapBytesFn> swap16Aligned{&ResolveSwapBytes16Aligned};
  static inline std::atomic<SwapBytesFn> swap32{&ResolveSwapBytes32};
  static inline std::atomic<SwapBytesFn> swap32Aligned{&ResolveSwapBytes32Aligned};

  static SwapBytesFn Get(const std::atomic<SwapBytesFn>& p) { return p.load(std::memory_order_relaxed); }

 private:
  static SwapBytesFn Bind(std::atomic<SwapBytesFn>& p, SwapBytesFn chosen) {
    p.store(chosen, std::memory_order_relaxed);
    return chosen;
  }
};

// The callers' routines: reverse the bytes of n 16-bit or 32-bit units, any n,
// any alignment; dst may equal src. Bulk through this file's group, the rest
// one unit at a time.
void SwapByteOrder16(void* dst, const void* src, std::uint64_t units);
void SwapByteOrder32(void* dst, const void* src, std::uint64_t units);

}  // namespace Tinctor
