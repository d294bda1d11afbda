// Debayer and artefact passes: the two-pass gradient-corrected debayer
// ("HQDeBayerCG"/"HQDeBayerGC" then "HQDeBayerBR"/"HQDeBayerRB"), the grey
// view of a mosaic ("DeBayerNONE"), and the two artefact passes that
// replace isolated low-green spots.
#include "debayer_compiled.h"
#include "pass_blocks.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::Blocks;
using passes::kCoord;
using passes::kResult;
using passes::kX;
using passes::kY;

// Register d (all components) = the one-channel texel of unit 0 at the
// pixel offset by (dx, dy), each a (register, component) of a constant or
// none (-1).
struct Tap {
  int rx, cx, ry, cy;
};

void Fetch1(const Blocks& o, std::uint32_t d, Tap t) {
  o.Move(20, kCoord);
  if (t.rx >= 0) o.AddComp(20, kX, kCoord, std::uint32_t(t.rx), std::uint32_t(t.cx));
  if (t.ry >= 0) o.AddComp(20, kY, kCoord, std::uint32_t(t.ry), std::uint32_t(t.cy));
  o.e.Op<ShaderTexOpFn>(kShaderOpFetchTexelClamped1)(o.C(d, 0), o.R(20), o.e.texturePtr[0]);
  o.Broadcast(d, d, 0);
}

void Fetch4(const Blocks& o, std::uint32_t d, std::uint32_t coord, std::uint32_t unit, Tap t) {
  o.Move(20, coord);
  if (t.rx >= 0) o.AddComp(20, kX, coord, std::uint32_t(t.rx), std::uint32_t(t.cx));
  if (t.ry >= 0) o.AddComp(20, kY, coord, std::uint32_t(t.ry), std::uint32_t(t.cy));
  o.Fetch(d, 20, unit);
}

void SetFirstConstants(CMvCPUShaderExecutor& e, bool cg) {
  e.SetConstant4(32, 0, 1, -1, 0);
  e.SetConstant4(33, 0, -1, 1, 0);
  e.SetConstant4(34, 0, 2, -2, 0);
  e.SetConstant4(35, 0, -2, 2, 0);
  e.SetConstantScalar(36, 0.0125);
  e.SetConstantScalar(37, -0.125);
  if (cg) e.SetConstantScalar(38, -0.25);
}

