// Simple adjustment passes: gain, gamma, contrast, an HLS shift, bleach
// bypass, colour to alpha, an HDR layer, a hue-dependent saturation curve,
// the floating-window mask, a red-channel readout and the pattern that
// stands in for a texture that failed to load.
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

// The result is d with the source alpha.
void Out(const Blocks& o, std::uint32_t d) {
  // Overwrites the alpha of d itself, and needs r0 to hold the fetched source still, so a kernel
  // that ends here must not reuse r0 as scratch.
  o.WriteMasked(d, 0, 4);
  o.Move(kResult, d);
}

}  // namespace

void CpuShaderSetup_Gain(CMvCPUShaderExecutor& e) { SetParameters(e, {"gain"}); }
void CpuShaderKernel_Gain(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  // Alpha is multiplied too, by the fourth component of gain, because the result does not go
  // through Out.
  o.Mul(kResult, 0, 64);
}

void CpuShaderSetup_Gamma(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"gamma"});
  e.SetConstant4(32, -1, -1, -1, 1);
}
void CpuShaderKernel_Gamma(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  // Odd-symmetric power: the sign is kept in r1 and the power is taken of the magnitude, since a
  // negative base has no real power for a fractional exponent. With gamma 0.5, -0.25 becomes 0.25,
  // then 0.5, then -0.5.
  o.Select(1, 0, 32, Blocks::kOne);
  o.Abs(2, 0);
  for (std::uint32_t c = 0; c < 3; ++c) o.F(kShaderOpPowComponent, o.C(2, c), o.C(2, c), o.C(64, c));
  o.Mul(2, 2, 1);
  Out(o, 2);
}

void CpuShaderSetup_Contrast(CMvCPUShaderExecutor& e) { SetParameters(e, {"negPivotCM1", "contrast"}); }
void CpuShaderKernel_Contrast(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  // A contrast of 1.5 with an addend of -0.25 leaves 0.5 where it is and moves 0.7 to 0.8. Alpha
  // goes through the same Mad.
  o.Mad(kResult, 0, 65, 64);
}

void CpuShaderSetup_HLS(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"shift"});
  e.SetConstant4(32, -0.5, -0.3333333333, -0.6666666667, 0);
  e.SetConstant4(33, 6, -6, -6, 6);
  e.SetConstant4(34, -1, 2, 2, -1);
  SetHlsConstants(e);
}
void CpuShaderKernel_HLS(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Hls(1, 2, 3, 0);
  // The shift holds hue, lightness and saturation in x, y and z. Hue is cyclic and wraps through
  // Frc, so 0.9 + 0.2 gives 0.1, while lightness and saturation are clamped and 0.9 + 0.2 gives 1.
  o.Broadcast(4, 64, 0);
  o.Add(1, 1, 4);
  o.Frc(1, 1);
  o.Broadcast(4, 64, 1);
  o.Add(2, 2, 4);
  o.Sat(2, 2);
  o.Broadcast(4, 64, 2);
  o.Add(3, 3, 4);
  o.Sat(3, 3);
  const std::uint32_t rgb[1] = {5};
  // Hsl takes lightness, saturation and then hue, which is not the order in which Hls delivered
  // them. The 32 is the start of the hue constants from the setup.
  o.Hsl(rgb, 2, 3, 1, 32, 1, true);
  Out(o, 5);
}

void CpuShaderSetup_bleachBypass(CMvCPUShaderExecutor& e) { SetParameters(e, {"saturation", "gain", "luminance"}); }
void CpuShaderKernel_bleachBypass(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Dot3(1, 0, 66);  // Y
  o.Mul(2, 1, 1);    // Y^2
  // The result is gain * Y * mix(Y, c) by saturation, built from c * Y and Y^2. For c = 0.8, Y =
  // 0.5, saturation 0.5 and gain 2: (0.4 - 0.25) * 0.5 + 0.25 = 0.325, then 0.65.
  o.Mul(3, 0, 1);
  o.Sub(3, 3, 2);
  o.Mad(3, 3, 64, 2);
  o.Mul(3, 3, 65);
  Out(o, 3);
}

