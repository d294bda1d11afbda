// Primary grading passes: "Grading", "Grading2" and "Grading3", a three-zone
// correction by luminance plus a custom zone chosen by an HLS range mask.
#include "pass_blocks.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::Blocks;
using passes::kCoord;
using passes::kResult;
using passes::SetHlsConstants;
using passes::SetHueConstants;
using passes::SetParameters;

// hueTables is set for the two kernels that rebuild colours from hue. Grading3 does not, and it
// takes its luma weights from a parameter instead of c35.
void SetCommonConstants(CMvCPUShaderExecutor& e, bool hueTables) {
  e.SetConstant4(32, -1, -1, 0, 0);
  e.SetConstant4(33, 1, 1, 0, 0);
  e.SetConstant4(34, -1, -1, 1, 1);
  if (hueTables) {
    e.SetConstant3(35, 0.299, 0.587, 0.114);
    SetHueConstants(e, 36);
  }
  SetHlsConstants(e);
}

// Registers of the kernels: c r0, N r1, Y r2, wL wM wH r3-r5, H L S r6-r8,
// R r9, 1 - R r10.
void Zones(const Blocks& o, std::uint32_t d, const std::uint32_t z[4]) {
  // d = (1 - R)(wL z0 + wM z1 + wH z2) + R z3
  o.Mul(d, z[0], 3);
  // d has already been written here while z[1] to z[3] are still to be read, so d must not be one
  // of those, nor a weight register.
  o.Mad(d, z[1], 4, d);
  o.Mad(d, z[2], 5, d);
  // Scales the three-zone sum before the custom zone is added. A sum of 0.5 with R = 0.5 and z3 =
  // 1 gives 0.25 + 0.5 = 0.75.
  o.Mul(d, d, 10);
  o.Mad(d, z[3], 9, d);
}

// Fills the shared register layout. The arguments weights, range and average are the first of 3, 3
// and 4 consecutive constants, so those parameters must stay adjacent in the setup lists. Zone
// weights come from the pixel's own luma, while the custom mask is judged on the neighbourhood
// average.
void Common(const Blocks& o, std::uint32_t lum, std::uint32_t weights, std::uint32_t range, std::uint32_t average) {
  o.Fetch(0, kCoord, 0);
  o.NeighbourAverage(1, 0, kCoord, average, average + 1, average + 2, average + 3);
  o.Dot3(2, 0, lum);
  o.ZoneWeights(3, 4, 5, 2, weights, weights + 1, weights + 2);
  o.Hls(6, 7, 8, 1);
  o.RangeMask(9, 6, 7, 8, range, range + 1, range + 2);
  o.Sub(10, Blocks::kOne, 9);
}

// t_k = (p - 0.5) contrast_k + offset_k into t[0..3].
void Contrast(const Blocks& o, std::uint32_t p, const std::uint32_t t[4]) {
  // The 0.5 is not added back, so a neutral setting is contrast 1 with offset 0.5. r11 is scratch
  // here.
  o.Sub(11, p, Blocks::kHalf);
  for (std::uint32_t k = 0; k < 4; ++k) o.Mad(t[k], 11, 64 + k, 68 + k);
}

// The order is the register map: contrast from c64, offsets from c68, shifts from c72, zone limits
// from c75, HLS range from c78, averaging weights from c81. Moving a name breaks the numbers in
// the kernels.
constexpr std::initializer_list<const char*> kGradingParameters = {
    "contrastGainLow", "contrastGainMid", "contrastGainHigh", "contrastGainCustom", "offsetGainLow",
    "offsetGainMid", "offsetGainHigh", "offsetGainCustom", "shiftLoMidHiCu_H", "shiftLoMidHiCu_L",
    "shiftLoMidHiCu_S", "rcpLowMid", "midHigh", "rcpOneMinusMidHigh", "middleHLS", "toleranceHLS",
    "oneOverToleranceHLS", "center", "side", "corner", "invSum"};

}  // namespace

