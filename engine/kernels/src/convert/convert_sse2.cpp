// Conversion kernels, SSE2.
#include <emmintrin.h>

#include <cstring>

#include "tinctor/kernels/convert.h"

namespace Tinctor {
namespace {

#include "convert_common.inl"

// Big-endian words straight from their memory bytes b0 b1 b2 b3 (b0 the top
// byte), by the lane masks: field >> 2 of each field.
inline __m128i Rgba8From10BE(__m128i v, bool inOrder) {
  // The little-endian load leaves b0 in bits 0-7, and b0 is already the top eight bits of the
  // first field.
  const __m128i f0 = _mm_and_si128(v, _mm_set1_epi32(0xFF));
  // The second field's upper six bits are the low bits of b1 and its lower two the top bits of b2.
  // The shifts join them in bits 8-15, their final place in either channel order.
  const __m128i f1 = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(v, _mm_set1_epi32(0x3F00)), 2),
                                  _mm_srli_epi32(_mm_and_si128(v, _mm_set1_epi32(0xC00000)), 14));
  // The low four bits of b2 and the high four of b3 meet in bits 0-7. Bytes FF C0 08 00 give f0 =
  // 0xFF, f1 = 0 and f2 = 0x80, the same as Rgba8From10 in the reference for 0xFFC00800.
  const __m128i f2 = _mm_or_si128(_mm_srli_epi32(_mm_and_si128(v, _mm_set1_epi32(0x0F0000)), 12),
                                  _mm_srli_epi32(_mm_and_si128(v, _mm_set1_epi32(static_cast<int>(0xF0000000u))), 28));
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  // Only the field that belongs in byte 2 still has to move, so the channel order costs one shift.
  if (inOrder) return _mm_or_si128(_mm_or_si128(f0, f1), _mm_or_si128(_mm_slli_epi32(f2, 16), alpha));
  return _mm_or_si128(_mm_or_si128(f2, f1), _mm_or_si128(_mm_slli_epi32(f0, 16), alpha));
}

}  // namespace

void Convert10BitPackedTo8BitInOrder_SSE2(u8* dst, const u8* src, u32 count) {
  Rows10(dst, src, count, [](__m128i w) { return Rgba8From10(w, true); });
}
void Convert10BitPackedTo8Bit_SSE2(u8* dst, const u8* src, u32 count) {
  Rows10(dst, src, count, [](__m128i w) { return Rgba8From10(w, false); });
}
void Convert10BitPackedBETo8BitInOrder_SSE2(u8* dst, const u8* src, u32 count) {
  // The words go in without a byte swap, because Rgba8From10BE picks the fields from their
  // big-endian positions.
  Rows10(dst, src, count, [](__m128i w) { return Rgba8From10BE(w, true); });
}
void Convert10BitPackedBETo8Bit_SSE2(u8* dst, const u8* src, u32 count) {
  Rows10(dst, src, count, [](__m128i w) { return Rgba8From10BE(w, false); });
}

void Narrow16To8_SSE2(u8* dst, const u16* src, u32 count) {
  // A step takes 16 pixels, or 64 samples. The count % 16 pixels left over are not written: count
  // 35 converts 32.
  for (u32 steps = count / 16; steps; --steps, dst += 64, src += 64) {
    // One step reads 128 bytes, hence two prefetches 64 bytes apart.
    Prefetch(src);
    Prefetch(src + 32);
    // The shift must come before the pack: _mm_packus_epi16 reads its lanes as signed, so an
    // unshifted 0x8000 would saturate to 0. After it every lane is at most 255 and passes
    // unchanged.
    for (int k = 0; k < 4; ++k)
      StreamA(dst + 16 * k, _mm_packus_epi16(_mm_srli_epi16(LoadU(src + 16 * k), 8), _mm_srli_epi16(LoadU(src + 16 * k + 8), 8)));
  }
}

void Narrow16To8Swap_SSE2(u8* dst, const u16* src, u32 count) {
  // Selector 0xC6 picks words 2, 1, 0, 3, exchanging the first and third sample of both pixels in
  // a register.
  auto swapped = [](__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xC6), 0xC6); };
  for (u32 steps = count / 16; steps; --steps, dst += 64, src += 64) {
    Prefetch(src);
    Prefetch(src + 32);
    for (int k = 0; k < 4; ++k)
      StreamA(dst + 16 * k, _mm_packus_epi16(_mm_srli_epi16(swapped(LoadU(src + 16 * k)), 8),
                                             _mm_srli_epi16(swapped(LoadU(src + 16 * k + 8)), 8)));
  }
}

void Narrow16To8Mono_SSE2(u8* dst, const u16* src, u32 count) {
  // With one sample per pixel a step covers 32 pixels and 64 source bytes, so one prefetch is
  // enough.
  for (u32 steps = count / 32; steps; --steps, dst += 32, src += 32) {
    Prefetch(src);
    for (int k = 0; k < 2; ++k)
      StreamA(dst + 16 * k, _mm_packus_epi16(_mm_srli_epi16(LoadU(src + 16 * k), 8), _mm_srli_epi16(LoadU(src + 16 * k + 8), 8)));
  }
}

void SwapRbFloat4_SSE2(float* dst, const float* src, u32 count) {
  for (u32 steps = count / 4; steps; --steps, dst += 16, src += 16)
    for (int k = 0; k < 4; ++k) {
      // Both buffers must be 16-byte aligned, since _mm_load_ps and _mm_store_ps fault otherwise.
      // The pixel is loaded whole before the store, so converting in place works.
      const __m128 v = _mm_load_ps(src + 4 * k);
      _mm_store_ps(dst + 4 * k, _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 1, 2)));
    }
}

