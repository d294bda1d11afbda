// Compiled forms of the mosaic debayer kernels, one set per built-in op
// level, each in a unit built with that level's instruction flags.
#pragma once

#include <cstdint>

#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {

class CMvCPUShaderExecutor;

// The op-table kernels, which the compiled ones run on the blocks whose
// fetches they do not reproduce.
void CpuShaderKernel_LQDeBayerBGGR(CMvCPUShaderExecutor& e);
void CpuShaderKernel_LQDeBayerGBRG(CMvCPUShaderExecutor& e);
void CpuShaderKernel_LQDeBayerGRBG(CMvCPUShaderExecutor& e);
void CpuShaderKernel_LQDeBayerRGGB(CMvCPUShaderExecutor& e);

// Bilinear debayer by pattern (1 GBRG, 2 BGGR, 3 RGGB, 4 GRBG); null for
// any other.
ShaderPassFn CompiledLQDeBayer_Sse41(std::uint32_t pattern);
ShaderPassFn CompiledLQDeBayer_Avx2(std::uint32_t pattern);

}  // namespace Tinctor
