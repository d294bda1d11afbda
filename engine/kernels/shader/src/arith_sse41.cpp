// Arithmetic, floor, compare and select: the SSE41 members.
#include "backend128.h"
#include "impl_arith.h"

namespace Tinctor {
namespace {
using B = B128<kLevelSSE41>;
}  // namespace

#define SHADER_SET SSE41

SHADER_DEF_F(Floor, OpFloor, B)
SHADER_DEF_F(Fraction, OpFraction, B)

}  // namespace Tinctor
