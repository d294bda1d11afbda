#include <new>

#include "tinctor/framebuffer/RecipeBuilders.h"
#include "tinctor/framebuffer/RecipeKernels.h"
#include "tinctor/framebuffer/SampleFormat.h"
#include "tinctor/framebuffer/SampleTables.h"

namespace fastfb {
namespace {

CMvOpRecipe* NewRecipe() {
  auto* r = new (std::nothrow) CMvOpRecipe;
  if (r && !r->IsUsable()) {
    delete r;
    r = nullptr;
  }
  return r;
}

float Reciprocal(u32 max) { return float(1.0 / double(max)); }

void SetLaneFactors(CMvOpRecipe* r, float base, const float laneFactors[4]) {
  float f[4];
  for (int k = 0; k < 4; ++k) f[k] = laneFactors ? laneFactors[k] * base : base;
  r->SetBytes16(0, reinterpret_cast<const u8*>(f));
}

// Sets the table form: kernel, table address, unaligned source. False when
// the table cannot be built.
bool UseTable(CMvOpRecipe* r, OpKernel kernel, const void* table) {
  if (!table) return false;
  r->SetKernel(kernel);
  r->SetFirstU64(0, reinterpret_cast<u64>(table));
  r->unalignedInput = 1;
  return true;
}

// The low-bit rule of widening: shift left by d, all-ones below when the
// source is odd.
void SetWidening(CMvOpRecipe* r, u32 d) {
  r->BroadcastU16(0, u16((1u << d) - 1));
  r->SetFirstU64(1, d);
  r->BroadcastU16(2, 1);
}

}  // namespace

// Each pair takes its portable variant; the instruction-set variants join
// the choice here, reading the kernel feature set at every build.
CMvOpRecipe* BuildConvertDepthRecipe(u32 from, u32 to, const float laneFactors[4]) {
  if (!IsValidDepth(from) || !IsValidDepth(to) || from == to) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  const bool from16 = IsIntegerDepth16(from), to16 = IsIntegerDepth16(to);
  bool ok = true;
  if (from == kDepth8 && to == kDepthFloat) {
    SetLaneFactors(r, Reciprocal(255), laneFactors);
    r->SetUnits(2, 8);
    r->SetKernel(ConvertU8ToFloat_Portable);
  } else if (from16 && to == kDepthFloat) {
    SetLaneFactors(r, Reciprocal(MaxSampleValue(from)), laneFactors);
    r->SetUnits(4, 8);
    r->SetKernel(ConvertU16ToFloat_Portable);
  } else if (from == kDepthFloat && to == kDepth8) {
    r->BroadcastF32(0, 255.0f);
    r->BroadcastF32(1, 1.0f);
    r->SetUnits(8, 2);
    r->SetKernel(ConvertFloatToU8_Portable);
  } else if (from == kDepthFloat && to16) {
    r->BroadcastF32(0, float(MaxSampleValue(to)));
    r->BroadcastF32(1, 1.0f);
    r->SetUnits(8, 4);
    r->SetKernel(ConvertFloatToU16_Portable);
  } else if (from == kDepthFloat && to == kDepthHalf) {
    r->SetUnits(8, 4);
    r->SetKernel(ConvertFloatToHalf_Portable);
  } else if (from16 && to == kDepth8) {
    r->BroadcastU64(0, SampleBits(from) - 8);
    r->SetUnits(4, 2);
    r->SetKernel(ConvertU16ToU8_Portable);
  } else if (from == kDepth8 && to16) {
    SetWidening(r, SampleBits(to) - 8);
    r->SetUnits(2, 4);
    r->SetKernel(ConvertU8ToU16_Portable);
  } else if (from16 && to16) {
    r->SetUnits(4, 4);
    if (to > from) {
      r->SetFirstU64(0, SampleBits(from) - SampleBits(to));
      r->SetKernel(NarrowU16_Portable);
    } else {
      SetWidening(r, SampleBits(to) - SampleBits(from));
      r->SetKernel(WidenU16_Portable);
    }
  } else if (from == kDepthHalf && to == kDepthFloat) {
    r->SetUnits(4, 8);
    ok = UseTable(r, LookupU16ToF32, HalfToFloatTable());
  } else if (from == kDepthHalf && to == kDepth8) {
    r->SetUnits(4, 2);
    ok = UseTable(r, LookupU16ToU8, HalfTo8Table());
  } else if (from == kDepthHalf && to16) {
    r->SetUnits(4, 4);
    ok = UseTable(r, LookupU16ToU16, HalfToIntTable(to));
  } else if (from == kDepth8 && to == kDepthHalf) {
    r->SetUnits(2, 4);
    ok = UseTable(r, LookupU8ToU16, Byte8ToHalfTable());
  } else if (from16 && to == kDepthHalf) {
    r->SetUnits(4, 4);
    ok = UseTable(r, LookupU16ToU16, IntToHalfTable(from));
  } else {
    ok = false;
  }
  if (!ok) {
    delete r;
    return nullptr;
  }
  return r;
}

CMvOpRecipe* BuildLookupRecipe(const u16* table) {
  if (!table) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  r->SetUnits(4, 4);
  UseTable(r, LookupU16ToU16, table);
  return r;
}

}  // namespace fastfb
