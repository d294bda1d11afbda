// The variant test's checks of the pixel kernels (compositing, resampling,
// masked row blends, conversions), each against its registry reference.
#pragma once

#include "tinctor/kernels/registry.h"

namespace kernels_test {

void CheckPixelKernel(const Tinctor::SKernelVariant& v);

}  // namespace kernels_test
