// One-dimensional medians over 3, 5 or 7 taps, per component, through
// branch-free min/max networks.
#include <utility>

#include "pass_taps.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::kCoord;
using passes::kResult;
using passes::Off;
using passes::Taps;

// Compare-exchange pairs whose middle element is the median.
constexpr std::pair<int, int> kMedian5[] = {{0, 1}, {3, 4}, {0, 3}, {1, 4}, {1, 2}, {2, 3}, {1, 2}};
// A selection network, not a full sort: the order of the pairs matters and just index 3 is
// guaranteed. The input 7 6 5 4 3 2 1 ends as 1 2 3 4 5 7 6, with the median 4 in the middle and
// the last two still unsorted.
constexpr std::pair<int, int> kMedian7[] = {{0, 5}, {0, 3}, {1, 6}, {2, 4}, {0, 1}, {3, 5}, {2, 6},
                                            {2, 3}, {3, 6}, {4, 5}, {1, 4}, {1, 3}, {3, 4}};

// Taps at -offsets (far to near), the centre, then +offsets (near to far);
// the offsets are components comps[0..n) of r32, nearest first.
void Median(CMvCPUShaderExecutor& e, bool vertical, const std::uint32_t* comps, std::uint32_t n) {
  const Taps o{e};
  // Maps a position in the network to the register that currently holds it. Seven entries and the
  // two networks below limit n to 2 or 3.
  std::uint32_t reg[7];
  const std::uint32_t taps = 2 * n + 1;
  for (std::uint32_t i = 0; i < taps; ++i) reg[i] = i;
  o.AxisBase(kCoord);
  // For n = 3, positions 0 to 2 receive the taps at minus far, middle and near, position 3 the
  // centre, and 4 to 6 plus near, middle and far. The trailing true negates the offset, so r32
  // needs to hold magnitudes only.
  for (std::uint32_t i = 0; i < n; ++i) {
    o.AxisTap(reg[i], 0, kCoord, vertical, Off{32, comps[n - 1 - i]}, true);
    o.AxisTap(reg[n + 1 + i], 0, kCoord, vertical, Off{32, comps[i]});
  }
  o.Fetch(reg[n], kCoord, 0);
  std::uint32_t spare = 8;
  // The minimum goes to the spare register because writing it over a would spoil the maximum that
  // follows. Swapping the indices then saves a copy: after the first exchange of positions 0 and
  // 1, position 0 lives in r8 and r0 becomes the spare.
  auto exchange = [&](int a, int b) {
    o.Min(spare, reg[a], reg[b]);
    o.Max(reg[b], reg[a], reg[b]);
    std::swap(reg[a], spare);
  };
  if (taps == 5) {
    for (auto [a, b] : kMedian5) exchange(a, b);
  } else {
    for (auto [a, b] : kMedian7) exchange(a, b);
  }
  // The median has to be found through reg, since the exchanges have moved values between
  // registers.
  o.Move(kResult, reg[n]);
}

}  // namespace

// Unlike the wider filters, the 3-tap ones store signed offsets, so both taps are taken without
// negation.
void CpuShaderSetup_fxMedian3H(CMvCPUShaderExecutor& e) { e.SetConstant4(32, -1, 0, 1, 0); }
void CpuShaderKernel_fxMedian3H(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  o.AxisBase(kCoord);
  o.AxisTap(0, 0, kCoord, false, Off{32, 0});
  o.Fetch(1, kCoord, 0);
  o.AxisTap(2, 0, kCoord, false, Off{32, 2});
  // Median as max(min(a, b), min(max(a, b), c)). For 5, 9, 7 the inner terms are 5 and min(9, 7) =
  // 7, which gives 7.
  o.Min(3, 0, 1);
  o.Max(4, 0, 1);
  o.Min(4, 4, 2);
  o.Max(kResult, 3, 4);
}
void CpuShaderSetup_fxMedian3V(CMvCPUShaderExecutor& e) { e.SetConstant4(32, 0, -1, 0, 1); }
void CpuShaderKernel_fxMedian3V(CMvCPUShaderExecutor& e) {
  const Taps o{e};
  o.AxisBase(kCoord);
  o.AxisTap(0, 0, kCoord, true, Off{32, 1});
  o.Fetch(1, kCoord, 0);
  o.AxisTap(2, 0, kCoord, true, Off{32, 3});
  o.Min(3, 0, 1);
  o.Max(4, 0, 1);
  o.Min(4, 4, 2);
  o.Max(kResult, 3, 4);
}

// Horizontal offsets sit in x and z, vertical ones in y and w; the component lists in the kernels
// must follow this layout.
void CpuShaderSetup_fxMedian5H(CMvCPUShaderExecutor& e) { e.SetConstant4(32, 1, 0, 2, 0); }
void CpuShaderKernel_fxMedian5H(CMvCPUShaderExecutor& e) {
  const std::uint32_t comps[2] = {0, 2};
  Median(e, false, comps, 2);
}
void CpuShaderSetup_fxMedian5V(CMvCPUShaderExecutor& e) { e.SetConstant4(32, 0, 1, 0, 2); }
void CpuShaderKernel_fxMedian5V(CMvCPUShaderExecutor& e) {
  const std::uint32_t comps[2] = {1, 3};
  Median(e, true, comps, 2);
}
void CpuShaderSetup_fxMedian7H(CMvCPUShaderExecutor& e) { e.SetConstant4(32, 3, 2, 1, 0); }
void CpuShaderKernel_fxMedian7H(CMvCPUShaderExecutor& e) {
  // The constant is stored far to near (3, 2, 1), so the list runs backwards to give nearest
  // first. The vertical variant stores 1, 2, 3 in y, z, w and runs forwards.
  const std::uint32_t comps[3] = {2, 1, 0};
  Median(e, false, comps, 3);
}
void CpuShaderSetup_fxMedian7V(CMvCPUShaderExecutor& e) { e.SetConstant4(32, 0, 1, 2, 3); }
void CpuShaderKernel_fxMedian7V(CMvCPUShaderExecutor& e) {
  const std::uint32_t comps[3] = {1, 2, 3};
  Median(e, true, comps, 3);
}

std::span<const SMvShaderPass> ShaderPasses_Median() {
  static const SMvShaderPass passes[] = {
      {0x3E3061EFu, &CpuShaderSetup_fxMedian3H, &CpuShaderKernel_fxMedian3H, kPassUnit0},
      {0xC43F5C8Cu, &CpuShaderSetup_fxMedian3V, &CpuShaderKernel_fxMedian3V, kPassUnit0},
      {0xB5FDE8FDu, &CpuShaderSetup_fxMedian5H, &CpuShaderKernel_fxMedian5H, kPassUnit0},
      {0x4FF2D59Eu, &CpuShaderSetup_fxMedian5V, &CpuShaderKernel_fxMedian5V, kPassUnit0},
      {0xCCB96FF3u, &CpuShaderSetup_fxMedian7H, &CpuShaderKernel_fxMedian7H, kPassUnit0},
      {0x36B65290u, &CpuShaderSetup_fxMedian7V, &CpuShaderKernel_fxMedian7V, kPassUnit0},
  };
  return passes;
}

}  // namespace Tinctor
