// Line artefacts: a detection pass marks pixels on a thin line (a row or a
// column) that differs from both sides while each line of the 3x3
// neighbourhood is flat; the repair pass then blurs the run's source
// (unit 1) across the line where the mask (unit 0) or a neighbour's is set.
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

// Variation of the line (p1, p2, p3) into d (broadcast), its sum into s.
void Line(const Taps& o, std::uint32_t d, std::uint32_t s, std::uint32_t p1, std::uint32_t p2, std::uint32_t p3) {
  o.Sub(12, p1, p2);
  o.Abs(12, 12);
  o.Sub(13, p1, p3);
  o.Abs(13, 13);
  o.Add(12, 12, 13);
  o.Dot3(d, 12, Taps::kOne);
  o.Add(s, p1, p2);
  o.Add(s, s, p3);
}

// The 3x3 neighbourhood in r0 .. r8 (r4 the pixel), lines given as
// register triples first, middle, last.
void Detect(CMvCPUShaderExecutor& e, const std::uint32_t (&order)[8], const std::uint32_t (&lines)[3][3]) {
  const Taps o{e};
  o.PairBase(kCoord);
  for (std::uint32_t k = 0; k < 4; ++k) o.TapPairs(order[2 * k], order[2 * k + 1], 0, 32 + k);
  o.Fetch(4, kCoord, 0);
  for (std::uint32_t k = 0; k < 3; ++k) Line(o, 14 + k, 17 + k, lines[k][0], lines[k][1], lines[k][2]);
  o.Sub(12, 18, 17);
  o.Abs(12, 12);
  o.Dot3(12, 12, Taps::kOne);
  o.Mul(12, 12, Taps::kThird);  // e1
  o.Sub(13, 18, 19);
  o.Abs(13, 13);
  o.Dot3(13, 13, Taps::kOne);
  o.Mul(13, 13, Taps::kThird);  // e2
  o.StepLess(20, 14, 36);
  for (std::uint32_t k = 1; k < 3; ++k) {
    o.StepLess(21, 14 + k, 36);
    o.Mul(20, 20, 21);
  }
  o.StepGe(21, 12, 37);
  o.Mul(20, 20, 21);
  o.StepGe(21, 13, 37);
  o.Mul(kResult, 20, 21);
}

void SetDetectThresholds(CMvCPUShaderExecutor& e) {
  e.SetConstantScalar(36, 0.35);
  e.SetConstantScalar(37, 0.065);
}

// m x blur + (1 - m) x o; the blur taps and the mask neighbours lie along
// the axes the flags name.
void Repair(CMvCPUShaderExecutor& e, bool blurVertical) {
  const Taps o{e};
  o.Fetch(0, kCoord1, 1);  // o
  o.AxisBase(kCoord1);
  o.AxisTap(1, 1, kCoord1, blurVertical, Off{32, 0});
  o.Mad(1, 1, 64, 0);
  o.AxisTap(2, 1, kCoord1, blurVertical, Off{32, 1});
  o.Mad(1, 2, 64, 1);
  o.Mul(1, 1, 65);  // b
  o.Fetch(2, kCoord, 0);
  o.PairBase(kCoord);
  o.TapPairs(3, 4, 0, 33);
  o.CompOp(kShaderOpAddComponent, 5, 0, 2, 0, 3, 1);
  o.CompOp(kShaderOpAddComponent, 5, 0, 5, 0, 4, 2);
  o.CompOp(kShaderOpSaturateComponent, 5, 0, 5, 0, 5, 0);
  o.Broadcast(5, 5, 0);  // m
  o.Lerp(kResult, 5, 1, 0);
}

}  // namespace

// Positions (-1, -1), (0, -1), (1, -1), (-1, 0), (1, 0), (-1, 1), (0, 1),
// (1, 1); lines are rows.
void CpuShaderSetup_fxLineDetectH(CMvCPUShaderExecutor& e) {
  e.SetConstant4(32, -1, -1, 0, -1);
  e.SetConstant4(33, 1, -1, -1, 0);
  e.SetConstant4(34, 1, 0, -1, 1);
  e.SetConstant4(35, 0, 1, 1, 1);
  SetDetectThresholds(e);
}
void CpuShaderKernel_fxLineDetectH(CMvCPUShaderExecutor& e) {
  Detect(e, {0, 1, 2, 3, 5, 6, 7, 8}, {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
}

// Positions (-1, -1), (-1, 0), (-1, 1), (0, -1), (0, 1), (1, -1), (1, 0),
// (1, 1); lines are columns, top first.
void CpuShaderSetup_fxLineDetectV(CMvCPUShaderExecutor& e) {
  e.SetConstant4(32, -1, -1, -1, 0);
  e.SetConstant4(33, -1, 1, 0, -1);
  e.SetConstant4(34, 0, 1, 1, -1);
  e.SetConstant4(35, 1, 0, 1, 1);
  SetDetectThresholds(e);
}
void CpuShaderKernel_fxLineDetectV(CMvCPUShaderExecutor& e) {
  Detect(e, {0, 3, 6, 1, 7, 2, 5, 8}, {{0, 3, 6}, {1, 4, 7}, {2, 5, 8}});
}

void CpuShaderSetup_fxLineRepairV(CMvCPUShaderExecutor& e) {
  passes::SetParameters(e, {"w1", "invSum"});
  e.SetConstant4(32, 1, -1, 0, 0);
  e.SetConstant4(33, -1, 0, 1, 0);
}
void CpuShaderKernel_fxLineRepairV(CMvCPUShaderExecutor& e) { Repair(e, true); }

void CpuShaderSetup_fxLineRepairH(CMvCPUShaderExecutor& e) {
  passes::SetParameters(e, {"w1", "invSum"});
  e.SetConstant4(32, 1, -1, 0, 0);
  e.SetConstant4(33, 0, -1, 0, 1);
}
void CpuShaderKernel_fxLineRepairH(CMvCPUShaderExecutor& e) { Repair(e, false); }

std::span<const SMvShaderPass> ShaderPasses_LineRepair() {
  static const SMvShaderPass passes[] = {
      {0xD90C3588u, &CpuShaderSetup_fxLineDetectH, &CpuShaderKernel_fxLineDetectH, kPassUnit0},
      {0x230308EBu, &CpuShaderSetup_fxLineDetectV, &CpuShaderKernel_fxLineDetectV, kPassUnit0},
      {0x57D84D90u, &CpuShaderSetup_fxLineRepairV, &CpuShaderKernel_fxLineRepairV, kPassUnit0 | kPassUnit1},
      {0xADD770F3u, &CpuShaderSetup_fxLineRepairH, &CpuShaderKernel_fxLineRepairH, kPassUnit0 | kPassUnit1},
  };
  return passes;
}

}  // namespace Tinctor
