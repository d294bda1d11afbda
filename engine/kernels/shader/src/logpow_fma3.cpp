// Base-2 logarithm and power: the FMA3 members.
#include "backend256.h"
#include "impl_logpow.h"

namespace Tinctor {
namespace {
using B = B256<kFuseFMA3>;
}  // namespace

#define SHADER_SET FMA3

SHADER_DEF_F(Log2Component, OpLog2Component, B)

}  // namespace Tinctor
