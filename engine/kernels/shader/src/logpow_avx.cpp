// Base-2 logarithm and power: the AVX members.
#include "backend256.h"
#include "impl_logpow.h"

namespace Tinctor {
namespace {
using B = B256<kFuseNone>;
}  // namespace

#define SHADER_SET AVX

SHADER_DEF_F(Log2Component, OpLog2Component, B)
SHADER_DEF_F(PowComponent, OpPowComponent, B)

}  // namespace Tinctor
