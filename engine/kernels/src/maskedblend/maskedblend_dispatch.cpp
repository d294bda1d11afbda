// Preference orders of the masked blend rows, the executor's row routine
// over this file's own pointers, and the register save and restore forms.
#include <emmintrin.h>

#include "tinctor/kernels/masked_blend.h"

namespace Tinctor {

namespace {

bool WideFma(const std::uint8_t* f) { return f[kCpuAVX2] && f[kCpuFMA]; }

}  // namespace

namespace {
bool IsFused(void (*fn)()) {
  using V = void (*)();
  const V fused[] = {reinterpret_cast<V>(&MaskedBlendRow_Plain_AVX_FMA4), reinterpret_cast<V>(&MaskedBlendRow_Plain_AVX2_FMA3), reinterpret_cast<V>(&MaskedBlendRow_PlainMask_AVX_FMA4), reinterpret_cast<V>(&MaskedBlendRow_PlainMask_AVX2_FMA3), reinterpret_cast<V>(&MaskedBlendRow_PlainInvertedMask_AVX_FMA4), reinterpret_cast<V>(&MaskedBlendRow_PlainInvertedMask_AVX2_FMA3), reinterpret_cast<V>(&MaskedBlendRow_Alpha_AVX_FMA4), reinterpret_cast<V>(&MaskedBlendRow_Alpha_AVX2_FMA3), reinterpret_cast<V>(&MaskedBlendRow_InverseAlpha_AVX_FMA4), reinterpret_cast<V>(&MaskedBlendRow_InverseAlpha_AVX2_FMA3), reinterpret_cast<V>(&MaskedBlendRow_AlphaMask_FMA3), reinterpret_cast<V>(&MaskedBlendRow_AlphaMask_FMA4), reinterpret_cast<V>(&MaskedBlendRow_InverseAlphaMask_FMA3), reinterpret_cast<V>(&MaskedBlendRow_InverseAlphaMask_FMA4), reinterpret_cast<V>(&MaskedBlendRow_AlphaInvertedMask_FMA3), reinterpret_cast<V>(&MaskedBlendRow_AlphaInvertedMask_FMA4), reinterpret_cast<V>(&MaskedBlendRow_InverseAlphaInvertedMask_FMA3), reinterpret_cast<V>(&MaskedBlendRow_InverseAlphaInvertedMask_FMA4)};
  for (V f : fused)
    if (f == fn) return true;
  return false;
}
template <class F>
bool IsFused(F fn) { return IsFused(reinterpret_cast<void (*)()>(fn)); }
}  // namespace

MaskedBlendRowFn SelectMaskedBlendRow_Plain(const std::uint8_t* f) {
  // The AVX2 variant also fuses: it needs "FMA" besides "AVX2".
  if (WideFma(f)) return &MaskedBlendRow_Plain_AVX2_FMA3;
  if (f[kCpuFMA4]) return &MaskedBlendRow_Plain_AVX_FMA4;
  if (f[kCpuAVX]) return &MaskedBlendRow_Plain_AVX;
  if (f[kCpuSSE41]) return &MaskedBlendRow_Plain_SSE41;
  return &MaskedBlendRow_Plain_SSE2;
}
MaskedBlendRowMaskFn SelectMaskedBlendRow_PlainMask(const std::uint8_t* f) {
  // The AVX2 variant also fuses: it needs "FMA" besides "AVX2".
  if (WideFma(f)) return &MaskedBlendRow_PlainMask_AVX2_FMA3;
  if (f[kCpuFMA4]) return &MaskedBlendRow_PlainMask_AVX_FMA4;
  if (f[kCpuAVX]) return &MaskedBlendRow_PlainMask_AVX;
  if (f[kCpuSSE41]) return &MaskedBlendRow_PlainMask_SSE41;
  return &MaskedBlendRow_PlainMask_SSE2;
}
MaskedBlendRowMaskFn SelectMaskedBlendRow_PlainInvertedMask(const std::uint8_t* f) {
  // The AVX2 variant also fuses: it needs "FMA" besides "AVX2".
  if (WideFma(f)) return &MaskedBlendRow_PlainInvertedMask_AVX2_FMA3;
  if (f[kCpuFMA4]) return &MaskedBlendRow_PlainInvertedMask_AVX_FMA4;
  if (f[kCpuAVX]) return &MaskedBlendRow_PlainInvertedMask_AVX;
  if (f[kCpuSSE41]) return &MaskedBlendRow_PlainInvertedMask_SSE41;
  return &MaskedBlendRow_PlainInvertedMask_SSE2;
}
MaskedBlendRowFn SelectMaskedBlendRow_Alpha(const std::uint8_t* f) {
  // The AVX2 variant also fuses: it needs "FMA" besides "AVX2".
  if (WideFma(f)) return &MaskedBlendRow_Alpha_AVX2_FMA3;
  if (f[kCpuFMA4]) return &MaskedBlendRow_Alpha_AVX_FMA4;
  if (f[kCpuAVX]) return &MaskedBlendRow_Alpha_AVX;
  if (f[kCpuSSE41]) return &MaskedBlendRow_Alpha_SSE41;
  return &MaskedBlendRow_Alpha_SSE2;
}
MaskedBlendRowMaskFn SelectMaskedBlendRow_AlphaMask(const std::uint8_t* f) {
  if (f[kCpuFMA4]) return &MaskedBlendRow_AlphaMask_FMA4;
  if (f[kCpuFMA]) return &MaskedBlendRow_AlphaMask_FMA3;
  if (f[kCpuSSE41]) return &MaskedBlendRow_AlphaMask_SSE41;
  return &MaskedBlendRow_AlphaMask_SSE2;
}
MaskedBlendRowMaskFn SelectMaskedBlendRow_AlphaInvertedMask(const std::uint8_t* f) {
  if (f[kCpuFMA4]) return &MaskedBlendRow_AlphaInvertedMask_FMA4;
  if (f[kCpuFMA]) return &MaskedBlendRow_AlphaInvertedMask_FMA3;
  if (f[kCpuSSE41]) return &MaskedBlendRow_AlphaInvertedMask_SSE41;
  return &MaskedBlendRow_AlphaInvertedMask_SSE2;
}
MaskedBlendRowFn SelectMaskedBlendRow_InverseAlpha(const std::uint8_t* f) {
  // The AVX2 variant also fuses: it needs "FMA" besides "AVX2".
  if (WideFma(f)) return &MaskedBlendRow_InverseAlpha_AVX2_FMA3;
  if (f[kCpuFMA4]) return &MaskedBlendRow_InverseAlpha_AVX_FMA4;
  if (f[kCpuAVX]) return &MaskedBlendRow_InverseAlpha_AVX;
  if (f[kCpuSSE41]) return &MaskedBlendRow_InverseAlpha_SSE41;
  return &MaskedBlendRow_InverseAlpha_SSE2;
}
MaskedBlendRowMaskFn SelectMaskedBlendRow_InverseAlphaMask(const std::uint8_t* f) {
  if (f[kCpuFMA4]) return &MaskedBlendRow_InverseAlphaMask_FMA4;
  if (f[kCpuFMA]) return &MaskedBlendRow_InverseAlphaMask_FMA3;
  if (f[kCpuSSE41]) return &MaskedBlendRow_InverseAlphaMask_SSE41;
  return &MaskedBlendRow_InverseAlphaMask_SSE2;
}
MaskedBlendRowMaskFn SelectMaskedBlendRow_InverseAlphaInvertedMask(const std::uint8_t* f) {
  if (f[kCpuFMA4]) return &MaskedBlendRow_InverseAlphaInvertedMask_FMA4;
  if (f[kCpuFMA]) return &MaskedBlendRow_InverseAlphaInvertedMask_FMA3;
  if (f[kCpuSSE41]) return &MaskedBlendRow_InverseAlphaInvertedMask_SSE41;
  return &MaskedBlendRow_InverseAlphaInvertedMask_SSE2;
}
std::uint32_t MaskedBlendRowAlignment(MaskedBlendRowFn fn) {
  const MaskedBlendRowFn wide[] = {&MaskedBlendRow_Plain_AVX, &MaskedBlendRow_Plain_AVX_FMA4, &MaskedBlendRow_Plain_AVX2_FMA3, &MaskedBlendRow_Alpha_AVX, &MaskedBlendRow_Alpha_AVX_FMA4, &MaskedBlendRow_Alpha_AVX2_FMA3, &MaskedBlendRow_InverseAlpha_AVX, &MaskedBlendRow_InverseAlpha_AVX_FMA4, &MaskedBlendRow_InverseAlpha_AVX2_FMA3};
  for (auto w : wide)
    if (w == fn) return 32;
  return 16;
}

std::uint32_t MaskedBlendRowAlignment(MaskedBlendRowMaskFn fn) {
  const MaskedBlendRowMaskFn wide[] = {&MaskedBlendRow_PlainMask_AVX, &MaskedBlendRow_PlainMask_AVX_FMA4, &MaskedBlendRow_PlainMask_AVX2_FMA3, &MaskedBlendRow_PlainInvertedMask_AVX, &MaskedBlendRow_PlainInvertedMask_AVX_FMA4, &MaskedBlendRow_PlainInvertedMask_AVX2_FMA3};
  for (auto w : wide)
    if (w == fn) return 32;
  return 16;
}

namespace {

struct RowTag {};
using Group = ResolveMaskedBlendRow<RowTag>;

bool Aligned(const void* p, std::uint32_t a) { return reinterpret_cast<std::uintptr_t>(p) % a == 0; }

template <class K>
void RunPlain(MaskedBlendRowFn reference, MaskedBlendRowFn fused, float* dst, const float* other,
              std::uint32_t count, const float* op) {
  // Alignment against the variant bound, never against today's features.
  const MaskedBlendRowFn fn = K::Bind();
  const std::uint32_t align = MaskedBlendRowAlignment(fn);
  const MaskedBlendRowFn tail = IsFused(fn) ? fused : reference;
  std::uint32_t bulk = 0;
  if (Aligned(dst, align) && Aligned(other, align)) bulk = count & ~(align / 4 - 1);
  if (bulk) fn(dst, other, bulk, op);
  tail(dst + 4 * bulk, other + 4 * bulk, count - bulk, op);
}

template <class K>
void RunMasked(MaskedBlendRowMaskFn reference, MaskedBlendRowMaskFn fused, float* dst, const float* other,
               const float* mask, std::uint32_t count, const float* op) {
  const MaskedBlendRowMaskFn fn = K::Bind();
  const std::uint32_t align = MaskedBlendRowAlignment(fn);
  const MaskedBlendRowMaskFn tail = IsFused(fn) ? fused : reference;
  std::uint32_t bulk = 0;
  if (Aligned(dst, align) && Aligned(other, align) && Aligned(mask, align)) bulk = count & ~(align / 4 - 1);
  if (bulk) fn(dst, other, mask, bulk, op);
  tail(dst + 4 * bulk, other + 4 * bulk, mask + bulk, count - bulk, op);
}

}  // namespace

void BlendPassRow(std::uint32_t modeCode, std::uint32_t maskCode, float* dst, const float* other,
                  const float* mask, std::uint32_t count, float opacity) {
  if (count == 0) return;
  const std::uint32_t mode = modeCode > 1 ? 2 : modeCode;
  const std::uint32_t m = maskCode > 1 ? 2 : maskCode;
  const float* op = &opacity;
  switch (mode * 3 + m) {
    case 0: return RunPlain<Group::Plain>(&MaskedBlendRow_Plain_Reference, &MaskedBlendRow_Plain_ReferenceFused, dst, other, count, op);
    case 1: return RunMasked<Group::PlainMask>(&MaskedBlendRow_PlainMask_Reference, &MaskedBlendRow_PlainMask_ReferenceFused, dst, other, mask, count, op);
    case 2: return RunMasked<Group::PlainInvertedMask>(&MaskedBlendRow_PlainInvertedMask_Reference, &MaskedBlendRow_PlainInvertedMask_ReferenceFused, dst, other, mask, count, op);
    case 3: return RunPlain<Group::Alpha>(&MaskedBlendRow_Alpha_Reference, &MaskedBlendRow_Alpha_ReferenceFused, dst, other, count, op);
    case 4: return RunMasked<Group::AlphaMask>(&MaskedBlendRow_AlphaMask_Reference, &MaskedBlendRow_AlphaMask_ReferenceFused, dst, other, mask, count, op);
    case 5: return RunMasked<Group::AlphaInvertedMask>(&MaskedBlendRow_AlphaInvertedMask_Reference, &MaskedBlendRow_AlphaInvertedMask_ReferenceFused, dst, other, mask, count, op);
    case 6: return RunPlain<Group::InverseAlpha>(&MaskedBlendRow_InverseAlpha_Reference, &MaskedBlendRow_InverseAlpha_ReferenceFused, dst, other, count, op);
    case 7: return RunMasked<Group::InverseAlphaMask>(&MaskedBlendRow_InverseAlphaMask_Reference, &MaskedBlendRow_InverseAlphaMask_ReferenceFused, dst, other, mask, count, op);
    case 8: return RunMasked<Group::InverseAlphaInvertedMask>(&MaskedBlendRow_InverseAlphaInvertedMask_Reference, &MaskedBlendRow_InverseAlphaInvertedMask_ReferenceFused, dst, other, mask, count, op);
  }
}

void SaveXmmRegisters_SSE2(void*) {}
void RestoreXmmRegisters_SSE2(const void*) {}

SaveXmmRegistersFn SelectSaveXmmRegisters(const std::uint8_t* f) {
  return f[kCpuAVX] ? &SaveXmmRegisters_AVX : &SaveXmmRegisters_SSE2;
}
RestoreXmmRegistersFn SelectRestoreXmmRegisters(const std::uint8_t* f) {
  return f[kCpuAVX] ? &RestoreXmmRegisters_AVX : &RestoreXmmRegisters_SSE2;
}

namespace {
struct SaveTag {};
}  // namespace

void SaveXmmRegisters(void* area) { LazyKernel<SaveTag, SaveXmmRegistersFn, &SelectSaveXmmRegisters>::Call(area); }
void RestoreXmmRegisters(const void* area) {
  LazyKernel<SaveTag, RestoreXmmRegistersFn, &SelectRestoreXmmRegisters>::Call(area);
}

void SetAlphaOne8(float* rgba, std::uint32_t count) {
  const __m128 keep = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
  const __m128 one = _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);
  // At least one step, like the row blends it serves.
  std::uint32_t steps = (count + 7) / 8;
  if (steps == 0) steps = 1;
  for (; steps; --steps, rgba += 32)
    for (int k = 0; k < 8; ++k) {
      const __m128 v = _mm_loadu_ps(rgba + 4 * k);
      _mm_storeu_ps(rgba + 4 * k, _mm_or_ps(_mm_and_ps(v, keep), one));
    }
}

}  // namespace Tinctor
