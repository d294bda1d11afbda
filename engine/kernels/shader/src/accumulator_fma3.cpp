// Vector accumulator operations: the FMA3 members.
#include "backend256.h"
#include "impl_acc.h"

namespace Tinctor {
namespace {
using B = B256<kFuseFMA3>;
}  // namespace

#define SHADER_SET FMA3

SHADER_DEF_F(AccMadStore, OpAccMadStore, B)
SHADER_DEF_F(AccLoadMad, OpAccLoadMad, B)
SHADER_DEF_F(AccMad, OpAccMad, B)

}  // namespace Tinctor
