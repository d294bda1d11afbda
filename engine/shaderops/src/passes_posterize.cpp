// Posterize (rounded, or with a 2x2 ordered dither) and the colour blend
// whose mode is chosen per component.
#include "pass_taps.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {

using passes::kCoord;
using passes::kResult;
using passes::Taps;

void CpuShaderSetup_fxPosterize(CMvCPUShaderExecutor& e) {
  passes::SetParameters(e, {"numOfColors", "invNumOfColors"});
}
void CpuShaderKernel_fxPosterize(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  o.Fetch(0, kCoord, 0);
  o.Sat(1, 0);
  // Rounds to the nearest of the steps 0 to n. With n = 4, 0.4 becomes floor(2.1) = 2 and then
  // 0.5, while 1 becomes floor(4.5) = 4 and stays 1. This relies on "invNumOfColors" being the
  // reciprocal of "numOfColors".
  o.Mad(1, 1, 64, Taps::kHalf);
  o.Floor(1, 1);
  o.Mul(1, 1, 65);
  o.OutWithAlpha(1, 0);
}

void CpuShaderSetup_fxPosterizeDither(CMvCPUShaderExecutor& e) {
  passes::SetParameters(e, {"numOfColors", "invNumOfColors"});
  e.SetConstant4(32, 0.5, 0.25, 0, 0);
}
void CpuShaderKernel_fxPosterizeDither(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  o.Fetch(0, kCoord, 0);
  // Halving the whole coordinate and keeping the fraction gives its parity: 0 for even, 0.5 for
  // odd.
  o.Floor(1, kCoord);
  o.Mul(1, 1, Taps::kHalf);
  o.Frc(1, 1);                                                                           // (px, py)
  o.CompOp(kShaderOpSubComponent, 2, 0, 32, 1, 1, 1);                                    // 0.25 - py
  o.CompOp(kShaderOpSubComponent, 2, 1, 32, 0, 1, 0);                                    // 0.5 - px
  // On even rows t is 0.5 - px, on odd rows px itself, so t alternates between 0.5 and 0 as a
  // checkerboard.
  o.F(kShaderOpSelectNonNegativeComponent, o.C(2, 2), o.C(2, 0), o.C(2, 1), o.C(1, 0));  // t
  o.CompOp(kShaderOpSubComponent, 2, 3, 32, 0, 2, 2);                                    // u
  // Red and blue take t and green takes its complement u. After adding 0.25 the thresholds are
  // 0.75 and 0.25, averaging the 0.5 of plain rounding. With n = 4, 0.4 turns into 0.5 on one
  // pixel and 0.25 on its neighbour.
  o.Swizzle(3, 2, 2, 3, 2, 3);
  o.Add(3, 3, Taps::kQuarter);  // D
  o.Sat(1, 0);
  o.Mad(1, 1, 64, 3);
  o.Floor(1, 1);
  o.Mul(1, 1, 65);
  o.OutWithAlpha(1, 0);
}

void CpuShaderSetup_fxColorBlend(CMvCPUShaderExecutor& e) {
  passes::SetParameters(e, {"color", "invColor", "cmp0", "cmp1", "cmp2", "cmp3", "cmp4"});
}
void CpuShaderKernel_fxColorBlend(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  o.Fetch(0, kCoord, 0);
  o.Mul(1, 0, 64);  // multiply
  o.Add(2, 0, 64);  // add
  o.Sub(3, Taps::kOne, 0);
  o.Mul(3, 3, 65);
  o.Sub(3, Taps::kOne, 3);  // screen
  o.Max(4, 0, 64);          // lighten
  o.Min(5, 0, 64);          // darken
  o.Move(6, 64);
  // Starts from the flat colour, and a negative component of cmp k swaps in candidate k for that
  // component. If several are negative the last one wins; if none is, the flat colour remains.
  // Alpha goes through the same choice.
  for (std::uint32_t k = 0; k < 5; ++k) o.Select(6, 66 + k, 6, 1 + k);
  o.Move(kResult, 6);
}

std::span<const SMvShaderPass> ShaderPasses_Posterize() {
  static const SMvShaderPass passes[] = {
      {0xAEA58F11u, &CpuShaderSetup_fxPosterize, &CpuShaderKernel_fxPosterize, kPassUnit0},
      {0x8965858Cu, &CpuShaderSetup_fxPosterizeDither, &CpuShaderKernel_fxPosterizeDither, kPassUnit0},
      {0x97D59185u, &CpuShaderSetup_fxColorBlend, &CpuShaderKernel_fxColorBlend, kPassUnit0},
  };
  return passes;
}

}  // namespace Tinctor
