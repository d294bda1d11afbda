/*
 * Exports the float and the byte-shuffle RGB to RGBA expansions of the shared body under AVX
 * names.
 */
#include "arrange_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void ExpandRgbToRgbaF32_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) { RgbToRgbaF32(d, s, n, p); }
void ExpandRgbToRgba_AVX(void* d, const void* s, u32 n, const SOpParameterBlock* p) { RgbToRgbaShuffled(d, s, n, p); }
}  // namespace fastfb
