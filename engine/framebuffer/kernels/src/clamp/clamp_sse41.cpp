/*
 * Clamps 16-bit rows through the shared integer body.
 */
#include "clamp.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
void ClampU16_SSE41(void* d, const void* s, u32 n, const SOpParameterBlock* p) { ClampIntRow<u16>(d, s, n, p); }
}  // namespace fastfb
