// Bayer raw passes over a one-channel mosaic: "RAWGain" (a gain per 2x2
// pattern position) and the demosaics, bilinear ("LQDeBayer*") and with
// the 5x5 gradient-corrected filters ("SQDeBayer*"), for the four patterns.
#include "debayer_compiled.h"
#include "pass_blocks_panel.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::kCoord;
using passes::kResult;
using passes::kX;
using passes::kY;
using passes::PanelBlocks;
using passes::Ref;

// Site colours of a pattern at (even, even), (odd, even), (even, odd),
// (odd, odd): R red, B blue, H green with red horizontal neighbours, V
// green with red vertical neighbours.
enum Site : std::uint8_t { kRed, kBlue, kGreenH, kGreenV };
struct Pattern {
  Site sites[4];
};
constexpr Pattern kRGGB{{kRed, kGreenH, kGreenV, kBlue}};
constexpr Pattern kBGGR{{kBlue, kGreenV, kGreenH, kRed}};
constexpr Pattern kGRBG{{kGreenH, kRed, kBlue, kGreenV}};
constexpr Pattern kGBRG{{kGreenV, kBlue, kRed, kGreenH}};

// d (all components) = the mosaic sample at the pixel offset by (dx, dy).
void Sample(const PanelBlocks& o, std::uint32_t d, int dx, int dy) {
  o.Move(21, kCoord);
  if (dx) o.AddComp(21, kX, kCoord, PanelBlocks::Int(dx).reg, 0);
  if (dy) o.AddComp(21, kY, kCoord, PanelBlocks::Int(dy).reg, 0);
  o.e.Op<ShaderTexOpFn>(kShaderOpFetchTexelClamped1)(o.C(d, 0), o.R(21), o.e.texturePtr[0]);
  o.Broadcast(d, d, 0);
}

// r14 = frc(floor(x) / 2) - 0.25 (x even where below zero), r15 the same
// of y; both broadcast.
void Parity(const PanelBlocks& o) {
  o.F(kShaderOpFloor, o.R(13), o.R(kCoord));
  o.Mul(13, 13, PanelBlocks::kHalf);
  o.Frc(13, 13);
  o.Sub(13, 13, 110);
  o.Broadcast(14, 13, 0);
  o.Broadcast(15, 13, 1);
}

// r120 = the colour of the site by the pattern, from P (r0), the green at
// red and blue sites (g), the other colour at red and blue sites (dRB) and
// the horizontal and vertical estimates at green sites (h, v).
void Compose(const PanelBlocks& o, const Pattern& pat, std::uint32_t g, std::uint32_t dRB, std::uint32_t h,
             std::uint32_t v) {
  const std::uint32_t regs[4] = {8, 9, 10, 11};
  for (std::uint32_t i = 0; i < 4; ++i) {
    std::uint32_t r = 0, gg = 0, b = 0;
    switch (pat.sites[i]) {
      case kRed: r = 0, gg = g, b = dRB; break;
      case kBlue: r = dRB, gg = g, b = 0; break;
      case kGreenH: r = h, gg = 0, b = v; break;
      case kGreenV: r = v, gg = 0, b = h; break;
    }
    o.Move(regs[i], PanelBlocks::kOne);
    o.WriteMasked(regs[i], r, 1);
    o.WriteMasked(regs[i], gg, 2);
    o.WriteMasked(regs[i], b, 3);
  }
  Parity(o);
  o.Select(12, 14, 8, 9);
  o.Select(13, 14, 10, 11);
  o.Select(kResult, 15, 12, 13);
}

void SetNeighbours(CMvCPUShaderExecutor& e) {
  e.SetConstant4(32, 0, 1, -1, 1);
  e.SetConstant4(33, -1, 0, -1, -1);
  e.SetConstant4(34, 0, -1, 1, -1);
  e.SetConstant4(35, 1, 0, 1, 1);
}

void SetupLQ(CMvCPUShaderExecutor& e) {
  SetNeighbours(e);
  e.SetConstant4(36, 0.5, 0.25, 0.5, 0.25);
}

void KernelLQ(CMvCPUShaderExecutor& e, const Pattern& pat) {
  const PanelBlocks o{e};
  Sample(o, 0, 0, 0);
  Sample(o, 1, -1, 0);
  Sample(o, 2, 1, 0);
  o.Add(1, 1, 2);  // west + east
  Sample(o, 2, 0, 1);
  Sample(o, 3, 0, -1);
  o.Add(2, 2, 3);  // south + north
  o.Mul(3, 1, PanelBlocks::kHalf);  // h
  o.Mul(4, 2, PanelBlocks::kHalf);  // v
  o.Mul(5, 1, 110);
  o.Mul(6, 2, 110);
  o.Add(5, 5, 6);  // cross
  Sample(o, 6, -1, 1);
  Sample(o, 7, -1, -1);
  o.Add(6, 6, 7);
  Sample(o, 7, 1, -1);
  o.Add(6, 6, 7);
  Sample(o, 7, 1, 1);
  o.Add(6, 6, 7);
  o.Mul(6, 6, 110);  // diag
  Compose(o, pat, 5, 6, 3, 4);
}

