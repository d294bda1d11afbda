/*
 * Holds each thread's accumulator slot and the pointer to where the accumulator's value lies;
 * setting the slot resets both, so they start out equal.
 */
#include "accumulator_slot.h"

#include "tinctor/kernels/shader/shader_ops.h"

namespace Tinctor {

__thread float* tShaderAccumulator __attribute__((tls_model("initial-exec"))) = nullptr;
__thread const float* tShaderAccumulatorValue __attribute__((tls_model("initial-exec"))) = nullptr;

float* ShaderAccumulatorSlot() { return tShaderAccumulator; }
const float* ShaderAccumulatorValue() { return tShaderAccumulatorValue; }
void SetShaderAccumulatorSlot(float* slot) {
  tShaderAccumulator = slot;
  tShaderAccumulatorValue = slot;
}

}  // namespace Tinctor
