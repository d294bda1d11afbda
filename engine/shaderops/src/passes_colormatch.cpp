// Colour match and CDL passes: "ASC-Combined" (slope, offset, power,
// saturation), "ColorMatch" and "ColorMatch2" (signed power-law matches;
// negative values keep their sign through the power), and
// "MORVEK.AutoColorMatch" (gains and offsets in l-alpha-beta space).
#include "pass_blocks.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::Blocks;
using passes::kCoord;
using passes::kResult;
using passes::SetParameters;

// d = sgn(v) |v|^e for r, g, b (0 where v = 0) and the source alpha (r0.w)
// as the fourth component; sign choice in r32.
void SignedPow(const Blocks& o, std::uint32_t d, std::uint32_t v, std::uint32_t e) {
  o.Select(20, v, 32, Blocks::kOne);  // -1 below zero, else 1
  // The power is taken of the magnitude, because a negative base with a fractional exponent has no
  // real result. r20 and r21 are overwritten, so callers must not keep values there.
  o.Abs(21, v);
  for (std::uint32_t c = 0; c < 3; ++c) o.F(kShaderOpPowComponent, o.C(21, c), o.C(21, c), o.C(e, c));
  o.Mul(d, 21, 20);
  // Takes alpha from r0, so the caller must have the source texel there before the call.
  o.WriteMasked(d, 0, 4);
}

}  // namespace

void CpuShaderSetup_ASCCombined(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"slope", "offset", "power", "saturation"});
  e.SetConstant4(32, -1, -1, -1, 1);
  e.SetConstant3(33, 0.2126, 0.7152, 0.0722);
}

void CpuShaderKernel_ASCCombined(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Mad(1, 0, 64, 65);
  SignedPow(o, 2, 1, 66);
  o.Dot3(3, 2, 33);
  o.Sub(4, 2, 3);
  // Scales the distance from the luma: with Y = 0.4 and saturation 0.5, a channel of 0.6 becomes
  // 0.5. A saturation of 0 gives grey, 1 changes nothing.
  o.Mad(4, 4, 67, 3);
  // Alpha starts again from the source, since the line above also mixed the luma into the fourth
  // component.
  o.Mul(5, 0, 67);
  o.WriteMasked(4, 5, 4);  // alpha x saturation.w
  o.Move(kResult, 4);
}

void CpuShaderSetup_ColorMatch(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"black", "inScale", "refBlack", "outScale", "exponent"});
  e.SetConstant4(32, -1, -1, -1, 1);
}

void CpuShaderKernel_ColorMatch(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Sub(1, 0, 64);
  o.Mul(1, 1, 65);
  SignedPow(o, 2, 1, 68);
  // This runs on all four components, so alpha becomes alpha x outScale.w + refBlack.w and stays
  // as it was only where these are 1 and 0.
  o.Mad(kResult, 2, 67, 66);
}

void CpuShaderSetup_ColorMatch2(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"black", "scale", "refBlack", "exponent"});
  e.SetConstant4(32, -1, -1, -1, 1);
}

void CpuShaderKernel_ColorMatch2(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  SignedPow(o, 2, 0, 67);
  // Here black is subtracted after the power, so it is a level in the powered range. With exponent
  // 2, black 0.05, scale 2 and refBlack 0.1, an input of 0.5 gives (0.25 - 0.05) x 2 + 0.1 = 0.5.
  o.Sub(2, 2, 64);
  o.Mad(kResult, 2, 65, 66);
}

void CpuShaderSetup_MORVEK_AutoColorMatch(CMvCPUShaderExecutor& e) {
  // The kernel branches on the same flag, so it must not change between setup and kernel. Null
  // flags mean a single zone.
  const bool zones = e.passFlags && e.passFlags[0];
  if (zones) {
    SetParameters(e, {"gainLow", "gainMid", "gainHigh", "offsetLow", "offsetMid", "offsetHigh"});
  } else {
    // The single gain and offset go to the registers they have in the zoned layout, so the kernel
    // addresses 64 and 67 in both modes.
    e.SetConstantFromVariable(64, "gainLow");
    e.SetConstantFromVariable(67, "offsetLow");
  }
  // log10(2), which turns the log2 results into log10.
  e.SetConstantScalar(32, 0.30102999566398);
  e.SetConstant3(33, 1, 1, -2);
  e.SetConstant3(34, 0.5773502691896, 0.408248290463863, 0.7071067811865475);
  e.SetConstant3(35, -2, 0, 2);
  e.SetConstant3(36, 1, 1, -1);
  e.SetConstant3(37, -1, 1, -1);
  e.SetConstant3(38, 1, -2, 0);
  e.SetConstantScalar(39, 10);
  e.SetConstant3(40, 0.299, 0.587, 0.114);
  e.SetConstant3(41, 0.3811, 0.5783, 0.0402);
  e.SetConstant3(42, 0.1967, 0.7244, 0.0782);
  e.SetConstant3(43, 0.0241, 0.1288, 0.8444);
  e.SetConstant3(44, 4.4679, -3.5873, 0.1193);
  e.SetConstant3(45, -1.2186, 2.3809, -0.1624);
  e.SetConstant3(46, 0.0497, -0.2439, 1.2045);
}

