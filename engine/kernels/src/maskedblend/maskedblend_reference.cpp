// Scalar references of the masked blend rows: the weight as the variants
// form it, then the blend rounded twice (or once, fused).
#include <cmath>

#include "tinctor/kernels/masked_blend.h"

namespace Tinctor {
namespace {

// mode: 0 plain, 1 alpha, 2 inverse alpha; maskMode: 0 none, 1 mask, 2 inverted.
template <int kMode, int kMask, bool kFused>
void Blend(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params) {
  // The params pointer must lead to one float, the opacity, which is read once for the whole row.
  const float op = *static_cast<const float*>(params);
  for (std::uint32_t i = 0; i < count; ++i) {
    // The weight is built in a fixed order: opacity, then alpha, then mask. Each product rounds,
    // so another order could change the last bit. Opacity 0.5, inverse alpha with a = 0.5 and an
    // inverted mask of 0.25 give 0.5 * 0.5 * 0.75 = 0.1875.
    float t = op;
    // The alpha comes from the other row, not from the destination, and is read before the colours
    // are blended.
    const float a = other[4 * i + 3];
    if (kMode == 1) t = t * a;
    if (kMode == 2) t = t * (1.0f - a);
    // The mask is read only when kMask is 1 or 2, which is why the unmasked wrappers can pass
    // nullptr.
    if (kMask == 1) t = t * mask[i];
    if (kMask == 2) t = t * (1.0f - mask[i]);
    // Stops at three channels, so the destination's alpha is left as it was.
    for (int k = 0; k < 3; ++k) {
      const float o = other[4 * i + k];
      const float diff = dst[4 * i + k] - o;
      // The weight belongs to the destination: t = 0 gives the other row's colour and t = 1 stays
      // at the destination, up to rounding. With dst 1.0, other 0.0 and t 0.1875 the result is
      // 0.1875.
      dst[4 * i + k] = kFused ? std::fma(diff, t, o) : o + diff * t;
    }
  }
}

}  // namespace

// Each family has a twin pair that differs only in rounding; the dispatcher picks the one that
// matches the bound variant and uses it for the tail, or for the whole row when a pointer is
// misaligned.
void MaskedBlendRow_Plain_Reference(float* d, const float* o, std::uint32_t n, const void* p) { Blend<0, 0, false>(d, o, nullptr, n, p); }
void MaskedBlendRow_Plain_ReferenceFused(float* d, const float* o, std::uint32_t n, const void* p) { Blend<0, 0, true>(d, o, nullptr, n, p); }
void MaskedBlendRow_PlainMask_Reference(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Blend<0, 1, false>(d, o, m, n, p); }
void MaskedBlendRow_PlainMask_ReferenceFused(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Blend<0, 1, true>(d, o, m, n, p); }
void MaskedBlendRow_PlainInvertedMask_Reference(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Blend<0, 2, false>(d, o, m, n, p); }
void MaskedBlendRow_PlainInvertedMask_ReferenceFused(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Blend<0, 2, true>(d, o, m, n, p); }
void MaskedBlendRow_Alpha_Reference(float* d, const float* o, std::uint32_t n, const void* p) { Blend<1, 0, false>(d, o, nullptr, n, p); }
void MaskedBlendRow_Alpha_ReferenceFused(float* d, const float* o, std::uint32_t n, const void* p) { Blend<1, 0, true>(d, o, nullptr, n, p); }
void MaskedBlendRow_AlphaMask_Reference(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Blend<1, 1, false>(d, o, m, n, p); }
void MaskedBlendRow_AlphaMask_ReferenceFused(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Blend<1, 1, true>(d, o, m, n, p); }
void MaskedBlendRow_AlphaInvertedMask_Reference(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Blend<1, 2, false>(d, o, m, n, p); }
void MaskedBlendRow_AlphaInvertedMask_ReferenceFused(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Blend<1, 2, true>(d, o, m, n, p); }
void MaskedBlendRow_InverseAlpha_Reference(float* d, const float* o, std::uint32_t n, const void* p) { Blend<2, 0, false>(d, o, nullptr, n, p); }
void MaskedBlendRow_InverseAlpha_ReferenceFused(float* d, const float* o, std::uint32_t n, const void* p) { Blend<2, 0, true>(d, o, nullptr, n, p); }
void MaskedBlendRow_InverseAlphaMask_Reference(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Blend<2, 1, false>(d, o, m, n, p); }
void MaskedBlendRow_InverseAlphaMask_ReferenceFused(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Blend<2, 1, true>(d, o, m, n, p); }
void MaskedBlendRow_InverseAlphaInvertedMask_Reference(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Blend<2, 2, false>(d, o, m, n, p); }
void MaskedBlendRow_InverseAlphaInvertedMask_ReferenceFused(float* d, const float* o, const float* m, std::uint32_t n, const void* p) { Blend<2, 2, true>(d, o, m, n, p); }

// Writes exactly count pixels and nothing for 0, unlike SetAlphaOne8, which works in whole groups
// of 8 and does at least one.
void SetAlphaOne8_Reference(float* rgba, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) rgba[4 * i + 3] = 1.0f;
}

}  // namespace Tinctor
