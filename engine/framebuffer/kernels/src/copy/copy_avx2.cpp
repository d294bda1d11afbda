// 64 bytes a step in two 32-byte halves.
#include "copy_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void CopyRow_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock*) { CopyBlocks(d, s, n); }
void CopyRowUnalignedSource_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { CopyUnits(d, s, n, p); }
}  // namespace fastfb