void ConvertFloatToRgba8_SSE2(u8* dst, const float* src, u32 count) {
  for (u32 steps = count / 4; steps; --steps, dst += 16, src += 16) {
    Prefetch(src);
    StreamA(dst, Pack8Sse2(src));
  }
}

void ConvertFloatToRgb8_SSE2(u8* dst, const float* src, u32 count) {
  for (u32 steps = count / 4; steps; --steps, dst += 12, src += 16) {
    Prefetch(src);
    const __m128i p = Pack8Sse2(src);
    // Each 32-bit lane is one pixel of four bytes, the last of which is dropped to fit four pixels
    // into 12 bytes.
    const u32 a = static_cast<u32>(_mm_cvtsi128_si32(p));
    const u32 b = static_cast<u32>(_mm_cvtsi128_si32(_mm_srli_si128(p, 4)));
    const u32 c = static_cast<u32>(_mm_cvtsi128_si32(_mm_srli_si128(p, 8)));
    const u32 d = static_cast<u32>(_mm_cvtsi128_si32(_mm_srli_si128(p, 12)));
    int* out = reinterpret_cast<int*>(dst);
    // With bytes a0-a3, b0-b3 and so on, the three stores hold a0 a1 a2 b0, then b1 b2 c0 c1, then
    // c2 d0 d1 d2. These non-temporal stores are weakly ordered, so another thread may rely on dst
    // only after an sfence.
    _mm_stream_si32(out, static_cast<int>((a & 0xFFFFFFu) | b << 24));
    _mm_stream_si32(out + 1, static_cast<int>((b >> 8 & 0xFFFFu) | c << 16));
    _mm_stream_si32(out + 2, static_cast<int>((c >> 16 & 0xFFu) | d << 8));
  }
}

void ConvertFloatToRgbWord10_SSE2(u8* dst, const float* src, u32 count) {
  for (u32 steps = count / 4; steps; --steps, dst += 16, src += 16) {
    Prefetch(src);
    StreamA(dst, Words10(_mm_load_ps(src), _mm_load_ps(src + 4), _mm_load_ps(src + 8), _mm_load_ps(src + 12)));
  }
}

void ConvertFloatToRgbWord10BE_SSE2(u8* dst, const float* src, u32 count) {
  for (u32 steps = count / 4; steps; --steps, dst += 16, src += 16) {
    Prefetch(src);
    StreamA(dst, Bswap32Sse2(Words10(_mm_load_ps(src), _mm_load_ps(src + 4), _mm_load_ps(src + 8), _mm_load_ps(src + 12))));
  }
}

void ConvertFloatToRgbaStream10_SSE2(u8* dst, const float* src, u32 count) {
  // Three pixels are 12 floats and fill exactly four words; count % 3 pixels are left out, as in
  // the reference.
  for (u32 steps = count / 3; steps; --steps, dst += 16, src += 12) {
    Prefetch(src);
    StreamA(dst, Stream10WordsSse2(src));
  }
}

void ConvertFloatToRgbaStream10BE_SSE2(u8* dst, const float* src, u32 count) {
  for (u32 steps = count / 3; steps; --steps, dst += 16, src += 12) {
    Prefetch(src);
    StreamA(dst, Bswap32Sse2(Stream10WordsSse2(src)));
  }
}

void ShadeAlphaColumn_SSE2(u32* pixels, u32 colour, u32 count, std::int32_t strideBytes) {
  auto* row = reinterpret_cast<u8*>(pixels);
  const __m128i zero = _mm_setzero_si128();
  // The weight lies between 1 and 256, so its product with a byte is at most 65280 and fits an
  // unsigned 16-bit lane.
  const __m128i f = _mm_set1_epi16(static_cast<short>(256 - (colour >> 24)));
  // Each colour byte becomes a 16-bit lane multiplied by 256, ready to add to the weighted pixel.
  // The register holds the colour twice, matching two pixels per half.
  const __m128i c = _mm_slli_epi16(_mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero), 8);
  // Four rows go in each step and count % 4 rows stay untouched. Widening the stride first keeps
  // the product out of 32-bit arithmetic, and a negative stride walks upwards.
  for (u32 steps = count / 4; steps; --steps, row += 4 * static_cast<std::ptrdiff_t>(strideBytes)) {
    int px[4];
    // The pixels lie a stride apart, so they are gathered singly; memcpy asks for no alignment.
    for (int k = 0; k < 4; ++k) std::memcpy(&px[k], row + k * static_cast<std::ptrdiff_t>(strideBytes), 4);
    const __m128i v = _mm_setr_epi32(px[0], px[1], px[2], px[3]);
    // The sum wraps at 16 bits and the logical shift reads it as unsigned, which gives the
    // reference's result.
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), f), c), 8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), f), c), 8);
    const __m128i out = _mm_packus_epi16(lo, hi);
    px[0] = _mm_cvtsi128_si32(out);
    px[1] = _mm_cvtsi128_si32(_mm_srli_si128(out, 4));
    px[2] = _mm_cvtsi128_si32(_mm_srli_si128(out, 8));
    px[3] = _mm_cvtsi128_si32(_mm_srli_si128(out, 12));
    for (int k = 0; k < 4; ++k) std::memcpy(row + k * static_cast<std::ptrdiff_t>(strideBytes), &px[k], 4);
  }
}

}  // namespace Tinctor
