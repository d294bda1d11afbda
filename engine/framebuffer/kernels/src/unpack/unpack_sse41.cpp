/*
 * Wraps the shared 14-bit big-endian body as the SSE4.1 kernel.
 */
#include "unpack_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void Unpack14Be_SSE41(void* d, const void* s, u32 n, const SOpParameterBlock*) { Unpack14Be(d, s, n); }
}  // namespace fastfb
