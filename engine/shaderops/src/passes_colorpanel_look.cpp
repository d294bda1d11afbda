// Colour-panel look, curve and wheel passes: "MnColor.LookAdjustments",
// "MnColor.ToneCurves", "MnColor.Wheels" and "MnColor.SecondaryLayer".
// Curves work on the [0, 1] part of a channel; the unit-range extension
// carries the rest across.
#include "pass_blocks_panel.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::kCoord;
using passes::kResult;
using passes::PanelBlocks;
using passes::Ref;

// Supplies four passes as table entries, pairing a setup that loads registers with a kernel that
// runs ops on them. Setup puts shader variables in r64 and up and fixed numbers in r32 and up; the
// kernel reads them by the same numbers, so setup must run first and the two must change together.
// Kernels fetch the source into r0, work in scratch registers below r32 and put r0's w back before
// writing the result. Flags choose the stages, the variables loaded and the texture units claimed;
// a null flag array counts as all off.
bool Flag(const CMvCPUShaderExecutor& e, std::uint32_t k) { return e.passFlags && e.passFlags[k]; }

// d.c = curve component c of unit `unit` at e(p.c) x scale + offset (the
// row in offset.w), for c = r, g, b; d.w = p.w.
void ChannelCurves(const PanelBlocks& o, std::uint32_t d, std::uint32_t p, std::uint32_t unit,
                   std::uint32_t gamma, std::uint32_t scale, std::uint32_t offset, bool encode = true) {
  if (encode) {
    o.Encode(16, p, gamma);
  } else {
    o.Move(16, p);
  }
  // The callers' scale has w = 0, so r16.w becomes offset.w whatever p.w was: row 0.25 for the
  // look curves, 0.5 for the wheels.
  o.Mad(16, 16, scale, offset);
  // Results collect in r17 and reach d only at the end, so d may be p itself. r16 to r18 are
  // overwritten.
  o.Move(17, p);
  for (std::uint32_t c = 0; c < 3; ++c) {
    o.Curve(18, unit, {16, c}, {97, 0}, {96, 0}, {16, 3});
    o.F(kShaderOpMoveComponent, o.C(17, c), o.C(18, c));
  }
  o.Move(d, 17);
}

// Wheel step of p (r2) into q (r3): curves of unit/row, then the Min line
// below 0 and the Max line at or above 1 (parameters r64 to r67).
void WheelStep(const PanelBlocks& o, std::uint32_t unit) {
  ChannelCurves(o, 3, 2, unit, 32, 33, 34);
  o.Mad(4, 2, 64, 65);
  // Select takes its third argument where the second is negative and its fourth elsewhere, so a
  // channel at exactly 0 keeps the curve.
  o.Select(3, 2, 4, 3);
  o.Mad(4, 2, 66, 67);
  // p - 1 is 0 at p = 1, which already picks the Max line. The choice is per channel, so one pixel
  // can mix curve and lines.
  o.Sub(5, 2, PanelBlocks::kOne);
  o.Select(3, 5, 3, 4);
}

// Highlight step of q (r3) by the weight of p (r2); Specular r69,
// specOffset r70, prePostScale r68.
void HighlightStep(const PanelBlocks& o) {
  o.Highlight(4, 2, 35, 36);
  o.Broadcast(5, 37, 0);
  o.Broadcast(6, 35, 0);
  // The pivot factor is 0.1 x weight + 0.8: 0.8 at weight 0, 0.9 at weight 1.
  o.Mad(5, 5, 4, 6);
  o.Mul(5, 5, 70);  // t
  o.Sub(6, 3, 5);
  // Specular scales the distance of q from t. With q = 1, t = 0.9 and Specular = 2 this gives 0.1
  // x 2 + 0.9 = 1.1; Specular = 1 leaves q as it was.
  o.Mad(6, 6, 69, 5);
  o.Lerp(3, 4, 6, 3);
  // prePostScale.y closes the scaling that the caller opened with prePostScale.x, so this step
  // belongs only after a scaled input.
  o.Broadcast(5, 68, 1);
  o.Mul(3, 3, 5);
}

