// Arithmetic, floor, compare and select: the FMA4 members.
#include "backend256.h"
#include "impl_arith.h"

namespace Tinctor {
namespace {
using B = B256<kFuseFMA4>;
}  // namespace

#define SHADER_SET FMA4

SHADER_DEF_F(Mad, OpMad, B)
SHADER_DEF_F(Lerp, OpLerp, B)
SHADER_DEF_F(MadComponent, OpMadComponent, B)

}  // namespace Tinctor
