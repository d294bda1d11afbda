/*
 * Builds recipes that split four-channel pixels into planes or pull out one channel. Depth is
 * reduced to bytes per sample, which together with the processor features decides the kernel and
 * what goes into the slots: a shuffle table, gather indices, a shift count or nothing. The tables
 * and the kernels have to be changed together.
 */
#include <cstring>

#include "../common/recipe_common.h"
#include "tinctor/framebuffer/RecipeBuilders.h"
#include "tinctor/framebuffer/RecipeKernels.h"
#include "tinctor/framebuffer/SampleFormat.h"

namespace fastfb {
namespace {

// The kGather tables serve the one-source shuffles, so their indices stay below 0x10.
const u8 kGather8[16] = {0x00, 0x04, 0x08, 0x0C, 0x01, 0x05, 0x09, 0x0D, 0x02, 0x06, 0x0A, 0x0E, 0x03, 0x07, 0x0B, 0x0F};
const u8 kGather16[16] = {0x00, 0x01, 0x08, 0x09, 0x02, 0x03, 0x0A, 0x0B, 0x04, 0x05, 0x0C, 0x0D, 0x06, 0x07, 0x0E, 0x0F};
// The kPermute pairs index 32 bytes, two source vectors at once. Between them, the two rows of a
// pair use each index from 0x00 to 0x1F exactly once, so no source byte is lost.
const u8 kPermute8[2][16] = {
    {0x00, 0x04, 0x08, 0x0C, 0x10, 0x14, 0x18, 0x1C, 0x01, 0x05, 0x09, 0x0D, 0x11, 0x15, 0x19, 0x1D},
    {0x02, 0x06, 0x0A, 0x0E, 0x12, 0x16, 0x1A, 0x1E, 0x03, 0x07, 0x0B, 0x0F, 0x13, 0x17, 0x1B, 0x1F}};
const u8 kPermute16[2][16] = {
    {0x00, 0x01, 0x08, 0x09, 0x10, 0x11, 0x18, 0x19, 0x02, 0x03, 0x0A, 0x0B, 0x12, 0x13, 0x1A, 0x1B},
    {0x04, 0x05, 0x0C, 0x0D, 0x14, 0x15, 0x1C, 0x1D, 0x06, 0x07, 0x0E, 0x0F, 0x16, 0x17, 0x1E, 0x1F}};
const u8 kPermute32[2][16] = {
    {0x00, 0x01, 0x02, 0x03, 0x10, 0x11, 0x12, 0x13, 0x04, 0x05, 0x06, 0x07, 0x14, 0x15, 0x16, 0x17},
    {0x08, 0x09, 0x0A, 0x0B, 0x18, 0x19, 0x1A, 0x1B, 0x0C, 0x0D, 0x0E, 0x0F, 0x1C, 0x1D, 0x1E, 0x1F}};

}  // namespace

CMvOpRecipe* BuildDeinterleaveRecipe(u32 depth, bool dropFourth) {
  if (!IsValidDepth(depth)) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  const CFeatures f;
  const u32 bytes = BytesPerSample(depth);
  // XOP is tested first because its one kernel pair handles all three sample sizes; just the
  // tables differ.
  if (f.Xop()) {
    const auto& m = bytes == 1 ? kPermute8 : bytes == 2 ? kPermute16 : kPermute32;
    r->SetBytes16(0, m[0]);
    r->SetBytes16(1, m[1]);
    // Four-byte samples use passes twice as long, with the same ratio of four units in to one out
    // per plane.
    r->SetUnits(bytes == 4 ? 8 : 4, bytes == 4 ? 2 : 1);
    r->SetKernel(dropFourth ? Deinterleave3_XOP : Deinterleave4_XOP);
    return r;
  }
  if (bytes == 4) {
    r->SetUnits(8, 2);
    if (f.Avx())
      r->SetKernel(dropFourth ? Deinterleave3F32_AVX : Deinterleave4F32_AVX);
    else
      r->SetKernel(dropFourth ? Deinterleave3F32_SSE2 : Deinterleave4F32_SSE2);
    return r;
  }
  r->SetUnits(4, 1);
  // From here samples are 1 or 2 bytes. The shuffle kernels take the sample size from the table,
  // while the plain SSE2 ones below have it built in and get no slot.
  if (f.Ssse3()) {
    r->SetBytes16(0, bytes == 1 ? kGather8 : kGather16);
    if (f.Avx2())
      r->SetKernel(dropFourth ? Deinterleave3_AVX2 : Deinterleave4_AVX2);
    else
      r->SetKernel(dropFourth ? Deinterleave3_SSSE3 : Deinterleave4_SSSE3);
  } else if (bytes == 1) {
    r->SetKernel(dropFourth ? Deinterleave3U8_SSE2 : Deinterleave4U8_SSE2);
  } else {
    r->SetKernel(dropFourth ? Deinterleave3U16_SSE2 : Deinterleave4U16_SSE2);
  }
  return r;
}

// An integer channel above 3 names no lane and is refused; a float one
// extracts lane 0.
CMvOpRecipe* BuildExtractChannelRecipe(u32 depth, u32 channel) {
  if (!IsValidDepth(depth)) return nullptr;
  const u32 bytes = BytesPerSample(depth);
  if (channel > 3) {
    if (bytes != 4) return nullptr;
    channel = 0;
  }
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  const CFeatures f;
  if (bytes == 4) {
    // The gather kernel reads 128 bytes and writes 32 a pass: eight 16-byte units in, two out.
    r->SetUnits(8, 2);
    if (f.Avx2()) {
      for (u32 j = 0; j < 8; ++j) {
        // Indices count floats, four to a pixel: channel 2 puts 2, 6, 10, 14 in slot 0 and 18, 22,
        // 26, 30 in slot 1.
        const u32 index = channel + 4 * j;
        std::memcpy(r->parameters->slot[j / 4] + 4 * (j % 4), &index, 4);
      }
      r->SetKernel(ExtractChannelF32_AVX2);
    } else {
      // Without AVX2 the lane is a template argument of the kernel, so no slot is filled.
      static const OpKernel kByLane[4] = {ExtractChannel0F32_SSE2, ExtractChannel1F32_SSE2, ExtractChannel2F32_SSE2,
                                          ExtractChannel3F32_SSE2};
      r->SetKernel(kByLane[channel]);
    }
    return r;
  }
  r->SetUnits(4, 1);
  if (f.Xop()) {
    // Lane k of eight pixels (two units) into the low 8 bytes.
    u8 m[16] = {};
    // For channel 1, 8-bit samples take bytes 1, 5, 9 up to 29; 16-bit ones take the pairs 2-3,
    // 10-11, 18-19 and 26-27. The upper half of the table stays zero.
    if (bytes == 1)
      for (u32 j = 0; j < 8; ++j) m[j] = u8(channel + 4 * j);
    else
      for (u32 j = 0; j < 4; ++j)
        for (u32 b = 0; b < 2; ++b) m[2 * j + b] = u8(8 * j + 2 * channel + b);
    r->SetBytes16(0, m);
    r->SetKernel(ExtractChannel_XOP);
  } else if (f.Ssse3()) {
    static const u8 kWindow8[32] = {0x00, 0x04, 0x08, 0x0C, 0x01, 0x05, 0x09, 0x0D, 0x02, 0x06, 0x0A,
                                    0x0E, 0x03, 0x07, 0x0B, 0x0F, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0x00, 0x00, 0x00};
    static const u8 kWindow16[32] = {0x00, 0x01, 0x08, 0x09, 0x02, 0x03, 0x0A, 0x0B, 0x04, 0x05, 0x0C,
                                     0x0D, 0x06, 0x07, 0x0E, 0x0F, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                     0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0x00, 0x00, 0x00};
    // Slides a 16-byte window over the table, so that the wanted channel's four entries come
    // first. Channel 3 uses entries 12 to 27, where the 0x80 entries make zero bytes; channel 0
    // uses 0 to 15 and has none. Just the low four result bytes therefore mean the same for every
    // channel.
    r->SetBytes16(0, (bytes == 1 ? kWindow8 : kWindow16) + 4 * channel);
    r->SetKernel(f.Avx2() ? ExtractChannel_AVX2 : ExtractChannel_SSSE3);
  } else {
    // The kernels shift by bits: channel 2 is 16 for 8-bit samples and 32 for 16-bit ones. The
    // shift instructions read a 64-bit count, hence the U64 store.
    r->SetFirstU64(0, (bytes == 1 ? 8 : 16) * channel);
    r->SetKernel(bytes == 1 ? ExtractChannelU8_SSE2 : ExtractChannelU16_SSE2);
  }
  return r;
}

}  // namespace fastfb