// Must name unit 2 for whichever flag leads to a sample of it; the channel curves (flag 0) and the
// luma curve (flag 1) share that texture on different rows.
std::uint8_t LookUnits(const CMvCPUShaderExecutor& e) {
  return Flag(e, 0) || Flag(e, 1) || Flag(e, 4) ? 1u << 2 : 0u;
}
std::uint8_t ToneUnits(const CMvCPUShaderExecutor& e) { return Flag(e, 1) || Flag(e, 2) ? 1u << 2 : 0u; }
// Unit 3 serves both the wheel curves and the contrast curve; flag 4 adds unit 2.
std::uint8_t LayerUnits(const CMvCPUShaderExecutor& e) {
  return std::uint8_t((Flag(e, 0) || Flag(e, 3) ? 1u << 3 : 0u) | (Flag(e, 4) ? 1u << 2 : 0u));
}

}  // namespace

void CpuShaderSetup_MnColor_LookAdjustments(CMvCPUShaderExecutor& e) {
  if (Flag(e, 2) || Flag(e, 3)) e.SetConstantFromVariable(66, "Vibrance");
  if (Flag(e, 5)) e.SetConstantFromVariable(67, "Saturation");
  e.SetConstantFromVariable(68, "lumaCoeff");
  e.SetConstantScalar(32, 0.454545454545);
  e.SetConstant4(33, 0.999755859375, 0, 0, 1);
  // The y values of r33 and r34 turn a broadcast luma into row 0 x luma + 0.75, while r45.w puts
  // the channel curves on row 0.25.
  e.SetConstant4(34, 0.00048828125, 0.75, 0, 1);
  e.SetConstantScalar(35, 1e-10);
  e.SetConstant4(36, 0, 0.3333333333, 0.6666666667, 0);
  e.SetConstantScalar(37, 6.0);
  e.SetConstantScalar(38, -4.0);
  e.SetConstantScalar(39, 7.0);
  e.SetConstantScalar(40, -0.404761571);
  e.SetConstantScalar(41, 0.833333333);
  e.SetConstantScalar(42, 16.0);
  e.SetConstantScalar(43, -0.25);
  e.SetConstant4(44, 0.999755859375, 0.999755859375, 0.999755859375, 0);
  e.SetConstant4(45, 0.00048828125, 0.00048828125, 0.00048828125, 0.25);
}

