// Base-2 logarithm and power: the SSE41 members.
#include "backend128.h"
#include "impl_logpow.h"

namespace Tinctor {
namespace {
using B = B128<kLevelSSE41>;
}  // namespace

#define SHADER_SET SSE41

SHADER_DEF_F(Log2Component, OpLog2Component, B)

}  // namespace Tinctor
