// Colour-panel basic corrections: "MnColor.BasicCorrection" (tone stages
// as gain and offset curves with linear extensions) and
// "MnColor.BasicCorrection2" (tone curves through the hue-preserving
// remap), both with highlight compression, white balance and saturation.
#include "pass_blocks_panel.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::kCoord;
using passes::kResult;
using passes::PanelBlocks;
using passes::Ref;

// Indices into passFlags. Setup, BasicUnits and the kernels all branch on them, so a flag tested
// in a kernel needs its constants loaded under a matching condition in setup.
enum : std::uint32_t { kHdr = 0, kBalance, kTone1, kTone2, kSatCurve, kSatValue, kHighlight };

// Null flags count as all stages off.
bool Flag(const CMvCPUShaderExecutor& e, std::uint32_t k) { return e.passFlags && e.passFlags[k]; }
bool AnyOf(const CMvCPUShaderExecutor& e, std::initializer_list<std::uint32_t> ks) {
  for (std::uint32_t k : ks)
    if (Flag(e, k)) return true;
  return false;
}

// Unit 2 is read by the curve stages (the first only outside HDR mode).
std::uint8_t BasicUnits(const CMvCPUShaderExecutor& e) {
  // In HDR mode the first tone stage is only a multiplication by HDRExp, so it needs no curve
  // texture.
  return (Flag(e, kTone1) && !Flag(e, kHdr)) || Flag(e, kTone2) || Flag(e, kSatCurve) ? 1u << 2 : 0u;
}

// Tone step of the first pass on v (r1): curve gain and offset in
// components g, g + 1 of the row-0.25 texel, lines from ExposureMin (r67)
// and ExposureMax (r68) components g, g + 1.
void ToneStep(const PanelBlocks& o, std::uint32_t g) {
  // One luma drives the lookup for all three channels, so they share the same gain and offset.
  o.Dot3(2, 1, 66);
  o.Encode(2, 2, 32);
  o.Broadcast(2, 2, 0);
  // Scales x and sets the row in one step: 33.y is 0, so y always becomes 0.25. A luma of 0
  // samples at (0.00048828125, 0.25).
  o.Mad(2, 2, 33, 34);
  o.Tex2D(3, 2, 2);  // T
  o.Broadcast(4, 3, g);
  o.Broadcast(5, 3, g + 1);
  o.Mad(4, 4, 1, 5);  // q
  // Floor correction towards the luma.
  o.Min3(5, 4);
  o.Dot3(6, 4, 66);
  o.Sat(6, 6);  // Yq
  o.Sub(7, 6, 5);
  o.Broadcast(8, 38, 0);
  // For a grey q the luma equals the minimum; the tiny lower bound keeps the reciprocal finite.
  o.Max(7, 7, 8);
  o.Rcp(7, 7);
  o.Max(7, 7, PanelBlocks::kZero);
  o.Sat(5, 5);
  o.Sub(5, 6, 5);
  // k = (Yq - sat(min)) / (Yq - min). It is 1 while the minimum lies between 0 and a distinct Yq;
  // a minimum of -0.1 with Yq = 0.3 gives 0.3 / 0.4 = 0.75, which pulls the lowest channel to
  // exactly 0.
  o.Mul(7, 7, 5);  // k
  o.Sub(5, 4, 6);
  o.Mad(4, 5, 7, 6);
  // The linear extensions by the input.
  o.Broadcast(5, 67, g);
  o.Broadcast(6, 67, g + 1);
  o.Mad(5, 5, 1, 6);
  // Chosen per channel by the input, not by q: below 0 the ExposureMin line applies, from 1
  // upwards the ExposureMax line, and the curve holds only between.
  o.Select(4, 1, 5, 4);
  o.Broadcast(5, 68, g);
  o.Broadcast(6, 68, g + 1);
  o.Mad(5, 5, 1, 6);
  o.Sub(6, 1, PanelBlocks::kOne);
  o.Select(4, 6, 4, 5);
  o.Move(1, 4);
}

