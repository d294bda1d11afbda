// Unfiltered texel fetches, into registers and into the accumulator: the AVX members.
#include "backend256.h"
#include "impl_fetch.h"

namespace Tinctor {
namespace {
using B = B256<kFuseNone>;
}  // namespace

#define SHADER_SET AVX

SHADER_DEF_T(FetchTexelRow4, OpFetchTexelRow4, B)
SHADER_DEF_T(FetchTexelClamped4, OpFetchTexelClamped4, B)
SHADER_DEF_T(FetchTexelRow1, OpFetchTexelRow1, B)
SHADER_DEF_T(FetchTexelClamped1, OpFetchTexelClamped1, B)
SHADER_DEF_T(AccFetchTexelRow4, OpAccFetchTexelRow4, B)
SHADER_DEF_T(AccFetchTexelClamped4, OpAccFetchTexelClamped4, B)

}  // namespace Tinctor
