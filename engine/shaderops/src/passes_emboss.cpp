// Emboss: a grey relief from a three-tap difference ("fxEmboss"), and a
// lit relief whose normal comes from the height gradient (fxEmbossLit).
#include "pass_taps.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {

using passes::kCoord;
using passes::kResult;
using passes::Off;
using passes::Taps;

void CpuShaderSetup_fxEmboss(CMvCPUShaderExecutor& e) {
  passes::SetParameters(e, {"embossLevel"});
  e.SetConstant4(32, 0, 1, -1, 0);
  e.SetConstantScalar(33, 1.5);
}
void CpuShaderKernel_fxEmboss(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  o.Fetch(0, kCoord, 0);
  // The weights -3, 1.5 and 1.5 add up to 0, so a flat area cancels and ends as plain kThird grey.
  // A pixel of 0.4 with both taps at 0.6 gives -1.2 + 1.8 = 0.6 before the embossLevel weighting.
  o.Mul(1, 0, Taps::kMinusThree);
  o.TapPair(2, 0, kCoord, 32, 0);  // (0, +1)
  o.Mad(1, 2, 33, 1);
  o.TapPair(2, 0, kCoord, 32, 1);  // (-1, 0)
  o.Mad(1, 2, 33, 1);
  o.Dot3(1, 1, 64);
  o.Add(1, 1, Taps::kThird);
  o.OutWithAlpha(1, 0);
}

void CpuShaderSetup_fxEmbossLit(CMvCPUShaderExecutor& e) {
  passes::SetParameters(e, {"exponent", "ambient", "diffuse", "specular", "embossLevel"});
  e.SetConstant4(32, 1, 0, -1, 0);
  e.SetConstant4(33, 0, -1, 0, 1);
  e.SetConstant4(34, 1, 0, 0, 1);
  e.SetConstant4(35, 0, 1, 0, 1);
  e.SetConstant4(36, 0, 0, 1, 1);
  e.SetConstant4(37, 0, 0, -1, 1);
  e.SetConstant4(38, 0.35777, 0.2683, 0.8944, 1);
}
void CpuShaderKernel_fxEmbossLit(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  o.Fetch(0, kCoord, 0);
  for (std::uint32_t i = 0; i < 4; ++i) {
    o.TapPair(1, 0, kCoord, 32, i);
    o.Dot3(2 + i, 1, 68);  // h of (+1, 0), (-1, 0), (0, -1), (0, +1)
  }
  o.Sub(6, 2, 3);  // dx
  // Runs against the offset order: the height at y - 1 minus the one at y + 1, while dx is x + 1
  // minus x - 1.
  o.Sub(7, 4, 5);  // dy
  o.Move(8, 34);
  o.WriteMasked(8, 6, 3);  // (1, 0, dx)
  o.Move(9, 35);
  o.WriteMasked(9, 7, 3);  // (0, 1, dy)
  o.Move(10, 36);
  // The cross product is (-dx, -dy, 1). Its squared length is at least 1, so the Rsq below needs
  // no lower bound.
  o.F(kShaderOpCross, o.R(10), o.R(8), o.R(9));
  o.Dot3(11, 10, 10);
  o.Rsq(11, 11);
  o.Mul(10, 10, 11);  // n
  o.Dot3(12, 0, 68);
  o.Mul(12, 66, 12);
  // D = diffuse * h * (1 + ambient): ambient scales this term, and the normal affects only the
  // specular part.
  o.Mad(12, 12, 65, 12);  // D
  o.Broadcast(13, 10, 2);
  o.Mul(13, 13, Taps::kTwo);
  // Mirrors (0, 0, 1) about n, as 2 n.z n - (0, 0, 1). A flat area has n = (0, 0, 1) and R = (0,
  // 0, 1), so the dot product with r38 is 0.8944.
  o.Mad(13, 13, 10, 37);  // R
  o.Dot3(14, 13, 38);
  // Clamps negative values to 0 before the power is taken.
  o.Sat(14, 14);
  o.F(kShaderOpPowComponent, o.C(14, 0), o.C(14, 0), o.C(64, 0));
  o.Broadcast(14, 14, 0);  // s
  o.Mad(15, 14, 67, 12);
  o.OutWithAlpha(15, 0);
}

std::span<const SMvShaderPass> ShaderPasses_Emboss() {
  static const SMvShaderPass passes[] = {
      {CMvString("fxEmboss").GetHash(true), &CpuShaderSetup_fxEmboss, &CpuShaderKernel_fxEmboss, kPassUnit0},
      {0xC7665B5Eu, &CpuShaderSetup_fxEmbossLit, &CpuShaderKernel_fxEmbossLit, kPassUnit0},
  };
  return passes;
}

}  // namespace Tinctor
