// The thread's pointer to the running executor's accumulator slot. Variant
// files read it directly (initial-exec: one load, no call).
#pragma once

namespace Tinctor {
extern __thread float* tShaderAccumulator __attribute__((tls_model("initial-exec")));
}  // namespace Tinctor
