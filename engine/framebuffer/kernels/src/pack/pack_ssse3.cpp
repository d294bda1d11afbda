/*
 * Forwards to the shared bodies; the shuffled form needs its four tables in slots 0-3, the packer
 * none.
 */
#include "pack_body.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
void DropFourth_SSSE3(void* d, const void* s, u32 n, const SOpParameterBlock* p) { DropFourthShuffled(d, s, n, p); }
void PackTriple10Msb_SSSE3(void* d, const void* s, u32 n, const SOpParameterBlock*) { PackTriple10(d, s, n); }
}  // namespace fastfb
