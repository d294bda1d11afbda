// Secondary key passes: "MnColor.SecondaryKey" (optional edge-preserving
// 5x5 smoothing, gamma or PQ encoding, then the HLS key), and the split
// chain "SecondaryPass1" (3x3 smoothing), "SecondaryPass2" (5x5 smoothing
// and the key into alpha) and "SecondaryPass3" (horizontal blur of alpha).
#include "pass_blocks_panel.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::kCoord;
using passes::kCoord1;
using passes::kResult;
using passes::PanelBlocks;
using passes::Ref;
using passes::SetHlsConstants;
using passes::SetParameters;

// The 5x5 offsets, the range weights and the luma weights / 5.
void SetSmoothing5(CMvCPUShaderExecutor& e) {
  // Sixteen (x, y) taps, two per register: the eight nearest neighbours and the eight outer
  // positions whose offsets are both even. The centre is left out. Smooth is not told where the
  // taps start, so the block has to stay at r32.
  e.SetConstant4(32, -2, -2, 0, -2);
  e.SetConstant4(33, 2, -2, -1, -1);
  e.SetConstant4(34, 0, -1, 1, -1);
  e.SetConstant4(35, -2, 0, -1, 0);
  e.SetConstant4(36, 1, 0, 2, 0);
  e.SetConstant4(37, -1, 1, 0, 1);
  e.SetConstant4(38, 1, 1, -2, 2);
  e.SetConstant4(39, 0, 2, 2, 2);
  e.SetConstant3(40, 0.9, 1.0, 0.8);
  e.SetConstant3(41, 0.0598, 0.1174, 0.0228);
}

}  // namespace

void CpuShaderSetup_MnColor_SecondaryKey(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"invert", "maxDiff5", "strength"});
  SetSmoothing5(e);
  // ST 2084 constants m1, c2, c1, c3 and m2, in the order in which Pq takes them from r42.
  e.SetConstantScalar(42, 0.1593017578125);
  e.SetConstantScalar(43, 18.8515625);
  e.SetConstantScalar(44, 0.8359375);
  e.SetConstantScalar(45, 18.6875);
  e.SetConstantScalar(46, 78.84375);
  e.SetConstantScalar(47, 0.454545454545);
  e.SetConstantScalar(48, 0.999755859375);
  e.SetConstantScalar(49, 0.00048828125);
  e.SetConstantScalar(50, 0.125);
  SetHlsConstants(e);
}

void CpuShaderKernel_MnColor_SecondaryKey(CMvCPUShaderExecutor& e) {
  const PanelBlocks o{e};
  o.Fetch(0, kCoord, 0);
  // Flag 0 turns smoothing on. The Lerp then mixes by strength, so 0.25 gives a quarter smoothed
  // and three quarters source colour. Both branches leave the colour to encode in r1.
  if (o.Flag(0)) {
    o.Smooth(1, 0, 65, 40, 41, true);
    o.Lerp(1, 66, 1, 0);
  } else {
    o.Move(1, 0);
  }
  if (o.Flag(1)) {
    o.Pq(1, 1, 42);
  } else {
    o.Encode(1, 1, 47);
  }
  o.HlsKey(kResult, 1, 64, Ref{48, 0}, Ref{49, 0}, Ref{50, 0});
}

void CpuShaderSetup_SecondaryPass1(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"maxDiff3"});
  e.SetConstant4(32, -1, -1, 0, -1);
  e.SetConstant4(33, 1, -1, -1, 0);
  e.SetConstant4(34, 1, 0, -1, 1);
  e.SetConstant4(35, 0, 1, 1, 1);
  e.SetConstant3(36, 0.9, 1.0, 0.8);
  // Luma weights divided by three, for example 0.299 / 3 = 0.0996666667.
  e.SetConstant3(37, 0.0996666667, 0.1956666667, 0.038);
}

void CpuShaderKernel_SecondaryPass1(CMvCPUShaderExecutor& e) {
  const PanelBlocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Smooth(kResult, 0, 64, 36, 37, false);
}