// Green at every site of the mosaic, and the site's pattern codes.
void FirstPass(CMvCPUShaderExecutor& e, bool cg) {
  const Blocks o{e};
  constexpr int kNone = -1;
  Fetch1(o, 0, {kNone, 0, kNone, 0});  // s
  Fetch1(o, 1, {kNone, 0, 32, 1});     // y + 1
  Fetch1(o, 2, {kNone, 0, 32, 2});     // y - 1
  Fetch1(o, 3, {kNone, 0, 34, 1});     // y + 2
  Fetch1(o, 4, {kNone, 0, 34, 2});     // y - 2
  Fetch1(o, 5, {32, 2, kNone, 0});     // x - 1
  Fetch1(o, 6, {32, 1, kNone, 0});     // x + 1
  Fetch1(o, 7, {34, 2, kNone, 0});     // x - 2
  Fetch1(o, 8, {34, 1, kNone, 0});     // x + 2
  o.Mul(9, 0, Blocks::kTwo);           // 2s
  // gV, gH: the green mean plus a quarter of the second difference.
  o.Sub(10, 9, 3);
  o.Sub(10, 10, 4);  // 2s - n2 - s2
  o.Add(11, 1, 2);
  o.Mul(11, 11, Blocks::kHalf);
  o.Mad(11, 10, 110, 11);  // gV
  o.Sub(12, 9, 7);
  o.Sub(12, 12, 8);  // 2s - w2 - e2
  o.Add(13, 5, 6);
  o.Mul(13, 13, Blocks::kHalf);
  o.Mad(13, 12, 110, 13);  // gH
  // dV, dH.
  o.Sub(14, 1, 2);
  o.Abs(14, 14);
  o.Abs(10, 10);
  o.Add(14, 14, 10);  // dV
  o.Sub(15, 5, 6);
  o.Abs(15, 15);
  o.Abs(12, 12);
  o.Add(15, 15, 12);  // dH
  // T = 0.0125 (n2 + n1 + w2 + w1 + s2 + s1 + e2 + e1)
  o.Add(16, 3, 1);
  o.Add(16, 16, 7);
  o.Add(16, 16, 5);
  o.Add(16, 16, 4);
  o.Add(16, 16, 2);
  o.Add(16, 16, 8);
  o.Add(16, 16, 6);
  o.Mul(16, 16, 36);
  o.Sub(17, 14, 15);
  o.Select(18, 17, 11, 13);  // gV where dV - dH < 0, else gH
  o.Abs(17, 17);
  o.Sub(17, 17, 16);
  o.Add(19, 11, 13);
  o.Mul(19, 19, Blocks::kHalf);
  o.Select(18, 17, 19, 18);  // the mean where |dV - dH| < T
  // Pattern codes.
  o.F(kShaderOpFloor, o.R(9), o.R(kCoord));
  o.Mul(9, 9, Blocks::kHalf);
  o.Frc(9, 9);  // (px, py)
  o.Broadcast(10, 9, 0);
  o.Broadcast(12, 9, 1);
  o.Sub(14, 10, 12);
  o.Mul(14, 14, 14);
  o.Add(14, 14, 37);  // e
  o.Move(15, 0);      // (s, ., ., .)
  if (cg) {
    o.Select(17, 14, 18, 0);
    o.Sub(19, 110, 10);  // 0.25 - px
  } else {
    o.Select(17, 14, 0, 18);
    o.Sub(19, 10, 110);  // px - 0.25
  }
  o.WriteMasked(15, 17, 2);
  o.WriteMasked(15, 19, 3);
  o.Sub(19, 12, 110);  // py - 0.25
  o.WriteMasked(15, 19, 4);
  o.Move(kResult, 15);
}

// Red and blue from the colour differences of the neighbours.
void SecondPass(CMvCPUShaderExecutor& e, bool br) {
  const Blocks o{e};
  constexpr int kNone = -1;
  o.Fetch(0, kCoord, 0);  // (s, G, z, w)
  const Tap taps[8] = {{32, 0, kNone, 0}, {34, 0, kNone, 0}, {kNone, 0, 32, 1}, {kNone, 0, 34, 1},
                       {32, 0, 32, 1},    {34, 0, 32, 1},    {32, 0, 34, 1},    {34, 0, 34, 1}};
  // Differences x - y of W, E, N, S and the four diagonals into r1..r8.x.
  for (std::uint32_t i = 0; i < 8; ++i) {
    Fetch4(o, 9, kCoord, 0, taps[i]);
    o.F(kShaderOpSubComponent, o.C(1 + i, 0), o.C(9, 0), o.C(9, 1));
    o.Broadcast(1 + i, 1 + i, 0);
  }
  o.Broadcast(10, 0, 1);  // G
  o.Add(11, 1, 2);
  o.Mul(11, 11, Blocks::kHalf);
  o.Add(11, 11, 10);
  o.Sat(11, 11);  // h
  o.Add(12, 3, 4);
  o.Mul(12, 12, Blocks::kHalf);
  o.Add(12, 12, 10);
  o.Sat(12, 12);  // v
  o.Add(13, 5, 6);
  o.Add(13, 13, 7);
  o.Add(13, 13, 8);
  o.Mad(13, 13, 110, 10);
  o.Sat(13, 13);  // d
  o.Broadcast(14, 0, 0);  // s
  o.Broadcast(15, 0, 2);  // z
  o.Broadcast(16, 0, 3);  // w
  // first = (w<0: z<0 ? v : d; else z<0 ? s : h); second = (w<0: z<0 ? h : s;
  // else z<0 ? d : v); "BR" puts first in red, "RB" in blue.
  o.Select(17, 15, 12, 13);
  o.Select(18, 15, 14, 11);
  o.Select(17, 16, 17, 18);  // first
  o.Select(18, 15, 11, 14);
  o.Select(19, 15, 13, 12);
  o.Select(18, 16, 18, 19);  // second
  o.Move(21, Blocks::kOne);
  o.WriteMasked(21, br ? 17 : 18, 1);
  o.WriteMasked(21, 10, 2);
  o.WriteMasked(21, br ? 18 : 17, 3);
  o.Move(kResult, 21);
}

