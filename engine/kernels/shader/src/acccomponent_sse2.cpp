// Component accumulator operations: the SSE2 members.
#include "backend128.h"
#include "impl_acccomp.h"

namespace Tinctor {
namespace {
using B = B128<kLevelSSE2>;
}  // namespace

// The definition lines below do not name a set themselves, so this macro and the backend alias B
// have to agree. The SSE41 file pairs SSE41 with kLevelSSE41 in the same way; change both or
// neither.
#define SHADER_SET SSE2

// Each line ties an entry to the operation of the same name on B and needs a matching SSE2 row in
// TINCTOR_SHADER_MEMBERS. AccAbsComponent has no such row and so no line here.
// AccFloorComponentStore is the one operation here that also has an SSE41 member.
SHADER_DEF_F(AccAddComponentStore, OpAccAddComponentStore, B)
SHADER_DEF_F(AccLoadAddComponent, OpAccLoadAddComponent, B)
SHADER_DEF_F(AccAddComponent, OpAccAddComponent, B)
SHADER_DEF_F(AccMulComponentStore, OpAccMulComponentStore, B)
SHADER_DEF_F(AccLoadMulComponent, OpAccLoadMulComponent, B)
SHADER_DEF_F(AccMulComponent, OpAccMulComponent, B)
SHADER_DEF_F(AccSubComponentStore, OpAccSubComponentStore, B)
SHADER_DEF_F(AccLoadSubComponent, OpAccLoadSubComponent, B)
SHADER_DEF_F(AccSubComponent, OpAccSubComponent, B)
SHADER_DEF_F(AccMadComponentStore, OpAccMadComponentStore, B)
SHADER_DEF_F(AccLoadMadComponent, OpAccLoadMadComponent, B)
SHADER_DEF_F(AccMadComponent, OpAccMadComponent, B)
SHADER_DEF_F(AccMaxComponentStore, OpAccMaxComponentStore, B)
SHADER_DEF_F(AccLoadMaxComponent, OpAccLoadMaxComponent, B)
SHADER_DEF_F(AccMaxComponent, OpAccMaxComponent, B)
SHADER_DEF_F(AccMinComponentStore, OpAccMinComponentStore, B)
SHADER_DEF_F(AccLoadMinComponent, OpAccLoadMinComponent, B)
SHADER_DEF_F(AccMinComponent, OpAccMinComponent, B)
SHADER_DEF_F(AccFloorComponentStore, OpAccFloorComponentStore, B)
SHADER_DEF_F(AccLoadAbsComponent, OpAccLoadAbsComponent, B)
SHADER_DEF_F(AccSaturateComponentStore, OpAccSaturateComponentStore, B)
SHADER_DEF_F(AccLoadSaturateComponent, OpAccLoadSaturateComponent, B)
SHADER_DEF_F(AccSaturateComponent, OpAccSaturateComponent, B)
SHADER_DEF_F(AccLoadNegateComponent, OpAccLoadNegateComponent, B)
SHADER_DEF_F(AccNegateComponent, OpAccNegateComponent, B)

}  // namespace Tinctor
