// Degrain: a direction-selective average; each of four directions through
// the pixel is averaged in only where its intensity range stays below a
// brightness-dependent threshold. Pass 1 looks at the 3x3 neighbourhood,
// pass 2 at a 5x5 star and mixes with the run's source (unit 1).
#include "pass_taps.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::kCoord;
using passes::kCoord1;
using passes::kResult;
using passes::Taps;

// The taps of the four directions (horizontal, anti-diagonal, vertical,
// diagonal) as indices into the packed positions.
constexpr std::uint32_t kPass1Taps[4][2] = {{4, 3}, {5, 2}, {6, 1}, {7, 0}};
constexpr std::uint32_t kPass2Taps[4][4] = {{6, 7, 8, 9}, {2, 5, 10, 13}, {1, 4, 11, 14}, {0, 3, 12, 15}};

// r2 = (c + sum f_k P_k) / (scale n + 1); maxDiff in r64; intensity and
// brightness weights in iw and bw.
void Degrain(const Taps& o, const std::uint32_t* taps, std::uint32_t perDir, std::uint32_t iw, std::uint32_t bw,
             std::uint32_t scale) {
  o.Fetch(0, kCoord, 0);   // c
  o.Dot3(1, 0, iw);        // I(c)
  o.Dot3(3, 0, bw);        // lum_w(c)
  o.Move(2, 0);            // the sum
  o.Move(4, Taps::kZero);  // n
  o.Broadcast(5, 64, 0);
  o.Broadcast(6, 64, 1);
  // Position i into r13 + i, two positions a constant.
  o.PairBase(kCoord);
  for (std::uint32_t k = 0; k < 2 * perDir; ++k) o.TapPairs(13 + 2 * k, 14 + 2 * k, 0, 32 + k);
  for (std::uint32_t k = 0; k < 4; ++k) {
    o.Move(8, 1);  // max I
    o.Move(9, 1);  // min I
    for (std::uint32_t j = 0; j < perDir; ++j) {
      const std::uint32_t t = 13 + taps[k * perDir + j];
      if (j == 0) {
        o.Move(7, t);
      } else {
        o.Add(7, 7, t);  // P_k
      }
      o.Dot3(11, t, iw);
      o.Max(8, 8, 11);
      o.Min(9, 9, 11);
    }
    o.Sub(8, 8, 9);  // range
    o.Dot3(11, 7, bw);
    o.Add(11, 11, 3);
    o.Sat(11, 11);          // bright
    o.Lerp(12, 11, 6, 5);   // thr
    o.StepLess(12, 8, 12);  // f
    o.Add(4, 4, 12);
    o.Mad(2, 12, 7, 2);
  }
  o.Mad(4, 4, scale, Taps::kOne);
  o.Rcp(4, 4);
  o.Mul(2, 2, 4);
}

}  // namespace

void CpuShaderSetup_fxDegrainPass1(CMvCPUShaderExecutor& e) {
  passes::SetParameters(e, {"maxDiff3"});
  e.SetConstant4(32, -1, -1, 0, -1);
  e.SetConstant4(33, 1, -1, -1, 0);
  e.SetConstant4(34, 1, 0, -1, 1);
  e.SetConstant4(35, 0, 1, 1, 1);
  e.SetConstant4(36, 0.9, 1.0, 0.8, 1);
  e.SetConstant4(37, 0.0996666667, 0.1956666667, 0.038, 1);
}
void CpuShaderKernel_fxDegrainPass1(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  Degrain(o, &kPass1Taps[0][0], 2, 36, 37, Taps::kTwo);
  o.Move(kResult, 2);
}

void CpuShaderSetup_fxDegrainPass2(CMvCPUShaderExecutor& e) {
  passes::SetParameters(e, {"maxDiff5", "strength"});
  e.SetConstant4(32, -2, -2, 0, -2);
  e.SetConstant4(33, 2, -2, -1, -1);
  e.SetConstant4(34, 0, -1, 1, -1);
  e.SetConstant4(35, -2, 0, -1, 0);
  e.SetConstant4(36, 1, 0, 2, 0);
  e.SetConstant4(37, -1, 1, 0, 1);
  e.SetConstant4(38, 1, 1, -2, 2);
  e.SetConstant4(39, 0, 2, 2, 2);
  e.SetConstant4(40, 0.9, 1.0, 0.8, 1);
  e.SetConstant4(41, 0.0598, 0.1174, 0.0228, 1);
}
void CpuShaderKernel_fxDegrainPass2(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  Degrain(o, &kPass2Taps[0][0], 4, 40, 41, Taps::kFour);
  o.Fetch(3, kCoord1, 1);
  o.Lerp(kResult, 65, 2, 3);
}

std::span<const SMvShaderPass> ShaderPasses_Degrain() {
  static const SMvShaderPass passes[] = {
      {CMvString("fxDegrainPass1").GetHash(true), &CpuShaderSetup_fxDegrainPass1, &CpuShaderKernel_fxDegrainPass1,
       kPassUnit0},
      {CMvString("fxDegrainPass2").GetHash(true), &CpuShaderSetup_fxDegrainPass2, &CpuShaderKernel_fxDegrainPass2,
       kPassUnit0 | kPassUnit1},
  };
  return passes;
}

}  // namespace Tinctor
