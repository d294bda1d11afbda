// Filtered texture sampling: the AVX2 members.
#include "backend256.h"
#include "impl_sample.h"

namespace Tinctor {
namespace {
using B = B256<kFuseFMA3, true>;
}  // namespace

#define SHADER_SET AVX2

SHADER_DEF_T(SampleRowLinear2D, OpSampleRowLinear2D, B)

}  // namespace Tinctor
