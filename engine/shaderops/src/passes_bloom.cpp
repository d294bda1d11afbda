// Bloom and glow: separable highlight blurs, horizontal pass first; the
// vertical pass finds the horizontal result on unit 0 and the run's
// source on unit 1.
#include "pass_taps.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::kCoord;
using passes::kCoord1;
using passes::kResult;
using passes::Taps;

// Each row packs three tap offsets in x, y and z and leaves w at 0, so the seven +/- pairs run on
// across rows: 32 ends with 2 and 33 starts with its mirror -2. The last z is padding.
void SetBloomOffsets(CMvCPUShaderExecutor& e) {
  e.SetConstant4(32, 1, -1, 2, 0);
  e.SetConstant4(33, -2, 3, -3, 0);
  e.SetConstant4(34, 4, -4, 5, 0);
  e.SetConstant4(35, -5, 6, -6, 0);
  e.SetConstant4(36, 7, -7, 0, 0);
}

// Four pairs fill two rows and two slots of the third, matching the n of 4 that the glow kernels
// give Blur.
void SetGlowOffsets(CMvCPUShaderExecutor& e) {
  e.SetConstant4(32, 1, -1, 2, 0);
  e.SetConstant4(33, -2, 3, -3, 0);
  e.SetConstant4(34, 4, -4, 0, 0);
}

// r1 = centre + the weighted taps (each floored at `floor` when set).
void Blur(const Taps& o, bool vertical, std::uint32_t n, std::uint32_t floor) {
  o.Fetch(1, kCoord, 0);
  // Register 0 means no floor. The centre is floored like the taps, and it enters the sum with
  // weight 1, which the normalising factor has to include.
  if (floor) o.Max(1, 1, floor);
  o.BlurTaps(1, 0, kCoord, vertical, 32, n, 64, floor, 2);
}

}  // namespace

// The order of the names is the contract with the kernel: they take consecutive registers from 64,
// so w1 to w7 are 64 to 70, invSum is 71 and threshold is 72.
void CpuShaderSetup_fxBloomH(CMvCPUShaderExecutor& e) {
  passes::SetParameters(e, {"w1", "w2", "w3", "w4", "w5", "w6", "w7", "invSum", "threshold"});
  SetBloomOffsets(e);
}
void CpuShaderKernel_fxBloomH(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  Blur(o, false, 7, 72);
  o.Mul(kResult, 1, 71);
}

void CpuShaderSetup_fxBloomV(CMvCPUShaderExecutor& e) {
  passes::SetParameters(e, {"w1", "w2", "w3", "w4", "w5", "w6", "w7", "invSum", "negThreshold", "intensity", "blend"});
  SetBloomOffsets(e);
}
void CpuShaderKernel_fxBloomV(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  Blur(o, true, 7, 0);
  o.Fetch(3, kCoord1, 1);  // o
  // Normalises and takes the floor of the horizontal pass off again: with a threshold of 0.8 and
  // negThreshold of -0.8, a blurred 1.1 leaves 0.3 and an area at the floor leaves 0.
  o.Mad(1, 1, 71, 72);     // b
  o.Mad(1, 1, 73, 3);      // r
  o.Lerp(kResult, 74, 1, 3);
}

void CpuShaderSetup_fxGlowH(CMvCPUShaderExecutor& e) {
  passes::SetParameters(e, {"w1", "w2", "w3", "w4", "invSum"});
  SetGlowOffsets(e);
}
void CpuShaderKernel_fxGlowH(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  // The floor of 1 lets only values above 1 add to the glow; the vertical pass subtracts that 1
  // again.
  Blur(o, false, 4, Taps::kOne);
  o.Mul(kResult, 1, 68);
}

void CpuShaderSetup_fxGlowV(CMvCPUShaderExecutor& e) {
  passes::SetParameters(e, {"w1", "w2", "w3", "w4", "invSum", "amplif"});
  SetGlowOffsets(e);
}
void CpuShaderKernel_fxGlowV(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  Blur(o, true, 4, 0);
  o.Mul(1, 1, 68);
  o.Sub(1, 1, Taps::kOne);
  o.Max(1, 1, Taps::kZero);
  o.Fetch(3, kCoord1, 1);
  // The source is capped at 1 before the glow is added, so a source of 3 with a blurred 1.5 and
  // amplif 0.5 gives 1 + 0.5 x 0.5 = 1.25.
  o.Min(3, 3, Taps::kOne);
  o.Mad(kResult, 1, 69, 3);
}

std::span<const SMvShaderPass> ShaderPasses_Bloom() {
  static const SMvShaderPass passes[] = {
      {CMvString("fxBloomH").GetHash(true), &CpuShaderSetup_fxBloomH, &CpuShaderKernel_fxBloomH, kPassUnit0},
      {CMvString("fxBloomV").GetHash(true), &CpuShaderSetup_fxBloomV, &CpuShaderKernel_fxBloomV,
       kPassUnit0 | kPassUnit1},
      {CMvString("fxGlowH").GetHash(true), &CpuShaderSetup_fxGlowH, &CpuShaderKernel_fxGlowH, kPassUnit0},
      {CMvString("fxGlowV").GetHash(true), &CpuShaderSetup_fxGlowV, &CpuShaderKernel_fxGlowV, kPassUnit0 | kPassUnit1},
  };
  return passes;
}

}  // namespace Tinctor
