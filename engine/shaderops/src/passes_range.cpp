// Range and convolution passes: one adjustment inside the HLS range of a
// smoothed copy ("Contrast(Range)", "Gain(Range)", "HLS(Range)",
// "GaussianBlur(Range)"), "Convolve" (3x3), and the separable 9-tap
// "ConvolveH" and "ConvolveV". Neighbour taps clamp to the image.
#include "pass_blocks.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::kCoord;
using passes::kResult;
using passes::SetHlsConstants;
using passes::SetHueConstants;
using passes::SetParameters;
using passes::kX;
using passes::kY;
using passes::Ops;

void SetNeighbourOffsets(CMvCPUShaderExecutor& e) {
  e.SetConstant4(32, -1, -1, 0, 0);
  e.SetConstant4(33, 1, 1, 0, 0);
  e.SetConstant4(34, -1, -1, 1, 1);
}

void SetNineTapOffsets(CMvCPUShaderExecutor& e, std::uint32_t base = 32) {
  e.SetConstant4(base, 1, -1, 2, 0);
  e.SetConstant4(base + 1, -2, 3, -3, 0);
  e.SetConstant4(base + 2, 4, -4, 0, 0);
}

// R (r9) of the neighbourhood average of unit 0 around r124; range
// parameters from `range`, average weights from `average`.
void Mask(const passes::Blocks& o, std::uint32_t range, std::uint32_t average) {
  o.NeighbourAverage(1, 0, kCoord, average, average + 1, average + 2, average + 3);
  o.Hls(6, 7, 8, 1);
  o.RangeMask(9, 6, 7, 8, range, range + 1, range + 2);
}

}  // namespace

void CpuShaderSetup_Convolve(CMvCPUShaderExecutor& e) {
  e.SetConstantFromVariable(64, "center");
  e.SetConstantFromVariable(65, "side");
  e.SetConstantFromVariable(66, "corner");
  e.SetConstantFromVariable(67, "invSum");
  SetNeighbourOffsets(e);
}

// N = invSum (center c + corner (four corners) + side (four sides)).
void CpuShaderKernel_Convolve(CMvCPUShaderExecutor& e) {
  const Ops o{e};
  o.Fetch(0, kCoord, 0);
  o.Mul(0, 0, 64);
  // r1: x-1, r2: x+1 (y unchanged); r3, r4: y-1, y+1 of each.
  o.Move(1, kCoord);
  o.AddComp(1, kX, kCoord, 32, kX);
  o.Move(2, kCoord);
  o.AddComp(2, kX, kCoord, 33, kX);
  o.Move(3, 1);
  o.AddComp(3, kY, kCoord, 32, kY);
  o.Fetch(5, 3, 0);  // (x-1, y-1)
  o.Move(3, 2);
  o.AddComp(3, kY, kCoord, 32, kY);
  o.Fetch(6, 3, 0);  // (x+1, y-1)
  o.Add(5, 5, 6);
  o.Move(3, 1);
  o.AddComp(3, kY, kCoord, 33, kY);
  o.Fetch(6, 3, 0);  // (x-1, y+1)
  o.Add(5, 5, 6);
  o.Move(3, 2);
  o.AddComp(3, kY, kCoord, 33, kY);
  o.Fetch(6, 3, 0);  // (x+1, y+1)
  o.Add(5, 5, 6);
  o.Mad(0, 5, 66, 0);
  o.Fetch(5, 1, 0);  // (x-1, y)
  o.Fetch(6, 2, 0);  // (x+1, y)
  o.Add(5, 5, 6);
  o.Move(3, kCoord);
  o.AddComp(3, kY, kCoord, 32, kY);
  o.Fetch(6, 3, 0);  // (x, y-1)
  o.Add(5, 5, 6);
  o.AddComp(3, kY, kCoord, 33, kY);
  o.Fetch(6, 3, 0);  // (x, y+1)
  o.Add(5, 5, 6);
  o.Mad(0, 5, 65, 0);
  o.Mul(kResult, 0, 67);
}

namespace {

void SetupNineTap(CMvCPUShaderExecutor& e) {
  e.SetConstantFromVariable(64, "w1");
  e.SetConstantFromVariable(65, "w2");
  e.SetConstantFromVariable(66, "w3");
  e.SetConstantFromVariable(67, "w4");
  e.SetConstantFromVariable(68, "invSum");
  SetNineTapOffsets(e);
}

// d = invSum (c + w1 (c+1 + c-1) + ... + w4 (c+4 + c-4)) of unit 0 along
// one axis; weights from r64, offsets from `offsets`; scratch r10-r13.
void NineTap(CMvCPUShaderExecutor& e, std::uint32_t d, std::uint32_t axis, std::uint32_t offsets = 32) {
  const Ops o{e};
  // (constant register, component) of the offsets +k and -k, k = 1..4.
  static constexpr std::uint32_t kPlus[4][2] = {{0, 0}, {0, 2}, {1, 1}, {2, 0}};
  static constexpr std::uint32_t kMinus[4][2] = {{0, 1}, {1, 0}, {1, 2}, {2, 1}};
  o.Fetch(10, kCoord, 0);
  o.Move(11, kCoord);
  for (std::uint32_t k = 0; k < 4; ++k) {
    o.AddComp(11, axis, kCoord, offsets + kPlus[k][0], kPlus[k][1]);
    o.Fetch(12, 11, 0);
    o.AddComp(11, axis, kCoord, offsets + kMinus[k][0], kMinus[k][1]);
    o.Fetch(13, 11, 0);
    o.Add(12, 12, 13);
    o.Mad(10, 12, 64 + k, 10);
  }
  o.Mul(d, 10, 68);
}

}  // namespace

