// Base-2 logarithm and power: the AVX2 members.
#include "backend256.h"
#include "impl_logpow.h"

namespace Tinctor {
namespace {
using B = B256<kFuseFMA3, true>;
}  // namespace

#define SHADER_SET AVX2

SHADER_DEF_F(PowComponent, OpPowComponent, B)

}  // namespace Tinctor
