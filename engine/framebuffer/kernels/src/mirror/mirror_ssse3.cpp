/*
 * Mirrors a row with one byte shuffle; the mask in slot 0 decides whether bytes or words are
 * reversed.
 */
#include <tmmintrin.h>

#include "mirror.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
namespace {
inline __m128i RevByMask(__m128i v, const SOpParameterBlock* p) { return _mm_shuffle_epi8(v, Slot(p, 0)); }
}  // namespace
void MirrorUnits_SSSE3(void* d, const void* s, u32 n, const SOpParameterBlock* p) { MirrorRow(d, s, n, p, RevByMask); }
}  // namespace fastfb
