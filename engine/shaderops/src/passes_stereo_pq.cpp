// Stereo colour match in l-alpha-beta space ("MORVEK.StereoColorMatch",
// one setting or three lightness zones), the l-alpha-beta conversion with
// the luma in alpha (known by key), and "Rec709ToPQ" (Rec. 709 signal to
// ST 2084 with P3 primaries).
#include "pass_blocks_panel.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::kCoord;
using passes::kResult;
using passes::PanelBlocks;

// Setup-side test of a pass flag; a null passFlags counts as all flags off.
bool Flag(const CMvCPUShaderExecutor& e, std::uint32_t k) { return e.passFlags && e.passFlags[k]; }

// Each row sums to nearly 1, so a neutral colour gives almost equal L, M and S, and alpha and beta
// close to 0.
void SetLmsRows(CMvCPUShaderExecutor& e, std::uint32_t base) {
  e.SetConstant3(base, 0.3811, 0.5783, 0.0402);
  e.SetConstant3(base + 1, 0.1967, 0.7244, 0.0782);
  e.SetConstant3(base + 2, 0.0241, 0.1288, 0.8444);
}

// d.xyz = (l, alpha, beta) of sat(c); log10(2) in r32, (1, 1, -2) in r33,
// the 1/sqrt scales in r34, the RGB to LMS rows from `rows`.
void Forward(const PanelBlocks& o, std::uint32_t d, std::uint32_t c, std::uint32_t rows) {
  // Uses r1 to r3 as scratch and leaves c alone; both kernels rely on that to read the source in
  // r0 again afterwards.
  o.Sat(1, c);
  o.Matrix3(2, 3, 1, rows);
  // Adding one keeps the logarithm finite at black: 0 maps to log10(1) = 0, and 1 maps to log2(2)
  // * 0.30103 = 0.30103.
  o.Add(2, 2, PanelBlocks::kOne);
  for (std::uint32_t k = 0; k < 3; ++k) {
    o.F(kShaderOpLog2Component, o.C(2, k), o.C(2, k));
    o.F(kShaderOpMulComponent, o.C(2, k), o.C(2, k), o.C(32, 0));
  }
  o.Move(3, PanelBlocks::kOne);
  o.F(kShaderOpDot3Component, o.C(3, 0), o.R(2), o.R(PanelBlocks::kOne));
  o.F(kShaderOpDot3Component, o.C(3, 1), o.R(2), o.R(33));
  o.F(kShaderOpSubComponent, o.C(3, 2), o.C(2, 0), o.C(2, 1));
  o.Mul(d, 3, 34);
}

}  // namespace

void CpuShaderSetup_MORVEK_StereoColorMatch(CMvCPUShaderExecutor& e) {
  e.SetConstantFromVariable(64, "gainLow");
  e.SetConstantFromVariable(67, "offsetLow");
  // The mid and high settings are loaded just for the three-zone mode. The kernel branches on the
  // same flag and otherwise reads r64 and r67 alone.
  if (Flag(e, 0)) {
    e.SetConstantFromVariable(65, "gainMid"), e.SetConstantFromVariable(66, "gainHigh");
    e.SetConstantFromVariable(68, "offsetMid"), e.SetConstantFromVariable(69, "offsetHigh");
  }
  e.SetConstantScalar(32, 0.30102999566398);
  e.SetConstant3(33, 1, 1, -2);
  e.SetConstant3(34, 0.5773502691896, 0.408248290463863, 0.7071067811865475);
  e.SetConstant3(35, -2, 0, 2);
  e.SetConstant3(36, 1, 1, -1);
  e.SetConstant3(37, -1, 1, -1);
  e.SetConstant3(38, 1, -2, 0);
  e.SetConstantScalar(39, 10);
  SetLmsRows(e, 40);
  // LMS back to RGB, the approximate inverse of the rows at r40.
  e.SetConstant3(43, 4.4679, -3.5873, 0.1193);
  e.SetConstant3(44, -1.2186, 2.3809, -0.1624);
  e.SetConstant3(45, 0.0497, -0.2439, 1.2045);
}

void CpuShaderKernel_MORVEK_StereoColorMatch(CMvCPUShaderExecutor& e) {
  const PanelBlocks o{e};
  o.Fetch(0, kCoord, 0);
  Forward(o, 4, 0, 40);  // q
  if (o.Flag(0)) {
    o.Broadcast(5, 4, 0);  // l
    // The zones are split on 2l. For l = 0.2 the weights are low 0.6, high 0 and mid 0.4; at l =
    // 0.5 the mid zone has everything. Mid is the remainder, so the three add up to 1.
    o.Mul(6, 5, PanelBlocks::kTwo);
    o.Sub(7, PanelBlocks::kOne, 6);
    o.Sat(7, 7);  // wLow
    o.Sub(8, 6, PanelBlocks::kOne);
    o.Sat(8, 8);  // wHigh
    o.Sub(9, PanelBlocks::kOne, 7);
    o.Sub(9, 9, 8);
    o.Sat(9, 9);  // wMid
    o.Mad(10, 4, 64, 67);
    o.Mul(10, 7, 10);
    o.Mad(11, 4, 65, 68);
    o.Mad(10, 9, 11, 10);
    o.Mad(11, 4, 66, 69);
    o.Mad(10, 8, 11, 10);
  } else {
    o.Mad(10, 4, 64, 67);
  }
  // Forward's scaled rows are orthonormal, so the inverse is their transpose: scale by r34 once
  // more, then take dots with the columns. For log values of 0.3 each, l is 0.9 / sqrt(3), and
  // scaling again gives back 0.3.
  o.Mul(10, 10, 34);  // u
  o.F(kShaderOpDot3Component, o.C(11, 0), o.R(10), o.R(PanelBlocks::kOne));
  o.F(kShaderOpDot3Component, o.C(11, 1), o.R(10), o.R(36));
  o.F(kShaderOpDot3Component, o.C(11, 2), o.R(10), o.R(38));
  // Ten to the power undoes the log10, and the Sub after it removes the one that Forward added.
  for (std::uint32_t k = 0; k < 3; ++k) o.F(kShaderOpPowComponent, o.C(11, k), o.C(39, 0), o.C(11, k));
  o.Sub(11, 11, PanelBlocks::kOne);
  o.Move(12, 0);
  o.Matrix3(12, 13, 11, 43);
  o.Sat(12, 12);
  // Done after the Sat, so the output alpha is the source's own, unclamped.
  o.WriteMasked(12, 0, 4);
  o.Move(kResult, 12);
}

