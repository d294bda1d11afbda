// Private helpers over stored samples: byte order, 10-bit fields, halves.
#pragma once

#include <Imath/half.h>

#include <cstring>

#include "tinctor/foundation/MvTypes.h"

namespace Tinctor {
class CMvSharedObject;
}

// Drops one reference (out of line: the compiler cannot follow the delete
// through the secondary base and would warn).
void ReleaseSharedBlock(Tinctor::CMvSharedObject* block);

namespace mvpix {

inline u16 Swap16(u16 v) { return u16((v >> 8) | (v << 8)); }
inline u32 Swap32(u32 v) { return __builtin_bswap32(v); }

inline u16 Load16(const u8* p, bool be) {
  u16 v;
  std::memcpy(&v, p, 2);
  return be ? Swap16(v) : v;
}
inline void Store16(u8* p, u16 v, bool be) {
  if (be) v = Swap16(v);
  std::memcpy(p, &v, 2);
}
inline u32 Load32(const u8* p, bool be) {
  u32 v;
  std::memcpy(&v, p, 4);
  return be ? Swap32(v) : v;
}
inline void Store32(u8* p, u32 v, bool be) {
  if (be) v = Swap32(v);
  std::memcpy(p, &v, 4);
}
inline float LoadF(const u8* p, bool be) {
  u32 v = Load32(p, be);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}
inline void StoreF(u8* p, float f, bool be) {
  u32 v;
  std::memcpy(&v, &f, 4);
  Store32(p, v, be);
}

// Field k (0, 1, 2) of a packed word sits at bits 31-22, 21-12, 11-2.
inline u32 FieldShift(u32 k) { return 22 - 10 * k; }
inline u32 GetField(u32 word, u32 k) { return (word >> FieldShift(k)) & 0x3FF; }
inline u32 SetField(u32 word, u32 k, u32 v) {
  u32 s = FieldShift(k);
  return (word & ~(0x3FFu << s)) | ((v & 0x3FF) << s);
}

// Sample s of a row packed three to a word.
inline u32 GetStreamSample(const u8* row, u32 s, bool be) { return GetField(Load32(row + (s / 3) * 4, be), s % 3); }
inline void SetStreamSample(u8* row, u32 s, u32 v, bool be) {
  u8* p = row + (s / 3) * 4;
  Store32(p, SetField(Load32(p, be), s % 3, v), be);
}

// Writing a row's samples in order: field 0 starts its word afresh, so the
// unused fields of a row's last word come out zero.
inline void PutStreamSample(u8* row, u32 s, u32 v, bool be) {
  u8* p = row + (s / 3) * 4;
  u32 w = s % 3 == 0 ? 0 : Load32(p, be);
  Store32(p, SetField(w, s % 3, v), be);
}

inline float HalfToFloat(u16 bits) {
  Imath::half h;
  h.setBits(bits);
  return float(h);
}
inline u16 FloatToHalf(float f) { return Imath::half(f).bits(); }

inline float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }  // NaN gives 0

// trunc(v x scale + 0.5) of a value in [0, 1].
inline u32 Quantize(float v, float scale) { return u32(Clamp01(v) * scale + 0.5f); }

inline u32 Quantize32(float v) {
  double d = double(Clamp01(v)) * 4294967296.0 + 0.5;
  return d >= 4294967295.0 ? 0xFFFFFFFFu : u32(d);
}

}  // namespace mvpix
