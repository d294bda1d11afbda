// Small helpers of the warp module: alignment, the processor flags the
// warp's path choice reads, word fills, float4 arithmetic and rounding of
// sizes to steps.
#pragma once

#include <atomic>
#include <cstdint>

#include "tinctor/foundation/MvTypes.h"

namespace MvWarpUtils {

inline bool IsAligned16(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15u) == 0; }

// The processor record's flags (the effective kernel state).
bool HasSsse3OrSse4a();
bool HasSsse3Only();
bool LacksSse41AndSse4a();

// From 32 words up through the block-fill kernel.
void FillWords(u32* dst, u32 value, u64 count);

inline void Scale4(float v[4], float s) {
  for (int i = 0; i < 4; ++i) v[i] *= s;
}
inline void Add4(float d[4], const float a[4]) {
  for (int i = 0; i < 4; ++i) d[i] += a[i];
}
// d += a * w
inline void Accumulate4(float d[4], const float a[4], float w) {
  for (int i = 0; i < 4; ++i) d[i] += a[i] * w;
}
inline void Set4(float d[4], float v) {
  for (int i = 0; i < 4; ++i) d[i] = v;
}
inline void Set4(u32 d[4], u32 v) {
  for (int i = 0; i < 4; ++i) d[i] = v;
}
inline void Set2(double d[2], double v) { d[0] = d[1] = v; }

inline u32 AtomicFetchAdd(std::atomic<u32>& v, u32 add) { return v.fetch_add(add); }

// The least multiple of step at or above value (value itself for step 0);
// saturates at the top of the u32 range.
u32 NextMultiple(u32 value, u32 step);
// start * 2^k for the least k with start * 2^k >= target (start for a start
// of 0 or one already there); saturates at the top of the u32 range.
u32 PowerOfTwoMultiple(u32 start, u32 target);

}  // namespace MvWarpUtils
