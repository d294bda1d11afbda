// Utility passes: "TestShader" copies unit 0 unchanged, "SolidFill" paints
// one colour, fxBayerMosaic turns RGB back into a G R / B G mosaic.
#include "pass_taps.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {

void CpuShaderSetup_TestShader(CMvCPUShaderExecutor&) {}
void CpuShaderKernel_TestShader(CMvCPUShaderExecutor& e) { passes::Ops{e}.Fetch(passes::kResult, passes::kCoord, 0); }

void CpuShaderSetup_SolidFill(CMvCPUShaderExecutor& e) { passes::SetParameters(e, {"FillColor"}); }
void CpuShaderKernel_SolidFill(CMvCPUShaderExecutor& e) { passes::Ops{e}.Move(passes::kResult, 64); }

void CpuShaderSetup_fxBayerMosaic(CMvCPUShaderExecutor&) {}
// The kept channel: green on even rows' even columns and odd rows' odd
// columns, red on even rows' odd columns, blue on odd rows' even columns.
void CpuShaderKernel_fxBayerMosaic(CMvCPUShaderExecutor& e) {
  using passes::Taps;
  const Taps o{e};
  o.Fetch(0, passes::kCoord, 0);
  o.Floor(1, passes::kCoord);
  o.Mul(1, 1, Taps::kHalf);
  o.Frc(1, 1);
  o.Sub(1, 1, Taps::kQuarter);  // (px, py): negative for even
  o.Swizzle(2, 0, 1, 2, 2, 3);
  o.Broadcast(3, 1, 1);
  o.Select(0, 3, 0, 2);  // (g, b, b, a) on odd rows
  o.Swizzle(2, 0, 0, 0, 0, 3);
  o.Swizzle(4, 0, 1, 1, 1, 3);
  o.Broadcast(3, 1, 0);
  o.Select(passes::kResult, 3, 4, 2);
}

std::span<const SMvShaderPass> ShaderPasses_Utility() {
  static const SMvShaderPass passes[] = {
      {CMvString("TestShader").GetHash(true), &CpuShaderSetup_TestShader, &CpuShaderKernel_TestShader, kPassUnit0},
      {CMvString("SolidFill").GetHash(true), &CpuShaderSetup_SolidFill, &CpuShaderKernel_SolidFill, 0},
      {0xA7DDC4A2u, &CpuShaderSetup_fxBayerMosaic, &CpuShaderKernel_fxBayerMosaic, kPassUnit0},
  };
  return passes;
}

}  // namespace Tinctor
