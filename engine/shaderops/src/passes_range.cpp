// Range and convolution passes: "Convolve" (3x3), and the separable 9-tap
// "ConvolveH" and "ConvolveV". Neighbour taps clamp to the image.
#include "pass_common.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::kCoord;
using passes::kResult;
using passes::kX;
using passes::kY;
using passes::Ops;

void SetNeighbourOffsets(CMvCPUShaderExecutor& e) {
  e.SetConstant4(32, -1, -1, 0, 0);
  e.SetConstant4(33, 1, 1, 0, 0);
  e.SetConstant4(34, -1, -1, 1, 1);
}

void SetNineTapOffsets(CMvCPUShaderExecutor& e) {
  e.SetConstant4(32, 1, -1, 2, 0);
  e.SetConstant4(33, -2, 3, -3, 0);
  e.SetConstant4(34, 4, -4, 0, 0);
}

}  // namespace

void CpuShaderSetup_Convolve(CMvCPUShaderExecutor& e) {
  e.SetConstantFromVariable(64, "center");
  e.SetConstantFromVariable(65, "side");
  e.SetConstantFromVariable(66, "corner");
  e.SetConstantFromVariable(67, "invSum");
  SetNeighbourOffsets(e);
}

// N = invSum (center c + corner (four corners) + side (four sides)).
void CpuShaderKernel_Convolve(CMvCPUShaderExecutor& e) {
  const Ops o{e};
  o.Fetch(0, kCoord, 0);
  o.Mul(0, 0, 64);
  // r1: x-1, r2: x+1 (y unchanged); r3, r4: y-1, y+1 of each.
  o.Move(1, kCoord);
  o.AddComp(1, kX, kCoord, 32, kX);
  o.Move(2, kCoord);
  o.AddComp(2, kX, kCoord, 33, kX);
  o.Move(3, 1);
  o.AddComp(3, kY, kCoord, 32, kY);
  o.Fetch(5, 3, 0);  // (x-1, y-1)
  o.Move(3, 2);
  o.AddComp(3, kY, kCoord, 32, kY);
  o.Fetch(6, 3, 0);  // (x+1, y-1)
  o.Add(5, 5, 6);
  o.Move(3, 1);
  o.AddComp(3, kY, kCoord, 33, kY);
  o.Fetch(6, 3, 0);  // (x-1, y+1)
  o.Add(5, 5, 6);
  o.Move(3, 2);
  o.AddComp(3, kY, kCoord, 33, kY);
  o.Fetch(6, 3, 0);  // (x+1, y+1)
  o.Add(5, 5, 6);
  o.Mad(0, 5, 66, 0);
  o.Fetch(5, 1, 0);  // (x-1, y)
  o.Fetch(6, 2, 0);  // (x+1, y)
  o.Add(5, 5, 6);
  o.Move(3, kCoord);
  o.AddComp(3, kY, kCoord, 32, kY);
  o.Fetch(6, 3, 0);  // (x, y-1)
  o.Add(5, 5, 6);
  o.AddComp(3, kY, kCoord, 33, kY);
  o.Fetch(6, 3, 0);  // (x, y+1)
  o.Add(5, 5, 6);
  o.Mad(0, 5, 65, 0);
  o.Mul(kResult, 0, 67);
}

namespace {

void SetupNineTap(CMvCPUShaderExecutor& e) {
  e.SetConstantFromVariable(64, "w1");
  e.SetConstantFromVariable(65, "w2");
  e.SetConstantFromVariable(66, "w3");
  e.SetConstantFromVariable(67, "w4");
  e.SetConstantFromVariable(68, "invSum");
  SetNineTapOffsets(e);
}

// invSum (c + w1 (c+1 + c-1) + ... + w4 (c+4 + c-4)) along one axis.
void NineTap(CMvCPUShaderExecutor& e, std::uint32_t axis) {
  const Ops o{e};
  // (constant register, component) of the offsets +k and -k, k = 1..4.
  static constexpr std::uint32_t kPlus[4][2] = {{32, 0}, {32, 2}, {33, 1}, {34, 0}};
  static constexpr std::uint32_t kMinus[4][2] = {{32, 1}, {33, 0}, {33, 2}, {34, 1}};
  o.Fetch(0, kCoord, 0);
  o.Move(1, kCoord);
  for (std::uint32_t k = 0; k < 4; ++k) {
    o.AddComp(1, axis, kCoord, kPlus[k][0], kPlus[k][1]);
    o.Fetch(2, 1, 0);
    o.AddComp(1, axis, kCoord, kMinus[k][0], kMinus[k][1]);
    o.Fetch(3, 1, 0);
    o.Add(2, 2, 3);
    o.Mad(0, 2, 64 + k, 0);
  }
  o.Mul(kResult, 0, 68);
}

}  // namespace

void CpuShaderSetup_ConvolveH(CMvCPUShaderExecutor& e) { SetupNineTap(e); }
void CpuShaderKernel_ConvolveH(CMvCPUShaderExecutor& e) { NineTap(e, kX); }
void CpuShaderSetup_ConvolveV(CMvCPUShaderExecutor& e) { SetupNineTap(e); }
void CpuShaderKernel_ConvolveV(CMvCPUShaderExecutor& e) { NineTap(e, kY); }

std::span<const SMvShaderPass> ShaderPasses_Convolution() {
  static const SMvShaderPass passes[] = {
      {CMvString("Convolve").GetHash(true), &CpuShaderSetup_Convolve, &CpuShaderKernel_Convolve, kPassUnit0},
      {CMvString("ConvolveH").GetHash(true), &CpuShaderSetup_ConvolveH, &CpuShaderKernel_ConvolveH, kPassUnit0},
      {CMvString("ConvolveV").GetHash(true), &CpuShaderSetup_ConvolveV, &CpuShaderKernel_ConvolveV, kPassUnit0},
  };
  return passes;
}

}  // namespace Tinctor
