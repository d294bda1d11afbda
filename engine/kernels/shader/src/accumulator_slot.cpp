#include "accumulator_slot.h"

#include "tinctor/kernels/shader/shader_ops.h"

namespace Tinctor {

__thread float* tShaderAccumulator __attribute__((tls_model("initial-exec"))) = nullptr;

float* ShaderAccumulatorSlot() { return tShaderAccumulator; }
void SetShaderAccumulatorSlot(float* slot) { tShaderAccumulator = slot; }

}  // namespace Tinctor