void CpuShaderSetup_ConvolveH(CMvCPUShaderExecutor& e) { SetupNineTap(e); }
void CpuShaderKernel_ConvolveH(CMvCPUShaderExecutor& e) { NineTap(e, kResult, kX); }
void CpuShaderSetup_ConvolveV(CMvCPUShaderExecutor& e) { SetupNineTap(e); }
void CpuShaderKernel_ConvolveV(CMvCPUShaderExecutor& e) { NineTap(e, kResult, kY); }

void CpuShaderSetup_ContrastRange(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"negPivotCM1", "contrast", "middleHLS", "toleranceHLS", "oneOverToleranceHLS", "center", "side",
                    "corner", "invSum"});
  SetNeighbourOffsets(e);
  SetHlsConstants(e);
}

// mix(R, c contrast + negPivotCM1, c)
void CpuShaderKernel_ContrastRange(CMvCPUShaderExecutor& e) {
  const passes::Blocks o{e};
  o.Fetch(0, kCoord, 0);
  Mask(o, 66, 69);
  o.Mad(2, 0, 65, 64);
  o.Lerp(kResult, 9, 2, 0);
}

void CpuShaderSetup_GainRange(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"gain", "middleHLS", "toleranceHLS", "oneOverToleranceHLS", "center", "side", "corner", "invSum"});
  SetNeighbourOffsets(e);
  SetHlsConstants(e);
}

void CpuShaderKernel_GainRange(CMvCPUShaderExecutor& e) {
  const passes::Blocks o{e};
  o.Fetch(0, kCoord, 0);
  Mask(o, 65, 68);
  o.Mul(2, 0, 64);
  o.Lerp(kResult, 9, 2, 0);
}

void CpuShaderSetup_HLSRange(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"shift", "middleHLS", "toleranceHLS", "oneOverToleranceHLS", "center", "side", "corner", "invSum"});
  SetNeighbourOffsets(e);
  SetHueConstants(e, 35);
  SetHlsConstants(e);
}

// The source's hue, lightness and saturation shifted, recomposed as one
// zone, inside the range.
void CpuShaderKernel_HLSRange(CMvCPUShaderExecutor& e) {
  const passes::Blocks o{e};
  o.Fetch(0, kCoord, 0);
  Mask(o, 65, 68);
  o.Hls(2, 3, 4, 0);
  o.Broadcast(5, 64, 0);
  o.Add(2, 2, 5);
  o.Frc(2, 2);  // H'
  o.Broadcast(5, 64, 1);
  o.Add(3, 3, 5);
  o.Sat(3, 3);  // L'
  o.Broadcast(5, 64, 2);
  o.Add(4, 4, 5);
  o.Sat(4, 4);  // S'
  const std::uint32_t rgb[1] = {10};
  o.Hsl(rgb, 3, 4, 2, 35, 1);
  o.Lerp(11, 9, 10, 0);
  o.WriteMasked(11, 0, 4);
  o.Move(kResult, 11);
}

void CpuShaderSetup_GaussianBlurRange(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"w1", "w2", "w3", "w4", "invSum", "middleHLS", "toleranceHLS", "oneOverToleranceHLS", "center",
                    "side", "corner", "invSumRange"});
  SetNeighbourOffsets(e);
  SetNineTapOffsets(e, 35);
  SetHlsConstants(e);
}

// Unit 0 blurred along y where unit 1's HLS range selects it, unit 1 as it
// is elsewhere.
void CpuShaderKernel_GaussianBlurRange(CMvCPUShaderExecutor& e) {
  const passes::Blocks o{e};
  o.Fetch(0, passes::kCoord1, 1);
  o.NeighbourAverage(1, 1, passes::kCoord1, 72, 73, 74, 75);
  o.Hls(6, 7, 8, 1);
  o.RangeMask(9, 6, 7, 8, 69, 70, 71);
  NineTap(e, 2, kY, 35);
  o.Lerp(kResult, 9, 2, 0);
}

std::span<const SMvShaderPass> ShaderPasses_Convolution() {
  static const SMvShaderPass passes[] = {
      {CMvString("Convolve").GetHash(true), &CpuShaderSetup_Convolve, &CpuShaderKernel_Convolve, kPassUnit0},
      {CMvString("ConvolveH").GetHash(true), &CpuShaderSetup_ConvolveH, &CpuShaderKernel_ConvolveH, kPassUnit0},
      {CMvString("ConvolveV").GetHash(true), &CpuShaderSetup_ConvolveV, &CpuShaderKernel_ConvolveV, kPassUnit0},
      {CMvString("Contrast(Range)").GetHash(true), &CpuShaderSetup_ContrastRange, &CpuShaderKernel_ContrastRange,
       kPassUnit0},
      {CMvString("Gain(Range)").GetHash(true), &CpuShaderSetup_GainRange, &CpuShaderKernel_GainRange, kPassUnit0},
      {CMvString("HLS(Range)").GetHash(true), &CpuShaderSetup_HLSRange, &CpuShaderKernel_HLSRange, kPassUnit0},
      {CMvString("GaussianBlur(Range)").GetHash(true), &CpuShaderSetup_GaussianBlurRange,
       &CpuShaderKernel_GaussianBlurRange, kPassUnit0 | kPassUnit1},
  };
  return passes;
}

}  // namespace Tinctor