// Tone step of the second pass on v (r1): curve component k of row 0.5 per
// channel, the overshoot added (scaled by `scale`.x where v >= 0 unless
// scale is 0), then the hue-preserving remap.
void CurveStep(const PanelBlocks& o, std::uint32_t k, std::uint32_t scale) {
  o.Sat(2, 1);
  // The part of v outside 0 to 1, which the table cannot carry: 1.3 gives 0.3 and -0.2 gives -0.2.
  o.Sub(2, 1, 2);  // o
  if (scale) {
    o.Broadcast(3, scale, 0);
    o.Mul(3, 3, 2);
    // Only the overshoot above the range is scaled; negative channels keep theirs as it is.
    o.Select(2, 1, 2, 3);
  }
  o.Encode(3, 1, 32);
  for (std::uint32_t c = 0; c < 3; ++c) {
    // The table is indexed by x, so each channel needs its own lookup, and only component k of the
    // texel is kept.
    o.Broadcast(4, 3, c);
    o.Mad(4, 4, 39, 40);
    o.Tex2D(5, 4, 2);
    o.F(kShaderOpMoveComponent, o.C(6, c), o.C(5, k));
  }
  o.Add(6, 6, 2);
  o.Remap(1, 1, 6, 38);
}

}  // namespace

void CpuShaderSetup_MnColor_BasicCorrection(CMvCPUShaderExecutor& e) {
  if (Flag(e, kBalance)) e.SetConstantFromVariable(64, "tempTint");
  if (Flag(e, kSatValue)) e.SetConstantFromVariable(65, "Saturation");
  if (AnyOf(e, {kTone1, kTone2, kSatCurve, kSatValue})) e.SetConstantFromVariable(66, "lumaCoeff");
  // The highlight stage needs ExposureMax even with both tone stages off, as its pivot is built
  // from z and w.
  if (AnyOf(e, {kTone1, kTone2, kHighlight}))
    e.SetConstantFromVariable(67, "ExposureMin"), e.SetConstantFromVariable(68, "ExposureMax");
  if (Flag(e, kHdr) && AnyOf(e, {kTone2, kHighlight})) e.SetConstantFromVariable(69, "prePostScale");
  if (Flag(e, kHdr) && Flag(e, kTone1)) e.SetConstantFromVariable(70, "HDRExp");
  if (Flag(e, kHighlight)) e.SetConstantFromVariable(71, "Specular");
  // 1 / 2.2, the exponent for encoding before a table lookup.
  e.SetConstantScalar(32, 0.454545454545);
  e.SetConstant4(33, 0.999755859375, 0, 0, 1);
  e.SetConstant4(34, 0.00048828125, 0.25, 0, 1);
  e.SetConstantScalar(35, 0.8);
  e.SetConstantScalar(36, 5.0);
  e.SetConstantScalar(37, 0.1);
  e.SetConstantScalar(38, 1e-10);
  // Offset and row for the saturation stage; its curve is in row 0.75, apart from the tone row at
  // 0.25.
  e.SetConstant4(39, 0.00048828125, 0.75, 0, 1);
}

void CpuShaderKernel_MnColor_BasicCorrection(CMvCPUShaderExecutor& e) {
  const PanelBlocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Move(1, 0);
  const bool hdr = o.Flag(kHdr);
  if (o.Flag(kTone1)) {
    if (hdr) {
      o.Broadcast(2, 70, 0);
      o.Mul(1, 1, 2);
    } else {
      ToneStep(o, 0);
    }
  }
  if (o.Flag(kTone2) || o.Flag(kHighlight)) {
    if (hdr) {
      o.Broadcast(2, 69, 0);
      o.Mul(1, 1, 2);
    }
    // The weight is taken before the tone step changes v and is used after it, so r9 has to
    // survive ToneStep, which works in r1 to r8.
    if (o.Flag(kHighlight)) o.Highlight(9, 1, 35, 36);
    if (o.Flag(kTone2)) ToneStep(o, 2);
    if (o.Flag(kHighlight)) {
      o.Broadcast(2, 37, 0);
      o.Broadcast(3, 35, 0);
      o.Mad(2, 2, 9, 3);  // 0.8 + 0.1 w
      // Gain plus offset of the second stage's upper line is its output for an input of 1, so the
      // pivot t moves with the toned white.
      o.Broadcast(3, 68, 2);
      o.Broadcast(4, 68, 3);
      o.Add(3, 3, 4);
      o.Mul(2, 2, 3);  // t
      o.Sub(3, 1, 2);
      o.Broadcast(4, 71, 0);
      // Compresses around t: with w = 1 and a toned white of 1, t is 0.9, and v = 1.4 with
      // Specular 0.5 gives 0.5 x 0.5 + 0.9 = 1.15.
      o.Mad(3, 3, 4, 2);  // h
      o.Lerp(1, 9, 3, 1);
    }
    if (hdr) {
      // Leaves the scaled range again with the y factor. The x factor was applied under the same
      // flags, so the two must stay paired.
      o.Broadcast(2, 69, 1);
      o.Mul(1, 1, 2);
    }
  }
  if (o.Flag(kBalance)) o.Mul(1, 1, 64);
  o.SaturationStage(1, 66, 65, 38, Ref{33, 0}, Ref{39, 0}, Ref{39, 1}, 0);
  // The gains above also ran over the fourth component, so the source alpha is put back last.
  o.WriteMasked(1, 0, 4);
  o.Move(kResult, 1);
}

