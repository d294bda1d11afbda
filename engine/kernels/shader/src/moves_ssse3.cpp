// Moves, sign masks, saturation, swizzles and masked writes: the SSSE3 members.
#include "backend128.h"
#include "impl_moves.h"

namespace Tinctor {
namespace {
using B = B128<kLevelSSSE3>;
}  // namespace

#define SHADER_SET SSSE3

SHADER_DEF_S(Swizzle, OpSwizzle, B)

}  // namespace Tinctor
