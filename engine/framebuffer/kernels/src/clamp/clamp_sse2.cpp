/*
 * Forwards float, 8-bit and 16-bit clamps to the shared row bodies, with the bounds in the
 * parameter block.
 */
#include "clamp.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
void ClampF32_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { ClampFloatRow<false>(d, s, n, p); }
void ClampU8_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { ClampIntRow<u8>(d, s, n, p); }
void ClampU16_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { ClampIntRow<u16>(d, s, n, p); }
}  // namespace fastfb
