#include "pack_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {

// Each pixel's first 4 bytes stored at 3-byte spacing, each store's last
// byte overwritten by the next; the pass's last pixel writes 3 bytes only.
void DropFourthU8_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock*) {
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; i += 4, s += 64, d += 48) {
    for (u32 k = 0; k < 15; ++k) std::memcpy(d + 3 * k, s + 4 * k, 4);
    std::memcpy(d + 45, s + 60, 3);
  }
}

// The same with 8-byte pixels at 6-byte spacing.
void DropFourthU16_SSE2(void* dst, const void* src, u32 count, const SOpParameterBlock*) {
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; i += 4, s += 64, d += 48) {
    for (u32 k = 0; k < 7; ++k) _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 6 * k), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 8 * k)));
    std::memcpy(d + 42, s + 56, 6);
  }
}

void DropFourthF32_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { DropFourthF32(d, s, n); }
void PackRgb10Word_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { PackRgb10(d, s, n); }
void PackTriple10Msb_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock*) { PackTriple10(d, s, n); }

}  // namespace fastfb
