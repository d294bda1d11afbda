// Broadcast legalizers (NTSC in YIQ, PAL in YUV): a soft chroma reduction
// steered by "clampScale", then hard limits on the composite excursion and
// the chroma amplitude. Black has no chroma direction: its 1/0 turns into
// NaN, which the final max against 0 resolves to 0.
#include "pass_taps.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::kCoord;
using passes::kResult;
using passes::Taps;

struct SLegalizer {
  double luma[3], first[3], second[3], inverse[3][3], scale[3], a3, upper, lower;
};

constexpr SLegalizer kNtsc = {{0.2989, 0.5866, 0.1144},
                              {0.5959, -0.2741, -0.3218},
                              {0.2113, -0.5227, 0.3113},
                              {{1.000162113398, 0.956268145567, 0.620971871091},
                               {1.000035166139, -0.271705204519, -0.648373780342},
                               {1.000270243429, -1.105299613107, 1.702164049643}},
                              {1.2619, 0.5578953, -0.5578953},
                              0.5578953,
                              0.999,
                              -0.297};
constexpr SLegalizer kPal = {
    {0.299, 0.587, 0.114},
    {-0.147, -0.289, 0.436},
    {0.615, -0.5151, -0.1},
    {{1.0, 3.9457e-05, 1.139827967}, {1.0, -0.39461016, -0.580500316}, {1.0, 2.031999684, 0.000481376}},
    {1.3264874579, 0.5701676863, -0.5701676863},
    0.5701676863,
    1.079,
    -0.214};

void SetLegalizer(CMvCPUShaderExecutor& e, const SLegalizer& l) {
  passes::SetParameters(e, {"clampScale"});
  e.SetConstant3(32, l.luma[0], l.luma[1], l.luma[2]);
  e.SetConstant3(33, l.first[0], l.first[1], l.first[2]);
  e.SetConstant3(34, l.second[0], l.second[1], l.second[2]);
  for (std::uint32_t k = 0; k < 3; ++k) e.SetConstant3(35 + k, l.inverse[k][0], l.inverse[k][1], l.inverse[k][2]);
  e.SetConstant3(38, l.scale[0], l.scale[1], l.scale[2]);
  e.SetConstant3(39, 0, 0, l.a3);
  e.SetConstantScalar(40, l.upper);
  e.SetConstantScalar(41, l.lower);
}

// cmax: the register of the chroma cap.
void Legalize(CMvCPUShaderExecutor& e, std::uint32_t cmax) {
  const Taps o{e};
  o.Fetch(0, kCoord, 0);
  o.Sat(1, 0);
  o.Dot3(2, 1, 32);  // Y
  o.Dot3(3, 1, 33);  // I
  o.Dot3(4, 1, 34);  // Q
  o.Mul(5, 3, 3);
  o.Mad(5, 4, 4, 5);
  o.Rsq(6, 5);
  o.Mul(5, 5, 6);  // K
  o.Move(6, 5);
  o.Add(7, 2, 5);
  o.WriteMasked(6, 7, 2);
  o.Sub(7, 2, 5);
  o.WriteMasked(6, 7, 3);  // (K, Y + K, Y - K)
  o.Mad(6, 6, 38, 39);     // m1, m2, m3
  o.F(kShaderOpDotHComponent, o.C(7, 0), o.R(6), o.R(64));
  o.CompOp(kShaderOpSaturateComponent, 7, 0, 7, 0, 7, 0);
  o.Broadcast(7, 7, 0);  // s
  o.Mul(7, 7, 5);
  o.Sub(7, 5, 7);  // K1
  o.Add(8, 2, 7);
  o.Min(8, 8, 40);
  o.Sub(8, 8, 2);  // hi
  o.Sub(9, 2, 7);
  o.Max(9, 9, 41);  // lo
  o.Sub(9, 2, 9);
  o.Min(9, 9, 8);
  o.Min(9, 9, cmax);  // A
  o.Rcp(10, 5);
  o.Mul(9, 9, 10);  // f
  o.Move(11, 2);
  o.Mul(12, 9, 3);
  o.WriteMasked(11, 12, 2);
  o.Mul(12, 9, 4);
  o.WriteMasked(11, 12, 3);  // (Y, I', Q')
  o.Move(13, 0);
  o.Matrix3(13, 14, 11, 35);
  o.Max(13, 13, Taps::kZero);
  o.OutWithAlpha(13, 0);
}

}  // namespace

void CpuShaderSetup_fxLegalizeNTSC(CMvCPUShaderExecutor& e) {
  SetLegalizer(e, kNtsc);
  e.SetConstantScalar(42, 0.538);
}
void CpuShaderKernel_fxLegalizeNTSC(CMvCPUShaderExecutor& e) { Legalize(e, 42); }

void CpuShaderSetup_fxLegalizePAL(CMvCPUShaderExecutor& e) { SetLegalizer(e, kPal); }
// The upper limit doubles as the chroma cap.
void CpuShaderKernel_fxLegalizePAL(CMvCPUShaderExecutor& e) { Legalize(e, 40); }

std::span<const SMvShaderPass> ShaderPasses_Legalizer() {
  static const SMvShaderPass passes[] = {
      {CMvString("fxLegalizeNTSC").GetHash(true), &CpuShaderSetup_fxLegalizeNTSC, &CpuShaderKernel_fxLegalizeNTSC,
       kPassUnit0},
      {CMvString("fxLegalizePAL").GetHash(true), &CpuShaderSetup_fxLegalizePAL, &CpuShaderKernel_fxLegalizePAL,
       kPassUnit0},
  };
  return passes;
}

}  // namespace Tinctor
