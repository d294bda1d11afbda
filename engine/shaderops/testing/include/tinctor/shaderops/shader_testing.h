// What tests and benchmarks reach beyond the shipped executor: its op table
// as it would be chosen on another processor (tinctor_shaderops_testing).
#pragma once

#include "tinctor/kernels/cpu_features.h"
#include "tinctor/shaderops/shader_executor.h"

namespace Tinctor {

// Refills the executor's op table and floor flag for the given feature
// state, as its constructor does for the process-wide one.
void FillOpTableForTesting(CMvCPUShaderExecutor& executor, const SMvCpuState& cpu);

// Puts an equivalent Move of its own in the executor's table, which then
// matches no built-in set: every pass runs its op-table kernel, never a
// compiled one (their results are to agree bit for bit).
void UseOpTableKernelsForTesting(CMvCPUShaderExecutor& executor);

}  // namespace Tinctor
