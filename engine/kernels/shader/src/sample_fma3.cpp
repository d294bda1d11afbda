// Filtered texture sampling: the FMA3 members.
#include "backend256.h"
#include "impl_sample.h"

namespace Tinctor {
namespace {
using B = B256<kFuseFMA3>;
}  // namespace

#define SHADER_SET FMA3

SHADER_DEF_T(SampleLinear1D, OpSampleLinear1D, B)
SHADER_DEF_T(SampleTrilinear3D, OpSampleTrilinear3D, B)

}  // namespace Tinctor
