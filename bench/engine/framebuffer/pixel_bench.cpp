// The pixel families' chosen variants over a 1080-row frame, row by row,
// each beside the outside reference of the same work measured in the same
// run: libswscale's horizontal-only scaling (SWS_POINT for the nearest
// kernels, SWS_FAST_BILINEAR for the interpolating ones) and OpenColorIO's
// CPU processor for the colour matrix and the power. Counters: "Mpix/s"
// (output pixels), "ref_Mpix/s", and "vs_ref", the kernel's throughput over
// the reference's (above 1: the kernel is faster). The resampling label names
// the variant timed.
#include <OpenColorIO/OpenColorIO.h>
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "tinctor/foundation/MvCPUInfo.h"
#include "tinctor/framebuffer/PixelKernels.h"
#include "tinctor/framebuffer/PixelRecipeBuilders.h"

namespace OCIO = OCIO_NAMESPACE;

namespace {

constexpr int kRows = 1080;

struct SBlock {
  explicit SBlock(size_t n) : p(static_cast<uint8_t*>(std::aligned_alloc(64, (n + 63) / 64 * 64))) {
    std::mt19937 rng(1);
    for (size_t i = 0; i < n; ++i) p[i] = uint8_t(rng());
  }
  ~SBlock() { std::free(p); }
  uint8_t* p;
};

template <class F>
double Seconds(F f) {
  double best = 1e30;
  for (int r = 0; r < 5; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    benchmark::ClobberMemory();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void Report(benchmark::State& st, double pixels, double ours, double theirs) {
  st.counters["Mpix/s"] = pixels / ours / 1e6;
  st.counters["ref_Mpix/s"] = pixels / theirs / 1e6;
  st.counters["vs_ref"] = theirs / ours;
}

// Arguments: source width, destination width, linear (0/1), packed (0/1),
// and 1 to build the recipe with the 256-bit integer set ("AVX2") taken
// away, to compare that form with the one below it.
void BM_Resample(benchmark::State& st) {
  const int sw = int(st.range(0)), dw = int(st.range(1));
  const bool linear = st.range(2) != 0, packed = st.range(3) != 0, withoutAvx2 = st.range(4) != 0;
  const int E = packed ? 4 : 1;
  const size_t srcStride = (size_t(sw) * E + 63) / 64 * 64, dstStride = (size_t(dw) * E + 63) / 64 * 64;
  SBlock src(srcStride * kRows + 64), dst(dstStride * kRows + 64);
  const uint32_t step = uint32_t(uint64_t(sw) * 4096 / dw);
  u8* features = CMvCPUInfo::GetInstance().effectiveFeatures[0];
  const u8 avx2 = features[Tinctor::kCpuAVX2];
  if (withoutAvx2) features[Tinctor::kCpuAVX2] = 0;
  std::unique_ptr<CMvOpRecipe> r(fastfb::BuildHorizontalResampleRecipe(1, !packed, linear ? 4 : 3, step / 2, step,
                                                                        uint32_t(sw) * 4096 - 2049, true));
  features[Tinctor::kCpuAVX2] = avx2;
  if (const auto* info = fastfb::FindPixelKernel(r->kernel)) st.SetLabel(info->name);
  const uint32_t count = uint32_t(dstStride / 16);
  auto ours = [&] {
    for (int y = 0; y < kRows; ++y) r->Apply(dst.p + y * dstStride, src.p + y * srcStride, count);
  };
  const AVPixelFormat fmt = packed ? AV_PIX_FMT_RGBA : AV_PIX_FMT_GRAY8;
  SwsContext* sws = sws_getContext(sw, kRows, fmt, dw, kRows, fmt, linear ? SWS_FAST_BILINEAR : SWS_POINT, nullptr,
                                   nullptr, nullptr);
  const uint8_t* srcPlanes[4] = {src.p};
  uint8_t* dstPlanes[4] = {dst.p};
  const int srcStrides[4] = {int(srcStride)}, dstStrides[4] = {int(dstStride)};
  auto theirs = [&] { sws_scale(sws, srcPlanes, srcStrides, 0, kRows, dstPlanes, dstStrides); };
  for (auto _ : st) ours();
  const double a = Seconds(ours), b = Seconds(theirs);
  sws_freeContext(sws);
  Report(st, double(dw) * kRows, a, b);
}

std::vector<float> Frame(size_t pixels) {
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> d(-0.25f, 1.5f);
  std::vector<float> v(pixels * 4);
  for (float& x : v) x = d(rng);
  return v;
}

// Both sides read the same source frame, which stays as it is, and write a
// frame of their own: every run sees the same values (applied in place,
// repeated powers and matrices would drift towards zeros, infinities or
// denormals).
void RunFloatBeside(benchmark::State& st, const CMvOpRecipe& r, const OCIO::ConstTransformRcPtr& t) {
  constexpr int kW = 1920;
  const std::vector<float> source = Frame(size_t(kW) * kRows);
  std::vector<float> ours(source.size()), theirs(source.size());
  auto cpu = OCIO::Config::CreateRaw()->getProcessor(t)->getOptimizedCPUProcessor(OCIO::OPTIMIZATION_DEFAULT);
  auto mine = [&] {
    for (int y = 0; y < kRows; ++y) r.Apply(&ours[size_t(y) * kW * 4], &source[size_t(y) * kW * 4], kW);
  };
  OCIO::PackedImageDesc from(const_cast<float*>(source.data()), kW, kRows, 4), to(theirs.data(), kW, kRows, 4);
  auto ref = [&] { cpu->apply(from, to); };
  for (auto _ : st) mine();
  const double a = Seconds(mine), b = Seconds(ref);
  Report(st, double(kW) * kRows, a, b);
}

void BM_ColorMatrix(benchmark::State& st) {
  const double m[3][4] = {{0.2126, 0.7152, 0.0722, 0.0}, {-0.1146, -0.3854, 0.5, 0.5}, {0.5, -0.4542, -0.0458, 0.5}};
  std::unique_ptr<CMvOpRecipe> r(fastfb::BuildColorMatrixRecipe(m, 1, 1, false, false));
  double m44[16] = {}, off[4] = {};
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) m44[4 * i + k] = m[i][k];
    off[i] = m[i][3];
  }
  m44[15] = 1;
  auto t = OCIO::MatrixTransform::Create();
  t->setMatrix(m44);
  t->setOffset(off);
  RunFloatBeside(st, *r, t);
}

void BM_Power(benchmark::State& st) {
  std::unique_ptr<CMvOpRecipe> r(fastfb::BuildPowerRecipe(1, 2.2f, 2.2f, 2.2f, 0x3F800000u));
  auto t = OCIO::ExponentTransform::Create();
  const double v[4] = {2.2, 2.2, 2.2, 1.0};
  t->setValue(v);
  t->setNegativeStyle(OCIO::NEGATIVE_MIRROR);
  RunFloatBeside(st, *r, t);
}

}  // namespace

BENCHMARK(BM_Resample)
    ->Args({3840, 1920, 0, 0, 0})
    ->Args({1920, 3840, 0, 0, 0})
    ->Args({4096, 1920, 0, 0, 0})
    ->Args({3840, 1920, 1, 0, 0})
    ->Args({1920, 3840, 1, 0, 0})
    ->Args({4096, 1920, 1, 0, 0})
    ->Args({3840, 1920, 0, 1, 0})
    ->Args({1920, 3840, 0, 1, 0})
    ->Args({4096, 1920, 0, 1, 0})
    ->Args({3840, 1920, 1, 1, 0})
    ->Args({1920, 3840, 1, 1, 0})
    ->Args({4096, 1920, 1, 1, 0})
    ->Args({4096, 1920, 1, 0, 1})
    ->Args({1920, 3840, 1, 0, 1})
    ->ArgNames({"src", "dst", "linear", "packed", "noavx2"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorMatrix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Power)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
