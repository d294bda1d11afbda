// Colour match and CDL passes: "ASC-Combined" (slope, offset, power,
// saturation), "ColorMatch" and "ColorMatch2" (signed power-law matches).
// Negative values keep their sign through the power.
#include "pass_blocks.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::Blocks;
using passes::kCoord;
using passes::kResult;

void SetParameters(CMvCPUShaderExecutor& e, std::initializer_list<const char*> names) {
  std::uint32_t reg = 64;
  for (const char* n : names) e.SetConstantFromVariable(reg++, n);
}

// d = sgn(v) |v|^e for r, g, b (0 where v = 0) and the source alpha (r0.w)
// as the fourth component; sign choice in r32.
void SignedPow(const Blocks& o, std::uint32_t d, std::uint32_t v, std::uint32_t e) {
  o.Select(20, v, 32, Blocks::kOne);  // -1 below zero, else 1
  o.Abs(21, v);
  for (std::uint32_t c = 0; c < 3; ++c) o.F(kShaderOpPowComponent, o.C(21, c), o.C(21, c), o.C(e, c));
  o.Mul(d, 21, 20);
  o.WriteMasked(d, 0, 4);
}

}  // namespace

void CpuShaderSetup_ASCCombined(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"slope", "offset", "power", "saturation"});
  e.SetConstant4(32, -1, -1, -1, 1);
  e.SetConstant3(33, 0.2126, 0.7152, 0.0722);
}

void CpuShaderKernel_ASCCombined(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Mad(1, 0, 64, 65);
  SignedPow(o, 2, 1, 66);
  o.Dot3(3, 2, 33);
  o.Sub(4, 2, 3);
  o.Mad(4, 4, 67, 3);
  o.Mul(5, 0, 67);
  o.WriteMasked(4, 5, 4);  // alpha x saturation.w
  o.Move(kResult, 4);
}

void CpuShaderSetup_ColorMatch(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"black", "inScale", "refBlack", "outScale", "exponent"});
  e.SetConstant4(32, -1, -1, -1, 1);
}

void CpuShaderKernel_ColorMatch(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Sub(1, 0, 64);
  o.Mul(1, 1, 65);
  SignedPow(o, 2, 1, 68);
  o.Mad(kResult, 2, 67, 66);
}

void CpuShaderSetup_ColorMatch2(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"black", "scale", "refBlack", "exponent"});
  e.SetConstant4(32, -1, -1, -1, 1);
}

void CpuShaderKernel_ColorMatch2(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  SignedPow(o, 2, 0, 67);
  o.Sub(2, 2, 64);
  o.Mad(kResult, 2, 65, 66);
}

std::span<const SMvShaderPass> ShaderPasses_ColorMatch() {
  static const SMvShaderPass passes[] = {
      {CMvString("ASC-Combined").GetHash(true), &CpuShaderSetup_ASCCombined, &CpuShaderKernel_ASCCombined, kPassUnit0},
      {CMvString("ColorMatch").GetHash(true), &CpuShaderSetup_ColorMatch, &CpuShaderKernel_ColorMatch, kPassUnit0},
      {CMvString("ColorMatch2").GetHash(true), &CpuShaderSetup_ColorMatch2, &CpuShaderKernel_ColorMatch2, kPassUnit0},
  };
  return passes;
}

}  // namespace Tinctor
