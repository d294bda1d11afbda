// The camera log passes compiled for the SSE4.1 op set: four-float vectors,
// every multiply-add a multiply then an add.
#include "cameralog_compiled.h"

namespace Tinctor {
namespace {

struct Sse41 : compiled::Sse41 {
  // Pixels 0-3 in plane vector 0, 4-7 in 1.
  static void ToPlanes(const float* p, V (&q)[4][2]) {
    for (int i = 0; i < 2; ++i) {
      V a = Ld(p + 16 * i), b = Ld(p + 16 * i + 4), c = Ld(p + 16 * i + 8), d = Ld(p + 16 * i + 12);
      compiled::Transpose4<compiled::Sse41>(a, b, c, d);
      q[0][i] = a, q[1][i] = b, q[2][i] = c, q[3][i] = d;
    }
  }
  static void FromPlanes(float* p, const V (&q)[4][2]) {
    for (int i = 0; i < 2; ++i) {
      V a = q[0][i], b = q[1][i], c = q[2][i], d = q[3][i];
      compiled::Transpose4<compiled::Sse41>(a, b, c, d);
      St(p + 16 * i, a), St(p + 16 * i + 4, b), St(p + 16 * i + 8, c), St(p + 16 * i + 12, d);
    }
  }
};

}  // namespace

const ShaderPassFn kCompiledLogC_RGB_Sse41[2] = {&cameralog::KernelRGB<Sse41, false>,
                                                &cameralog::KernelRGB<Sse41, true>};
const ShaderPassFn kCompiledLogC_RGBA_Sse41[2] = {&cameralog::KernelRGBA<Sse41, false>,
                                                 &cameralog::KernelRGBA<Sse41, true>};

}  // namespace Tinctor
