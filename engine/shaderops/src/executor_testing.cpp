// The op table of another processor, for tests and benchmarks only.
#include "tinctor/shaderops/shader_testing.h"

namespace Tinctor {

void FillOpTableForTesting(CMvCPUShaderExecutor& executor, const SMvCpuState& cpu) {
  executor.roundDownFloor = FillShaderOpTable(executor.opTable, cpu) ? 1 : 0;
}

}  // namespace Tinctor