void CpuShaderSetup_RGBToLAlphaBeta(CMvCPUShaderExecutor& e) {
  e.SetConstantScalar(32, 0.30102999566398);
  e.SetConstant4(33, 1, 1, -2, 1);
  e.SetConstant4(34, 0.5773502691896, 0.408248290463863, 0.7071067811865475, 1);
  // Forward fixes r32 to r34 but takes the row base as an argument, which is why the rows can
  // start at r35 here and at r40 in the stereo match.
  SetLmsRows(e, 35);
  e.SetConstant4(38, 0.299, 0.587, 0.114, 1);
}

void CpuShaderKernel_RGBToLAlphaBeta(CMvCPUShaderExecutor& e) {
  const PanelBlocks o{e};
  o.Fetch(0, kCoord, 0);
  Forward(o, 4, 0, 35);
  // The luma comes from the source as fetched, whereas Forward clamps its input first. It takes
  // the place of the source alpha.
  o.Dot3(5, 0, 38);
  o.WriteMasked(4, 5, 4);
  o.Move(kResult, 4);
}

void CpuShaderSetup_Rec709ToPQ(CMvCPUShaderExecutor& e) {
  // Constants of the inverse Rec. 709 curve: the 0.081 threshold, 1 / 4.5, 0.099, 1 / 1.099 and 1
  // / 0.45.
  e.SetConstantScalar(32, 0.081);
  e.SetConstantScalar(33, 0.22222222222222);
  e.SetConstantScalar(34, 0.099);
  e.SetConstantScalar(35, 0.909918107);
  e.SetConstantScalar(36, 2.22222222222222);
  // Rec. 709 to P3 rows; each sums to 1 within rounding, so white stays white.
  e.SetConstant3(37, 0.822457, 0.177543, 0);
  e.SetConstant3(38, 0.0331932, 0.966807, -2e-7);
  e.SetConstant3(39, 0.017085, 0.0724098, 0.910505);
  e.SetConstantScalar(40, 0.1593017578125);
  e.SetConstantScalar(41, 18.8515625);
  e.SetConstantScalar(42, 0.8359375);
  e.SetConstantScalar(43, 18.6875);
  e.SetConstantScalar(44, 78.84375);
  e.SetConstantScalar(45, -0.01);
  e.SetConstantScalar(46, 0.01);
}

void CpuShaderKernel_Rec709ToPQ(CMvCPUShaderExecutor& e) {
  const PanelBlocks o{e};
  o.Fetch(0, kCoord, 0);
  // Carries the sign and the scale together. PQ takes 1.0 as 10000 cd/m2, so the factor 0.01 puts
  // signal 1.0 at 100 cd/m2.
  o.Select(1, 0, 45, 46);  // s
  o.Abs(2, 0);
  o.Mul(3, 2, 33);  // linear branch
  o.Add(4, 2, 34);
  o.Mul(4, 4, 35);
  o.Pow3(4, 4, 36, true);  // power branch
  // Both branches are computed and the sign of |c| - 0.081 picks one. For |c| = 0.045 the
  // difference is -0.036, so the linear value 0.045 / 4.5 = 0.01 is taken, and s makes it 0.0001.
  o.Sub(5, 2, 32);
  o.Select(3, 5, 3, 4);
  o.Mul(3, 3, 1);  // lin
  o.Move(6, 0);
  o.Matrix3(6, 7, 3, 37);
  o.Pq(6, 6, 40);
  o.WriteMasked(6, 0, 4);
  o.Move(kResult, 6);
}

std::span<const SMvShaderPass> ShaderPasses_StereoPQ() {
  static const SMvShaderPass passes[] = {
      {CMvString("MORVEK.StereoColorMatch").GetHash(true), &CpuShaderSetup_MORVEK_StereoColorMatch,
       &CpuShaderKernel_MORVEK_StereoColorMatch, kPassUnit0},
      {0x830B5D7Cu, &CpuShaderSetup_RGBToLAlphaBeta, &CpuShaderKernel_RGBToLAlphaBeta, kPassUnit0},
      {CMvString("Rec709ToPQ").GetHash(true), &CpuShaderSetup_Rec709ToPQ, &CpuShaderKernel_Rec709ToPQ, kPassUnit0},
  };
  return passes;
}

}  // namespace Tinctor
