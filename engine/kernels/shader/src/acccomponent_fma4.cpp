// Component accumulator operations: the FMA4 members.
#include "backend256.h"
#include "impl_acccomp.h"

namespace Tinctor {
namespace {
using B = B256<kFuseFMA4>;
}  // namespace

#define SHADER_SET FMA4

SHADER_DEF_F(AccMadComponentStore, OpAccMadComponentStore, B)
SHADER_DEF_F(AccLoadMadComponent, OpAccLoadMadComponent, B)
SHADER_DEF_F(AccMadComponent, OpAccMadComponent, B)

}  // namespace Tinctor