void CpuShaderKernel_MnColor_LookAdjustments(CMvCPUShaderExecutor& e) {
  const PanelBlocks o{e};
  constexpr std::uint32_t kOne = PanelBlocks::kOne, kTwo = PanelBlocks::kTwo;
  o.Fetch(0, kCoord, 0);
  o.Move(1, 0);
  // r2 carries the [0, 1] part through the curves while r1 keeps the unclipped value, which Extend
  // needs later.
  o.Sat(2, 1);
  if (o.Flag(1)) {
    o.Dot3(3, 2, 68);
    o.Encode(3, 3, 32);
    o.Broadcast(3, 3, 0);
    o.Mad(3, 3, 33, 34);
    // The texel at the encoded luma holds a gain in x and an offset in y, applied alike to the
    // three channels.
    o.Tex2D(4, 3, 2);
    o.Broadcast(5, 4, 0);
    o.Broadcast(6, 4, 1);
    o.Mad(2, 5, 2, 6);
  }
  if (o.Flag(2) || o.Flag(3) || o.Flag(4) || o.Flag(5)) {
    o.Extend(1, 1, 2);
    if (o.Flag(2) || o.Flag(3)) {
      o.Min3(2, 1);
      o.Sat(2, 2);  // mn
      o.Max3(3, 1);
      o.Sat(3, 3);  // mx
      o.Sub(4, 3, 2);  // D
      o.Broadcast(5, 35, 0);
      // The 1e-10 floor keeps the reciprocal finite on black, where D = 0 makes S = 0.
      o.Max(6, 3, 5);
      o.Rcp(6, 6);
      o.Mul(6, 4, 6);  // S
      o.Broadcast(7, 42, 0);
      o.Mul(7, 7, 3);
      o.Sat(7, 7);  // z
      o.Sub(8, kTwo, 7);
      // z2 = z(2 - z) fades the effect in near black: mx = 1/32 gives z = 0.5 and z2 = 0.75, and
      // from mx = 1/16 up it is 1.
      o.Mul(7, 7, 8);  // z2
      o.Sub(8, kOne, 6);
      // S(1 - S) is 0 for greys and for full saturation and peaks at S = 0.5, where s = 0.25 and
      // s2 = 0.4375.
      o.Mul(8, 6, 8);  // s
      o.Sub(9, kTwo, 8);
      o.Mul(8, 8, 9);  // s2
      o.Broadcast(9, 66, 0);  // V
      if (o.Flag(2)) {
        // The hue of v from these mn and mx.
        o.Max(10, 4, 5);  // D'
        o.Sat(11, 1);
        // The two swizzles give (g - b, b - r, r - g), so after scaling and the thirds, x, y and z
        // are the hue for a red, green or blue maximum.
        o.Swizzle(12, 11, 1, 2, 0, 3);
        o.Swizzle(13, 11, 2, 0, 1, 3);
        o.Sub(12, 12, 13);
        o.Rcp(10, 10);
        o.Mul(12, 12, 10);
        o.Mul(12, 12, PanelBlocks::kSixth);
        o.Add(12, 12, 36);
        o.Broadcast(13, 12, 2);
        o.Broadcast(10, 12, 0);
        o.Broadcast(11, 1, 0);
        o.Sub(11, 11, 3);
        // Blue's hue is the default, red replaces it where r reaches mx, and green replaces both.
        // A tie is harmless: r = g = 1, b = 0 gives 1/6 by either formula.
        o.Select(13, 11, 13, 10);
        o.Broadcast(10, 12, 1);
        o.Broadcast(11, 1, 1);
        o.Sub(11, 11, 3);
        o.Select(13, 11, 13, 10);
        // A red maximum with b above g gives a negative hue; the fraction wraps it, so -1/6
        // becomes 5/6.
        o.Frc(13, 13);  // H
        o.Add(13, 13, PanelBlocks::kSixth);
        o.Frc(13, 13);
        o.Broadcast(10, 37, 0);
        o.Mul(13, 13, 10);  // h6
        o.Broadcast(10, 38, 0);
        o.Broadcast(11, 39, 0);
        // The window is min(h6, 7 - 4 h6) clamped. With the sixth added, red sits at h6 = 1: the
        // window climbs from 0 at magenta to 1 at red, holds to h6 = 1.5 and is 0 from 1.75 on.
        o.Mad(10, 10, 13, 11);
        o.Min(10, 10, 13);
        o.Sat(10, 10);  // win
        o.Mul(11, 6, 6);
        o.Sub(11, kOne, 11);
        o.Mul(10, 11, 10);  // w
        o.Sub(11, 9, kOne);
        o.Mad(11, 10, 11, kOne);
        // A1 = V(1 + w(V - 1)): plain V outside the window, V squared where w = 1.
        o.Mul(11, 9, 11);  // A1
        o.Broadcast(12, 40, 0);
        o.Broadcast(13, 41, 0);
        o.Mad(12, 12, 10, 13);
        o.Mul(12, 12, 11);
        o.Sub(13, kOne, 2);
        o.Mul(12, 12, 13);  // A2
        o.Mul(12, 12, 7);
        o.Sub(13, kOne, 6);
        o.Mul(12, 12, 13);
        o.Sub(12, kOne, 12);
        // For V from 0 to 1 the subtracted product is at most 0.833333333, so the divisor stays at
        // about 1/6 or more. V = 0 gives k = m = 1.
        o.Rcp(12, 12);  // k
        o.Broadcast(13, 43, 0);
        o.Mul(13, 13, 11);
        o.Mul(13, 13, 7);
        o.Mul(13, 13, 8);
        o.Sub(10, kOne, 3);
        o.Mul(13, 13, 10);
        o.Sub(13, kOne, 13);  // m
      } else {
        o.Mul(10, 9, PanelBlocks::kHalf);
        o.Mul(10, 10, PanelBlocks::kHalf);
        o.Add(10, kOne, 10);  // 1 + V / 4
        o.Mul(11, 9, 7);
        o.Mul(11, 11, 6);
        o.Add(12, kOne, 6);
        o.Mul(11, 11, 12);
        o.Mul(11, 11, PanelBlocks::kHalf);
        o.Add(12, kOne, 9);
        o.Sub(12, 12, 11);
        // k = (1 + V / 4)(1 + V - V z2 S(1 + S) / 2). With V = -1, z2 = 1 and S = 0.5 that is 0.75
        // x 0.375 = 0.28125; V = 0 again leaves the pixel unchanged.
        o.Mul(12, 10, 12);  // k
        o.Mul(13, 9, 7);
        o.Mul(13, 13, 8);
        o.Sub(10, kOne, 3);
        o.Mul(13, 13, 10);
        o.Add(13, kOne, 13);  // m
      }
      o.Sub(13, 13, 12);
      o.Mul(13, 3, 13);
      // Equals k(v - mx) + m mx: k scales each channel's distance from the maximum, m scales the
      // maximum itself.
      o.Mad(1, 12, 1, 13);
    }
    o.SaturationStage(1, 68, 67, 35, Ref{33, 0}, Ref{34, 0}, Ref{34, 1}, 2);
    // The stages above changed r1, so the curve input must be taken from it again.
    o.Sat(2, 1);
  }
  if (o.Flag(0)) ChannelCurves(o, 2, 2, 2, 32, 44, 45);
  o.Extend(1, 1, 2);
  o.WriteMasked(1, 0, 4);
  o.Move(kResult, 1);
}

