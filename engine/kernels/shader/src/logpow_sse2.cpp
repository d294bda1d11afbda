// Base-2 logarithm and power: the SSE2 members.
#include "backend128.h"
#include "impl_logpow.h"

namespace Tinctor {
namespace {
using B = B128<kLevelSSE2>;
}  // namespace

#define SHADER_SET SSE2

SHADER_DEF_F(Log2Component, OpLog2Component, B)
SHADER_DEF_F(PowComponent, OpPowComponent, B)

}  // namespace Tinctor
