// Three-component dot product and cross product: the AVX members.
#include "backend256.h"
#include "impl_geometry.h"

namespace Tinctor {
namespace {
using B = B256<kFuseNone>;
}  // namespace

#define SHADER_SET AVX

void SHADER_MEMBER(Dot3)(float* d, const float* a, const float* b, const float*) {
  OpDot3Impl<B, kDotInstruction>(d, a, b);
}
SHADER_DEF_F(Cross, OpCross, B)

}  // namespace Tinctor
