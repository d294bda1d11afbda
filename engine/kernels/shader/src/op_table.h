// The choice of the op table for a feature state: the constructor's, over
// the process-wide state, and the testing library's, over a given one.
#pragma once

#include "tinctor/kernels/shader/shader_executor.h"

namespace Tinctor {

void FillShaderOpTable(CMvCPUShaderExecutor& executor, const SMvCpuState& cpu);

}  // namespace Tinctor
