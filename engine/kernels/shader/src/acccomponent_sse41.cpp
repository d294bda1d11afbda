// Component accumulator operations: the SSE41 members.
#include "backend128.h"
#include "impl_acccomp.h"

namespace Tinctor {
namespace {
using B = B128<kLevelSSE41>;
}  // namespace

#define SHADER_SET SSE41

SHADER_DEF_F(AccFloorComponentStore, OpAccFloorComponentStore, B)

}  // namespace Tinctor
