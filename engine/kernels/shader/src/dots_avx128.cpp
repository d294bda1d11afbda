// Dot products into a component and the component mix: the AVX128 members.
#include "backend128.h"
#include "impl_dots.h"

namespace Tinctor {
namespace {
using B = B128<kLevelSSE41>;
}  // namespace

#define SHADER_SET AVX128

void SHADER_MEMBER(Dot3Component)(float* d, const float* a, const float* b, const float*) {
  OpDotComponentImpl<B, kDot3, kDotShuffle>(d, a, b);
}
void SHADER_MEMBER(Dot4Component)(float* d, const float* a, const float* b, const float*) {
  OpDotComponentImpl<B, kDot4, kDotShuffle>(d, a, b);
}

}  // namespace Tinctor
