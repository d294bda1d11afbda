// The span kernel's whole path (span collection, upload, kernel on PoCL)
// beside the CPU rasteriser on a 3840x2160 feathered ellipse, same run; the
// ratio is printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "tinctor/masks/MvShadingMask.h"

namespace {

using Tinctor::CMvShadingMask;

constexpr u32 kW = 3840, kH = 2160;

struct Fixture {
  GBR::DeviceRef device = GBR::CreateOpenCLDevice(1);
  // Member order matters: this initialiser reads device, which must already be set. Without a
  // device the handle stays 0, which the kernel benchmark tests before it starts. One float per
  // pixel makes 3840 x 2160 x 4 = 33177600 bytes.
  u64 output = device ? device->Memory()->Allocate(u64(kW) * kH * 4, 0) : 0;
  std::vector<float> buffer = std::vector<float>(size_t(kW) * kH);
};
Fixture& F() {
  static Fixture f;
  return f;
}

// Mean seconds per frame, left here for main after the runs. A benchmark that is filtered out or
// skipped leaves its value at 0.
double g_cpu = 0, g_gpu = 0;
const i32 kRect[4] = {0, 0, i32(kW), i32(kH)};

void BM_CpuRasteriser3840x2160(benchmark::State& state) {
  CMvShadingMask m(CMvShadingMask::kFeatheredEllipse);
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    m.PrepareRaster(kRect, false);
    // Rows are sampled at their centres, from 0.5 for row 0 to 2159.5 for row 2159.
    for (u32 r = 0; r < kH; ++r) m.RasterizeLine(r + 0.5, 0.0, kW, kW, r, F().buffer.data(), false);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(F().buffer.data());
  }
  g_cpu = total / double(state.iterations());
}

void BM_SpanKernel3840x2160(benchmark::State& state) {
  if (!F().output) return state.SkipWithError("no OpenCL driver");
  CMvShadingMask m(CMvShadingMask::kFeatheredEllipse);
  auto queue = F().device->Queue();
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    m.PrepareRaster(kRect, true);
    // No pixel buffer is passed here: with the last flag true, matching PrepareRaster above, the
    // rows feed the kernel launched below.
    for (u32 r = 0; r < kH; ++r) m.RasterizeLine(r + 0.5, 0.0, kW, kW, r, nullptr, true);
    if (m.LaunchShadingMaskKernel(F().device, F().output) != 0) return state.SkipWithError("launch failed");
    // Waits until the queued work is done; without it the clock could stop while the kernel was
    // still running.
    queue->Finish();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  g_gpu = total / double(state.iterations());
}

BENCHMARK(BM_CpuRasteriser3840x2160)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpanKernel3840x2160)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Both times are needed for a ratio, so a filtered run or a missing driver prints nothing. Below
  // 1 the kernel is faster.
  if (g_cpu > 0 && g_gpu > 0)
    std::printf("span kernel on PoCL / CPU rasteriser (3840x2160): %.3f\n", g_gpu / g_cpu);
  benchmark::Shutdown();
  return 0;
}
