// Base-2 logarithm and power: the FMA4 members.
#include "backend256.h"
#include "impl_logpow.h"

namespace Tinctor {
namespace {
using B = B256<kFuseFMA4>;
}  // namespace

#define SHADER_SET FMA4

SHADER_DEF_F(Log2Component, OpLog2Component, B)
SHADER_DEF_F(PowComponent, OpPowComponent, B)

}  // namespace Tinctor
