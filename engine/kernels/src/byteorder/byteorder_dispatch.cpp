// Preference orders of the byte-order resolvers, and the byte-order routines
// that use this file's own copy of the resolver group.
#include <cstring>

#include "tinctor/kernels/byteorder.h"

namespace Tinctor {

SwapBytesFn SelectSwapBytes16(const std::uint8_t* f) {
  if (f[kCpuAVX2]) return &SwapBytesShuffle_AVX2_Unaligned;
  if (f[kCpuSSSE3]) return &SwapBytesShuffle_SSSE3_Unaligned;
  return &SwapBytes16_SSE2_Unaligned;
}

SwapBytesFn SelectSwapBytes16Aligned(const std::uint8_t* f) {
  if (f[kCpuAVX2]) return &SwapBytesShuffle_AVX2;
  if (f[kCpuSSSE3]) return &SwapBytesShuffle_SSSE3;
  return &SwapBytes16_SSE2;
}

SwapBytesFn SelectSwapBytes32(const std::uint8_t* f) {
  if (f[kCpuAVX2]) return &SwapBytesShuffle_AVX2_Unaligned;
  if (f[kCpuSSSE3]) return &SwapBytesShuffle_SSSE3_Unaligned;
  return &SwapBytes32_Scalar;
}

SwapBytesFn SelectSwapBytes32Aligned(const std::uint8_t* f) {
  if (f[kCpuAVX2]) return &SwapBytesShuffle_AVX2;
  if (f[kCpuSSSE3]) return &SwapBytesShuffle_SSSE3;
  return &SwapBytes32_SSE2;
}

namespace {

struct RoutineTag {};
using Group = ResolveSwapBytes<RoutineTag>;

// Kernel counts are u32 units; keep each call well inside that.
constexpr std::uint64_t kMaxUnitsPerCall = std::uint64_t{1} << 30;

// Aligned when both are 32-byte aligned, or 16-byte aligned without "AVX2".
// A pointer bound to the 32-byte form before "AVX2" was narrowed away keeps
// that form, so it never gets a buffer that is only 16-byte aligned.
bool UseAligned(const void* dst, const void* src, const std::atomic<SwapBytesFn>& alignedPtr) {
  const auto bits = reinterpret_cast<std::uintptr_t>(dst) | reinterpret_cast<std::uintptr_t>(src);
  if ((bits & 31u) == 0) return true;
  return (bits & 15u) == 0 && !GetCpuState().effectiveFeatures[1][kCpuAVX2] &&
         Group::Get(alignedPtr) != &SwapBytesShuffle_AVX2;
}

}  // namespace

void SwapByteOrder16(void* dstv, const void* srcv, std::uint64_t units) {
  auto* d = static_cast<std::uint8_t*>(dstv);
  auto* s = static_cast<const std::uint8_t*>(srcv);
  while (units > 31) {
    const std::uint64_t take = (units < kMaxUnitsPerCall ? units : kMaxUnitsPerCall) & ~std::uint64_t{31};
    const SwapBytesFn fn = Group::Get(UseAligned(d, s, Group::swap16Aligned) ? Group::swap16Aligned : Group::swap16);
    fn(d, s, static_cast<std::uint32_t>(take / 2), kSwapMask16);
    d += take * 2;
    s += take * 2;
    units -= take;
  }
  for (; units; --units, d += 2, s += 2) {
    const std::uint8_t a = s[0], b = s[1];
    d[0] = b;
    d[1] = a;
  }
}

void SwapByteOrder32(void* dstv, const void* srcv, std::uint64_t units) {
  auto* d = static_cast<std::uint8_t*>(dstv);
  auto* s = static_cast<const std::uint8_t*>(srcv);
  while (units > 15) {
    const std::uint64_t take = (units < kMaxUnitsPerCall ? units : kMaxUnitsPerCall) & ~std::uint64_t{15};
    const SwapBytesFn fn = Group::Get(UseAligned(d, s, Group::swap32Aligned) ? Group::swap32Aligned : Group::swap32);
    fn(d, s, static_cast<std::uint32_t>(take), kSwapMask32);
    d += take * 4;
    s += take * 4;
    units -= take;
  }
  for (; units; --units, d += 4, s += 4) {
    std::uint32_t w;
    std::memcpy(&w, s, 4);
    w = __builtin_bswap32(w);
    std::memcpy(d, &w, 4);
  }
}

}  // namespace Tinctor
