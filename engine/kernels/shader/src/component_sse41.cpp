// Component operations and broadcast reciprocals: the SSE41 members.
#include "backend128.h"
#include "impl_component.h"

namespace Tinctor {
namespace {
using B = B128<kLevelSSE41>;
}  // namespace

#define SHADER_SET SSE41

SHADER_DEF_F(FloorComponent, OpFloorComponent, B)
SHADER_DEF_F(FractionComponent, OpFractionComponent, B)

}  // namespace Tinctor
