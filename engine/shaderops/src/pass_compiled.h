// What the run may know of a pass's compiled kernels.
#pragma once

#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {

// Whether the pass's compiled kernels store the result only through
// registerPtr[120] (aligned stores) and never read it back: the run may then
// point it at a whole block of the destination.
bool CompiledKernelStoresThroughResultPointer(const SMvShaderPass& pass);

}  // namespace Tinctor
