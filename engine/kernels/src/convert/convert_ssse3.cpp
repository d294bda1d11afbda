// Conversion kernels, SSSE3: byte shuffles for swaps, spreads and byte order.
#include <tmmintrin.h>

#include <cstring>

#include "tinctor/kernels/convert.h"

namespace Tinctor {
namespace {

#include "convert_common.inl"

// Byte shuffles reorder, spread or squeeze channels and reverse word bytes, with one mask lookup
// per register. The 10-bit and float kernels combine such a shuffle with shared helpers, while the
// swap and spread kernels consist of little else. A shuffle index with its top bit set yields a
// zero byte, which is the role of Z. The loops process whole blocks and leave the remaining pixels
// unwritten.
constexpr char Z = static_cast<char>(0x80);

inline __m128i Bswap32(__m128i v) {
  return _mm_shuffle_epi8(v, _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
}

// Spreads of three high bytes into 4-byte pixels (byte 3 zero): two masks in
// channel order, then two with channels 0 and 2 exchanged.
alignas(16) const char kSpread[4][16] = {
    {0, 1, 2, Z, 3, 4, 5, Z, 6, 7, 8, Z, 9, 10, 11, Z},
    {0, 1, 2, Z, 3, 4, 5, Z, 6, 7, 8, Z, 9, 10, 11, Z},
    {2, 1, 0, Z, 5, 4, 3, Z, 8, 7, 6, Z, 11, 10, 9, Z},
    {2, 1, 0, Z, 5, 4, 3, Z, 8, 7, 6, Z, 11, 10, 9, Z},
};

}  // namespace

void SwapRgb24_SSSE3(u8* dst, const u8* src, u32 count) {
  // Five pixels fill bytes 0-14; index 15 maps to itself, so the byte after them passes through
  // unchanged.
  const __m128i m = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  // Thirty pixels are 90 bytes, or six groups of 15.
  for (u32 steps = count / 30; steps; --steps, dst += 90, src += 90) {
    _mm_prefetch(reinterpret_cast<const char*>(src) + 256, _MM_HINT_T0);
    __m128i v[6];
    // Every load reads one byte past its group, so the source must extend a byte beyond the last
    // block.
    for (int k = 0; k < 6; ++k) v[k] = LoadU(src + 15 * k);
    // Stores overlap by one byte and must run upwards: each writes an unswapped byte where the
    // next group begins, and the next store replaces it. The final one leaves source byte 90 of
    // the block in dst, as the reference does.
    for (int k = 0; k < 6; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 15 * k), _mm_shuffle_epi8(v[k], m));
  }
}

void SwapRgb24Padded_SSSE3(u8* dst, const u8* src, u32 count) {
  const __m128i m = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  for (u32 steps = count / 16; steps; --steps, dst += 64, src += 64)
    for (int k = 0; k < 4; ++k)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16 * k), _mm_shuffle_epi8(LoadA(src + 16 * k), m));
}

void Convert10BitPackedBETo8BitInOrder_SSSE3(u8* dst, const u8* src, u32 count) {
  Rows10(dst, src, count, [](__m128i w) { return Rgba8From10(Bswap32(w), true); });
}
void Convert10BitPackedBETo8Bit_SSSE3(u8* dst, const u8* src, u32 count) {
  Rows10(dst, src, count, [](__m128i w) { return Rgba8From10(Bswap32(w), false); });
}

void Narrow16Rgb16To8Rgba_SSSE3(u8* dst, const u16* src, u32 count, u32 maskOffset) {
  // A nonzero maskOffset skips the first two masks, 32 bytes, and selects the exchanged order.
  const char* table = &kSpread[0][0] + (maskOffset ? 32 : 0);
  const __m128i m0 = _mm_load_si128(reinterpret_cast<const __m128i*>(table));
  const __m128i m1 = _mm_load_si128(reinterpret_cast<const __m128i*>(table + 16));
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (u32 steps = count / 8; steps; --steps, dst += 32, src += 24) {
    Prefetch(src);
    // High bytes of samples 0-15, then 16-23.
    const __m128i a = _mm_packus_epi16(_mm_srli_epi16(LoadU(src), 8), _mm_srli_epi16(LoadU(src + 8), 8));
    // The upper half is zero, as only eight samples remain.
    const __m128i b = _mm_packus_epi16(_mm_srli_epi16(LoadU(src + 16), 8), _mm_setzero_si128());
    // The first 12 bytes of a are pixels 0-3. Byte 3 of each pixel comes out of the shuffle as
    // zero, so the OR sets it to 255.
    StreamA(dst, _mm_or_si128(_mm_shuffle_epi8(a, m0), alpha));
    // Pixels 4-7 straddle the registers: the alignment by 12 joins bytes 12-15 of a to bytes 0-7
    // of b, which are samples 12-23.
    StreamA(dst + 16, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), m1), alpha));
  }
}

void ConvertFloatToRgb8_SSSE3(u8* dst, const float* src, u32 count) {
  // The 12 kept bytes move to the front, so three 4-byte stores write them. A 16-byte store would
  // run past this step's output.
  const __m128i drop = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z);
  for (u32 steps = count / 4; steps; --steps, dst += 12, src += 16) {
    Prefetch(src);
    const __m128i p = _mm_shuffle_epi8(Pack8Sse2(src), drop);
    int* out = reinterpret_cast<int*>(dst);
    _mm_stream_si32(out, _mm_cvtsi128_si32(p));
    _mm_stream_si32(out + 1, _mm_cvtsi128_si32(_mm_srli_si128(p, 4)));
    _mm_stream_si32(out + 2, _mm_cvtsi128_si32(_mm_srli_si128(p, 8)));
  }
}

void ConvertFloatToRgbWord10BE_SSSE3(u8* dst, const float* src, u32 count) {
  for (u32 steps = count / 4; steps; --steps, dst += 16, src += 16) {
    Prefetch(src);
    StreamA(dst, Bswap32(Words10(_mm_load_ps(src), _mm_load_ps(src + 4), _mm_load_ps(src + 8), _mm_load_ps(src + 12))));
  }
}

void ConvertFloatToRgbaStream10BE_SSSE3(u8* dst, const float* src, u32 count) {
  for (u32 steps = count / 3; steps; --steps, dst += 16, src += 12) {
    Prefetch(src);
    StreamA(dst, Bswap32(Stream10WordsSse2(src)));
  }
}

}  // namespace Tinctor
