// Vector accumulator operations: the SSE41 members.
#include "backend128.h"
#include "impl_acc.h"

namespace Tinctor {
namespace {
using B = B128<kLevelSSE41>;
}  // namespace

#define SHADER_SET SSE41

SHADER_DEF_F(AccLoadFloor, OpAccLoadFloor, B)
SHADER_DEF_F(AccFloor, OpAccFloor, B)

}  // namespace Tinctor
