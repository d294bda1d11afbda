// Depth conversions in plain arithmetic, the model of every variant. Rows of
// different sample sizes never overlap; the 16-bit to 16-bit forms may run
// in place (each sample is read before it is written).
#include <cstring>

#include "tinctor/framebuffer/HalfFloat.h"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
namespace {

template <class T>
T Lane0(const SOpParameterBlock* params, u32 slot) {
  T v;
  std::memcpy(&v, params->slot[slot], sizeof v);
  return v;
}

// Round to nearest even for 0 <= y <= 2^22: the sum's low mantissa bits are
// the rounded integer.
inline u32 RoundSmall(float y) { return FloatBits(y + 12582912.0f) - 0x4B400000u; }

}  // namespace

void ConvertU8ToFloat_Portable(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  float f[4];
  std::memcpy(f, params->slot[0], 16);
  const u8* __restrict s = static_cast<const u8*>(src);
  float* __restrict d = static_cast<float*>(dst);
  const u64 n = u64(count) * 16;
  for (u64 i = 0; i < n; i += 4)
    for (u32 k = 0; k < 4; ++k) d[i + k] = float(s[i + k]) * f[k];
}

void ConvertU16ToFloat_Portable(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  float f[4];
  std::memcpy(f, params->slot[0], 16);
  const u16* __restrict s = static_cast<const u16*>(src);
  float* __restrict d = static_cast<float*>(dst);
  const u64 n = u64(count) * 8;
  for (u64 i = 0; i < n; i += 4)
    for (u32 k = 0; k < 4; ++k) d[i + k] = float(s[i + k]) * f[k];
}

void ConvertFloatToU8_Portable(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const float scale = Lane0<float>(params, 0);
  const float one = Lane0<float>(params, 1);
  const float* __restrict s = static_cast<const float*>(src);
  u8* __restrict d = static_cast<u8*>(dst);
  const u64 n = u64(count) * 4;
  for (u64 i = 0; i < n; ++i) {
    // min(x, 1) x 255 saturated below at 0 equals clamping to [0, 1] first;
    // in this order the two selects are plain maximum and minimum, and NaN
    // gives 0.
    float y = s[i] > 0.0f ? s[i] : 0.0f;
    y = y < one ? y : one;
    d[i] = u8(RoundSmall(y * scale));
  }
}

void ConvertFloatToU16_Portable(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const float scale = Lane0<float>(params, 0);
  const float one = Lane0<float>(params, 1);
  const float* __restrict s = static_cast<const float*>(src);
  u16* __restrict d = static_cast<u16*>(dst);
  const u64 n = u64(count) * 4;
  for (u64 i = 0; i < n; ++i) {
    float y = s[i] > 0.0f ? s[i] : 0.0f;
    y = y < one ? y : one;
    d[i] = u16(RoundSmall(y * scale));
  }
}

void ConvertU16ToU8_Portable(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const u32 shift = u32(Lane0<u64>(params, 0));
  const u16* __restrict s = static_cast<const u16*>(src);
  u8* __restrict d = static_cast<u8*>(dst);
  const u64 n = u64(count) * 8;
  for (u64 i = 0; i < n; ++i) {
    const u32 v = u32(s[i]) >> shift;
    d[i] = u8(v < 255 ? v : 255);
  }
}

void ConvertU8ToU16_Portable(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const u16 fill = Lane0<u16>(params, 0);
  const u32 shift = u32(Lane0<u64>(params, 1));
  const u16 one = Lane0<u16>(params, 2);
  const u8* __restrict s = static_cast<const u8*>(src);
  u16* __restrict d = static_cast<u16*>(dst);
  const u64 n = u64(count) * 16;
  for (u64 i = 0; i < n; ++i) {
    const u16 x = s[i];
    d[i] = u16((x << shift) | (fill & -(x & one)));
  }
}

void NarrowU16_Portable(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const u32 shift = u32(Lane0<u64>(params, 0));
  const u16* s = static_cast<const u16*>(src);
  u16* d = static_cast<u16*>(dst);
  const u64 n = u64(count) * 8;
  for (u64 i = 0; i < n; ++i) d[i] = u16(s[i] >> shift);
}

void WidenU16_Portable(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const u16 fill = Lane0<u16>(params, 0);
  const u32 shift = u32(Lane0<u64>(params, 1));
  const u16 one = Lane0<u16>(params, 2);
  const u16* s = static_cast<const u16*>(src);
  u16* d = static_cast<u16*>(dst);
  const u64 n = u64(count) * 8;
  for (u64 i = 0; i < n; ++i) {
    const u16 x = s[i];
    d[i] = u16((x << shift) | (fill & -(x & one)));
  }
}

// Clamp to the finite half range (NaN to -65504), rebias, round half to even
// on the 13 dropped bits.
void ConvertFloatToHalf_Portable(void* dst, const void* src, u32 count, const SOpParameterBlock*) {
  const float* __restrict s = static_cast<const float*>(src);
  u16* __restrict d = static_cast<u16*>(dst);
  const u64 n = u64(count) * 4;
  for (u64 i = 0; i < n; ++i) {
    float x = s[i] > -65504.0f ? s[i] : -65504.0f;
    x = x < 65504.0f ? x : 65504.0f;
    const u32 bits = FloatBits(x);
    const u32 a = bits & 0x7FFFFFFFu;
    const u32 sign = (bits >> 16) & 0x8000;
    const float magnitude = BitsFloat(a);
    const u32 v = magnitude < 6.103515625e-05f ? u32(magnitude * 137438953472.0f) : a + 0x48000000u;
    const u32 h = ((v + 0x0FFF + ((v >> 13) & 1)) >> 13) & 0x7FFF;
    d[i] = u16(h | sign);
  }
}

}  // namespace fastfb
