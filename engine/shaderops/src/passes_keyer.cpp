// "fxKeyer": a green- or blue-screen key by channel dominance, written to
// alpha, shown on black, or packed with the colour for a later stage.
#include "pass_taps.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {

using passes::kCoord;
using passes::kResult;
using passes::Taps;

void CpuShaderSetup_fxKeyer(CMvCPUShaderExecutor& e) {
  passes::SetParameters(e, {"screenColor", "scaleToOne", "remap", "showRange"});
  e.SetConstantScalar(32, 1000);
  e.SetConstantScalar(33, 2000);
  e.SetConstantScalar(34, 0.9995);
}
void CpuShaderKernel_fxKeyer(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  o.Fetch(0, kCoord, 0);
  o.CompOp(kShaderOpMaxComponent, 1, 0, 0, 0, 0, 2);
  o.CompOp(kShaderOpSubComponent, 1, 0, 0, 1, 1, 0);
  o.CompOp(kShaderOpSaturateComponent, 1, 0, 1, 0, 1, 0);  // kG
  o.CompOp(kShaderOpMaxComponent, 1, 1, 0, 0, 0, 1);
  o.CompOp(kShaderOpSubComponent, 1, 1, 0, 2, 1, 1);
  o.CompOp(kShaderOpSaturateComponent, 1, 1, 1, 1, 1, 1);  // kB
  o.F(kShaderOpSelectNonNegativeComponent, o.C(1, 2), o.C(64, 0), o.C(1, 0), o.C(1, 1));
  o.CompOp(kShaderOpMulComponent, 1, 2, 1, 2, 65, 0);
  o.CompOp(kShaderOpSaturateComponent, 1, 2, 1, 2, 1, 2);
  o.Broadcast(2, 1, 2);  // k
  o.Sub(3, Taps::kOne, 2);
  o.Move(4, 0);
  o.WriteMasked(4, 3, 4);  // base
  o.Mul(5, 0, 3);
  o.WriteMasked(5, 0, 4);  // preview
  o.Lerp(6, 2, 33, 32);
  o.Floor(6, 6);
  o.Min(7, 0, 34);
  o.Sat(7, 7);
  o.Add(6, 6, 7);
  o.Neg(7, 2);
  o.Select(6, 7, 6, 0);  // the packed form where k is above 0
  o.WriteMasked(6, 0, 4);
  o.Lerp(7, 67, 5, 4);
  o.Lerp(kResult, 66, 6, 7);
}

std::span<const SMvShaderPass> ShaderPasses_Keyer() {
  static const SMvShaderPass passes[] = {
      {CMvString("fxKeyer").GetHash(true), &CpuShaderSetup_fxKeyer, &CpuShaderKernel_fxKeyer, kPassUnit0},
  };
  return passes;
}

}  // namespace Tinctor
