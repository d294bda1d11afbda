// Vector accumulator operations: the SSE2 members.
#include "backend128.h"
#include "impl_acc.h"

namespace Tinctor {
namespace {
using B = B128<kLevelSSE2>;
}  // namespace

// Has to name the same level as the alias B above, because the definitions below take the backend
// as an argument but not the set.
#define SHADER_SET SSE2

// The lines follow op-table order from position 55 to 88, leaving out 77, AccLoadSwizzleXYXYStore,
// which has no member in any set. The three Mad forms have further members in the FMA3 and FMA4
// files, and AccLoadFloor and AccFloor have SSE41 ones. A line added here needs its SSE2 row in
// TINCTOR_SHADER_MEMBERS.
SHADER_DEF_F(AccStore, OpAccStore, B)
SHADER_DEF_F(AccAddStore, OpAccAddStore, B)
SHADER_DEF_F(AccLoadAdd, OpAccLoadAdd, B)
SHADER_DEF_F(AccAdd, OpAccAdd, B)
SHADER_DEF_F(AccMulStore, OpAccMulStore, B)
SHADER_DEF_F(AccLoadMul, OpAccLoadMul, B)
SHADER_DEF_F(AccMul, OpAccMul, B)
SHADER_DEF_F(AccSubStore, OpAccSubStore, B)
SHADER_DEF_F(AccLoadSub, OpAccLoadSub, B)
SHADER_DEF_F(AccSub, OpAccSub, B)
SHADER_DEF_F(AccMadStore, OpAccMadStore, B)
SHADER_DEF_F(AccLoadMad, OpAccLoadMad, B)
SHADER_DEF_F(AccMad, OpAccMad, B)
SHADER_DEF_F(AccMaxStore, OpAccMaxStore, B)
SHADER_DEF_F(AccLoadMax, OpAccLoadMax, B)
SHADER_DEF_F(AccMax, OpAccMax, B)
SHADER_DEF_F(AccMinStore, OpAccMinStore, B)
SHADER_DEF_F(AccLoadMin, OpAccLoadMin, B)
SHADER_DEF_F(AccMin, OpAccMin, B)
SHADER_DEF_F(AccLoadSwizzleXYXY, OpAccLoadSwizzleXYXY, B)
SHADER_DEF_F(AccLoadSwizzleZWZW, OpAccLoadSwizzleZWZW, B)
SHADER_DEF_F(AccBroadcastComponentStore, OpAccBroadcastComponentStore, B)
SHADER_DEF_F(AccLoadBroadcastComponent, OpAccLoadBroadcastComponent, B)
SHADER_DEF_F(AccBroadcastComponent, OpAccBroadcastComponent, B)
SHADER_DEF_F(AccAbsStore, OpAccAbsStore, B)
SHADER_DEF_F(AccAbs, OpAccAbs, B)
SHADER_DEF_F(AccSaturateStore, OpAccSaturateStore, B)
SHADER_DEF_F(AccLoadSaturate, OpAccLoadSaturate, B)
SHADER_DEF_F(AccSaturate, OpAccSaturate, B)
SHADER_DEF_F(AccLoadFloor, OpAccLoadFloor, B)
SHADER_DEF_F(AccFloor, OpAccFloor, B)

}  // namespace Tinctor
