// Offset and saturation-gain by luminance zone ("Offset(LMH)",
// "SaturationGain(LMH)") and inside the HLS range of a smoothed copy
// ("Offset(Range)", "SaturationGain(Range)").
#include "pass_blocks.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::Blocks;
using passes::kCoord;
using passes::kResult;
using passes::SetHlsConstants;
using passes::SetParameters;

// Fills 32 to 34 for the range passes, whose kernels never name them directly. The LMH offset pass
// keeps luma weights in 32, so a range pass takes its weights from a parameter instead.
void SetRangeConstants(CMvCPUShaderExecutor& e) {
  e.SetConstant4(32, -1, -1, 0, 0);
  e.SetConstant4(33, 1, 1, 0, 0);
  e.SetConstant4(34, -1, -1, 1, 1);
  SetHlsConstants(e);
}

// wL z0 + wM z1 + wH z2 (weights r2-r4) with the source alpha.
void Blend(const Blocks& o, const std::uint32_t z[3]) {
  // This product starts the sum in r5, and the next two steps add to it. r0 must still hold the
  // fetched pixel, since its alpha replaces the weighted one.
  o.Mul(5, z[0], 2);
  o.Mad(5, z[1], 3, 5);
  o.Mad(5, z[2], 4, 5);
  o.WriteMasked(5, 0, 4);
  o.Move(kResult, 5);
}

// The range mask R (r9) of the neighbourhood average around the pixel.
void Mask(const Blocks& o, std::uint32_t range, std::uint32_t average) {
  // Takes the source pixel's position, not r0, and leaves r0 alone, but overwrites r1 and r6 to
  // r9. Callers must put nothing they still need there.
  o.NeighbourAverage(1, 0, kCoord, average, average + 1, average + 2, average + 3);
  o.Hls(6, 7, 8, 1);
  o.RangeMask(9, 6, 7, 8, range, range + 1, range + 2);
}

// t (r10) = (saturation (c - Y) + Y) x gain, Y the luma of c by luminance.
void SaturationGain(const Blocks& o, std::uint32_t d, std::uint32_t saturation, std::uint32_t gain,
                    std::uint32_t y, std::uint32_t diff) {
  // Gain comes last, so it scales the luma too: c 0.6, Y 0.4, saturation 1.5 and gain 2 give 1.5 x
  // 0.2 + 0.4 = 0.7, then 1.4. Nothing clamps here.
  o.Mad(d, saturation, diff, y);
  o.Mul(d, d, gain);
}

}  // namespace

void CpuShaderSetup_OffsetLMH(CMvCPUShaderExecutor& e) {
  // List order fixes the registers, counted from 64: offsets 64 to 66, zone bounds 67 to 69.
  // Reordering the names means renumbering the kernel.
  SetParameters(e, {"offsetLow", "offsetMid", "offsetHigh", "rcpLowMid", "midHigh", "rcpOneMinusMidHigh"});
  e.SetConstant3(32, 0.299, 0.587, 0.114);
}

void CpuShaderKernel_OffsetLMH(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Dot3(1, 0, 32);
  o.ZoneWeights(2, 3, 4, 1, 67, 68, 69);
  // Each zone gets a fully offset copy before blending: c 0.4, offsets 0.1 and 0.2, weights 0.25,
  // 0.75 and 0 give 0.125 + 0.45 = 0.575.
  for (std::uint32_t k = 0; k < 3; ++k) o.Add(6 + k, 0, 64 + k);
  const std::uint32_t z[3] = {6, 7, 8};
  Blend(o, z);
}

void CpuShaderSetup_SaturationGainLMH(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"saturationLow", "saturationMid", "saturationHigh", "gainLow", "gainMid", "gainHigh",
                    "luminance", "rcpLowMid", "midHigh", "rcpOneMinusMidHigh"});
}

void CpuShaderKernel_SaturationGainLMH(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Dot3(1, 0, 70);
  o.ZoneWeights(2, 3, 4, 1, 71, 72, 73);
  o.Sub(9, 0, 1);
  // Y and c - Y are shared by the zones; only the settings move with k, so mid (k = 1) reads 65
  // and 68 into r7.
  for (std::uint32_t k = 0; k < 3; ++k) SaturationGain(o, 6 + k, 64 + k, 67 + k, 1, 9);
  const std::uint32_t z[3] = {6, 7, 8};
  Blend(o, z);
}

void CpuShaderSetup_OffsetRange(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"offset", "middleHLS", "toleranceHLS", "oneOverToleranceHLS", "center", "side", "corner",
                    "invSum"});
  SetRangeConstants(e);
}

void CpuShaderKernel_OffsetRange(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  Mask(o, 65, 68);
  o.Add(10, 0, 64);
  // The mask weighs the offset colour against the untouched source.
  o.Lerp(kResult, 9, 10, 0);
}

void CpuShaderSetup_SaturationGainRange(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"saturation", "gain", "luminance", "middleHLS", "toleranceHLS", "oneOverToleranceHLS",
                    "center", "side", "corner", "invSum"});
  SetRangeConstants(e);
}

void CpuShaderKernel_SaturationGainRange(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  Mask(o, 67, 70);
  // Must follow Mask, which used r1 for the average. From here r1 is the luma of the pixel itself,
  // not of its smoothed copy.
  o.Dot3(1, 0, 66);
  o.Sub(2, 0, 1);
  SaturationGain(o, 10, 64, 65, 1, 2);
  o.Lerp(10, 9, 10, 0);
  o.WriteMasked(10, 0, 4);
  o.Move(kResult, 10);
}

std::span<const SMvShaderPass> ShaderPasses_ZoneRange() {
  // kPassUnit0 makes Run fail the pass when unit 0 has no texture.
  static const SMvShaderPass passes[] = {
      {CMvString("Offset(LMH)").GetHash(true), &CpuShaderSetup_OffsetLMH, &CpuShaderKernel_OffsetLMH, kPassUnit0},
      {CMvString("SaturationGain(LMH)").GetHash(true), &CpuShaderSetup_SaturationGainLMH,
       &CpuShaderKernel_SaturationGainLMH, kPassUnit0},
      {CMvString("Offset(Range)").GetHash(true), &CpuShaderSetup_OffsetRange, &CpuShaderKernel_OffsetRange,
       kPassUnit0},
      {CMvString("SaturationGain(Range)").GetHash(true), &CpuShaderSetup_SaturationGainRange,
       &CpuShaderKernel_SaturationGainRange, kPassUnit0},
  };
  // The table is static, so the returned span stays valid after the call.
  return passes;
}

}  // namespace Tinctor
