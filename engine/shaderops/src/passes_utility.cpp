// Utility passes: "TestShader" copies unit 0 unchanged.
#include "pass_common.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {

void CpuShaderSetup_TestShader(CMvCPUShaderExecutor&) {}
void CpuShaderKernel_TestShader(CMvCPUShaderExecutor& e) { passes::Ops{e}.Fetch(passes::kResult, passes::kCoord, 0); }

std::span<const SMvShaderPass> ShaderPasses_Utility() {
  static const SMvShaderPass passes[] = {
      {CMvString("TestShader").GetHash(true), &CpuShaderSetup_TestShader, &CpuShaderKernel_TestShader, kPassUnit0},
  };
  return passes;
}

}  // namespace Tinctor