void CpuShaderSetup_ColorToAlpha(CMvCPUShaderExecutor& e) { SetParameters(e, {"desatCoeffs"}); }
void CpuShaderKernel_ColorToAlpha(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Move(1, 0);
  // A four-component dot, so the source alpha counts too, weighted by the fourth coefficient. RGB
  // passes through unchanged.
  o.F(kShaderOpDot4Component, o.C(1, 3), o.R(0), o.R(64));
  o.F(kShaderOpSaturateComponent, o.C(1, 3), o.C(1, 3));
  o.Move(kResult, 1);
}

void CpuShaderSetup_HDRLayer(CMvCPUShaderExecutor& e) { SetParameters(e, {"newAlpha", "gain"}); }
void CpuShaderKernel_HDRLayer(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Mul(1, 0, 65);
  o.Broadcast(2, 64, 0);
  // Replaces the alpha after the Mul, so neither the source alpha nor the fourth component of gain
  // reaches the output.
  o.WriteMasked(1, 2, 4);
  o.Move(kResult, 1);
}

void CpuShaderSetup_HueSatCurve(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"luminance", "rangeScaleOffset"});
  e.SetConstant4(32, 0.999755859375, 0.00048828125, 0, 1);
  SetHlsConstants(e);
}
void CpuShaderKernel_HueSatCurve(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Hls(1, 2, 3, 0);
  o.Broadcast(4, 32, 0);
  o.Broadcast(5, 32, 1);
  o.Mad(4, 1, 4, 5);  // u
  o.Move(6, 111);     // (., 0.0625)
  o.WriteMasked(6, 4, 1);
  // Reads unit 2 directly, so the table entry for this pass must keep bit 2 in its unit mask.
  e.Op<ShaderTexOpFn>(kShaderOpSampleRowLinear2D)(o.R(7), o.R(6), e.texturePtr[2]);
  o.Broadcast(7, 7, 0);
  o.Broadcast(8, 65, 0);
  o.Broadcast(9, 65, 1);
  o.Mad(7, 7, 8, 9);  // f
  o.Dot3(8, 0, 64);   // Y
  o.Sub(9, 0, 8);
  // Scales the distance from grey: f = 0 gives Y, f = 1 leaves the colour as it is, and Y = 0.4, c
  // = 0.6, f = 1.5 gives 0.7.
  o.Mad(9, 9, 7, 8);
  Out(o, 9);
}

void CpuShaderSetup_FloatingWindow(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"windowYW", "windowXZ", "rcpHeightAA"});
}
void CpuShaderKernel_FloatingWindow(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Broadcast(1, kCoord, 1);
  o.Broadcast(2, 66, 0);
  o.Mul(1, 1, 2);          // t
  // The window edges are slanted: each is interpolated by the row, from windowXZ at t = 0 to
  // windowYW at t = 1.
  o.Lerp(2, 1, 64, 65);    // e
  o.Broadcast(3, kCoord, 0);
  o.Sub(3, 3, 2);
  o.Mul(3, 3, 66);
  o.Sat(3, 3);  // m
  // Coverage is the ramp at edge y minus the ramp at edge z. With edges at 100 and 500 and a slope
  // of 1, x = 300 gives 1 - 0 = 1, x = 100.5 gives 0.5 and x = 600 gives 1 - 1 = 0. Crossed edges
  // would go negative, which the saturate turns into 0.
  o.F(kShaderOpSubComponent, o.C(4, 0), o.C(3, 1), o.C(3, 2));
  o.F(kShaderOpSaturateComponent, o.C(4, 0), o.C(4, 0));
  o.Broadcast(4, 4, 0);
  o.Mul(5, 0, 4);
  Out(o, 5);
}

