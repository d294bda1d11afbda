// Three-zone passes: "Gain(LMH)", "Contrast(LMH)" and "HLS(LMH)", one
// adjustment with low, mid and high settings blended by the zone weights
// of the source's Rec. 601 luma.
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

// c r0, Y r1, wL wM wH r2-r4.
void Start(const Blocks& o, std::uint32_t weights) {
  o.Fetch(0, kCoord, 0);
  o.Dot3(1, 0, 32);
  o.ZoneWeights(2, 3, 4, 1, weights, weights + 1, weights + 2);
}

// wL z0 + wM z1 + wH z2 with the source alpha, into the result.
void Blend(const Blocks& o, const std::uint32_t z[3]) {
  o.Mul(5, z[0], 2);
  o.Mad(5, z[1], 3, 5);
  o.Mad(5, z[2], 4, 5);
  o.WriteMasked(5, 0, 4);
  o.Move(kResult, 5);
}

}  // namespace

void CpuShaderSetup_GainLMH(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"gainLow", "gainMid", "gainHigh", "rcpLowMid", "midHigh", "rcpOneMinusMidHigh"});
  e.SetConstant3(32, 0.299, 0.587, 0.114);
}

void CpuShaderKernel_GainLMH(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  Start(o, 67);
  for (std::uint32_t k = 0; k < 3; ++k) o.Mul(6 + k, 0, 64 + k);
  const std::uint32_t z[3] = {6, 7, 8};
  Blend(o, z);
}

void CpuShaderSetup_ContrastLMH(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"negPivotLowCM1", "negPivotMidCM1", "negPivotHighCM1", "contrastLow", "contrastMid",
                    "contrastHigh", "rcpLowMid", "midHigh", "rcpOneMinusMidHigh"});
  e.SetConstant3(32, 0.299, 0.587, 0.114);
}

void CpuShaderKernel_ContrastLMH(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  Start(o, 70);
  for (std::uint32_t k = 0; k < 3; ++k) o.Mad(6 + k, 0, 67 + k, 64 + k);
  const std::uint32_t z[3] = {6, 7, 8};
  Blend(o, z);
}

void CpuShaderSetup_HLSLMH(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"shiftLoMidHi_H", "shiftLoMidHi_L", "shiftLoMidHi_S", "rcpLowMid", "midHigh",
                    "rcpOneMinusMidHigh"});
  e.SetConstant3(32, 0.299, 0.587, 0.114);
  SetHueConstants(e, 33);
  SetHlsConstants(e);
}

void CpuShaderKernel_HLSLMH(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  Start(o, 67);
  o.Hls(9, 10, 11, 0);
  o.Add(12, 10, 65);
  o.Sat(12, 12);  // L per zone
  o.Add(13, 11, 66);
  o.Sat(13, 13);  // S per zone
  o.Add(14, 9, 64);
  o.Frc(14, 14);  // H per zone
  const std::uint32_t rgb[3] = {6, 7, 8};
  o.Hsl(rgb, 12, 13, 14, 33, 3);
  Blend(o, rgb);
}

std::span<const SMvShaderPass> ShaderPasses_ThreeZone() {
  static const SMvShaderPass passes[] = {
      {CMvString("Gain(LMH)").GetHash(true), &CpuShaderSetup_GainLMH, &CpuShaderKernel_GainLMH, kPassUnit0},
      {CMvString("Contrast(LMH)").GetHash(true), &CpuShaderSetup_ContrastLMH, &CpuShaderKernel_ContrastLMH,
       kPassUnit0},
      {CMvString("HLS(LMH)").GetHash(true), &CpuShaderSetup_HLSLMH, &CpuShaderKernel_HLSLMH, kPassUnit0},
  };
  return passes;
}

}  // namespace Tinctor
