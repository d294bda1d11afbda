// IEEE binary16 conversions shared by the sample tables, the fills and the
// depth kernels.
#pragma once

#include <cstring>

#include "tinctor/foundation/MvTypes.h"

namespace fastfb {

inline u32 FloatBits(float f) {
  u32 b;
  std::memcpy(&b, &f, 4);
  return b;
}

inline float BitsFloat(u32 b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

// Exact; NaN payloads kept in the top mantissa bits.
inline float HalfToFloat(u16 h) {
  const u32 sign = u32(h & 0x8000) << 16;
  const u32 exponent = (h >> 10) & 0x1F;
  const u32 mantissa = h & 0x3FF;
  if (exponent == 0) {
    const float magnitude = float(mantissa) * 5.9604644775390625e-8f;  // 2^-24, exact
    return BitsFloat(FloatBits(magnitude) | sign);
  }
  if (exponent == 31) return BitsFloat(sign | 0x7F800000u | (mantissa << 13));
  return BitsFloat(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

// Round to nearest even, overflow to infinity, subnormal halves produced;
// a NaN stays a NaN (its top mantissa bits, at least one set).
inline u16 FloatToHalf(float f) {
  const u32 x = FloatBits(f);
  const u16 sign = u16((x >> 16) & 0x8000);
  const u32 a = x & 0x7FFFFFFFu;
  if (a >= 0x7F800000u) {
    if (a == 0x7F800000u) return sign | 0x7C00;
    const u32 m = (a & 0x7FFFFF) >> 13;
    return u16(sign | 0x7C00 | m | (m == 0));
  }
  if (a >= 0x477FF000u) return sign | 0x7C00;  // 65520 and above round up to infinity
  if (a < 0x38800000u) {                        // below 2^-14: subnormal or zero
    const u32 e = a >> 23;
    if (e < 102) return sign;  // below 2^-25
    const u32 m = (a & 0x7FFFFF) | 0x800000;
    const u32 shift = 126 - e;
    u32 r = m >> shift;
    const u32 rest = m & ((1u << shift) - 1);
    const u32 halfway = 1u << (shift - 1);
    if (rest > halfway || (rest == halfway && (r & 1))) ++r;
    return u16(sign | r);
  }
  const u32 rebased = a - 0x38000000u;
  u32 r = rebased >> 13;
  const u32 rest = rebased & 0x1FFF;
  if (rest > 0x1000 || (rest == 0x1000 && (r & 1))) ++r;
  return u16(sign | r);
}

inline bool IsHalfSubnormal(u16 h) { return (h & 0x7C00) == 0 && (h & 0x3FF) != 0; }

// FloatToHalf with subnormal results replaced by +0.
inline u16 FloatToHalfFlushed(float f) {
  const u16 h = FloatToHalf(f);
  return IsHalfSubnormal(h) ? 0 : h;
}

}  // namespace fastfb
