// Component operations and broadcast reciprocals: the SSE2 members.
#include "backend128.h"
#include "impl_component.h"

namespace Tinctor {
namespace {
using B = B128<kLevelSSE2>;
}  // namespace

// Becomes the suffix of each member below, as in ShaderVectorOp_FloorComponent_SSE2, which keeps
// it distinct from the SSE41 member for the same entry. SHADER_DEF_F reads the tag when it
// expands, so this line must come first.
#define SHADER_SET SSE2

SHADER_DEF_F(RcpBroadcast, OpRcpBroadcast, B)
SHADER_DEF_F(RsqBroadcast, OpRsqBroadcast, B)
SHADER_DEF_F(MoveComponent, OpMoveComponent, B)
SHADER_DEF_F(AbsComponent, OpAbsComponent, B)
SHADER_DEF_F(NegateComponent, OpNegateComponent, B)
SHADER_DEF_F(FloorComponent, OpFloorComponent, B)
SHADER_DEF_F(FractionComponent, OpFractionComponent, B)
SHADER_DEF_F(StepGreaterEqualComponent, OpStepGreaterEqualComponent, B)
SHADER_DEF_F(StepLessComponent, OpStepLessComponent, B)
SHADER_DEF_F(RcpComponent, OpRcpComponent, B)
SHADER_DEF_F(RsqComponent, OpRsqComponent, B)

}  // namespace Tinctor
