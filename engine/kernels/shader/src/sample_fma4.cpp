// Filtered texture sampling: the FMA4 members.
#include "backend256.h"
#include "impl_sample.h"

namespace Tinctor {
namespace {
using B = B256<kFuseFMA4>;
}  // namespace

#define SHADER_SET FMA4

SHADER_DEF_T(SampleLinear1D, OpSampleLinear1D, B)
SHADER_DEF_T(SampleRowLinear2D, OpSampleRowLinear2D, B)
SHADER_DEF_T(SampleTrilinear3D, OpSampleTrilinear3D, B)

}  // namespace Tinctor
