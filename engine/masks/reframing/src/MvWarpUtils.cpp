/*
 * Answers processor queries from the shared CPU state and supplies a word fill and two size
 * roundings that saturate at 0xFFFFFFFF.
 */
#include "tinctor/reframing/MvWarpUtils.h"

#include "tinctor/kernels/cpu_features.h"
#include "tinctor/kernels/memory.h"

namespace MvWarpUtils {

bool HasSsse3OrSse4a() { return Tinctor::GetCpuState().hasSsse3OrSse4a; }
bool HasSsse3Only() { return Tinctor::GetCpuState().hasSsse3Only; }
bool LacksSse41AndSse4a() { return Tinctor::GetCpuState().lacksSse41AndSse4a; }

void FillWords(u32* dst, u32 value, u64 count) {
  if (count >= 32) {
    Tinctor::FillBlockDispatch(dst, value, count);
    return;
  }
  for (u64 i = 0; i < count; ++i) dst[i] = value;
}

u32 NextMultiple(u32 value, u32 step) {
  if (step == 0) return value;
  // The 64-bit sum cannot wrap: 13 with step 8 gives 20 / 8 * 8 = 16.
  const u64 r = (u64(value) + step - 1) / step * step;
  return r > 0xFFFFFFFFull ? 0xFFFFFFFFu : u32(r);
}

u32 PowerOfTwoMultiple(u32 start, u32 target) {
  if (start == 0) return 0;
  // Doubled in 64 bits: 3 with target 20 runs 6, 12, 24.
  u64 v = start;
  while (v < target) v <<= 1;
  return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : u32(v);
}

}  // namespace MvWarpUtils
