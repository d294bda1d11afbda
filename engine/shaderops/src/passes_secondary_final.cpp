// "SecondaryPass4": the secondary correction through a soft mask, the key
// in unit 0's alpha blurred vertically over 9 taps; saturation, gain,
// offset, an odd-symmetric gamma and a second saturation inside, a linear
// correction outside; the output alpha is unit 1's.
#include "pass_taps.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {

using passes::kCoord;
using passes::kCoord1;
using passes::kResult;
using passes::Off;
using passes::Taps;

void CpuShaderSetup_SecondaryPass4(CMvCPUShaderExecutor& e) {
  passes::SetParameters(e, {"offset", "gamma", "gain", "weights", "invSum", "outsideA", "outsideB", "luminance",
                            "saturation", "postSaturation"});
  e.SetConstant4(32, 1, -1, 2, 0);
  e.SetConstant4(33, -2, 3, -3, 0);
  e.SetConstant4(34, 4, -4, 0, 0);
  e.SetConstant4(35, -1, -1, -1, 1);
}

void CpuShaderKernel_SecondaryPass4(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  o.Fetch(0, kCoord, 0);   // c
  o.Fetch(1, kCoord1, 1);  // o
  // Alphas at +1 .. +4 into r2, at -1 .. -4 into r3 (offsets +1, -1, +2, ...).
  o.AxisBase(kCoord);
  for (std::uint32_t i = 0; i < 8; ++i) {
    o.AxisTap(4, 0, kCoord, true, Taps::Linear(32, i));
    o.CompOp(kShaderOpMoveComponent, 2 + i % 2, i / 2, 4, 3, 4, 3);
  }
  o.Mul(2, 2, 67);     // P
  o.Mad(3, 3, 67, 2);  // N
  o.F(kShaderOpDot4Component, o.C(5, 0), o.R(3), o.R(Taps::kOne));
  o.CompOp(kShaderOpAddComponent, 5, 0, 5, 0, 0, 3);
  o.CompOp(kShaderOpMulComponent, 5, 0, 5, 0, 68, 3);
  o.Broadcast(5, 5, 0);  // m
  o.Dot3(6, 0, 71);
  o.Sub(7, 0, 6);
  o.Mad(7, 7, 72, 6);
  o.Mad(7, 7, 66, 64);  // v
  o.Select(8, 7, 35, Taps::kOne);
  o.Abs(9, 7);
  for (std::uint32_t k = 0; k < 3; ++k) o.F(kShaderOpPowComponent, o.C(9, k), o.C(9, k), o.C(65, k));
  o.Mul(9, 9, 8);
  o.WriteMasked(9, 1, 4);  // q
  o.Dot3(6, 9, 71);
  o.Sub(7, 9, 6);
  o.Mad(9, 7, 73, 6);
  o.Mad(10, 0, 69, 70);  // outside
  o.Lerp(11, 5, 9, 10);
  o.OutWithAlpha(11, 1);
}

std::span<const SMvShaderPass> ShaderPasses_SecondaryFinal() {
  static const SMvShaderPass passes[] = {
      {CMvString("SecondaryPass4").GetHash(true), &CpuShaderSetup_SecondaryPass4, &CpuShaderKernel_SecondaryPass4,
       kPassUnit0 | kPassUnit1},
  };
  return passes;
}

}  // namespace Tinctor