void SetSecondConstants(CMvCPUShaderExecutor& e) {
  e.SetConstant4(32, -1, -1, 0, 0);
  e.SetConstant4(33, 0, 0, 1, 1);
  e.SetConstant4(34, 1, 1, -1, -1);
}

template <std::uint32_t Pass>
ShaderPassFn CompiledHQ(const CMvCPUShaderExecutor&, EShaderOpLevel level) {
  return level == EShaderOpLevel::Avx2    ? CompiledHQDeBayer_Avx2(Pass)
         : level == EShaderOpLevel::Sse41 ? CompiledHQDeBayer_Sse41(Pass)
                                          : nullptr;
}

}  // namespace

void CpuShaderSetup_HQDeBayerCG(CMvCPUShaderExecutor& e) { SetFirstConstants(e, true); }
void CpuShaderKernel_HQDeBayerCG(CMvCPUShaderExecutor& e) { FirstPass(e, true); }
void CpuShaderSetup_HQDeBayerGC(CMvCPUShaderExecutor& e) { SetFirstConstants(e, false); }
void CpuShaderKernel_HQDeBayerGC(CMvCPUShaderExecutor& e) { FirstPass(e, false); }
void CpuShaderSetup_HQDeBayerBR(CMvCPUShaderExecutor& e) { SetSecondConstants(e); }
void CpuShaderKernel_HQDeBayerBR(CMvCPUShaderExecutor& e) { SecondPass(e, true); }
void CpuShaderSetup_HQDeBayerRB(CMvCPUShaderExecutor& e) { SetSecondConstants(e); }
void CpuShaderKernel_HQDeBayerRB(CMvCPUShaderExecutor& e) { SecondPass(e, false); }

void CpuShaderSetup_DeBayerNONE(CMvCPUShaderExecutor&) {}
void CpuShaderKernel_DeBayerNONE(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  Fetch1(o, kResult, {-1, 0, -1, 0});
}

void CpuShaderSetup_ArtifactRemoverPass1(CMvCPUShaderExecutor& e) {
  e.SetConstantScalar(32, 1e-10);
  e.SetConstantScalar(33, 2.000001);
}

// 1 - c.g + S, S the HLS saturation of c.
void CpuShaderKernel_ArtifactRemoverPass1(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Broadcast(1, 0, 0);
  o.Broadcast(2, 0, 1);
  o.Broadcast(3, 0, 2);
  o.Max(4, 1, 2);
  o.Max(4, 4, 3);
  o.Sat(4, 4);  // M
  o.Min(5, 1, 2);
  o.Min(5, 5, 3);
  o.Sat(5, 5);  // m
  o.Sub(6, 4, 5);
  o.Max(6, 6, 32);  // D
  o.Add(7, 4, 5);   // M + m
  o.Mul(8, 7, Blocks::kHalf);
  o.Sub(9, 33, 7);
  o.Rcp(9, 9);
  o.Mul(9, 6, 9);
  o.Rcp(10, 7);
  o.Mul(10, 6, 10);
  o.Sub(11, Blocks::kHalf, 8);
  o.Select(12, 11, 9, 10);  // S
  o.Sub(13, Blocks::kOne, 2);
  o.Add(kResult, 13, 12);
}

