// Filtered texture sampling: the SSE41 members.
#include "backend128.h"
#include "impl_sample.h"

namespace Tinctor {
namespace {
using B = B128<kLevelSSE41>;
}  // namespace

#define SHADER_SET SSE41

SHADER_DEF_T(SampleLinear1D, OpSampleLinear1D, B)
SHADER_DEF_T(SampleRowLinear2D, OpSampleRowLinear2D, B)
SHADER_DEF_T(SampleTrilinear3D, OpSampleTrilinear3D, B)

}  // namespace Tinctor