void CpuShaderSetup_MnColor_BasicCorrection2(CMvCPUShaderExecutor& e) {
  if (Flag(e, kBalance)) e.SetConstantFromVariable(64, "tempTint");
  if (Flag(e, kSatValue)) e.SetConstantFromVariable(65, "Saturation");
  if (AnyOf(e, {kTone1, kTone2, kSatCurve, kSatValue})) e.SetConstantFromVariable(66, "lumaCoeff");
  // There is no ExposureMin in this pass, so every later parameter sits one register lower than in
  // the first pass.
  if (AnyOf(e, {kTone1, kTone2, kHighlight})) e.SetConstantFromVariable(67, "ExposureMax");
  if (Flag(e, kHdr) && AnyOf(e, {kTone2, kHighlight})) e.SetConstantFromVariable(68, "prePostScale");
  if (Flag(e, kHdr) && Flag(e, kTone1)) e.SetConstantFromVariable(69, "HDRExp");
  if (Flag(e, kHighlight)) e.SetConstantFromVariable(70, "Specular");
  e.SetConstantScalar(32, 0.454545454545);
  e.SetConstantScalar(33, 0.999755859375);
  e.SetConstantScalar(34, 0.00048828125);
  e.SetConstantScalar(35, 0.8);
  e.SetConstantScalar(36, 5.0);
  e.SetConstantScalar(37, 0.1);
  e.SetConstantScalar(38, 1e-10);
  e.SetConstant4(39, 0.999755859375, 0, 0, 1);
  e.SetConstant4(40, 0.00048828125, 0.5, 0, 1);
}

void CpuShaderKernel_MnColor_BasicCorrection2(CMvCPUShaderExecutor& e) {
  const PanelBlocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Move(1, 0);
  const bool hdr = o.Flag(kHdr);
  if (o.Flag(kTone1)) {
    if (hdr) {
      o.Broadcast(2, 69, 0);
      o.Mul(1, 1, 2);
    } else {
      // The first stage scales the overshoot by ExposureMax.x; the second passes 0 and adds it
      // unscaled.
      CurveStep(o, 0, 67);
    }
  }
  if (o.Flag(kTone2) || o.Flag(kHighlight)) {
    if (hdr) {
      o.Broadcast(2, 68, 0);
      o.Mul(1, 1, 2);
    }
    if (o.Flag(kHighlight)) o.Highlight(9, 1, 35, 36);
    if (o.Flag(kTone2)) CurveStep(o, 1, 0);
    if (o.Flag(kHighlight)) {
      o.Broadcast(2, 37, 0);
      o.Broadcast(3, 35, 0);
      // Unlike in the first pass, the pivot does not follow the toned white: it stays at 0.8 + 0.1
      // w.
      o.Mad(2, 2, 9, 3);  // t
      o.Sub(3, 1, 2);
      o.Broadcast(4, 70, 0);
      o.Mad(3, 3, 4, 2);  // h
      o.Lerp(1, 9, 3, 1);
    }
    if (hdr) {
      o.Broadcast(2, 68, 1);
      o.Mul(1, 1, 2);
    }
  }
  if (o.Flag(kBalance)) o.Mul(1, 1, 64);
  // The saturation row is 0.5, the row CurveStep samples as well, where components 0 and 1 hold
  // the two tone curves.
  o.SaturationStage(1, 66, 65, 38, Ref{33, 0}, Ref{34, 0}, Ref{40, 1}, 2);
  o.WriteMasked(1, 0, 4);
  o.Move(kResult, 1);
}

std::span<const SMvShaderPass> ShaderPasses_ColorPanelBasic() {
  // Static, because the returned span only points at the table. BasicUnits reports the curve
  // texture per run from the flags, on top of the fixed unit 0.
  static const SMvShaderPass passes[] = {
      {CMvString("MnColor.BasicCorrection").GetHash(true), &CpuShaderSetup_MnColor_BasicCorrection,
       &CpuShaderKernel_MnColor_BasicCorrection, kPassUnit0, &BasicUnits},
      {CMvString("MnColor.BasicCorrection2").GetHash(true), &CpuShaderSetup_MnColor_BasicCorrection2,
       &CpuShaderKernel_MnColor_BasicCorrection2, kPassUnit0, &BasicUnits},
  };
  return passes;
}

}  // namespace Tinctor
