// Scalar references of the frame-buffer conversion kernels.
#include <cfenv>
#include <cmath>
#include <cstring>

#include "tinctor/kernels/convert.h"

namespace Tinctor {
namespace {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;

// Scalar loops convert rows of pixels one element at a time: exchanging channels 0 and 2,
// narrowing 16-bit samples, unpacking or packing 10-bit words, quantising floats, and blending a
// colour into a column. Packed input runs LoadU32, an optional byte swap, Rgba8From10 and
// StoreU32; float input runs To8, or To10 followed by Word. Calls share no state. Leftover pixels
// need no special treatment except in the two stream functions, which work in whole groups of
// three.
u32 LoadU32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}
void StoreU32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

// cvtps2dq in the default rounding mode: NaN and out of range give INT32_MIN.
std::int32_t RoundToInt(float v) {
  // The lower bound is the next float below -2^31, so the strict comparison still admits -2^31
  // itself. A NaN fails both comparisons, and the negation sends it to the same return, so the
  // cast below never sees a value it cannot represent.
  if (!(v > -2147483904.0f && v < 2147483648.0f)) return INT32_MIN;
  // Default rounding takes ties to the even neighbour: 0.5 * 255 = 127.5 gives 128, and 2.5 gives
  // 2.
  return static_cast<std::int32_t>(std::nearbyint(v));
}

// min(x, 1) as minps(1, x): a NaN stays NaN and ends as 0.
u8 To8(float x) {
  const float m = (1.0f < x) ? 1.0f : x;
  const std::int32_t v = RoundToInt(m * 255.0f);
  // Negative input is only clamped here: -0.5 scales to -127.5, rounds to -128 and ends as 0.
  // INT32_MIN from a NaN takes the same path.
  return static_cast<u8>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Limited to [0, 1] with NaN going to 0, then 1023.
u32 To10(float x) {
  float m = (1.0f < x) ? 1.0f : x;
  // Clamping before the cast matters because Word does not mask its fields; a negative number
  // turned unsigned would spill into the neighbouring fields.
  m = (m > 0.0f) ? m : 0.0f;
  return static_cast<u32>(RoundToInt(m * 1023.0f));
}

// The fields occupy bits 31-22, 21-12 and 11-2, and the low two bits stay zero. Each argument must
// be at most 1023. Word(1023, 0, 512) is 0xFFC00800.
u32 Word(u32 a, u32 b, u32 c) { return a << 22 | b << 12 | c << 2; }

u32 Rgba8From10(u32 w, bool inOrder) {
  // Each shift drops the low two bits of a 10-bit field, so 1023 gives 255, 512 gives 128 and 3
  // gives 0. This truncates and does not round.
  const u32 f0 = w >> 24, f1 = (w >> 14) & 0xFF, f2 = (w >> 4) & 0xFF;
  // On little-endian x86 the low byte is stored first, so inOrder puts f0 at the lowest address.
  // 0xFFC00800 becomes 0xFF8000FF in order.
  return inOrder ? (f0 | f1 << 8 | f2 << 16 | 0xFF000000u) : (f2 | f1 << 8 | f0 << 16 | 0xFF000000u);
}

}  // namespace

void SwapRgb24_Reference(u8* dst, const u8* src, u32 count) {
  // Byte 3 * count is carried over unchanged, as the last 16-byte store of SwapRgb24_SSSE3 does,
  // so both buffers must hold one byte beyond the pixels, even when count is 0.
  const u8 after = src[3 * count];
  for (u32 i = 0; i < count; ++i) {
    // All bytes of a pixel are read before the first is written, so dst may equal src.
    const u8 a = src[3 * i], b = src[3 * i + 1], c = src[3 * i + 2];
    dst[3 * i] = c;
    dst[3 * i + 1] = b;
    dst[3 * i + 2] = a;
  }
  dst[3 * count] = after;
}

void SwapRgb24Padded_Reference(u8* dst, const u8* src, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    const u8 a = src[4 * i], b = src[4 * i + 1], c = src[4 * i + 2], d = src[4 * i + 3];
    dst[4 * i] = c;
    dst[4 * i + 1] = b;
    dst[4 * i + 2] = a;
    dst[4 * i + 3] = d;
  }
}

void Convert10BitPackedTo8BitInOrder_Reference(u8* dst, const u8* src, u32 count) {
  for (u32 i = 0; i < count; ++i) StoreU32(dst + 4 * i, Rgba8From10(LoadU32(src + 4 * i), true));
}
void Convert10BitPackedTo8Bit_Reference(u8* dst, const u8* src, u32 count) {
  for (u32 i = 0; i < count; ++i) StoreU32(dst + 4 * i, Rgba8From10(LoadU32(src + 4 * i), false));
}
void Convert10BitPackedBETo8BitInOrder_Reference(u8* dst, const u8* src, u32 count) {
  for (u32 i = 0; i < count; ++i) StoreU32(dst + 4 * i, Rgba8From10(__builtin_bswap32(LoadU32(src + 4 * i)), true));
}
void Convert10BitPackedBETo8Bit_Reference(u8* dst, const u8* src, u32 count) {
  for (u32 i = 0; i < count; ++i) StoreU32(dst + 4 * i, Rgba8From10(__builtin_bswap32(LoadU32(src + 4 * i)), false));
}

