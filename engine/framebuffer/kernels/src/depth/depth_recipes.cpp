/*
 * Builds the recipe for a depth conversion or a 16-bit table lookup. BuildConvertDepthRecipe
 * matches the pair of depths, fills the parameter slots, sets the input and output units and takes
 * the first kernel variant whose CPU feature is reported. The slot layout is a contract: a kernel
 * loads its values by slot number and type, so both sides must change together. Table forms store
 * an address in slot 0. A failed build frees the recipe and returns null.
 */
#include "../common/recipe_common.h"
#include "tinctor/framebuffer/RecipeBuilders.h"
#include "tinctor/framebuffer/RecipeKernels.h"
#include "tinctor/framebuffer/SampleFormat.h"
#include "tinctor/framebuffer/SampleTables.h"

namespace fastfb {
namespace {

// Divides in double and rounds once to float; 255 gives about 0.00392157.
float Reciprocal(u32 max) { return float(1.0 / double(max)); }

// Folds normalisation and the optional per-lane factor into one multiply per sample. Null
// laneFactors means base in all four lanes. The kernel applies lane k to samples k, k + 4, k + 8
// and so on; with base 1/255 and factor 2, a sample of 51 becomes 0.4.
void SetLaneFactors(CMvOpRecipe* r, float base, const float laneFactors[4]) {
  float f[4];
  for (int k = 0; k < 4; ++k) f[k] = laneFactors ? laneFactors[k] * base : base;
  r->SetBytes16(0, reinterpret_cast<const u8*>(f));
}

// Sets the table form: kernel, table address, unaligned source. False when
// the table cannot be built.
bool UseTable(CMvOpRecipe* r, OpKernel kernel, const void* table) {
  // Tested before anything is written, so a refused recipe keeps its state and the caller decides
  // what to free.
  if (!table) return false;
  r->SetKernel(kernel);
  // The slot holds the address, not the entries: the table must stay alive and in place as long as
  // the recipe can run.
  r->SetFirstU64(0, reinterpret_cast<u64>(table));
  r->unalignedInput = 1;
  return true;
}

// The low-bit rule of widening: shift left by d, all-ones below when the
// source is odd.
void SetWidening(CMvOpRecipe* r, u32 d) {
  // With d = 2 the fill is 3: 255 becomes 1020 | 3 = 1023, so full scale stays full scale, while
  // 254 becomes 1016 with no fill.
  r->BroadcastU16(0, u16((1u << d) - 1));
  r->SetFirstU64(1, d);
  r->BroadcastU16(2, 1);
}

}  // namespace

// The variant of each pair by the kernel features, first match wins; the
// half pairs without "F16C" go through the sample tables.
CMvOpRecipe* BuildConvertDepthRecipe(u32 from, u32 to, const float laneFactors[4]) {
  if (!IsValidDepth(from) || !IsValidDepth(to) || from == to) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  const CFeatures f;
  const bool from16 = IsIntegerDepth16(from), to16 = IsIntegerDepth16(to);
  bool ok = true;
  if (from == kDepth8 && to == kDepthFloat) {
    SetLaneFactors(r, Reciprocal(255), laneFactors);
    // The units follow the sample sizes, 2 for 8-bit, 4 for 16-bit and half, 8 for float, so this
    // pair grows by four.
    r->SetUnits(2, 8);
    r->SetKernel(f.Avx2()    ? ConvertU8ToFloat_AVX2
                 : f.Avx()   ? ConvertU8ToFloat_AVX
                 : f.Sse41() ? ConvertU8ToFloat_SSE41
                             : ConvertU8ToFloat_SSE2);
  } else if (from16 && to == kDepthFloat) {
    SetLaneFactors(r, Reciprocal(MaxSampleValue(from)), laneFactors);
    r->SetUnits(4, 8);
    r->SetKernel(f.Avx2() ? ConvertU16ToFloat_AVX2 : f.Avx() ? ConvertU16ToFloat_AVX : ConvertU16ToFloat_SSE2);
  } else if (from == kDepthFloat && to == kDepth8) {
    // Slot 0 is the scale and slot 1 the upper clamp, applied before scaling. An input of 0.5
    // gives 127.5, which rounds to the even 128; 1.7 is clamped to 1 and gives 255.
    r->BroadcastF32(0, 255.0f);
    r->BroadcastF32(1, 1.0f);
    r->SetUnits(8, 2);
    r->SetKernel(f.Avx2() ? ConvertFloatToU8_AVX2 : f.Avx() ? ConvertFloatToU8_AVX : ConvertFloatToU8_SSE2);
  } else if (from == kDepthFloat && to16) {
    r->BroadcastF32(0, float(MaxSampleValue(to)));
    r->BroadcastF32(1, 1.0f);
    r->SetUnits(8, 4);
    r->SetKernel(f.Avx2()    ? ConvertFloatToU16_AVX2
                 : f.Avx()   ? ConvertFloatToU16_AVX
                 : f.Sse41() ? ConvertFloatToU16_SSE41
                 : f.Ssse3() ? ConvertFloatToU16_SSSE3
                             : ConvertFloatToU16_SSE2);
  } else if (from == kDepthFloat && to == kDepthHalf) {
    // Takes no slots and no table: arithmetic kernels cover the CPUs without F16C as well.
    r->SetUnits(8, 4);
    r->SetKernel(f.Avx() ? (f.F16c() ? ConvertFloatToHalf_F16C : ConvertFloatToHalf_AVX) : ConvertFloatToHalf_SSE2);
  } else if (from16 && to == kDepth8) {
    // Keeps the top eight bits. A 10-bit source shifts by 2, so 1023 gives 255; a stray 1024 would
    // give 256, which the kernel saturates to 255.
    r->BroadcastU64(0, SampleBits(from) - 8);
    r->SetUnits(4, 2);
    r->SetKernel(f.Avx2() ? ConvertU16ToU8_AVX2 : ConvertU16ToU8_SSE2);
  } else if (from == kDepth8 && to16) {
    SetWidening(r, SampleBits(to) - 8);
    r->SetUnits(2, 4);
    r->SetKernel(f.Avx2() ? ConvertU8ToU16_AVX2 : f.Avx() ? ConvertU8ToU16_AVX : ConvertU8ToU16_SSE2);
  } else if (from16 && to16) {
    r->SetUnits(4, 4);
    if (to > from) {
      r->SetFirstU64(0, SampleBits(from) - SampleBits(to));
      r->SetKernel(f.Avx2() ? NarrowU16_AVX2 : NarrowU16_SSE2);
    } else {
      SetWidening(r, SampleBits(to) - SampleBits(from));
      r->SetKernel(f.Avx2() ? WidenU16_AVX2 : f.Avx() ? WidenU16_AVX : WidenU16_SSE2);
    }
  } else if (from == kDepthHalf && to == kDepthFloat) {
    r->SetUnits(4, 8);
    // Without F16C a table indexed by the half's 16 bits replaces the arithmetic.
    if (f.F16c())
      r->SetKernel(ConvertHalfToFloat_F16C);
    else
      ok = UseTable(r, LookupU16ToF32, HalfToFloatTable());
  } else if (from == kDepthHalf && to == kDepth8) {
    r->SetUnits(4, 2);
    if (f.F16c())
      r->SetKernel(f.Avx2() ? ConvertHalfToU8_F16CAVX2 : ConvertHalfToU8_F16C);
    else
      ok = UseTable(r, LookupU16ToU8, HalfTo8Table());
  } else if (from == kDepthHalf && to16) {
    r->SetUnits(4, 4);
    if (f.F16c()) {
      // Same slot layout as float to 16-bit: scale, then upper clamp. The table form below uses
      // slot 0 for its address instead, so the two setups must not be mixed.
      r->BroadcastF32(0, float(MaxSampleValue(to)));
      r->BroadcastF32(1, 1.0f);
      r->SetKernel(f.Avx2() ? ConvertHalfToU16_F16CAVX2 : ConvertHalfToU16_F16C);
    } else {
      ok = UseTable(r, LookupU16ToU16, HalfToIntTable(to));
    }
  } else if (from == kDepth8 && to == kDepthHalf) {
    r->SetUnits(2, 4);
    if (f.F16c())
      r->SetKernel(f.Avx2() ? ConvertU8ToHalf_F16CAVX2 : ConvertU8ToHalf_F16C);
    else
      ok = UseTable(r, LookupU8ToU16, Byte8ToHalfTable());
  } else if (from16 && to == kDepthHalf) {
    r->SetUnits(4, 4);
    if (f.F16c()) {
      // Normalises by the source's own maximum, so its full-scale value maps to 1.0.
      r->BroadcastF32(0, Reciprocal(MaxSampleValue(from)));
      r->SetKernel(f.Avx2() ? ConvertU16ToHalf_F16CAVX2 : ConvertU16ToHalf_F16C);
    } else {
      ok = UseTable(r, LookupU16ToU16, IntToHalfTable(from));
    }
  } else {
    ok = false;
  }
  // The recipe has no other owner yet, so it is freed here when a table is unavailable or the pair
  // matched no branch.
  if (!ok) {
    delete r;
    return nullptr;
  }
  return r;
}

// Wraps a caller's table in a 16-bit to 16-bit recipe. The kernel indexes with the whole 16-bit
// sample and does no range check, so the table needs 65536 entries unless the samples are known to
// be smaller. It is not freed here.
CMvOpRecipe* BuildLookupRecipe(const u16* table) {
  if (!table) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  r->SetUnits(4, 4);
  // The result can be dropped because a null table was refused above.
  UseTable(r, LookupU16ToU16, table);
  return r;
}

}  // namespace fastfb
