// "Wheels": the colour-wheel correction baked into three curves (one row
// of unit 2), read over the 1/2.2-encoded axis; magnitudes above 1 extend
// the curve's end linearly and negative values mirror.
#include "pass_taps.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {

using passes::kCoord;
using passes::kResult;
using passes::Taps;

void CpuShaderSetup_Wheels(CMvCPUShaderExecutor& e) {
  e.SetConstantScalar(32, 0.454545454545);
  e.SetConstant4(33, 0.999755859375, 0.999755859375, 0.999755859375, 0);
  e.SetConstant4(34, 0.00048828125, 0.00048828125, 0.00048828125, 0.5);
}

void CpuShaderKernel_Wheels(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  o.Fetch(0, kCoord, 0);
  o.Select(1, 0, Taps::kMinusOne, Taps::kOne);  // s
  o.Abs(2, 0);                                  // m
  o.Sat(3, 2);                                  // t
  o.Sub(4, 2, 3);                               // e
  o.Move(5, 3);
  for (std::uint32_t k = 0; k < 3; ++k) o.F(kShaderOpPowComponent, o.C(5, k), o.C(5, k), o.C(32, k));
  o.Mad(5, 5, 33, 34);  // (u_r, u_g, u_b, 0.5)
  for (std::uint32_t k = 0; k < 3; ++k) {
    o.Swizzle(6, 5, k, 3, 3, 3);
    e.Op<ShaderTexOpFn>(kShaderOpSampleRowLinear2D)(o.R(7 + k), o.R(6), e.texturePtr[2]);
  }
  o.Move(10, 7);
  o.WriteMasked(10, 8, 2);
  o.WriteMasked(10, 9, 3);  // each channel from its own curve
  o.Mad(11, 4, 10, 10);
  o.Mul(11, 11, 1);
  o.OutWithAlpha(11, 0);
}

std::span<const SMvShaderPass> ShaderPasses_Wheels() {
  static const SMvShaderPass passes[] = {
      {CMvString("Wheels").GetHash(true), &CpuShaderSetup_Wheels, &CpuShaderKernel_Wheels, kPassUnit0 | 1u << 2},
  };
  return passes;
}

}  // namespace Tinctor