void SetupSQ(CMvCPUShaderExecutor& e) {
  SetNeighbours(e);
  e.SetConstant4(36, 0, 2, -2, 0);
  e.SetConstant4(37, 0, -2, 2, 0);
  e.SetConstantScalar(38, -0.125);
  e.SetConstant4(39, 0, 0.5, 0, 0.5);
  e.SetConstant4(40, 0.5, 0, 0.5, 0);
  e.SetConstant4(41, 0.0625, -0.125, 0.0625, -0.125);
  e.SetConstant4(42, -0.125, 0.0625, -0.125, 0.0625);
  e.SetConstantScalar(43, -0.1875);
  e.SetConstant4(44, 0.5, 0.625, 0.625, 0.75);
}

void KernelSQ(CMvCPUShaderExecutor& e, const Pattern& pat) {
  const PanelBlocks o{e};
  Sample(o, 0, 0, 0);
  Sample(o, 1, -1, 0);
  Sample(o, 2, 1, 0);
  o.Add(1, 1, 2);  // horizontal pair
  Sample(o, 2, 0, 1);
  Sample(o, 3, 0, -1);
  o.Add(2, 2, 3);  // vertical pair
  Sample(o, 3, -1, 1);
  Sample(o, 4, -1, -1);
  o.Add(3, 3, 4);
  Sample(o, 4, 1, -1);
  o.Add(3, 3, 4);
  Sample(o, 4, 1, 1);
  o.Add(3, 3, 4);  // diagonals
  Sample(o, 4, 0, 2);
  Sample(o, 5, 0, -2);
  o.Add(4, 4, 5);  // vertical pair at distance 2
  Sample(o, 5, -2, 0);
  Sample(o, 6, 2, 0);
  o.Add(5, 5, 6);  // horizontal pair at distance 2
  const auto bc = [&](std::uint32_t d, std::uint32_t reg, std::uint32_t comp) { o.Broadcast(d, reg, comp); };
  // gRB = 0.25 cross + -0.125 far + 0.5 P.
  o.Add(6, 1, 2);
  o.Mul(6, 6, 110);
  o.Add(7, 4, 5);
  o.Mad(6, 7, 38, 6);
  bc(16, 44, 0);
  o.Mad(6, 0, 16, 6);
  // dRB = 0.25 diag + -0.1875 far + 0.75 P.
  o.Mul(7, 3, 110);
  o.Add(8, 4, 5);
  o.Mad(7, 8, 43, 7);
  bc(16, 44, 3);
  o.Mad(7, 0, 16, 7);
  // h = 0.5 horizontal + -0.125 diag + 0.0625 vertical far + -0.125
  // horizontal far + 0.625 P; v the same across.
  o.Mul(8, 1, PanelBlocks::kHalf);
  o.Mad(8, 3, 38, 8);
  o.Mad(8, 4, PanelBlocks::kSixteenth, 8);
  o.Mad(8, 5, 38, 8);
  bc(16, 44, 1);
  o.Mad(8, 0, 16, 8);
  o.Mul(9, 2, PanelBlocks::kHalf);
  o.Mad(9, 3, 38, 9);
  o.Mad(9, 4, 38, 9);
  o.Mad(9, 5, PanelBlocks::kSixteenth, 9);
  o.Mad(9, 0, 16, 9);
  o.Move(1, 8);
  o.Move(2, 9);
  Compose(o, pat, 6, 7, 1, 2);
}

}  // namespace

void CpuShaderSetup_RAWGain(CMvCPUShaderExecutor& e) { e.SetConstantFromVariable(64, "gain4"); }

// (v x gain, 0, 0, 1): the other channels are set here so that nothing of
// an earlier block or run reaches the destination.
void CpuShaderKernel_RAWGain(CMvCPUShaderExecutor& e) {
  const PanelBlocks o{e};
  Sample(o, 0, 0, 0);
  Parity(o);
  o.Broadcast(1, 64, 0);
  o.Broadcast(2, 64, 1);
  o.Select(1, 14, 1, 2);
  o.Broadcast(2, 64, 2);
  o.Broadcast(3, 64, 3);
  o.Select(2, 14, 2, 3);
  o.Select(1, 15, 1, 2);
  o.Move(kResult, PanelBlocks::kZero);
  o.WriteMasked(kResult, PanelBlocks::kOne, 4);
  o.F(kShaderOpMulComponent, o.C(kResult, 0), o.C(0, 0), o.C(1, 0));
}

