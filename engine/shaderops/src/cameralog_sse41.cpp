// The camera log passes compiled for the SSE4.1 op set: four-float vectors,
// every multiply-add a multiply then an add.
#include "cameralog_compiled.h"

namespace Tinctor {

const ShaderPassFn kCompiledLogC_RGB_Sse41[2] = {&cameralog::KernelRGB<compiled::Sse41, false>,
                                                &cameralog::KernelRGB<compiled::Sse41, true>};
const ShaderPassFn kCompiledLogC_RGBA_Sse41[2] = {&cameralog::KernelRGBA<compiled::Sse41, false>,
                                                 &cameralog::KernelRGBA<compiled::Sse41, true>};

}  // namespace Tinctor