void CpuShaderSetup_Grading(CMvCPUShaderExecutor& e) {
  SetParameters(e, kGradingParameters);
  SetCommonConstants(e, true);
}
void CpuShaderSetup_Grading2(CMvCPUShaderExecutor& e) { CpuShaderSetup_Grading(e); }

void CpuShaderKernel_Grading(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  Common(o, 35, 75, 78, 81);
  const std::uint32_t t[4] = {12, 13, 14, 15};
  Contrast(o, 0, t);
  // Contrast comes first and the HLS shift then works on its result. Both blends use the weights
  // and mask of the original pixel, so r6 to r8 may be overwritten afterwards.
  Zones(o, 11, t);
  o.WriteMasked(11, 0, 4);
  o.Hls(6, 7, 8, 11);
  const std::uint32_t rgb[4] = {12, 13, 14, 15};
  o.ZoneRecompose(rgb, 6, 7, 8, 72, 73, 74, 36);
  Zones(o, 11, rgb);
  o.WriteMasked(11, 0, 4);
  o.Move(kResult, 11);
}

void CpuShaderKernel_Grading2(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  Common(o, 35, 75, 78, 81);
  // Replaces the HLS of the average, left by the shared part, with that of the pixel itself. The
  // mask in r9 has already been derived. Here the HLS shift precedes contrast, the reverse of
  // Grading.
  o.Hls(6, 7, 8, 0);
  const std::uint32_t rgb[4] = {12, 13, 14, 15};
  o.ZoneRecompose(rgb, 6, 7, 8, 72, 73, 74, 36);
  Zones(o, 1, rgb);
  o.WriteMasked(1, 0, 4);
  Contrast(o, 1, rgb);
  Zones(o, 11, rgb);
  o.WriteMasked(11, 0, 4);
  o.Move(kResult, 11);
}

void CpuShaderSetup_Grading3(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"contrastGainLow", "contrastGainMid", "contrastGainHigh", "contrastGainCustom",
                    "offsetGainMPivotCGLow", "offsetGainMPivotCGMid", "offsetGainMPivotCGHigh",
                    "offsetGainMPivotCGCustom", "rcpLowMid", "midHigh", "rcpOneMinusMidHigh", "middleHLS",
                    "toleranceHLS", "oneOverToleranceHLS", "saturation", "luminance", "center", "side", "corner",
                    "invSum"});
  SetCommonConstants(e, false);
}

void CpuShaderKernel_Grading3(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  Common(o, 79, 72, 75, 80);
  o.Sub(11, 0, 2);  // d = c - Y
  const std::uint32_t t[4] = {12, 13, 14, 15};
  // Per zone: saturation about the luma, then contrast and offset. No pivot is subtracted, so the
  // offset must include it. Contrast 1.5 with offset -0.25 turns 0.7 into 0.8, as (0.7 - 0.5) x
  // 1.5 + 0.5 would.
  for (std::uint32_t k = 0; k < 4; ++k) {
    o.Broadcast(t[k], 78, k);
    o.Mad(t[k], t[k], 11, 2);
    o.Mad(t[k], t[k], 64 + k, 68 + k);
  }
  // r11 held c - Y for the loop and can be reused as the target now that the four zone colours are
  // complete.
  Zones(o, 11, t);
  o.WriteMasked(11, 0, 4);
  o.Move(kResult, 11);
}

std::span<const SMvShaderPass> ShaderPasses_Primary() {
  static const SMvShaderPass passes[] = {
      {CMvString("Grading").GetHash(true), &CpuShaderSetup_Grading, &CpuShaderKernel_Grading, kPassUnit0},
      {CMvString("Grading2").GetHash(true), &CpuShaderSetup_Grading2, &CpuShaderKernel_Grading2, kPassUnit0},
      {CMvString("Grading3").GetHash(true), &CpuShaderSetup_Grading3, &CpuShaderKernel_Grading3, kPassUnit0},
  };
  return passes;
}

}  // namespace Tinctor