void CpuShaderSetup_LQDeBayerBGGR(CMvCPUShaderExecutor& e) { SetupLQ(e); }
void CpuShaderKernel_LQDeBayerBGGR(CMvCPUShaderExecutor& e) { KernelLQ(e, kBGGR); }
void CpuShaderSetup_LQDeBayerGBRG(CMvCPUShaderExecutor& e) { SetupLQ(e); }
void CpuShaderKernel_LQDeBayerGBRG(CMvCPUShaderExecutor& e) { KernelLQ(e, kGBRG); }
void CpuShaderSetup_LQDeBayerGRBG(CMvCPUShaderExecutor& e) { SetupLQ(e); }
void CpuShaderKernel_LQDeBayerGRBG(CMvCPUShaderExecutor& e) { KernelLQ(e, kGRBG); }
void CpuShaderSetup_LQDeBayerRGGB(CMvCPUShaderExecutor& e) { SetupLQ(e); }
void CpuShaderKernel_LQDeBayerRGGB(CMvCPUShaderExecutor& e) { KernelLQ(e, kRGGB); }
void CpuShaderSetup_SQDeBayerBGGR(CMvCPUShaderExecutor& e) { SetupSQ(e); }
void CpuShaderKernel_SQDeBayerBGGR(CMvCPUShaderExecutor& e) { KernelSQ(e, kBGGR); }
void CpuShaderSetup_SQDeBayerGBRG(CMvCPUShaderExecutor& e) { SetupSQ(e); }
void CpuShaderKernel_SQDeBayerGBRG(CMvCPUShaderExecutor& e) { KernelSQ(e, kGBRG); }
void CpuShaderSetup_SQDeBayerGRBG(CMvCPUShaderExecutor& e) { SetupSQ(e); }
void CpuShaderKernel_SQDeBayerGRBG(CMvCPUShaderExecutor& e) { KernelSQ(e, kGRBG); }
void CpuShaderSetup_SQDeBayerRGGB(CMvCPUShaderExecutor& e) { SetupSQ(e); }
void CpuShaderKernel_SQDeBayerRGGB(CMvCPUShaderExecutor& e) { KernelSQ(e, kRGGB); }

namespace {

template <std::uint32_t Pattern>
ShaderPassFn CompiledLQ(const CMvCPUShaderExecutor&, EShaderOpLevel level) {
  return level == EShaderOpLevel::Avx2    ? CompiledLQDeBayer_Avx2(Pattern)
         : level == EShaderOpLevel::Sse41 ? CompiledLQDeBayer_Sse41(Pattern)
                                          : nullptr;
}
template <std::uint32_t Pattern>
ShaderPassFn CompiledSQ(const CMvCPUShaderExecutor&, EShaderOpLevel level) {
  return level == EShaderOpLevel::Avx2    ? CompiledSQDeBayer_Avx2(Pattern)
         : level == EShaderOpLevel::Sse41 ? CompiledSQDeBayer_Sse41(Pattern)
                                          : nullptr;
}

}  // namespace

std::span<const SMvShaderPass> ShaderPasses_BayerRaw() {
#define TINCTOR_BAYER_PASS(name) \
  {CMvString(#name).GetHash(true), &CpuShaderSetup_##name, &CpuShaderKernel_##name, kPassUnit0}
#define TINCTOR_BAYER_COMPILED(name, quality, pattern)                                              \
  {CMvString(#name).GetHash(true), &CpuShaderSetup_##name, &CpuShaderKernel_##name, kPassUnit0, nullptr, \
   &Compiled##quality<pattern>}
  static const SMvShaderPass passes[] = {
      TINCTOR_BAYER_PASS(RAWGain),
      TINCTOR_BAYER_COMPILED(LQDeBayerBGGR, LQ, 2),
      TINCTOR_BAYER_COMPILED(LQDeBayerGBRG, LQ, 1),
      TINCTOR_BAYER_COMPILED(LQDeBayerGRBG, LQ, 4),
      TINCTOR_BAYER_COMPILED(LQDeBayerRGGB, LQ, 3),
      TINCTOR_BAYER_COMPILED(SQDeBayerBGGR, SQ, 2),
      TINCTOR_BAYER_COMPILED(SQDeBayerGBRG, SQ, 1),
      TINCTOR_BAYER_COMPILED(SQDeBayerGRBG, SQ, 4),
      TINCTOR_BAYER_COMPILED(SQDeBayerRGGB, SQ, 3),
  };
#undef TINCTOR_BAYER_COMPILED
#undef TINCTOR_BAYER_PASS
  return passes;
}

}  // namespace Tinctor
