/*
 * Exports the byte-shuffle RGB to RGBA expansion under its AVX2 name.
 */
#include "arrange_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void ExpandRgbToRgba_AVX2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { RgbToRgbaShuffled(d, s, n, p); }
}  // namespace fastfb