void CpuShaderSetup_MnColor_ToneCurves(CMvCPUShaderExecutor& e) {
  if (Flag(e, 0)) e.SetConstantFromVariable(64, "prePostScale");
  e.SetConstantScalar(32, 0.454545454545);
  e.SetConstantScalar(33, 0.999755859375);
  e.SetConstantScalar(34, 0.00048828125);
  e.SetConstantScalar(35, 1e-10);
}

void CpuShaderKernel_MnColor_ToneCurves(CMvCPUShaderExecutor& e) {
  const PanelBlocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Move(1, 0);
  if (o.Flag(0)) {
    o.Broadcast(2, 64, 0);
    o.Mul(1, 1, 2);
  }
  o.Sat(2, 1);
  if (o.Flag(1) || o.Flag(2)) {
    // Coordinates e(p) x scale + offset per channel, row 0.5 in w.
    o.Move(3, PanelBlocks::kHalf);
    // The per-channel steps write only x, y and z of r3, so the row in w survives, also when the
    // coordinates are redone below.
    o.Encode(4, 2, 32);
    for (std::uint32_t c = 0; c < 3; ++c)
      o.F(kShaderOpMadComponent, o.C(3, c), o.C(4, c), o.C(33, 0), o.C(34, 0));
    if (o.Flag(1)) {
      for (std::uint32_t c = 0; c < 3; ++c) {
        o.Curve(5, 2, {3, c}, {97, 0}, {96, 0}, {3, 3});
        // This stage reads the curve texel's w, the flag 2 stage its x, y and z, so one row holds
        // four curves.
        o.F(kShaderOpMoveComponent, o.C(6, c), o.C(5, 3));
      }
      o.Remap(2, 2, 6, 35);
    }
    if (o.Flag(2)) {
      // The second set of curves applies to the remapped colour, so its coordinates must be
      // rebuilt; without the first stage those in r3 still hold.
      if (o.Flag(1)) {
        o.Encode(4, 2, 32);
        for (std::uint32_t c = 0; c < 3; ++c)
          o.F(kShaderOpMadComponent, o.C(3, c), o.C(4, c), o.C(33, 0), o.C(34, 0));
      }
      for (std::uint32_t c = 0; c < 3; ++c) {
        o.Curve(5, 2, {3, c}, {97, 0}, {96, 0}, {3, 3});
        o.F(kShaderOpMoveComponent, o.C(2, c), o.C(5, c));
      }
    }
  }
  o.Extend(1, 1, 2);
  // The second scale follows Extend, so the part outside [0, 1] is scaled back with the rest.
  if (o.Flag(0)) {
    o.Broadcast(2, 64, 1);
    o.Mul(1, 1, 2);
  }
  o.WriteMasked(1, 0, 4);
  o.Move(kResult, 1);
}

