// The colour-space kernels compiled for the SSE4.1 op set: its members for
// these passes are the SSE2 ones (separate multiply and add, truncation by
// conversion) and the SSE4.1 clamped fetch, one pixel a vector.
#include "passes_colorspace_compiled.h"

namespace Tinctor {

ShaderPassFn ColorSpaceCompiledSse41() { return colorspace_compiled::ColorSpace<compiled::Sse41>(); }
ShaderPassFn MorvekColorSpaceCompiledSse41(std::uint32_t kind, bool exposure, bool matrix) {
  return colorspace_compiled::Morvek<compiled::Sse41>(kind, exposure, matrix);
}

}  // namespace Tinctor
