/*
 * Builds the recipes that rearrange imported samples: RGB to RGBA, bytes to words, dropped halves,
 * reordered words and 4:2:2 groups to pixels. Each builder first refuses kinds and depths it has
 * no step for, then allocates, sets the ratio of source to destination units, and picks a kernel
 * by CPU feature. The slots are filled in the same branch that picks the kernel, because the
 * variants read different slots. The masks at the top are the constants copied into those slots.
 */
#include "../common/recipe_common.h"
#include "tinctor/framebuffer/RecipeBuilders.h"
#include "tinctor/framebuffer/RecipeKernels.h"
#include "tinctor/framebuffer/SampleFormat.h"

namespace fastfb {
namespace {

constexpr u8 Z = 0x80;  // a zero byte
// Takes words 3, 0, 1, 4, 7, 2, 5, 6 of a unit, the same order that the form without byte shuffles
// builds.
const u8 kWordQuads[16] = {6, 7, 0, 1, 2, 3, 8, 9, 14, 15, 4, 5, 10, 11, 12, 13};
const u8 kPackedPair[16] = {2, 3, 0, 1, 8, 9, 4, 5, 10, 11, Z, Z, Z, Z, 12, 13};
// Turns the group s0 s1 s2 s3 into s0 s1 s3 0 and s2 0 0 0. The A masks read the first 8 bytes of
// a unit and the B masks the last 8, so one source unit yields two. The zero left in each fourth
// place is where alpha is ORed in.
const u8 kA8[16] = {0, 1, 3, Z, 2, Z, Z, Z, 4, 5, 7, Z, 6, Z, Z, Z};
const u8 kB8[16] = {8, 9, 11, Z, 10, Z, Z, Z, 12, 13, 15, Z, 14, Z, Z, Z};
const u8 kA16[16] = {0, 1, 2, 3, 6, 7, Z, Z, 4, 5, Z, Z, Z, Z, Z, Z};
const u8 kB16[16] = {8, 9, 10, 11, 14, 15, Z, Z, 12, 13, Z, Z, Z, Z, Z, Z};
const u8 kFirst16[16] = {0, 1, 2, 3, 4, 5, Z, Z, 6, 7, 8, 9, 10, 11, Z, Z};
// Starts at byte 4 rather than 0. The last 12 bytes of a 48-byte block begin at byte 36, where a
// 16-byte load would end at 52, past the block; a load from byte 32 stays inside, and 36 - 32 = 4.
const u8 kLast16[16] = {4, 5, 6, 7, 8, 9, Z, Z, 10, 11, 12, 13, 14, 15, Z, Z};
const u8 kFirst8[16] = {0, 1, 2, Z, 3, 4, 5, Z, 6, 7, 8, Z, 9, 10, 11, Z};
const u8 kLast8[16] = {4, 5, 6, Z, 7, 8, 9, Z, 10, 11, 12, Z, 13, 14, 15, Z};

// The two-source permute controls of output unit j: its pixels start at
// byte 12 j of the block, the pair of source units holding them being
// (0, 1), (0, 1), (1, 2), (2, 2); 0xBF gives an all-ones alpha byte.
void PermuteControls(CMvOpRecipe* r, u32 sample) {
  static const u32 kFirstUnit[4] = {0, 0, 1, 2};
  for (u32 j = 0; j < 4; ++j) {
    u8 c[16];
    // Four pixels per output unit for 1-byte samples, two for 2-byte samples.
    for (u32 p = 0; p < 16 / (4 * sample); ++p)
      for (u32 k = 0; k < 4; ++k)
        for (u32 b = 0; b < sample; ++b) {
          const u32 at = (4 * p + k) * sample + b;
          // For 1-byte samples, unit j = 2, pixel p = 3, channel k = 2: 24 + 11 - 16 = 19, which
          // is byte 3 of the second unit of the pair, or byte 35 of the block. The largest value
          // is 12 + 11 = 23 at j = 1, within the 0..31 that a two-source control can address.
          const u32 from = 12 * j + (3 * p + k) * sample + b - 16 * kFirstUnit[j];
          c[at] = k == 3 ? 0xBF : u8(from);
        }
    r->SetBytes16(j, c);
  }
}

// Call only after SSSE3 has been found, and set the units separately.
void UseShuffle(CMvOpRecipe* r, const u8 mask[16]) {
  r->SetBytes16(0, mask);
  r->SetKernel(ChooseShuffleKernel());
}

}  // namespace

CMvOpRecipe* BuildImportArrangeRecipe(u32 kind, u32 bytesPerSample) {
  const bool rgb = kind == 2, widen = kind == 6 || kind == 7;
  const bool low = kind == 15 || kind == 16 || kind == 23 || kind == 24, high = kind == 17 || kind == 18 || kind == 25;
  const bool quads = kind >= 19 && kind <= 22;
  if (!(rgb || widen || low || high || quads || kind == 37)) return nullptr;
  // Refused before the allocation, so there is no recipe to free on this path.
  if (rgb && bytesPerSample != 1 && bytesPerSample != 2 && bytesPerSample != 4) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  const CFeatures f;
  if (rgb && bytesPerSample == 4) {
    r->SetUnits(3, 4);
    const float one[4] = {0, 0, 0, 1.0f};
    r->SetBytes16(0, reinterpret_cast<const u8*>(one));
    if (f.Sse41()) {
      r->SetKernel(f.Avx() ? ExpandRgbToRgbaF32_AVX : ExpandRgbToRgbaF32_SSE41);
    } else {
      // Only the variants below SSE4.1 get this second slot; it clears the fourth lane, which
      // holds the next pixel's red, before 1.0 goes in.
      const u32 keep[4] = {~0u, ~0u, ~0u, 0};
      r->SetBytes16(1, reinterpret_cast<const u8*>(keep));
      r->SetKernel(f.Ssse3() ? ExpandRgbToRgbaF32_SSSE3 : ExpandRgbToRgbaF32_SSE2);
    }
  } else if (rgb) {
    // Alpha is all ones whatever the depth code: 0xFF or 0xFFFF.
    r->SetUnits(3, 4);
    const bool eight = bytesPerSample == 1;
    // Needs no alpha slot, since the controls themselves produce the all-ones alpha; they take
    // slots 0 to 3 instead.
    if (f.Xop()) {
      PermuteControls(r, bytesPerSample);
      r->SetKernel(ExpandRgbToRgba_XOP);
    } else if (f.Ssse3()) {
      if (eight)
        r->BroadcastU32(0, 0xFF000000u);
      else
        r->BroadcastU64(0, 0xFFFF000000000000ull);
      r->SetBytes16(1, eight ? kFirst8 : kFirst16);
      r->SetBytes16(2, eight ? kLast8 : kLast16);
      r->SetKernel(f.Avx2() ? ExpandRgbToRgba_AVX2 : f.Avx() ? ExpandRgbToRgba_AVX : ExpandRgbToRgba_SSSE3);
    } else if (eight) {
      r->BroadcastU32(0, 0xFF000000u);
      r->BroadcastU32(1, 0x00FFFFFFu);
      r->SetKernel(ExpandRgb8ToRgba_SSE2);
    } else {
      r->BroadcastU64(0, 0xFFFF000000000000ull);
      // Clears the top word of each qword, which still holds the next pixel's first sample.
      r->BroadcastU64(1, 0x0000FFFFFFFFFFFFull);
      r->SetKernel(ExpandRgb16ToRgba_SSE2);
    }
  } else if (widen) {
    r->SetUnits(2, 4);
    r->SetKernel(ZeroExtendU8ToU16_SSE2);
  } else if (low || high) {
    r->SetUnits(4, 2);
    r->SetKernel(low ? KeepLowQwords_SSE2 : KeepHighQwords_SSE2);
  } else if (quads) {
    r->SetUnits(4, 4);
    const bool alpha = kind == 20 || kind == 22;
    if (f.Ssse3() && alpha) {
      r->BroadcastU64(0, 0xFFFF000000000000ull);
      r->SetBytes16(1, kWordQuads);
      r->SetKernel(f.Avx2() ? ShuffleBytesOr_AVX2 : ShuffleBytesOr_SSSE3);
    } else if (f.Ssse3()) {
      UseShuffle(r, kWordQuads);
    } else {
      // Without alpha the OR value is zero and changes nothing, so one kernel serves all four
      // kinds.
      r->BroadcastU64(0, alpha ? 0xFFFF000000000000ull : 0);
      r->SetKernel(ReorderWordQuads_SSE2);
    }
  } else {  // 37
    r->SetUnits(4, 4);
    r->SetKernel(ChooseDecompandKernel());
  }
  return r;
}

// Half floats have no largest sample value to stand for an opaque alpha, so
// kind 4 refuses them as it refuses float.
CMvOpRecipe* BuildImportChromaRecipe(u32 kind, u32 depth) {
  // These kinds ignore the depth passed in, so their alpha is the maximum of code 10 whatever the
  // caller gives.
  if (kind >= 23 && kind <= 28) depth = 10;
  const bool pairs = kind == 4 || (kind >= 23 && kind <= 28);
  if (!pairs && kind != 29) return nullptr;
  if (pairs && depth != kDepth8 && !IsIntegerDepth16(depth)) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  const CFeatures f;
  r->SetUnits(kind == 29 ? 4 : 2, 4);
  if (kind == 29) {
    if (f.Ssse3())
      UseShuffle(r, kPackedPair);
    else
      r->SetKernel(ReorderPackedPair_SSE2);
    return r;
  }
  const bool eight = depth == kDepth8;
  if (eight) {
    r->BroadcastU32(0, 0xFF000000u);
  } else {
    // The shift puts the maximum in the fourth word of each pixel: 1023 becomes
    // 0x03FF000000000000.
    r->BroadcastU64(0, u64(MaxSampleValue(depth)) << 48);
  }
  if (f.Ssse3()) {
    r->SetBytes16(1, eight ? kA8 : kA16);
    r->SetBytes16(2, eight ? kB8 : kB16);
    r->SetKernel(ExpandPairToQuad_SSSE3);
  } else if (eight) {
    r->SetKernel(ExpandPairToQuad8_SSE2);
  } else {
    static const u16 kKeep[8] = {0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0, 0, 0};
    r->SetBytes16(1, reinterpret_cast<const u8*>(kKeep));
    r->SetBytes16(2, kB16);
    r->SetKernel(ExpandPairToQuad16_SSE2);
  }
  return r;
}

}  // namespace fastfb