void CpuShaderSetup_MnColor_Wheels(CMvCPUShaderExecutor& e) {
  e.SetConstantFromVariable(64, "WheelsMinGain");
  e.SetConstantFromVariable(65, "WheelsMinOffset");
  e.SetConstantFromVariable(66, "WheelsMaxGain");
  e.SetConstantFromVariable(67, "WheelsMaxOffset");
  if (Flag(e, 0)) {
    e.SetConstantFromVariable(68, "prePostScale");
    e.SetConstantFromVariable(69, "Specular");
    e.SetConstantFromVariable(70, "specOffset");
  }
  e.SetConstantScalar(32, 0.454545454545);
  e.SetConstant4(33, 0.999755859375, 0.999755859375, 0.999755859375, 0);
  e.SetConstant4(34, 0.00048828125, 0.00048828125, 0.00048828125, 0.5);
  e.SetConstantScalar(35, 0.8);
  e.SetConstantScalar(36, 5.0);
  e.SetConstantScalar(37, 0.1);
}

void CpuShaderKernel_MnColor_Wheels(CMvCPUShaderExecutor& e) {
  const PanelBlocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Move(2, 0);
  if (o.Flag(0)) {
    o.Broadcast(3, 68, 0);
    o.Mul(2, 2, 3);
  }
  WheelStep(o, 2);
  // Flag 0 must gate this together with the input scale above, because the closing scale is inside
  // the step.
  if (o.Flag(0)) HighlightStep(o);
  o.WriteMasked(3, 0, 4);
  o.Move(kResult, 3);
}

void CpuShaderSetup_MnColor_SecondaryLayer(CMvCPUShaderExecutor& e) {
  const bool wheels = Flag(e, 0), hdr = Flag(e, 1), contrast = Flag(e, 3);
  if (wheels) {
    e.SetConstantFromVariable(64, "WheelsMinGain");
    e.SetConstantFromVariable(65, "WheelsMinOffset");
    e.SetConstantFromVariable(66, "WheelsMaxGain");
    e.SetConstantFromVariable(67, "WheelsMaxOffset");
  }
  // The scale is used only inside the wheel and contrast stages, so HDR alone loads nothing.
  if (hdr && (wheels || contrast)) e.SetConstantFromVariable(68, "prePostScale");
  if (hdr && wheels) e.SetConstantFromVariable(69, "Specular"), e.SetConstantFromVariable(70, "specOffset");
  if (Flag(e, 2)) e.SetConstantFromVariable(71, "tempTint");
  if (contrast) e.SetConstantFromVariable(72, "contrastMinMax");
  if (Flag(e, 5)) e.SetConstantFromVariable(73, "Saturation");
  if (contrast || Flag(e, 4) || Flag(e, 5)) e.SetConstantFromVariable(74, "lumaCoeff");
  e.SetConstantScalar(32, 0.454545454545);
  e.SetConstant4(33, 0.999755859375, 0.999755859375, 0.999755859375, 0);
  e.SetConstant4(34, 0.00048828125, 0.00048828125, 0.00048828125, 0.25);
  e.SetConstantScalar(35, 0.8);
  e.SetConstantScalar(36, 5.0);
  e.SetConstantScalar(37, 0.1);
  e.SetConstant4(38, 0.999755859375, 0, 0, 1);
  e.SetConstant4(39, 0.00048828125, 0.25, 0, 1);
  e.SetConstantScalar(40, 1e-10);
  e.SetConstant4(41, 0.00048828125, 0.75, 0, 1);
}

