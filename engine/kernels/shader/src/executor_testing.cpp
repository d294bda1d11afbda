// The op table of another processor, for tests and benchmarks only.
#include "tinctor/kernels/shader/shader_testing.h"

#include "op_table.h"

namespace Tinctor {

void FillOpTableForTesting(CMvCPUShaderExecutor& executor, const SMvCpuState& cpu) {
  executor.roundDownFloor = 0;
  FillShaderOpTable(executor, cpu);
}

}  // namespace Tinctor
