// The thread's pointer to the running executor's accumulator slot. Variant
// files read it directly (initial-exec: one load, no call).
#pragma once

namespace Tinctor {
extern __thread float* tShaderAccumulator __attribute__((tls_model("initial-exec")));
// Where the vector accumulator's value lies: the slot, or the destination of
// the plain operation that left it there (which then need not copy it into
// the slot). Every operation that leaves a vector result in the accumulator
// sets it; every one that reads the accumulator reads through it.
extern __thread const float* tShaderAccumulatorValue __attribute__((tls_model("initial-exec")));
}  // namespace Tinctor
