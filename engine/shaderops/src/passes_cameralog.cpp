// Camera log curve passes: "AlexaLogC.RGB" (matrix and pre-scale, then the
// curve on the colour channels) and "AlexaLogC.RGBA" (the curve on all four),
// each with the soft shoulder that folds values above 0.8 up to 1.
#include "cameralog_compiled.h"
#include "pass_blocks.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::Blocks;
using passes::kCoord;
using passes::kResult;

constexpr const char* kCurveParameters[] = {
    "cutPointParam", "blackSignalParam", "blackOffset",   "linSlope",       "linOffset",   "encodingGain", "encodingOffset",
    "graySignalRcp", "maxValueM08",      "negMaxValueM08", "maxValueM08Rcp", "maxValueGT1", "dSqr"};

void SetConstants(CMvCPUShaderExecutor& e) {
  e.SetConstantScalar(32, 0.30102999566397776);
  e.SetConstantScalar(33, 0.8);
  e.SetConstantScalar(34, 0.0039063096);
}

// x (register 1) through the curve and the shoulder into d; p = the
// register of "cutPointParam"; channels 3 or 4.
void Curve(const Blocks& o, std::uint32_t d, std::uint32_t p, std::uint32_t channels) {
  constexpr std::uint32_t x = 1;
  o.Sub(x, x, p + 1);
  o.Mad(x, x, p + 7, p + 2);
  for (std::uint32_t c = 0; c < channels; ++c) o.F(kShaderOpLog2Component, o.C(2, c), o.C(x, c));
  o.Mul(2, 2, 32);         // log10
  o.Mad(3, x, p + 3, p + 4);  // linear segment
  o.Sub(4, p, x);
  o.Select(2, 4, 2, 3);  // log where cut - x < 0
  o.Mad(2, 2, p + 5, p + 6);
  o.Max(2, 2, 96);  // y
  // Shoulder: a cubic Hermite segment over t = (y - 0.8) / maxValueM08.
  o.Sub(5, 2, 33);
  o.Mul(5, 5, p + 10);                // t
  o.Sub(6, Blocks::kOne, 5);          // 1 - t
  o.Mul(7, 6, 6);                     // (1 - t)^2
  o.Mul(8, 5, 5);                     // t^2
  o.Mad(9, 5, Blocks::kTwo, Blocks::kOne);
  o.Mul(9, 9, 7);                     // h00
  o.Mul(10, 5, 7);                    // h10
  o.Mul(11, 5, Blocks::kTwo);
  o.Sub(11, 99, 11);
  o.Mul(11, 11, 8);                   // h01
  o.Mul(12, 8, 6);                    // h11'
  o.Mul(13, 9, 33);
  o.Mad(13, 10, p + 8, 13);
  o.Add(13, 13, 11);
  o.Mul(12, 12, p + 9);
  o.Mad(13, 12, p + 12, 13);          // s
  o.F(kShaderOpStepLess, o.R(14), o.R(33), o.R(2));
  o.Mad(14, 14, p + 11, 106);         // g
  o.Select(d, 14, 2, 13);
}

}  // namespace

void CpuShaderSetup_AlexaLogC_RGB(CMvCPUShaderExecutor& e) {
  e.SetConstantFromVariable(64, "wgMatrixR0");
  e.SetConstantFromVariable(65, "wgMatrixR1");
  e.SetConstantFromVariable(66, "wgMatrixR2");
  std::uint32_t reg = 67;
  for (const char* n : kCurveParameters) e.SetConstantFromVariable(reg++, n);
  e.SetConstantFromVariable(80, "invPrescale");
  SetConstants(e);
}

void CpuShaderKernel_AlexaLogC_RGB(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Move(1, 0);
  o.Matrix3(1, 2, 0, 64);
  o.Mad(1, 1, 80, 34);
  Curve(o, 15, 67, 3);
  o.WriteMasked(15, 0, 4);
  o.Move(kResult, 15);
}

void CpuShaderSetup_AlexaLogC_RGBA(CMvCPUShaderExecutor& e) {
  std::uint32_t reg = 64;
  for (const char* n : kCurveParameters) e.SetConstantFromVariable(reg++, n);
  SetConstants(e);
}

void CpuShaderKernel_AlexaLogC_RGBA(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Add(1, 0, 34);
  Curve(o, kResult, 64, 4);
}

namespace {

// Whether the shoulder's selector (step x maxValueGT1 - 0.5, step 0 or 1)
// can be non-negative in any of the first `lanes` components: a step of 0
// or 1 makes the multiply-add exact before its one rounding, fused or not.
bool ShoulderApplies(const CMvCPUShaderExecutor& e, std::uint32_t gainRegister, int lanes) {
  const float* gain = e.registerPtr[gainRegister];
  const float* offset = e.registerPtr[106];
  for (int c = 0; c < lanes; ++c) {
    const float none = 0.0f * gain[c] + offset[c], full = gain[c] + offset[c];
    if (!(none < 0.0f) || !(full < 0.0f)) return true;
  }
  return false;
}

ShaderPassFn CompiledRGB(const CMvCPUShaderExecutor& e, EShaderOpLevel level) {
  const int shoulder = ShoulderApplies(e, 67 + 11, 3) ? 1 : 0;
  return level == EShaderOpLevel::Avx2    ? kCompiledLogC_RGB_Avx2[shoulder]
         : level == EShaderOpLevel::Sse41 ? kCompiledLogC_RGB_Sse41[shoulder]
                                          : nullptr;
}
ShaderPassFn CompiledRGBA(const CMvCPUShaderExecutor& e, EShaderOpLevel level) {
  const int shoulder = ShoulderApplies(e, 64 + 11, 4) ? 1 : 0;
  return level == EShaderOpLevel::Avx2    ? kCompiledLogC_RGBA_Avx2[shoulder]
         : level == EShaderOpLevel::Sse41 ? kCompiledLogC_RGBA_Sse41[shoulder]
                                          : nullptr;
}

}  // namespace

std::span<const SMvShaderPass> ShaderPasses_CameraLog() {
  static const SMvShaderPass passes[] = {
      {CMvString("AlexaLogC.RGB").GetHash(true), &CpuShaderSetup_AlexaLogC_RGB, &CpuShaderKernel_AlexaLogC_RGB,
       kPassUnit0, nullptr, &CompiledRGB, true},
      {CMvString("AlexaLogC.RGBA").GetHash(true), &CpuShaderSetup_AlexaLogC_RGBA, &CpuShaderKernel_AlexaLogC_RGBA,
       kPassUnit0, nullptr, &CompiledRGBA, true},
  };
  return passes;
}

}  // namespace Tinctor
