// Moves, sign masks, saturation, swizzles and masked writes: the SSE41 members.
#include "backend128.h"
#include "impl_moves.h"

namespace Tinctor {
namespace {
using B = B128<kLevelSSE41>;
}  // namespace

#define SHADER_SET SSE41

SHADER_DEF_M(WriteMasked, OpWriteMasked, B)

}  // namespace Tinctor
