// Dot products into a component and the component mix: the SSE3 members.
#include "backend128.h"
#include "impl_dots.h"

namespace Tinctor {
namespace {
using B = B128<kLevelSSE3>;
}  // namespace

#define SHADER_SET SSE3

void SHADER_MEMBER(Dot3Component)(float* d, const float* a, const float* b, const float*) {
  OpDotComponentImpl<B, kDot3, kDotHadd>(d, a, b);
}
void SHADER_MEMBER(Dot4Component)(float* d, const float* a, const float* b, const float*) {
  OpDotComponentImpl<B, kDot4, kDotHadd>(d, a, b);
}
void SHADER_MEMBER(DotHComponent)(float* d, const float* a, const float* b, const float*) {
  OpDotComponentImpl<B, kDotH, kDotHadd>(d, a, b);
}

}  // namespace Tinctor
