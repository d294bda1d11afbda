// Loads that may cross cache lines cheaply.
#include "copy_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void CopyRowUnalignedSource_SSE3(void* d, const void* s, u32 n, const SOpParameterBlock* p) { CopyUnits(d, s, n, p); }
}  // namespace fastfb
