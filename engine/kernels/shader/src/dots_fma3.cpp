// Dot products into a component and the component mix: the FMA3 members.
#include "backend256.h"
#include "impl_dots.h"

namespace Tinctor {
namespace {
using B = B256<kFuseFMA3>;
}  // namespace

#define SHADER_SET FMA3

SHADER_DEF_F(MixComponents, OpMixComponents, B)

}  // namespace Tinctor
