// The camera log passes compiled for the AVX2+FMA3 op set: eight-float
// vectors (two pixels), multiply-adds fused as that set's Mad and
// logarithm fuse them.
#include "cameralog_compiled.h"

namespace Tinctor {

const ShaderPassFn kCompiledLogC_RGB_Avx2[2] = {&cameralog::KernelRGB<compiled::Avx2, false>,
                                               &cameralog::KernelRGB<compiled::Avx2, true>};
const ShaderPassFn kCompiledLogC_RGBA_Avx2[2] = {&cameralog::KernelRGBA<compiled::Avx2, false>,
                                                &cameralog::KernelRGBA<compiled::Avx2, true>};

}  // namespace Tinctor