void CpuShaderKernel_MnColor_SecondaryLayer(CMvCPUShaderExecutor& e) {
  const PanelBlocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Move(1, 0);
  const bool hdr = o.Flag(1);
  if (o.Flag(0)) {
    o.Move(2, 1);
    if (hdr) {
      o.Broadcast(3, 68, 0);
      o.Mul(2, 2, 3);
    }
    WheelStep(o, 3);
    if (hdr) HighlightStep(o);
    o.Move(1, 3);
  }
  if (o.Flag(2)) o.Mul(1, 1, 71);
  if (o.Flag(3)) {
    // The wheel stage has already scaled back, so contrast opens and closes its own scaling.
    if (hdr) {
      o.Broadcast(3, 68, 0);
      o.Mul(1, 1, 3);
    }
    o.Dot3(3, 1, 74);
    o.Encode(3, 3, 32);
    o.Broadcast(3, 3, 0);
    o.Mad(3, 3, 38, 39);
    o.Tex2D(4, 3, 3);
    // The gain comes from the luma, hence is one number for all channels; the selects below then
    // work per channel.
    o.Broadcast(4, 4, 3);
    o.Mul(4, 4, 1);  // q = G v
    o.Broadcast(5, 72, 0);
    o.Mul(5, 5, 1);
    // Negative channels take contrastMinMax.x x v in place of the curve gain, and channels at or
    // above 1 take contrastMinMax.y x v.
    o.Select(4, 1, 5, 4);
    o.Broadcast(5, 72, 1);
    o.Mul(5, 5, 1);
    o.Sub(6, 1, PanelBlocks::kOne);
    o.Select(4, 6, 4, 5);
    if (hdr) {
      o.Broadcast(5, 68, 1);
      o.Mul(4, 4, 5);
    }
    o.Move(1, 4);
  }
  // Called whatever the flags; flags 4 and 5, for which setup loads lumaCoeff and Saturation, are
  // not tested in this kernel.
  o.SaturationStage(1, 74, 73, 40, Ref{38, 0}, Ref{41, 0}, Ref{41, 1}, 0);
  o.WriteMasked(1, 0, 4);
  o.Move(kResult, 1);
}

// The table is built on the first call and has static storage, so the returned span stays valid.
// Wheels samples unit 2 unconditionally and so lists it in the fixed mask instead of a unit
// function.
std::span<const SMvShaderPass> ShaderPasses_ColorPanelLook() {
  static const SMvShaderPass passes[] = {
      {CMvString("MnColor.LookAdjustments").GetHash(true), &CpuShaderSetup_MnColor_LookAdjustments,
       &CpuShaderKernel_MnColor_LookAdjustments, kPassUnit0, &LookUnits},
      {CMvString("MnColor.ToneCurves").GetHash(true), &CpuShaderSetup_MnColor_ToneCurves,
       &CpuShaderKernel_MnColor_ToneCurves, kPassUnit0, &ToneUnits},
      {CMvString("MnColor.Wheels").GetHash(true), &CpuShaderSetup_MnColor_Wheels, &CpuShaderKernel_MnColor_Wheels,
       kPassUnit0 | 1u << 2},
      {CMvString("MnColor.SecondaryLayer").GetHash(true), &CpuShaderSetup_MnColor_SecondaryLayer,
       &CpuShaderKernel_MnColor_SecondaryLayer, kPassUnit0, &LayerUnits},
  };
  return passes;
}

}  // namespace Tinctor
