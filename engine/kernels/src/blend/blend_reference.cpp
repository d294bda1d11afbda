// Scalar references of the BlendBgra8 family, written from the formulas with
// the variants' 16-bit lane arithmetic (products and sums modulo 2^16).
#include <cmath>
#include <cstring>

#include "tinctor/kernels/blend_bgra8.h"

namespace Tinctor {
namespace {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;

// Computes the blend formulas one pixel at a time, in plain integer and float code. Small
// per-pixel helpers hold the arithmetic, and the exported functions walk rows over them. Products
// pass through a 16-bit truncation where a vector lane would wrap, and sums are clamped where a
// saturating add would stop. The row functions finish their tails here, so a change in rounding
// shows up as a seam unless the vector kernels change with it.
u8 Sat8(u32 v) { return static_cast<u8>(v > 255 ? 255 : v); }
u16 L(u32 v) { return static_cast<u16>(v); }  // a 16-bit lane

// Coverage 0..255 becomes a weight of 1..256, so 255 is exact: an opaque colour gives (256 *
// colour + d) >> 8 = colour. Coverage 0 gives (colour + 256 * d) >> 8 = d. The colour bytes are
// not multiplied by A, so they must already be premultiplied.
void CoveragePixel(u8* d, u32 c, u32 color) {
  const u32 A = color >> 24;
  const u32 c1 = c + 1;
  const u32 a = L(c1 * A) >> 8;
  for (int k = 0; k < 3; ++k) {
    const u32 sum = c1 * ((color >> (8 * k)) & 0xFF) + (256 - a) * d[k];
    d[k] = Sat8((sum > 0xFFFF ? 0xFFFF : sum) >> 8);
  }
  const u32 sum = a * (255 - d[3]) + 256 * d[3];
  d[3] = Sat8((sum > 0xFFFF ? 0xFFFF : sum) >> 8);
}

// The sum is cast, not clamped, so it relies on s[k] <= s[3]. With s[k] = s[3] = 128 over 255 it
// is 128 + 127 = 255; a colour byte above its alpha could wrap.
void OverPixel(u8* d, const u8* s) {
  for (int k = 0; k < 4; ++k) d[k] = static_cast<u8>(s[k] + (L(d[k] * (256 - s[3])) >> 8));
}

// An opacity of 256 leaves the source unscaled. For premultiplied pixels and opacity up to 256 the
// sum fits 16 bits; beyond that the lanes wrap before Sat8 sees the value.
void OpacityPixel(u8* d, const u8* s, u16 o) {
  const u16 a = L(s[3] * o) >> 8;
  const u16 w = L(255 - a);
  for (int k = 0; k < 4; ++k) d[k] = Sat8(L(L(s[k] * o) + L(d[k] * w)) >> 8);
}

// cvttps2dq: out of range or NaN gives 0x80000000.
std::int32_t Truncate(float v) {
  // The negated test also catches NaN, which fails both comparisons. The lower bound is the next
  // float below -2^31, so -2^31 itself still converts.
  if (!(v > -2147483904.0f && v < 2147483648.0f)) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

u8 Clamp8(std::int32_t v) { return static_cast<u8>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Writes (diff * w + d) >> 8, clamped, so a source below the destination tends to 0. With mask
// 255, scale 1, s 100 and d 40: 60 * 256 + 40 = 15400, and >> 8 gives 60. The integer form
// truncates w first, the float form the product: s 255, d 0, w 1.5 gives 255 >> 8 = 0 against 382
// >> 8 = 1.
template <bool kIntegerWeight>
void Difference(u8* dst, const u8* mask, u32 count, const float* scale, const u8* src) {
  for (u32 i = 0; i < count; ++i) {
    const float w = static_cast<float>(mask[i] + 1) * scale[i % 4];
    u8* d = dst + 4 * i;
    const u8* s = src + 4 * i;
    for (int k = 0; k < 3; ++k) {
      const std::int32_t diff = s[k] - d[k];
      std::int32_t t;
      if (kIntegerWeight) {
        // Unsigned arithmetic wraps like a 32-bit lane; signed overflow would be undefined.
        t = static_cast<std::int32_t>(static_cast<u32>(diff) * static_cast<u32>(Truncate(w)) + d[k]);
      } else {
        t = static_cast<std::int32_t>(static_cast<u32>(Truncate(static_cast<float>(diff) * w)) + d[k]);
      }
      d[k] = Clamp8(t >> 8);
    }
    d[3] = 255;
  }
}

}  // namespace

void DrawCoverageMask_Reference(u8* dst, const u8* mask, u32 width, const SCoverageDrawParams* p) {
  for (u32 r = 0; r < p->rows; ++r, dst += p->dstStride, mask += p->maskStride)
    for (u32 x = 0; x < width; ++x) CoveragePixel(dst + 4 * x, mask[x], p->color);
}

// Works in place and leaves alpha alone. Adding 1 makes alpha 255 an identity, c * 256 >> 8 = c,
// while alpha 0 still clears the colour.
void PremultiplyAlpha_Reference(u8* dst, u32 count) {
  for (u32 i = 0; i < count; ++i, dst += 4)
    for (int k = 0; k < 3; ++k) dst[k] = static_cast<u8>((dst[k] * (dst[3] + 1)) >> 8);
}

void OverPremultiplied_Reference(u8* dst, const u8* src, u32 count) {
  for (u32 i = 0; i < count; ++i) OverPixel(dst + 4 * i, src + 4 * i);
}

void OverPremultipliedDoubled_Reference(u8* dst, const u8* src, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    OverPixel(dst + 8 * i, src + 4 * i);
    OverPixel(dst + 8 * i + 4, src + 4 * i);
  }
}

// Saturates, unlike OverPixel: a byte of 200 under alpha 128 and colour byte 200 makes 100 + 200 =
// 300, stored as 255.
void OverConstantColor_Reference(u8* dst, u32 color, u32 count) {
  const u32 f = 256 - (color >> 24);
  for (u32 i = 0; i < count; ++i, dst += 4)
    for (int k = 0; k < 4; ++k) dst[k] = Sat8((L(dst[k] * f) >> 8) + ((color >> (8 * k)) & 0xFF));
}

void OverWithOpacity_Reference(u8* dst, const u8* src, u32 count, u16 o) {
  for (u32 i = 0; i < count; ++i) OpacityPixel(dst + 4 * i, src + 4 * i, o);
}

void OverWithOpacityDoubled_Reference(u8* dst, const u8* src, u32 count, u16 o) {
  for (u32 i = 0; i < count; ++i) {
    OpacityPixel(dst + 8 * i, src + 4 * i, o);
    OpacityPixel(dst + 8 * i + 4, src + 4 * i, o);
  }
}

void MaskedDifference_ReferenceFloat(u8* dst, const u8* mask, u32 count, const float* scale, const u8* src) {
  Difference<false>(dst, mask, count, scale, src);
}

void MaskedDifference_ReferenceInt(u8* dst, const u8* mask, u32 count, const float* scale, const u8* src) {
  Difference<true>(dst, mask, count, scale, src);
}

}  // namespace Tinctor