void CpuShaderSetup_ArtifactRemoverPass2(CMvCPUShaderExecutor& e) {
  e.SetConstant4(32, -1, 0, 0, -1);
  e.SetConstant4(33, 0, 1, 1, 0);
  e.SetConstantScalar(34, 0.08);
  e.SetConstantScalar(35, 0.16666666666);
}

void CpuShaderKernel_ArtifactRemoverPass2(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  constexpr int kNone = -1;
  o.Fetch(0, kCoord, 0);
  o.Broadcast(0, 0, 0);  // k
  const Tap around[4] = {{32, 0, kNone, 0}, {kNone, 0, 32, 0}, {kNone, 0, 33, 1}, {33, 1, kNone, 0}};
  o.Move(1, 96);  // n
  for (const Tap& t : around) {
    Fetch4(o, 2, kCoord, 0, t);
    o.Broadcast(2, 2, 0);
    o.Sub(2, 0, 2);
    o.F(kShaderOpStepLess, o.R(2), o.R(2), o.R(34));
    o.Add(1, 1, 2);
  }
  o.Sat(1, 1);
  o.Add(1, 1, 35);
  o.Sat(1, 1);  // f
  Fetch4(o, 3, passes::kCoord1, 1, {kNone, 0, kNone, 0});  // c
  Fetch4(o, 4, passes::kCoord1, 1, {kNone, 0, 33, 1});     // (x, y+1)
  Fetch4(o, 5, passes::kCoord1, 1, {33, 1, kNone, 0});     // (x+1, y)
  o.Add(4, 4, 5);
  Fetch4(o, 5, passes::kCoord1, 1, {32, 0, kNone, 0});  // (x-1, y)
  Fetch4(o, 6, passes::kCoord1, 1, {kNone, 0, 32, 0});  // (x, y-1)
  o.Add(5, 5, 6);
  o.Add(4, 4, 5);
  o.Mul(4, 4, 110);  // m
  o.Lerp(7, 1, 3, 4);
  o.WriteMasked(7, 3, 4);
  o.Move(kResult, 7);
}

std::span<const SMvShaderPass> ShaderPasses_Debayer() {
  static const SMvShaderPass passes[] = {
      {CMvString("HQDeBayerCG").GetHash(true), &CpuShaderSetup_HQDeBayerCG, &CpuShaderKernel_HQDeBayerCG, kPassUnit0,
       nullptr, &CompiledHQ<0>},
      {CMvString("HQDeBayerGC").GetHash(true), &CpuShaderSetup_HQDeBayerGC, &CpuShaderKernel_HQDeBayerGC, kPassUnit0,
       nullptr, &CompiledHQ<1>},
      {CMvString("HQDeBayerBR").GetHash(true), &CpuShaderSetup_HQDeBayerBR, &CpuShaderKernel_HQDeBayerBR, kPassUnit0,
       nullptr, &CompiledHQ<2>},
      {CMvString("HQDeBayerRB").GetHash(true), &CpuShaderSetup_HQDeBayerRB, &CpuShaderKernel_HQDeBayerRB, kPassUnit0,
       nullptr, &CompiledHQ<3>},
      {CMvString("DeBayerNONE").GetHash(true), &CpuShaderSetup_DeBayerNONE, &CpuShaderKernel_DeBayerNONE, kPassUnit0},
      {CMvString("ArtifactRemoverPass1").GetHash(true), &CpuShaderSetup_ArtifactRemoverPass1,
       &CpuShaderKernel_ArtifactRemoverPass1, kPassUnit0},
      {CMvString("ArtifactRemoverPass2").GetHash(true), &CpuShaderSetup_ArtifactRemoverPass2,
       &CpuShaderKernel_ArtifactRemoverPass2, kPassUnit0 | kPassUnit1},
  };
  return passes;
}

}  // namespace Tinctor
