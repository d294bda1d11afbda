// The op table of another processor, for tests and benchmarks only.
#include "tinctor/shaderops/shader_testing.h"

#include <cstring>

namespace Tinctor {

void FillOpTableForTesting(CMvCPUShaderExecutor& executor, const SMvCpuState& cpu) {
  executor.roundDownFloor = FillShaderOpTable(executor.opTable, cpu) ? 1 : 0;
}

namespace {

void PlainMove(float* d, const float* a, const float*, const float*) {
  if (d != a) std::memmove(d, a, kShaderRegisterFloats * sizeof(float));
}

}  // namespace

void UseOpTableKernelsForTesting(CMvCPUShaderExecutor& executor) {
  executor.opTable[kShaderOpMove] = reinterpret_cast<ShaderOpAny>(&PlainMove);
}

}  // namespace Tinctor