void CpuShaderSetup_SecondaryPass2(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"invert", "maxDiff5", "strength"});
  SetSmoothing5(e);
  // With no PQ block here, the key constants sit at r42 to r44 instead of r48 to r50; the Refs in
  // the kernel must match.
  e.SetConstantScalar(42, 0.999755859375);
  e.SetConstantScalar(43, 0.00048828125);
  e.SetConstantScalar(44, 0.125);
  SetHlsConstants(e);
}

void CpuShaderKernel_SecondaryPass2(CMvCPUShaderExecutor& e) {
  const PanelBlocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Smooth(1, 0, 65, 40, 41, true);
  o.Fetch(2, kCoord1, 1);
  // Unit 1 stands for the unsmoothed colour: strength 0 keys unit 1 alone, strength 1 the smoothed
  // unit 0.
  o.Lerp(1, 66, 1, 2);
  o.HlsKey(3, 1, 64, Ref{42, 0}, Ref{43, 0}, Ref{44, 0});
  // r2 still holds unit 1, so the output keeps that RGB and takes the key as its alpha.
  o.WriteMasked(2, 3, 4);
  o.Move(kResult, 2);
}

void CpuShaderSetup_SecondaryPass3(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"weights", "invSum"});
  // Offsets in the order +1, -1, +2, -2 and so on, three to a register, so the pair for 2
  // straddles r32.z and r33.x. The kernel's tap table depends on this packing.
  e.SetConstant4(32, 1, -1, 2, 0);
  e.SetConstant4(33, -2, 3, -3, 0);
  e.SetConstant4(34, 4, -4, 0, 0);
}

void CpuShaderKernel_SecondaryPass3(CMvCPUShaderExecutor& e) {
  const PanelBlocks o{e};
  o.Fetch(0, kCoord, 0);
  // (positive offset, negative offset) of the four taps.
  const Ref taps[4][2] = {{{32, 0}, {32, 1}}, {{32, 2}, {33, 0}}, {{33, 1}, {33, 2}}, {{34, 0}, {34, 1}}};
  for (std::uint32_t k = 0; k < 4; ++k) {
    o.Broadcast(3, 64, k);
    o.FetchAt(1, 0, kCoord, taps[k][0], {0, 0});
    o.Broadcast(1, 1, 3);
    o.Mul(2, 3, 1);
    o.FetchAt(1, 0, kCoord, taps[k][1], {0, 0});
    o.Broadcast(1, 1, 3);
    o.Mad(2, 3, 1, 2);
    // The first pair starts the sum, so r4 is not read before it is written.
    if (k == 0) {
      o.Move(4, 2);
    } else {
      o.Add(4, 4, 2);
    }
  }
  // The centre alpha has an implied weight of one. With all four weights 0.5 and invSum 0.2, a
  // flat alpha of 0.6 sums to 4 * 0.5 * 1.2 + 0.6 = 3.0 and comes out as 0.6 again.
  o.Broadcast(1, 0, 3);
  o.Add(4, 4, 1);
  o.Broadcast(1, 65, 3);
  o.Mul(4, 4, 1);
  o.WriteMasked(0, 4, 4);
  o.Move(kResult, 0);
}

std::span<const SMvShaderPass> ShaderPasses_SecondaryKey() {
  static const SMvShaderPass passes[] = {
      {CMvString("MnColor.SecondaryKey").GetHash(true), &CpuShaderSetup_MnColor_SecondaryKey,
       &CpuShaderKernel_MnColor_SecondaryKey, kPassUnit0 | 1u << 2},
      {CMvString("SecondaryPass1").GetHash(true), &CpuShaderSetup_SecondaryPass1, &CpuShaderKernel_SecondaryPass1,
       kPassUnit0},
      {CMvString("SecondaryPass2").GetHash(true), &CpuShaderSetup_SecondaryPass2, &CpuShaderKernel_SecondaryPass2,
       kPassUnit0 | kPassUnit1 | 1u << 2},
      {CMvString("SecondaryPass3").GetHash(true), &CpuShaderSetup_SecondaryPass3, &CpuShaderKernel_SecondaryPass3,
       kPassUnit0},
  };
  return passes;
}

}  // namespace Tinctor
