// The colour-space kernels compiled for the AVX2+FMA3 op set: 256-bit
// members, two pixels a vector, multiply-adds fused as the FMA3 members
// fuse them (the power's steps included).
#include "passes_colorspace_compiled.h"

namespace Tinctor {

ShaderPassFn ColorSpaceCompiledAvx2() { return colorspace_compiled::ColorSpace<compiled::Avx2>(); }
ShaderPassFn MorvekColorSpaceCompiledAvx2(std::uint32_t kind, bool exposure, bool matrix) {
  return colorspace_compiled::Morvek<compiled::Avx2>(kind, exposure, matrix);
}

}  // namespace Tinctor