void CpuShaderSetup_RedToGray(CMvCPUShaderExecutor& e) {
  e.SetConstantScalar(32, 1000);
  e.SetConstantScalar(33, 0.001);
}
void CpuShaderKernel_RedToGray(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Broadcast(1, 0, 0);
  // Maps red 1000 to 0, 1500 to 0.5 and 2000 to 1; values outside that span are not clamped here.
  o.Sub(1, 1, 32);
  o.Mul(1, 1, 33);
  Out(o, 1);
}

void CpuShaderSetup_MORVEK_BadTexture(CMvCPUShaderExecutor& e) {
  e.SetConstantScalar(32, 0.03125);
  e.SetConstantScalar(33, 0.015625);
}
void CpuShaderKernel_MORVEK_BadTexture(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  // Cells are 32 pixels wide. Halving the cell index, taking the fraction and doubling gives its
  // parity: x = 40 is in cell 1, so 0.5 and then 1.
  o.Mul(1, kCoord, 32);
  o.F(kShaderOpFloor, o.R(1), o.R(1));
  o.Mul(1, 1, Blocks::kHalf);
  o.Frc(1, 1);
  o.Mul(1, 1, Blocks::kTwo);  // cell parities
  // k is 1 where the two parities differ and 0 where they agree, which makes the checkerboard.
  // Cells with k = 0 end up pure red because v is 0 there.
  o.F(kShaderOpSubComponent, o.C(2, 0), o.C(1, 0), o.C(1, 1));
  o.F(kShaderOpAbsComponent, o.C(2, 0), o.C(2, 0));
  o.Broadcast(2, 2, 0);  // k
  o.Mul(3, kCoord, 33);
  o.Frc(3, 3);
  o.Dot3(4, 3, Blocks::kOne);
  o.Mul(4, 4, 2);  // v
  o.WriteMasked(4, Blocks::kOne, 7);  // (1, v, v, 1)
  o.Move(kResult, 4);
}

std::span<const SMvShaderPass> ShaderPasses_Simple() {
  // The local static is built on the first call and outlives it, so the returned span stays valid.
  // BadTexture has unit mask 0 because its kernel derives everything from the coordinate.
  static const SMvShaderPass passes[] = {
      {CMvString("Gain").GetHash(true), &CpuShaderSetup_Gain, &CpuShaderKernel_Gain, kPassUnit0},
      {CMvString("Gamma").GetHash(true), &CpuShaderSetup_Gamma, &CpuShaderKernel_Gamma, kPassUnit0},
      {CMvString("Contrast").GetHash(true), &CpuShaderSetup_Contrast, &CpuShaderKernel_Contrast, kPassUnit0},
      {CMvString("HLS").GetHash(true), &CpuShaderSetup_HLS, &CpuShaderKernel_HLS, kPassUnit0},
      {CMvString("bleachBypass").GetHash(true), &CpuShaderSetup_bleachBypass, &CpuShaderKernel_bleachBypass,
       kPassUnit0},
      {CMvString("ColorToAlpha").GetHash(true), &CpuShaderSetup_ColorToAlpha, &CpuShaderKernel_ColorToAlpha,
       kPassUnit0},
      {CMvString("HDRLayer").GetHash(true), &CpuShaderSetup_HDRLayer, &CpuShaderKernel_HDRLayer, kPassUnit0},
      {CMvString("HueSatCurve").GetHash(true), &CpuShaderSetup_HueSatCurve, &CpuShaderKernel_HueSatCurve,
       kPassUnit0 | 1u << 2},
      {CMvString("FloatingWindow").GetHash(true), &CpuShaderSetup_FloatingWindow, &CpuShaderKernel_FloatingWindow,
       kPassUnit0},
      {0x0E8D0B34u, &CpuShaderSetup_RedToGray, &CpuShaderKernel_RedToGray, kPassUnit0},
      {CMvString("MORVEK.BadTexture").GetHash(true), &CpuShaderSetup_MORVEK_BadTexture,
       &CpuShaderKernel_MORVEK_BadTexture, 0},
  };
  return passes;
}

}  // namespace Tinctor
