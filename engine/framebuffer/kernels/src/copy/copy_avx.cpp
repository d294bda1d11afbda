/*
 * Copies one source to two rows through the shared body.
 */
#include "copy_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void DuplicateRow_AVX(void* d, const void* s, u32 n, const SOpParameterBlock*) { Duplicate(d, s, n); }
}  // namespace fastfb
