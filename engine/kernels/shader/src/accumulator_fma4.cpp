// Vector accumulator operations: the FMA4 members.
#include "backend256.h"
#include "impl_acc.h"

namespace Tinctor {
namespace {
using B = B256<kFuseFMA4>;
}  // namespace

#define SHADER_SET FMA4

SHADER_DEF_F(AccMadStore, OpAccMadStore, B)
SHADER_DEF_F(AccLoadMad, OpAccLoadMad, B)
SHADER_DEF_F(AccMad, OpAccMad, B)

}  // namespace Tinctor
