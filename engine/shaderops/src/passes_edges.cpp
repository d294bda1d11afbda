// Sobel edges: "fxOutline" blackens strong edges, fxSketch draws dark
// edges on white, fxEdgeMagnitude gives each channel's gradient magnitude.
#include "pass_taps.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::kCoord;
using passes::kResult;
using passes::Off;
using passes::Taps;

// r1 = Gx^2 + Gy^2 of the eight neighbours r2 .. r9 given as
// (-1, -1), (0, -1), (1, -1), (-1, 0), (1, 0), (-1, 1), (0, 1), (1, 1).
void Gradient(const Taps& o) {
  // Sobel weighs the three taps of a column or row 1, 2, 1, with the doubled middle tap going
  // through Mad. All sums stay per channel, and r10 to r12 are scratch, so r0 keeps the centre
  // pixel for the caller.
  o.Mad(10, 6, Taps::kTwo, 4);
  o.Add(10, 10, 9);  // right column
  o.Mad(11, 5, Taps::kTwo, 2);
  o.Add(11, 11, 7);   // left column
  o.Sub(10, 10, 11);  // Gx
  o.Mad(11, 8, Taps::kTwo, 7);
  o.Add(11, 11, 9);  // bottom row
  o.Mad(12, 3, Taps::kTwo, 2);
  o.Add(12, 12, 4);   // top row
  o.Sub(11, 11, 12);  // Gy
  o.Mul(1, 10, 10);
  o.Mad(1, 11, 11, 1);
}

// The neighbours of the outline's packing: x -1, 0, +1 with y -1, 0, +1.
void OutlineTaps(const Taps& o) {
  const std::uint32_t regs[3][3] = {{2, 5, 7}, {3, 0, 8}, {4, 6, 9}};  // [column][row]
  for (std::uint32_t col = 0; col < 3; ++col)
    for (std::uint32_t row = 0; row < 3; ++row) {
      if (col == 1 && row == 1) continue;
      // The middle column has no x shift and passes an empty Off; y comes from component 1 + row
      // of the column's constant. Column 2, row 0 reads x = 1 and y = -1 from r34 and lands in r4,
      // where Gradient expects (1, -1).
      o.Tap(regs[col][row], 0, kCoord, col == 1 ? Off{} : Off{32 + col, 0}, Off{32 + col, 1 + row});
    }
}

// The eight neighbours of the pair packing (0, 1), (-1, 1), (-1, 0),
// (-1, -1), (0, -1), (1, -1), (1, 0), (1, 1).
void PairTaps(const Taps& o) {
  // Ordered to match SetPairOffsets: r32 holds (0, 1) and (-1, 1), which go to r8 and r7. Changing
  // either order alone would hand Gradient the wrong neighbours.
  const std::uint32_t regs[8] = {8, 7, 5, 2, 3, 4, 6, 9};
  o.PairBase(kCoord);
  for (std::uint32_t k = 0; k < 4; ++k) o.TapPairs(regs[2 * k], regs[2 * k + 1], 0, 32 + k);
}

void SetPairOffsets(CMvCPUShaderExecutor& e) {
  e.SetConstant4(32, 0, 1, -1, 1);
  e.SetConstant4(33, -1, 0, -1, -1);
  e.SetConstant4(34, 0, -1, 1, -1);
  e.SetConstant4(35, 1, 0, 1, 1);
}

}  // namespace

void CpuShaderSetup_fxOutline(CMvCPUShaderExecutor& e) {
  passes::SetParameters(e, {"lineWidth"});
  e.SetConstant4(32, -1, -1, 0, 1);
  e.SetConstant4(33, 0, -1, 0, 1);
  e.SetConstant4(34, 1, -1, 0, 1);
  e.SetConstantScalar(35, 1e-8);
}
void CpuShaderKernel_fxOutline(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  o.Fetch(0, kCoord, 0);
  OutlineTaps(o);
  Gradient(o);
  o.Dot3(1, 1, Taps::kOne);
  o.Sat(1, 1);
  // The lower bound keeps Rsq away from zero: g * 1/sqrt(g) then yields the root, about 1e-4 on a
  // flat area.
  o.Max(1, 1, 35);  // g
  o.Rsq(2, 1);
  o.Mul(1, 1, 2);
  o.Sat(1, 1);  // e
  o.Broadcast(2, 64, 0);
  o.Mul(1, 1, 2);
  // Floor turns the scaled edge into a step. With lineWidth 1.5, e = 0.5 gives 0.75, so f = 1 and
  // the colour stays; e = 0.8 gives 1.2, so f = 0 and the pixel turns black.
  o.Floor(1, 1);
  o.Sub(1, Taps::kOne, 1);  // f
  o.Mul(1, 1, 0);
  o.OutWithAlpha(1, 0);
}

void CpuShaderSetup_fxSketch(CMvCPUShaderExecutor& e) {
  passes::SetParameters(e, {"desatCoeffs"});
  SetPairOffsets(e);
  e.SetConstantScalar(36, 1e-8);
}
void CpuShaderKernel_fxSketch(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  o.Fetch(0, kCoord, 0);
  PairTaps(o);
  Gradient(o);
  // Weights the channels' squared gradients, so m is the root of a weighted sum, not the gradient
  // of a grey image.
  o.Dot3(1, 1, 64);
  o.Max(1, 1, 36);
  o.Rsq(2, 1);
  o.Mul(1, 1, 2);
  o.Sat(1, 1);  // m
  o.Sub(1, Taps::kOne, 1);
  o.OutWithAlpha(1, 0);
}

void CpuShaderSetup_fxEdgeMagnitude(CMvCPUShaderExecutor& e) { SetPairOffsets(e); }
void CpuShaderKernel_fxEdgeMagnitude(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  o.Fetch(0, kCoord, 0);
  PairTaps(o);
  Gradient(o);
  for (std::uint32_t k = 0; k < 3; ++k) {
    // The reciprocal of the reciprocal root is the root: a squared gradient of 4 becomes 0.5, then
    // 2.
    o.F(kShaderOpRsqComponent, o.C(2, k), o.C(1, k));
    o.F(kShaderOpRcpComponent, o.C(1, k), o.C(2, k));
  }
  o.OutWithAlpha(1, 0);
}

std::span<const SMvShaderPass> ShaderPasses_Edges() {
  static const SMvShaderPass passes[] = {
      {CMvString("fxOutline").GetHash(true), &CpuShaderSetup_fxOutline, &CpuShaderKernel_fxOutline, kPassUnit0},
      {0x50C176EDu, &CpuShaderSetup_fxSketch, &CpuShaderKernel_fxSketch, kPassUnit0},
      {0x986E8D7Fu, &CpuShaderSetup_fxEdgeMagnitude, &CpuShaderKernel_fxEdgeMagnitude, kPassUnit0},
  };
  return passes;
}

}  // namespace Tinctor
