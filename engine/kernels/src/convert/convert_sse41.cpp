// Conversion kernels, SSE4.1: unsigned 32-bit packing, lane extraction and
// inserts, and multiplies by powers of two for the stream words.
#include <smmintrin.h>

#include <cstring>

#include "tinctor/kernels/convert.h"

namespace Tinctor {
namespace {

#include "convert_common.inl"

// Blocks of four float pixels become bytes, blocks of three become 10-bit words, and a colour is
// blended into four rows of a column at a time. Pack8 and Stream10Words each turn one block into a
// register, which the loops store directly, byte-reversed or squeezed to three bytes per pixel.
// Pack8 clamps through its packs: a lane of -5 becomes 0 in the first and 300 becomes 255 in the
// second. Float sources must be 16-byte aligned, and an incomplete final block is not processed.
inline __m128i Pack8(const float* src) {
  const __m128i a = _mm_packus_epi32(Scale8(_mm_load_ps(src)), Scale8(_mm_load_ps(src + 4)));
  const __m128i b = _mm_packus_epi32(Scale8(_mm_load_ps(src + 8)), Scale8(_mm_load_ps(src + 12)));
  return _mm_packus_epi16(a, b);
}

// Fields placed by multiplying with 2^22, 2^12 and 2^2 (exact: they fit).
inline __m128i Stream10Words(const float* src) {
  __m128 f0, f1, f2;
  // The twelve samples are regrouped by field, so that f0, f1 and f2 each serve four output words
  // and need one scale and one multiply.
  StreamFields(_mm_load_ps(src), _mm_load_ps(src + 4), _mm_load_ps(src + 8), f0, f1, f2);
  // The largest product, 1023 * 2^22 = 4290772992, is above the signed range but below 2^32, so
  // the low half kept by _mm_mullo_epi32 has the right bits.
  const __m128i a = _mm_mullo_epi32(Scale10(f0), _mm_set1_epi32(1 << 22));
  const __m128i b = _mm_mullo_epi32(Scale10(f1), _mm_set1_epi32(1 << 12));
  const __m128i c = _mm_mullo_epi32(Scale10(f2), _mm_set1_epi32(1 << 2));
  return _mm_or_si128(_mm_or_si128(a, b), c);
}

}  // namespace

void ConvertFloatToRgba8_SSE41(u8* dst, const float* src, u32 count) {
  for (u32 steps = count / 4; steps; --steps, dst += 16, src += 16) {
    Prefetch(src);
    StreamA(dst, Pack8(src));
  }
}

void ConvertFloatToRgb8_SSE41(u8* dst, const float* src, u32 count) {
  for (u32 steps = count / 4; steps; --steps, dst += 12, src += 16) {
    Prefetch(src);
    const __m128i p = Pack8(src);
    const u32 a = static_cast<u32>(_mm_extract_epi32(p, 0)), b = static_cast<u32>(_mm_extract_epi32(p, 1));
    const u32 c = static_cast<u32>(_mm_extract_epi32(p, 2)), d = static_cast<u32>(_mm_extract_epi32(p, 3));
    int* out = reinterpret_cast<int*>(dst);
    // Each store fills up with the start of the next pixel. The left shifts push out the unwanted
    // upper bytes, while the masks remove the fourth byte of a, b and c.
    _mm_stream_si32(out, static_cast<int>((a & 0xFFFFFFu) | b << 24));
    _mm_stream_si32(out + 1, static_cast<int>((b >> 8 & 0xFFFFu) | c << 16));
    _mm_stream_si32(out + 2, static_cast<int>((c >> 16 & 0xFFu) | d << 8));
  }
}

void ConvertFloatToRgbaStream10_SSE41(u8* dst, const float* src, u32 count) {
  for (u32 steps = count / 3; steps; --steps, dst += 16, src += 12) {
    Prefetch(src);
    StreamA(dst, Stream10Words(src));
  }
}

void ConvertFloatToRgbaStream10BE_SSE41(u8* dst, const float* src, u32 count) {
  // The indices reverse the bytes within each 32-bit lane and leave the lanes in place, so
  // 0xFFC00800 lies in memory as FF C0 08 00.
  const __m128i rev = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  for (u32 steps = count / 3; steps; --steps, dst += 16, src += 12) {
    Prefetch(src);
    StreamA(dst, _mm_shuffle_epi8(Stream10Words(src), rev));
  }
}

void ShadeAlphaColumn_SSE41(u32* pixels, u32 colour, u32 count, std::int32_t strideBytes) {
  auto* row = reinterpret_cast<u8*>(pixels);
  const std::ptrdiff_t stride = strideBytes;
  const __m128i f = _mm_set1_epi16(static_cast<short>(256 - (colour >> 24)));
  // Only the low eight bytes are widened, which suffices because the colour repeats every four.
  const __m128i c = _mm_slli_epi16(_mm_cvtepu8_epi16(_mm_set1_epi32(static_cast<int>(colour))), 8);
  for (u32 steps = count / 4; steps; --steps, row += 4 * stride) {
    int px[4];
    for (int k = 0; k < 4; ++k) std::memcpy(&px[k], row + k * stride, 4);
    __m128i v = _mm_cvtsi32_si128(px[0]);
    v = _mm_insert_epi32(v, px[1], 1);
    v = _mm_insert_epi32(v, px[2], 2);
    v = _mm_insert_epi32(v, px[3], 3);
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_cvtepu8_epi16(v), f), c), 8);
    // _mm_cvtepu8_epi16 reads the low half only, so pixels 2 and 3 are first moved down by eight
    // bytes.
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_cvtepu8_epi16(_mm_srli_si128(v, 8)), f), c), 8);
    const __m128i out = _mm_packus_epi16(lo, hi);
    px[0] = _mm_extract_epi32(out, 0);
    px[1] = _mm_extract_epi32(out, 1);
    px[2] = _mm_extract_epi32(out, 2);
    px[3] = _mm_extract_epi32(out, 3);
    // Just the four bytes of each row's pixel are written back; whatever lies between the rows is
    // preserved.
    for (int k = 0; k < 4; ++k) std::memcpy(row + k * stride, &px[k], 4);
  }
}

}  // namespace Tinctor
