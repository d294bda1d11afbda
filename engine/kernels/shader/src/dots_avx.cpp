// Dot products into a component and the component mix: the AVX members.
#include "backend256.h"
#include "impl_dots.h"

namespace Tinctor {
namespace {
using B = B256<kFuseNone>;
}  // namespace

#define SHADER_SET AVX

SHADER_DEF_F(MixComponents, OpMixComponents, B)
void SHADER_MEMBER(Dot3Component)(float* d, const float* a, const float* b, const float*) {
  OpDotComponentImpl<B, kDot3, kDotInstruction>(d, a, b);
}
void SHADER_MEMBER(Dot4Component)(float* d, const float* a, const float* b, const float*) {
  OpDotComponentImpl<B, kDot4, kDotInstruction>(d, a, b);
}
void SHADER_MEMBER(DotHComponent)(float* d, const float* a, const float* b, const float*) {
  OpDotComponentImpl<B, kDotH, kDotInstruction>(d, a, b);
}

}  // namespace Tinctor
