// Day for night: the horizontal pass blurs with two 9-tap kernels at once,
// bleaches each blur and reduces it to its scotopic luminance (x and y);
// the vertical pass blurs those, blends them by their difference, tints
// the result and mixes it with the run's source (unit 1) by brightness.
#include "pass_taps.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::kCoord;
using passes::kCoord1;
using passes::kResult;
using passes::Off;
using passes::Taps;

void SetNineTapOffsets(CMvCPUShaderExecutor& e, std::uint32_t reg) {
  e.SetConstant4(reg, 1, -1, 2, 0);
  e.SetConstant4(reg + 1, -2, 3, -3, 0);
  e.SetConstant4(reg + 2, 4, -4, 0, 0);
}

// Bleach bypass of p (in place) and its scotopic luminance into d.x.
void BleachScotopic(const Taps& o, std::uint32_t d, std::uint32_t p) {
  o.Dot3(10, p, Taps::kOne);
  o.Mul(10, 10, Taps::kHalf);  // L
  o.Mul(11, p, 10);
  o.Mul(12, 10, 10);
  o.Sub(11, 11, 12);
  o.Mad(11, 11, 38, 12);
  o.Mul(11, 11, Taps::kTwo);  // q
  o.Lerp(p, 69, 11, p);
  o.Move(13, p);
  o.Matrix3(13, 14, p, 32);
  o.CompOp(kShaderOpMaxComponent, 13, 0, 13, 0, 39, 0);
  o.Scotopic(d, 13, 14, 40, 41);
}

}  // namespace

void CpuShaderSetup_fxDayForNightH(CMvCPUShaderExecutor& e) {
  passes::SetParameters(e, {"w1", "w2", "w3", "w4", "invSum", "bleachBypass"});
  e.SetConstant3(32, 0.5149, 0.3244, 0.1607);
  e.SetConstant3(33, 0.2654, 0.6704, 0.0642);
  e.SetConstant3(34, 0.0248, 0.1248, 0.8504);
  SetNineTapOffsets(e, 35);
  e.SetConstantScalar(38, 0.75);
  e.SetConstantScalar(39, 0.001);
  e.SetConstantScalar(40, 1.33);
  e.SetConstantScalar(41, -1.68);
}
void CpuShaderKernel_fxDayForNightH(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  o.Fetch(1, kCoord, 0);
  o.Move(2, 1);  // A and B side by side
  o.AxisBase(kCoord);
  for (std::uint32_t i = 0; i < 8; ++i) {
    o.AxisTap(3, 0, kCoord, false, Taps::Linear(35, i));
    o.Broadcast(4, 64 + i / 2, 0);
    o.Mad(1, 3, 4, 1);
    o.Broadcast(4, 64 + i / 2, 1);
    o.Mad(2, 3, 4, 2);
  }
  o.Broadcast(4, 68, 0);
  o.Mul(1, 1, 4);
  o.Broadcast(4, 68, 1);
  o.Mul(2, 2, 4);
  o.Move(5, Taps::kZero);  // z and w stay 0
  BleachScotopic(o, 6, 1);
  BleachScotopic(o, 7, 2);
  o.CompOp(kShaderOpMoveComponent, 5, 0, 6, 0, 6, 0);
  o.CompOp(kShaderOpMoveComponent, 5, 1, 7, 0, 7, 0);
  o.Move(kResult, 5);
}

void CpuShaderSetup_fxDayForNightV(CMvCPUShaderExecutor& e) {
  passes::SetParameters(e, {"w1", "w2", "w3", "w4", "invSum", "colorTone", "desat"});
  SetNineTapOffsets(e, 32);
  e.SetConstantScalar(35, 0.001);
  e.SetConstantScalar(36, 0.8);
  e.SetConstant3(37, 0.07475, 0.14675, 0.0285);
  e.SetConstant4(38, -1, 0, 0, -1);
  e.SetConstant4(39, 1, 1, 0, 0);
}
void CpuShaderKernel_fxDayForNightV(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  o.Fetch(1, kCoord, 0);
  o.BlurTaps(1, 0, kCoord, true, 32, 4, 64, 0, 2);
  o.Mul(1, 1, 68);                                    // S
  o.CompOp(kShaderOpSubComponent, 2, 0, 1, 0, 1, 1);  // d
  o.CompOp(kShaderOpRcpComponent, 2, 1, 2, 0, 2, 0);
  o.CompOp(kShaderOpMaxComponent, 2, 2, 2, 0, 35, 0);
  o.CompOp(kShaderOpPowComponent, 2, 2, 2, 2, 36, 0);
  o.CompOp(kShaderOpMulComponent, 2, 1, 2, 1, 2, 2);
  o.CompOp(kShaderOpSaturateComponent, 2, 1, 2, 1, 2, 1);  // t
  o.Broadcast(3, 2, 1);
  o.F(kShaderOpMixComponents, o.R(3), o.R(3), o.C(1, 0), o.C(1, 1));  // l
  o.Fetch(4, kCoord1, 1);                                             // o
  o.TapPair(5, 1, kCoord1, 38, 0);
  o.Add(5, 5, 4);
  o.TapPair(6, 1, kCoord1, 38, 1);
  o.Add(5, 5, 6);
  o.TapPair(6, 1, kCoord1, 38, 2);
  o.Add(5, 5, 6);   // n
  o.Mul(3, 3, 69);  // tone
  o.Dot3(6, 5, 37);
  o.Add(6, 6, 70);
  o.Sat(6, 6);
  o.WriteMasked(6, Taps::kOne, 4);  // k
  o.Lerp(kResult, 6, 4, 3);
}

std::span<const SMvShaderPass> ShaderPasses_DayForNight() {
  static const SMvShaderPass passes[] = {
      {0x0693C4A8u, &CpuShaderSetup_fxDayForNightH, &CpuShaderKernel_fxDayForNightH, kPassUnit0},
      {0xFC9CF9CBu, &CpuShaderSetup_fxDayForNightV, &CpuShaderKernel_fxDayForNightV, kPassUnit0 | kPassUnit1},
  };
  return passes;
}

}  // namespace Tinctor