void CpuShaderKernel_MORVEK_AutoColorMatch(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  // Clamping first keeps LMS non-negative, so adding 1 below gives logarithms of at least 0, and
  // black maps to exactly 0.
  o.Sat(1, 0);
  // LMS + 1, then log10 per channel.
  o.Matrix3(2, 3, 1, 41);
  o.Add(2, 2, Blocks::kOne);
  for (std::uint32_t c = 0; c < 3; ++c) o.F(kShaderOpLog2Component, o.C(3, c), o.C(2, c));
  o.Mul(3, 3, 32);  // g
  // l-alpha-beta.
  o.Dot3(5, 3, Blocks::kOne);
  o.Move(4, 5);
  o.Dot3(5, 3, 33);
  // WriteMasked counts components from 1 while C counts from 0: this writes alpha into y, and the
  // next line writes beta, L - M, into z.
  o.WriteMasked(4, 5, 2);
  o.F(kShaderOpSubComponent, o.C(4, 2), o.C(3, 0), o.C(3, 1));
  o.Mul(4, 4, 34);  // u
  if (e.passFlags && e.passFlags[0]) {
    o.Dot3(5, 0, 40);  // Y of the unclamped source
    // The three weights add up to 1: Y = 0.25 gives low 0.5, mid 0.5, high 0; Y = 0.5 is all mid;
    // Y of 1 or more is all high.
    o.Mul(6, 5, Blocks::kTwo);
    o.Sub(7, Blocks::kOne, 6);
    o.Sat(7, 7);  // wL
    o.Sub(8, 6, Blocks::kOne);
    o.Sat(8, 8);  // wH
    o.Sub(9, Blocks::kOne, 7);
    o.Sub(9, 9, 8);
    o.Sat(9, 9);  // wM
    o.Mad(10, 4, 64, 67);
    o.Mul(10, 10, 7);
    o.Mad(11, 4, 65, 68);
    o.Mad(10, 11, 9, 10);
    o.Mad(11, 4, 66, 69);
    o.Mad(10, 11, 8, 10);  // z
  } else {
    o.Mad(10, 4, 64, 67);
  }
  // Back to LMS: 10^G - 1.
  o.Mul(10, 10, 34);
  o.Dot3(12, 10, Blocks::kOne);
  o.Move(11, 12);
  o.Dot3(12, 10, 36);
  o.WriteMasked(11, 12, 2);
  o.Dot3(12, 10, 38);
  o.WriteMasked(11, 12, 3);
  for (std::uint32_t c = 0; c < 3; ++c) o.F(kShaderOpPowComponent, o.C(11, c), o.C(39, c), o.C(11, c));
  o.Sub(11, 11, Blocks::kOne);
  o.Move(13, 0);
  o.Matrix3(13, 12, 11, 44);
  o.Sat(13, 13);
  // Restores the source alpha unclamped, after the saturate.
  o.WriteMasked(13, 0, 4);
  o.Move(kResult, 13);
}

std::span<const SMvShaderPass> ShaderPasses_ColorMatch() {
  static const SMvShaderPass passes[] = {
      {CMvString("ASC-Combined").GetHash(true), &CpuShaderSetup_ASCCombined, &CpuShaderKernel_ASCCombined, kPassUnit0},
      {CMvString("ColorMatch").GetHash(true), &CpuShaderSetup_ColorMatch, &CpuShaderKernel_ColorMatch, kPassUnit0},
      {CMvString("ColorMatch2").GetHash(true), &CpuShaderSetup_ColorMatch2, &CpuShaderKernel_ColorMatch2, kPassUnit0},
      {CMvString("MORVEK.AutoColorMatch").GetHash(true), &CpuShaderSetup_MORVEK_AutoColorMatch,
       &CpuShaderKernel_MORVEK_AutoColorMatch, kPassUnit0},
  };
  return passes;
}

}  // namespace Tinctor
