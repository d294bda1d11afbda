// Three-component dot product and cross product: the SSE3 members.
#include "backend128.h"
#include "impl_geometry.h"

namespace Tinctor {
namespace {
using B = B128<kLevelSSE3>;
}  // namespace

#define SHADER_SET SSE3

void SHADER_MEMBER(Dot3)(float* d, const float* a, const float* b, const float*) {
  OpDot3Impl<B, kDotHadd>(d, a, b);
}

}  // namespace Tinctor
