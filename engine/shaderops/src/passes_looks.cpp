// Colour looks, each pixel on its own: inversion, night, sepia tone and
// two Technicolor imitations (the three-strip one through a 3-D lookup on
// unit 2).
#include "pass_taps.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {

using passes::kCoord;
using passes::kResult;
using passes::Taps;

// "inverse" lands in c64 and is used as a per-component blend weight, so a partial inversion is
// possible: with inverse 0.25 a channel of 0.8 gives 0.25 x 0.2 + 0.75 x 0.8 = 0.65.
void CpuShaderSetup_fxInversion(CMvCPUShaderExecutor& e) { passes::SetParameters(e, {"inverse"}); }
void CpuShaderKernel_fxInversion(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  o.Fetch(0, kCoord, 0);
  o.Sub(1, Taps::kOne, 0);
  o.Lerp(kResult, 64, 1, 0);
}

void CpuShaderSetup_fxNight(CMvCPUShaderExecutor& e) {
  passes::SetParameters(e, {"colorTone"});
  // Each of these three rows sums to 1, so a grey input gives X = Y = Z.
  e.SetConstant3(32, 0.5149, 0.3244, 0.1607);
  e.SetConstant3(33, 0.2654, 0.6704, 0.0642);
  e.SetConstant3(34, 0.0248, 0.1248, 0.8504);
  e.SetConstant3(35, 0.01, 0, 0);
  e.SetConstantScalar(36, 1.33);
  e.SetConstantScalar(37, -1.68);
}
void CpuShaderKernel_fxNight(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  o.Fetch(0, kCoord, 0);
  // r1 starts as a copy of the pixel because the matrix step fills in its colour part alone.
  o.Move(1, 0);
  o.Matrix3(1, 2, 0, 32);
  o.Max(1, 1, 35);  // X >= 0.01, Y, Z >= 0
  o.Scotopic(3, 1, 2, 36, 37);
  // Collapses the colour to one brightness value, which is then spread over the channels and
  // tinted by "colorTone". The hue of the source survives only through its effect on that value.
  o.Broadcast(3, 3, 0);
  o.Mul(3, 3, 64);
  o.OutWithAlpha(3, 0);
}

void CpuShaderSetup_fxSepiaTone(CMvCPUShaderExecutor& e) {
  passes::SetParameters(e, {"IQMask"});
  e.SetConstant3(32, 0.2989, 0.5866, 0.1144);
  e.SetConstant3(33, 0.5959, -0.2741, -0.3218);
  e.SetConstant3(34, 0.2113, -0.5227, 0.3113);
  e.SetConstant3(35, 1.000162113398, 0.956268145567, 0.620971871091);
  e.SetConstant3(36, 1.000035166139, -0.271705204519, -0.648373780342);
  e.SetConstant3(37, 1.000270243429, -1.105299613107, 1.702164049643);
}
void CpuShaderKernel_fxSepiaTone(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  o.Fetch(0, kCoord, 0);
  o.Dot3(1, 0, 32);
  o.Move(2, 64);
  o.WriteMasked(2, 1, 1);  // (Y, I, Q) with the mask's chroma
  o.Move(3, 0);
  o.Matrix3(3, 4, 2, 35);
  o.Move(kResult, 3);
}

void CpuShaderSetup_fxTechnicolor2Strip(CMvCPUShaderExecutor& e) { e.SetConstant3(32, 0, 0.8, 0.2); }
void CpuShaderKernel_fxTechnicolor2Strip(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  o.Fetch(0, kCoord, 0);
  o.Dot3(1, 0, 32);
  // The last argument is a mask code, not a set of bits: 1 to 4 pick x, y, z or w, 8 picks y and
  // z, 11 picks x, y and z. For (0.5, 0.25, 0.75), m = 0.8 x 0.25 + 0.2 x 0.75 = 0.35 and the
  // result is (0.5, 0.35, 0.35).
  o.WriteMasked(0, 1, 8);  // (r, m, m, a)
  o.Move(kResult, 0);
}

void CpuShaderSetup_fxTechnicolor3Strip(CMvCPUShaderExecutor& e) {
  e.SetConstantScalar(32, 0.75);
  e.SetConstantScalar(33, 0.015625);
}
void CpuShaderKernel_fxTechnicolor3Strip(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  o.Fetch(0, kCoord, 0);
  o.Sat(1, 0);
  // Maps [0, 1] onto [0.015625, 0.765625] of the lookup. The saturation before it keeps
  // out-of-range colours from leaving that part of the volume.
  o.Mad(1, 1, 32, 33);
  e.Op<ShaderTexOpFn>(kShaderOpSampleTrilinear3D)(o.R(2), o.R(1), e.texturePtr[2]);
  o.OutWithAlpha(2, 0);
}

std::span<const SMvShaderPass> ShaderPasses_Looks() {
  // Static because the returned span merely points at the array. The unit mask of an entry has to
  // match the textures its kernel samples, hence unit 2 for the three-strip look.
  static const SMvShaderPass passes[] = {
      {CMvString("fxInversion").GetHash(true), &CpuShaderSetup_fxInversion, &CpuShaderKernel_fxInversion, kPassUnit0},
      {CMvString("fxNight").GetHash(true), &CpuShaderSetup_fxNight, &CpuShaderKernel_fxNight, kPassUnit0},
      {CMvString("fxSepiaTone").GetHash(true), &CpuShaderSetup_fxSepiaTone, &CpuShaderKernel_fxSepiaTone, kPassUnit0},
      {CMvString("fxTechnicolor(2strip)").GetHash(true), &CpuShaderSetup_fxTechnicolor2Strip,
       &CpuShaderKernel_fxTechnicolor2Strip, kPassUnit0},
      {CMvString("fxTechnicolor(3strip)").GetHash(true), &CpuShaderSetup_fxTechnicolor3Strip,
       &CpuShaderKernel_fxTechnicolor3Strip, kPassUnit0 | 1u << 2},
  };
  return passes;
}

}  // namespace Tinctor
