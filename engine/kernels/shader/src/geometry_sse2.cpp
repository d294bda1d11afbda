// Three-component dot product and cross product: the SSE2 members.
#include "backend128.h"
#include "impl_geometry.h"

namespace Tinctor {
namespace {
using B = B128<kLevelSSE2>;
}  // namespace

#define SHADER_SET SSE2

void SHADER_MEMBER(Dot3)(float* d, const float* a, const float* b, const float*) {
  OpDot3Impl<B, kDotShuffle>(d, a, b);
}
SHADER_DEF_F(Cross, OpCross, B)

}  // namespace Tinctor
