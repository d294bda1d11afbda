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
void CpuShaderKernel_SQDeBayerBGGR(CMvCPUShaderExecutor& e);
void CpuShaderKernel_SQDeBayerGBRG(CMvCPUShaderExecutor& e);
void CpuShaderKernel_SQDeBayerGRBG(CMvCPUShaderExecutor& e);
void CpuShaderKernel_SQDeBayerRGGB(CMvCPUShaderExecutor& e);
void CpuShaderKernel_HQDeBayerCG(CMvCPUShaderExecutor& e);
void CpuShaderKernel_HQDeBayerGC(CMvCPUShaderExecutor& e);
void CpuShaderKernel_HQDeBayerBR(CMvCPUShaderExecutor& e);
void CpuShaderKernel_HQDeBayerRB(CMvCPUShaderExecutor& e);

// The bilinear (LQ) and 5x5 (SQ) debayers by pattern (1 GBRG, 2 BGGR,
// 3 RGGB, 4 GRBG); null for any other.
ShaderPassFn CompiledLQDeBayer_Sse41(std::uint32_t pattern);
ShaderPassFn CompiledLQDeBayer_Avx2(std::uint32_t pattern);
ShaderPassFn CompiledSQDeBayer_Sse41(std::uint32_t pattern);
ShaderPassFn CompiledSQDeBayer_Avx2(std::uint32_t pattern);
// The gradient-corrected pair: 0 "HQDeBayerCG", 1 "HQDeBayerGC", 2
// "HQDeBayerBR", 3 "HQDeBayerRB"; null for any other.
ShaderPassFn CompiledHQDeBayer_Sse41(std::uint32_t pass);
ShaderPassFn CompiledHQDeBayer_Avx2(std::uint32_t pass);

}  // namespace Tinctor
