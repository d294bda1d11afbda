// Arithmetic, floor, compare and select: the SSE2 members.
#include "backend128.h"
#include "impl_arith.h"

namespace Tinctor {
namespace {
using B = B128<kLevelSSE2>;
}  // namespace

// SHADER_MEMBER pastes this tag into each name, so Add becomes ShaderVectorOp_Add_SSE2. It has to
// be defined before the first SHADER_DEF_F expands.
#define SHADER_SET SSE2

// At this level B::Floor converts through int32 in the current rounding mode, so Floor and
// Fraction are right only while MXCSR rounds toward minus infinity.
SHADER_DEF_F(Add, OpAdd, B)
SHADER_DEF_F(Sub, OpSub, B)
SHADER_DEF_F(Mul, OpMul, B)
SHADER_DEF_F(Max, OpMax, B)
SHADER_DEF_F(Min, OpMin, B)
SHADER_DEF_F(Floor, OpFloor, B)
SHADER_DEF_F(Fraction, OpFraction, B)
SHADER_DEF_F(Mad, OpMad, B)
SHADER_DEF_F(Lerp, OpLerp, B)
SHADER_DEF_F(SelectNonNegative, OpSelectNonNegative, B)
SHADER_DEF_F(StepGreaterEqual, OpStepGreaterEqual, B)
SHADER_DEF_F(StepLess, OpStepLess, B)
SHADER_DEF_F(AddComponent, OpAddComponent, B)
SHADER_DEF_F(SubComponent, OpSubComponent, B)
SHADER_DEF_F(MulComponent, OpMulComponent, B)
SHADER_DEF_F(MaxComponent, OpMaxComponent, B)
SHADER_DEF_F(MinComponent, OpMinComponent, B)
SHADER_DEF_F(MadComponent, OpMadComponent, B)
SHADER_DEF_F(SelectNonNegativeComponent, OpSelectNonNegativeComponent, B)

}  // namespace Tinctor