void Narrow16Rgb16To8Rgba_Reference(u8* dst, const u16* src, u32 count, u32 maskOffset) {
  // Only zero or nonzero matters here; the value is not used as an offset.
  const bool swap = maskOffset != 0;
  for (u32 i = 0; i < count; ++i) {
    const u8 c0 = static_cast<u8>(src[3 * i] >> 8), c1 = static_cast<u8>(src[3 * i + 1] >> 8),
             c2 = static_cast<u8>(src[3 * i + 2] >> 8);
    dst[4 * i] = swap ? c2 : c0;
    dst[4 * i + 1] = c1;
    dst[4 * i + 2] = swap ? c0 : c2;
    dst[4 * i + 3] = 255;
  }
}

void Narrow16To8_Reference(u8* dst, const u16* src, u32 count) {
  for (u32 i = 0; i < 4 * count; ++i) dst[i] = static_cast<u8>(src[i] >> 8);
}
void Narrow16To8Swap_Reference(u8* dst, const u16* src, u32 count) {
  static constexpr int kFrom[4] = {2, 1, 0, 3};
  for (u32 i = 0; i < count; ++i)
    for (int k = 0; k < 4; ++k) dst[4 * i + k] = static_cast<u8>(src[4 * i + kFrom[k]] >> 8);
}
void Narrow16To8Mono_Reference(u8* dst, const u16* src, u32 count) {
  for (u32 i = 0; i < count; ++i) dst[i] = static_cast<u8>(src[i] >> 8);
}

void SwapRbFloat4_Reference(float* dst, const float* src, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    const float r = src[4 * i], g = src[4 * i + 1], b = src[4 * i + 2], a = src[4 * i + 3];
    dst[4 * i] = b;
    dst[4 * i + 1] = g;
    dst[4 * i + 2] = r;
    dst[4 * i + 3] = a;
  }
}

void ConvertFloatToRgba8_Reference(u8* dst, const float* src, u32 count) {
  for (u32 i = 0; i < 4 * count; ++i) dst[i] = To8(src[i]);
}
void ConvertFloatToRgb8_Reference(u8* dst, const float* src, u32 count) {
  for (u32 i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k) dst[3 * i + k] = To8(src[4 * i + k]);
}
void ConvertFloatToRgbWord10_Reference(u8* dst, const float* src, u32 count) {
  for (u32 i = 0; i < count; ++i)
    StoreU32(dst + 4 * i, Word(To10(src[4 * i]), To10(src[4 * i + 1]), To10(src[4 * i + 2])));
}
void ConvertFloatToRgbWord10BE_Reference(u8* dst, const float* src, u32 count) {
  for (u32 i = 0; i < count; ++i)
    StoreU32(dst + 4 * i, __builtin_bswap32(Word(To10(src[4 * i]), To10(src[4 * i + 1]), To10(src[4 * i + 2]))));
}
// count pixels; every 3 pixels (12 samples) make 4 words.
void ConvertFloatToRgbaStream10_Reference(u8* dst, const float* src, u32 count) {
  // Dividing first drops an incomplete group: count 7 gives 8 words from samples 0-23, and the
  // seventh pixel is ignored. Words run across pixel borders, so word 1 starts with the fourth
  // sample of pixel 0.
  for (u32 w = 0; w < count / 3 * 4; ++w)
    StoreU32(dst + 4 * w, Word(To10(src[3 * w]), To10(src[3 * w + 1]), To10(src[3 * w + 2])));
}
void ConvertFloatToRgbaStream10BE_Reference(u8* dst, const float* src, u32 count) {
  for (u32 w = 0; w < count / 3 * 4; ++w)
    StoreU32(dst + 4 * w, __builtin_bswap32(Word(To10(src[3 * w]), To10(src[3 * w + 1]), To10(src[3 * w + 2]))));
}

void ShadeAlphaColumn_Reference(u32* pixels, u32 colour, u32 count, std::int32_t strideBytes) {
  // The colour is added at full strength and only the old pixel is scaled, by 256 - A. With A =
  // 128, an old byte 200 and a colour byte 50, (200 * 128 + 50 * 256) >> 8 is 150.
  const u32 A = colour >> 24;
  auto* row = reinterpret_cast<u8*>(pixels);
  for (u32 r = 0; r < count; ++r, row += strideBytes) {
    for (int k = 0; k < 4; ++k) {
      // The u16 casts reduce the sum modulo 65536, as the 16-bit lanes of the vector kernels do.
      const u16 sum = static_cast<u16>(static_cast<u16>(row[k] * (256 - A)) + static_cast<u16>(((colour >> (8 * k)) & 0xFF) * 256));
      row[k] = static_cast<u8>(sum >> 8);
    }
  }
}

}  // namespace Tinctor
