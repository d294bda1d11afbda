// Kuwahara filters: each pixel takes the mean colour of whichever of four
// square blocks with the pixel as a corner has the smallest summed RGB
// variance (3x3 blocks in a 5x5 window, or 4x4 in a 7x7 one).
#include "pass_taps.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::kCoord;
using passes::kResult;
using passes::Taps;

// Block corners (TL, TR, BL, BR): the block's first column and row
// relative to the pixel are -(s - 1) or 0.
constexpr int kCorner[4][2] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};

// The 5x5 window: its 24 positions without the centre, row by row, two a
// constant from r32.
int Window5Index(int dx, int dy) {
  const int i = (dy + 2) * 5 + (dx + 2);
  return i > 12 ? i - 1 : i;
}

// Mean of block b into r16 + b, its variance (broadcast) into r20 + b,
// from the block's taps in registers taps[0 .. n) (row by row).
void BlockStats(const Taps& o, std::uint32_t b, const std::uint32_t* taps, std::uint32_t n, std::uint32_t invN) {
  o.Move(16 + b, taps[0]);
  for (std::uint32_t t = 1; t < n; ++t) o.Add(16 + b, 16 + b, taps[t]);
  o.Mul(16 + b, 16 + b, invN);
  for (std::uint32_t t = 0; t < n; ++t) {
    o.Sub(24, 16 + b, taps[t]);
    if (t == 0) {
      o.Mul(20 + b, 24, 24);
    } else {
      o.Mad(20 + b, 24, 24, 20 + b);
    }
  }
  o.Dot3(20 + b, 20 + b, Taps::kOne);
  o.Mul(20 + b, 20 + b, invN);
}

// The choice among the four blocks' statistics, with the pixel's alpha.
void Choose(const Taps& o) {
  o.Sub(24, 20, 21);
  o.Select(25, 24, 16, 17);  // F: TL only when strictly below TR
  o.Select(26, 24, 20, 21);
  o.Sub(24, 22, 23);
  o.Select(27, 24, 18, 19);  // G: BL only when strictly below BR
  o.Select(28, 24, 22, 23);
  o.Sub(24, 28, 26);
  o.Select(29, 24, 27, 25);  // the bottom pair only when strictly below
  o.Fetch(0, kCoord, 0);
  o.OutWithAlpha(29, 0);
}

}  // namespace

void CpuShaderSetup_fxKuwahara5(CMvCPUShaderExecutor& e) {
  double off[24][2];
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (dx || dy) off[Window5Index(dx, dy)][0] = dx, off[Window5Index(dx, dy)][1] = dy;
  for (std::uint32_t k = 0; k < 12; ++k)
    e.SetConstant4(32 + k, off[2 * k][0], off[2 * k][1], off[2 * k + 1][0], off[2 * k + 1][1]);
}
// The whole 5x5 window once: window position i in register kWindow[i]
// (r0 .. r15 and r112 .. r116 and r26 .. r29 are free until the choice).
void CpuShaderKernel_fxKuwahara5(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  static constexpr std::uint32_t kWindow[25] = {0,  1,  2,  3,   4,   5,   6,   7,   8,  9,  10, 11, 12,
                                                13, 14, 15, 112, 113, 114, 115, 116, 26, 27, 28, 29};
  o.PairBase(kCoord);
  for (std::uint32_t k = 0; k < 12; ++k) {
    const std::uint32_t i = 2 * k, j = 2 * k + 1;
    o.TapPairs(kWindow[i < 12 ? i : i + 1], kWindow[j < 12 ? j : j + 1], 0, 32 + k);
  }
  o.Fetch(kWindow[12], kCoord, 0);
  for (std::uint32_t b = 0; b < 4; ++b) {
    const int x0 = -2 * kCorner[b][0], y0 = -2 * kCorner[b][1];
    std::uint32_t taps[9], n = 0;
    for (int dy = y0; dy < y0 + 3; ++dy)
      for (int dx = x0; dx < x0 + 3; ++dx) taps[n++] = kWindow[(dy + 2) * 5 + dx + 2];
    BlockStats(o, b, taps, 9, Taps::kNinth);
  }
  Choose(o);
}

// The four 4x4 blocks (TL, TR, BL, BR), each row by row: 64 positions,
// two a constant, filling all 32 pass constants.
void CpuShaderSetup_fxKuwahara7(CMvCPUShaderExecutor& e) {
  double off[64][2];
  for (int b = 0; b < 4; ++b) {
    const int x0 = -3 * kCorner[b][0], y0 = -3 * kCorner[b][1];
    for (int i = 0; i < 16; ++i) off[16 * b + i][0] = x0 + i % 4, off[16 * b + i][1] = y0 + i / 4;
  }
  for (std::uint32_t k = 0; k < 32; ++k)
    e.SetConstant4(32 + k, off[2 * k][0], off[2 * k][1], off[2 * k + 1][0], off[2 * k + 1][1]);
}
void CpuShaderKernel_fxKuwahara7(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  static constexpr std::uint32_t kTaps[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  o.PairBase(kCoord);
  for (std::uint32_t b = 0; b < 4; ++b) {
    for (std::uint32_t k = 0; k < 8; ++k) o.TapPairs(2 * k, 2 * k + 1, 0, 32 + 8 * b + k);
    BlockStats(o, b, kTaps, 16, Taps::kSixteenth);
  }
  Choose(o);
}

std::span<const SMvShaderPass> ShaderPasses_Kuwahara() {
  static const SMvShaderPass passes[] = {
      {0xC42BE267u, &CpuShaderSetup_fxKuwahara5, &CpuShaderKernel_fxKuwahara5, kPassUnit0},
      {0x5C14486Eu, &CpuShaderSetup_fxKuwahara7, &CpuShaderKernel_fxKuwahara7, kPassUnit0},
  };
  return passes;
}

}  // namespace Tinctor
