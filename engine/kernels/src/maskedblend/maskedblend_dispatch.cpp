// The masked blend rows' variant table (preference orders, alignment,
// fusing), the executor's row routine over it, and the register save and
// restore forms.
#include <emmintrin.h>

#include <cstddef>
#include <initializer_list>

#include "tinctor/kernels/masked_blend.h"

namespace Tinctor {

namespace {

// One table of the variants: each family's in preference order (the first
// whose features are present wins), with what it needs, the alignment its
// rows need and whether it fuses. Selection, alignment and the choice of the
// tail all read it, so a variant is added in one row.
template <class Fn>
struct SVariant {
  Fn fn;
  std::uint32_t needs;  // bit i: CpuFeature i
  // In bytes, a power of two. A quarter of it is also the pixel step the row routines round down
  // to: 32 gives 8 pixels, 16 gives 4.
  std::uint32_t alignment;
  // True when the blend rounds once; the scalar tail must round the same way, or pixels past the
  // bulk could differ in the last bit.
  bool fused;
};
using SRowVariant = SVariant<MaskedBlendRowFn>;
using SMaskVariant = SVariant<MaskedBlendRowMaskFn>;

// Turns a feature index into its bit, so the index must stay below 32 to fit the word.
constexpr std::uint32_t Need(CpuFeature f) { return 1u << f; }
constexpr std::uint32_t kSse41 = Need(kCpuSSE41);
constexpr std::uint32_t kAvx = Need(kCpuAVX);
// AVX is listed beside the later features because Covers tests just the bits given and infers none
// from another.
constexpr std::uint32_t kAvx2Fma = Need(kCpuAVX2) | Need(kCpuFMA) | kAvx;
constexpr std::uint32_t kFma = Need(kCpuFMA) | kAvx;
constexpr std::uint32_t kFma4 = Need(kCpuFMA4) | kAvx;

// The five 128- and 256-bit families; the AVX2 variant fuses too, so it
// needs "FMA" besides "AVX2".
#define TINCTOR_WIDE_FAMILY(name)                                  \
  {&MaskedBlendRow_##name##_AVX2_FMA3, kAvx2Fma, 32, true},         \
  {&MaskedBlendRow_##name##_AVX_FMA4, kFma4, 32, true},             \
  {&MaskedBlendRow_##name##_AVX, kAvx, 32, false},                  \
  {&MaskedBlendRow_##name##_SSE41, kSse41, 16, false},              \
  {&MaskedBlendRow_##name##_SSE2, 0, 16, false}
// The four 128-bit families that weight by alpha and a mask.
#define TINCTOR_NARROW_FAMILY(name)                                \
  {&MaskedBlendRow_##name##_FMA4, kFma4, 16, true},                 \
  {&MaskedBlendRow_##name##_FMA3, kFma, 16, true},                  \
  {&MaskedBlendRow_##name##_SSE41, kSse41, 16, false},              \
  {&MaskedBlendRow_##name##_SSE2, 0, 16, false}

// Constant-initialised (function addresses only), so callers may bind
// during static initialisation.
constexpr SRowVariant kPlain[] = {TINCTOR_WIDE_FAMILY(Plain)};
constexpr SMaskVariant kPlainMask[] = {TINCTOR_WIDE_FAMILY(PlainMask)};
constexpr SMaskVariant kPlainInvertedMask[] = {TINCTOR_WIDE_FAMILY(PlainInvertedMask)};
constexpr SRowVariant kAlpha[] = {TINCTOR_WIDE_FAMILY(Alpha)};
constexpr SRowVariant kInverseAlpha[] = {TINCTOR_WIDE_FAMILY(InverseAlpha)};
// These families have no 256-bit row, so their alignment is 16 on every machine. FMA4 stands
// before FMA3 here, so a CPU with both gets the FMA4 row, while the wide families try AVX2 with
// FMA3 first.
constexpr SMaskVariant kAlphaMask[] = {TINCTOR_NARROW_FAMILY(AlphaMask)};
constexpr SMaskVariant kAlphaInvertedMask[] = {TINCTOR_NARROW_FAMILY(AlphaInvertedMask)};
constexpr SMaskVariant kInverseAlphaMask[] = {TINCTOR_NARROW_FAMILY(InverseAlphaMask)};
constexpr SMaskVariant kInverseAlphaInvertedMask[] = {TINCTOR_NARROW_FAMILY(InverseAlphaInvertedMask)};
#undef TINCTOR_WIDE_FAMILY
#undef TINCTOR_NARROW_FAMILY

template <class Fn>
bool Covers(const std::uint8_t* f, const SVariant<Fn>& v) {
  // The shift binds tighter than the mask, so this tests bit i of needs. A variant with needs 0
  // passes for every feature array.
  for (std::uint32_t i = 0; i < kCpuFeatureCount; ++i)
    if ((v.needs >> i & 1u) && !f[i]) return false;
  return true;
}

// The last row of every family needs nothing.
template <class Fn, std::size_t N>
Fn Select(const std::uint8_t* f, const SVariant<Fn> (&family)[N]) {
  for (const SVariant<Fn>& v : family)
    if (Covers(f, v)) return v.fn;
  // Not reached while the last row needs nothing, since the loop has then already returned that
  // same row; it gives the function a value on every path.
  return family[N - 1].fn;
}

// The table's row of a bound variant (every bound variant has one).
const SRowVariant* Find(MaskedBlendRowFn fn) {
  // The unary plus turns each array into a pointer so they can share one list. That drops the
  // length, so the 5 must equal the number of rows in the wide family macro.
  for (const SRowVariant* family : {+kPlain, +kAlpha, +kInverseAlpha})
    for (int i = 0; i < 5; ++i)
      if (family[i].fn == fn) return &family[i];
  return nullptr;
}
const SMaskVariant* Find(MaskedBlendRowMaskFn fn) {
  for (const SMaskVariant* family : {+kPlainMask, +kPlainInvertedMask})
    for (int i = 0; i < 5; ++i)
      if (family[i].fn == fn) return &family[i];
  // The narrow families hold four rows, hence a loop of their own; a bound of 5 would read past
  // their arrays.
  for (const SMaskVariant* family : {+kAlphaMask, +kAlphaInvertedMask, +kInverseAlphaMask, +kInverseAlphaInvertedMask})
    for (int i = 0; i < 4; ++i)
      if (family[i].fn == fn) return &family[i];
  return nullptr;
}

template <class F>
bool IsFused(F fn) {
  // The overload of Find follows the pointer type, so one template serves both kinds of row. A
  // pointer that is not in the table counts as not fused.
  const auto* v = Find(fn);
  return v && v->fused;
}

}  // namespace

MaskedBlendRowFn SelectMaskedBlendRow_Plain(const std::uint8_t* f) { return Select<MaskedBlendRowFn>(f, kPlain); }
MaskedBlendRowMaskFn SelectMaskedBlendRow_PlainMask(const std::uint8_t* f) {
  return Select<MaskedBlendRowMaskFn>(f, kPlainMask);
}
MaskedBlendRowMaskFn SelectMaskedBlendRow_PlainInvertedMask(const std::uint8_t* f) {
  return Select<MaskedBlendRowMaskFn>(f, kPlainInvertedMask);
}
MaskedBlendRowFn SelectMaskedBlendRow_Alpha(const std::uint8_t* f) { return Select<MaskedBlendRowFn>(f, kAlpha); }
MaskedBlendRowMaskFn SelectMaskedBlendRow_AlphaMask(const std::uint8_t* f) {
  return Select<MaskedBlendRowMaskFn>(f, kAlphaMask);
}
MaskedBlendRowMaskFn SelectMaskedBlendRow_AlphaInvertedMask(const std::uint8_t* f) {
  return Select<MaskedBlendRowMaskFn>(f, kAlphaInvertedMask);
}
MaskedBlendRowFn SelectMaskedBlendRow_InverseAlpha(const std::uint8_t* f) {
  return Select<MaskedBlendRowFn>(f, kInverseAlpha);
}
MaskedBlendRowMaskFn SelectMaskedBlendRow_InverseAlphaMask(const std::uint8_t* f) {
  return Select<MaskedBlendRowMaskFn>(f, kInverseAlphaMask);
}
MaskedBlendRowMaskFn SelectMaskedBlendRow_InverseAlphaInvertedMask(const std::uint8_t* f) {
  return Select<MaskedBlendRowMaskFn>(f, kInverseAlphaInvertedMask);
}

// A pointer that is not in the table, such as a scalar reference, reports 16.
std::uint32_t MaskedBlendRowAlignment(MaskedBlendRowFn fn) {
  const SRowVariant* v = Find(fn);
  return v ? v->alignment : 16;
}
std::uint32_t MaskedBlendRowAlignment(MaskedBlendRowMaskFn fn) {
  const SMaskVariant* v = Find(fn);
  return v ? v->alignment : 16;
}

namespace {

// Local to this file, so the group instantiated with it is a type of its own, distinct from one
// made with another file's tag.
struct RowTag {};
using Group = ResolveMaskedBlendRow<RowTag>;

bool Aligned(const void* p, std::uint32_t a) { return reinterpret_cast<std::uintptr_t>(p) % a == 0; }

// Runs the bound variant over the whole steps at the front of the row and a scalar reference over
// the rest. If either pointer is misaligned, bulk stays 0 and the reference does the whole row.
template <class K>
void RunPlain(MaskedBlendRowFn reference, MaskedBlendRowFn fused, float* dst, const float* other,
              std::uint32_t count, const float* op) {
  // Alignment against the variant bound, never against today's features.
  const MaskedBlendRowFn fn = K::Bind();
  const std::uint32_t align = MaskedBlendRowAlignment(fn);
  // The tail follows the bound variant's rounding, so a pixel's value does not depend on which
  // side of the split it falls.
  const MaskedBlendRowFn tail = IsFused(fn) ? fused : reference;
  std::uint32_t bulk = 0;
  // The mask works because align / 4 is a power of two. With count 13, alignment 32 gives 13 & ~7
  // = 8 and a tail of 5 pixels; alignment 16 gives 12 and a tail of 1.
  if (Aligned(dst, align) && Aligned(other, align)) bulk = count & ~(align / 4 - 1);
  // Skipped at zero so that the variant is never entered with an empty count; the tail may be, as
  // the references then loop zero times.
  if (bulk) fn(dst, other, bulk, op);
  tail(dst + 4 * bulk, other + 4 * bulk, count - bulk, op);
}

// Same split as RunPlain, with the mask's alignment tested too. The mask has one float per pixel
// against four in the rows, so it moves on by bulk where they move on by 4 * bulk.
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

// Maps the two codes to one of nine row families. A null mask is fine when maskCode is 0, since
// those cases do not pass it on.
void BlendPassRow(std::uint32_t modeCode, std::uint32_t maskCode, float* dst, const float* other,
                  const float* mask, std::uint32_t count, float opacity) {
  if (count == 0) return;
  // Codes above 1 all count as 2, which keeps the switch value within 0 to 8. For example modeCode
  // 5 and maskCode 1 give 2 * 3 + 1 = 7, inverse alpha with a mask.
  const std::uint32_t mode = modeCode > 1 ? 2 : modeCode;
  const std::uint32_t m = maskCode > 1 ? 2 : maskCode;
  // Points at the by-value parameter, so it is valid only until this call returns; the rows read
  // the opacity through it.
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

// Neither the SSE2 nor the AVX form touches the area, so it holds no register contents after a
// save.
void SaveXmmRegisters_SSE2(void*) {}
void RestoreXmmRegisters_SSE2(const void*) {}

SaveXmmRegistersFn SelectSaveXmmRegisters(const std::uint8_t* f) {
  return f[kCpuAVX] ? &SaveXmmRegisters_AVX : &SaveXmmRegisters_SSE2;
}
RestoreXmmRegistersFn SelectRestoreXmmRegisters(const std::uint8_t* f) {
  return f[kCpuAVX] ? &RestoreXmmRegisters_AVX : &RestoreXmmRegisters_SSE2;
}

namespace {
// One tag serves both the save and the restore: the function type and selector differ, so they are
// still two separate LazyKernel instantiations.
struct SaveTag {};
}  // namespace

void SaveXmmRegisters(void* area) { LazyKernel<SaveTag, SaveXmmRegistersFn, &SelectSaveXmmRegisters>::Call(area); }
void RestoreXmmRegisters(const void* area) {
  LazyKernel<SaveTag, RestoreXmmRegistersFn, &SelectRestoreXmmRegisters>::Call(area);
}

// Writes whole groups of 8 pixels, so the buffer must have room for count rounded up to 8, and for
// 8 pixels even when count is 0. A count of 9 sets alpha in 16 pixels.
void SetAlphaOne8(float* rgba, std::uint32_t count) {
  // All ones in the three colour lanes and zero in the alpha lane, so the AND clears alpha alone.
  const __m128 keep = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
  // The colour lanes are 0.0f, which is all zero bits, so the OR puts 1.0f in the cleared alpha
  // lane and leaves the colours bit for bit.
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
