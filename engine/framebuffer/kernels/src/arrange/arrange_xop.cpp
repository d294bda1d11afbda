/*
 * Exports the permuting expansion, whose four controls fill slots 0 to 3.
 */
#include "arrange_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void ExpandRgbToRgba_XOP(void* d, const void* s, u32 n, const SOpParameterBlock* p) { RgbToRgbaPermuted(d, s, n, p); }
}  // namespace fastfb
