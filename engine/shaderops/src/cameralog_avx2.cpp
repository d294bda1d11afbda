// The camera log passes compiled for the AVX2+FMA3 op set: eight-float
// vectors (two pixels), multiply-adds fused as that set's Mad and
// logarithm fuse them.
#include "cameralog_compiled.h"

namespace Tinctor {
namespace {

struct Avx2 : compiled::Avx2 {
  // Pixels 0, 2, 4, 6 in the low half of a plane, 1, 3, 5, 7 in the high.
  static void ToPlanes(const float* p, V (&q)[4][1]) {
    V a = Ld(p), b = Ld(p + 8), c = Ld(p + 16), d = Ld(p + 24);
    compiled::Transpose4<compiled::Avx2>(a, b, c, d);
    q[0][0] = a, q[1][0] = b, q[2][0] = c, q[3][0] = d;
  }
  static void FromPlanes(float* p, const V (&q)[4][1]) {
    V a = q[0][0], b = q[1][0], c = q[2][0], d = q[3][0];
    compiled::Transpose4<compiled::Avx2>(a, b, c, d);
    St(p, a), St(p + 8, b), St(p + 16, c), St(p + 24, d);
  }
};

}  // namespace

const ShaderPassFn kCompiledLogC_RGB_Avx2[2] = {&cameralog::KernelRGB<Avx2, false>,
                                               &cameralog::KernelRGB<Avx2, true>};
const ShaderPassFn kCompiledLogC_RGBA_Avx2[2] = {&cameralog::KernelRGBA<Avx2, false>,
                                                &cameralog::KernelRGBA<Avx2, true>};

}  // namespace Tinctor
