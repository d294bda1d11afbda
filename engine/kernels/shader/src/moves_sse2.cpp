// Moves, sign masks, saturation, swizzles and masked writes: the SSE2 members.
#include "backend128.h"
#include "impl_moves.h"

namespace Tinctor {
namespace {
using B = B128<kLevelSSE2>;
}  // namespace

#define SHADER_SET SSE2

SHADER_DEF_F(Move, OpMove, B)
SHADER_DEF_F(Abs, OpAbs, B)
SHADER_DEF_F(Saturate, OpSaturate, B)
SHADER_DEF_F(Negate, OpNegate, B)
SHADER_DEF_S(Swizzle, OpSwizzle, B)
SHADER_DEF_F(BroadcastComponent, OpBroadcastComponent, B)
SHADER_DEF_F(SwizzleXYXY, OpSwizzleXYXY, B)
SHADER_DEF_F(SwizzleZWZW, OpSwizzleZWZW, B)
SHADER_DEF_M(WriteMasked, OpWriteMasked, B)
SHADER_DEF_F(SaturateComponent, OpSaturateComponent, B)

}  // namespace Tinctor
