// "SimpleGrading": the three-zone grading without the custom zone and the
// neighbourhood average (per-zone contrast and offset around 0.5, then a
// per-zone HLS shift, weighted by the source luminance's zones).
#include "pass_blocks.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {

using passes::Blocks;
using passes::kCoord;
using passes::kResult;

void CpuShaderSetup_SimpleGrading(CMvCPUShaderExecutor& e) {
  passes::SetParameters(
      e, {"contrastGainLow", "contrastGainMid", "contrastGainHigh", "offsetGainLow", "offsetGainMid", "offsetGainHigh",
          "shiftLoMidHi_H", "shiftLoMidHi_L", "shiftLoMidHi_S", "rcpLowMid", "midHigh", "rcpOneMinusMidHigh"});
  e.SetConstant4(32, 0.299, 0.587, 0.114, 1);
  passes::SetHueConstants(e, 33);
  passes::SetHlsConstants(e);
}

void CpuShaderKernel_SimpleGrading(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Dot3(1, 0, 32);  // Y
  o.ZoneWeights(2, 3, 4, 1, 73, 74, 75);
  o.Sub(5, 0, Blocks::kHalf);
  o.Mad(6, 5, 64, 67);
  o.Mad(7, 5, 65, 68);
  o.Mad(8, 5, 66, 69);
  o.Mul(9, 2, 6);
  o.Mad(9, 3, 7, 9);
  o.Mad(9, 4, 8, 9);  // p
  o.WriteMasked(9, 0, 4);
  o.Hls(10, 11, 12, 9);
  // Zone k is component k of the shift vectors; the fourth is never read.
  o.Add(24, 11, 71);
  o.Sat(24, 24);
  o.Add(25, 12, 72);
  o.Sat(25, 25);
  o.Add(26, 10, 70);
  o.Frc(26, 26);
  const std::uint32_t rgb[3] = {13, 14, 15};
  o.Hsl(rgb, 24, 25, 26, 33, 3);
  o.Mul(5, 2, 13);
  o.Mad(5, 3, 14, 5);
  o.Mad(5, 4, 15, 5);
  o.WriteMasked(5, 0, 4);
  o.Move(kResult, 5);
}

std::span<const SMvShaderPass> ShaderPasses_SimpleGrading() {
  static const SMvShaderPass passes[] = {
      {CMvString("SimpleGrading").GetHash(true), &CpuShaderSetup_SimpleGrading, &CpuShaderKernel_SimpleGrading,
       kPassUnit0},
  };
  return passes;
}

}  // namespace Tinctor
