// Unfiltered texel fetches, into registers and into the accumulator: the SSE3 members.
#include "backend128.h"
#include "impl_fetch.h"

namespace Tinctor {
namespace {
using B = B128<kLevelSSE3>;
}  // namespace

#define SHADER_SET SSE3

SHADER_DEF_T(FetchTexelClamped4, OpFetchTexelClamped4, B)
SHADER_DEF_T(FetchTexelRow1, OpFetchTexelRow1, B)
SHADER_DEF_T(FetchTexelClamped1, OpFetchTexelClamped1, B)
SHADER_DEF_T(AccFetchTexelClamped4, OpAccFetchTexelClamped4, B)

}  // namespace Tinctor
