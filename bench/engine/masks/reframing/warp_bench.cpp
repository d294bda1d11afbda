// The warp of a 1920x1080 float RGBA picture (scale 1/2, scale 2, rotation
// 10 degrees) beside libswscale's bicubic scaler on planar float RGBA of the
// same sizes, and a memcpy of the source. After the run each warp's time is
// printed as a ratio to swscale's on the same sizes (the rotation against
// the scale-1 copy through swscale) and to the memcpy.
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/reframing/Mv2DTransformation.h"
#include "tinctor/reframing/MvWarp.h"
#include "warp_internal.h"

using Tinctor::CMvComplexFrameBuffer;

namespace {

constexpr u32 kW = 1920, kH = 1080;

SFrameBufferFormat FloatRgba() {
  return SFrameBufferFormat(kFrameTypeRGBA, kPrecision32Float, kChannelOrderRGB, false, true);
}

// Returns a new picture owned by the caller. The remainder runs from 0 to 100, so values lie
// between 0.2 and 0.8; for x = 10, y = 1 it is 83, giving 0.698. Here x counts floats, not pixels,
// so the four channels of a pixel differ. Rows are reached through the row table, which avoids
// assuming a pitch.
std::unique_ptr<CMvComplexFrameBuffer> Source() {
  std::unique_ptr<CMvComplexFrameBuffer> b(CMvComplexFrameBuffer::Create(kW, kH, FloatRgba()));
  for (u32 y = 0; y < kH; ++y) {
    float* row = reinterpret_cast<float*>(b->GetRows()[y]);
    for (u32 x = 0; x < kW * 4; ++x) row[x] = 0.2f + 0.6f * float((x * 7 + y * 13) % 101) / 100.0f;
  }
  return b;
}

// The unnamed string is ignored; the name given at registration identifies the run. The
// destination follows the scale: 0.5 gives 960x540 and 2 gives 3840x2160, while the rotation keeps
// 1920x1080. Source, destination and transformation are made before the loop, so the warp alone is
// timed.
void Warp(benchmark::State& state, const std::string&, double scale, double degrees) {
  auto src = Source();
  const u32 w = u32(std::lround(kW * scale)), h = u32(std::lround(kH * scale));
  std::unique_ptr<CMvComplexFrameBuffer> dst(CMvComplexFrameBuffer::Create(w, h, FloatRgba()));
  CMv2DTransformation t;
  const double s[2] = {scale, scale};
  t.Scale(s);
  // The angle is converted to radians, so 10 degrees becomes about 0.1745. The two scaling runs
  // pass 0 and add no turn.
  t.Rotate(degrees * 3.14159265358979323846 / 180.0);
  for (auto _ : state) {
    WarpFrameBufferCentered(t, src.get(), dst.get());
    benchmark::DoNotOptimize(dst->GetConstData());
  }
}

// The general sampling's scalar loop on the same work, for the kernels' gain.
void WarpScalar(benchmark::State& state) {
  auto src = Source();
  std::unique_ptr<CMvComplexFrameBuffer> dst(CMvComplexFrameBuffer::Create(kW / 2, kH / 2, FloatRgba()));
  CMv2DTransformation t;
  const double s[2] = {0.5, 0.5};
  t.Scale(s);
  // Half the difference between source and destination sizes: (1920 - 960) / 2 = 480 and (1080 -
  // 540) / 2 = 270. GeneralWarp is called directly and takes the offset as an argument, unlike
  // WarpFrameBufferCentered.
  const i32 offset[2] = {i32(kW / 4), i32(kH / 4)};
  for (auto _ : state) {
    MvWarpDetail::GeneralWarp(t, src.get(), offset, dst.get(), nullptr);
    benchmark::DoNotOptimize(dst->GetConstData());
  }
}

void Swscale(benchmark::State& state, const std::string&, double scale) {
  const int w = int(std::lround(kW * scale)), h = int(std::lround(kH * scale));
  // For the bicubic scaler these two numbers tune the shape of the filter curve.
  double params[2] = {0.0, 1.0};
  SwsContext* ctx = sws_getContext(kW, kH, AV_PIX_FMT_GBRAPF32LE, w, h, AV_PIX_FMT_GBRAPF32LE, SWS_BICUBIC,
                                   nullptr, nullptr, params);
  // A null context means the scaler could not be set up for these formats. Nothing has been
  // allocated yet, so returning here leaves nothing to release.
  if (!ctx) {
    state.SkipWithError("swscale has no float planar scaler");
    return;
  }
  std::vector<float> in(size_t(kW) * kH * 4), out(size_t(w) * h * 4);
  for (size_t i = 0; i < in.size(); ++i) in[i] = 0.2f + 0.6f * float(i % 101) / 100.0f;
  const uint8_t* srcPlanes[4];
  uint8_t* dstPlanes[4];
  int srcStride[4], dstStride[4];
  // The four planes lie one after another in a single vector. Plane offsets are counted in floats,
  // because they are added before the cast to bytes, while strides are in bytes: a source row of
  // 1920 floats is 7680.
  for (int p = 0; p < 4; ++p) {
    srcPlanes[p] = reinterpret_cast<const uint8_t*>(in.data() + size_t(p) * kW * kH);
    dstPlanes[p] = reinterpret_cast<uint8_t*>(out.data() + size_t(p) * w * h);
    srcStride[p] = int(kW * 4);
    dstStride[p] = w * 4;
  }
  for (auto _ : state) {
    sws_scale(ctx, srcPlanes, srcStride, 0, kH, dstPlanes, dstStride);
    benchmark::DoNotOptimize(out.data());
  }
  sws_freeContext(ctx);
}

// Copies 1920 x 1080 x 4 floats, 33177600 bytes, the pixel data of one source picture. Both
// vectors are written before the loop, so first-touch page faults stay out of the timing.
void Memcpy(benchmark::State& state) {
  std::vector<float> a(size_t(kW) * kH * 4, 0.5f), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
  }
}

// The function name and the second argument form the run name, here "Warp/half", which the
// reporter below looks up. Renaming a case without changing that table drops its ratios.
BENCHMARK_CAPTURE(Warp, half, std::string("warp 1/2"), 0.5, 0.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Swscale, half, std::string("swscale 1/2"), 0.5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Warp, double, std::string("warp 2"), 2.0, 0.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Swscale, double, std::string("swscale 2"), 2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Warp, rotate10, std::string("warp rotate 10"), 1.0, 10.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Swscale, same, std::string("swscale 1"), 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(WarpScalar)->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);

// Collects each run's real time per iteration.
class CRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const std::string n = r.benchmark_name();
      static const std::pair<const char*, const char*> kNames[] = {
          {"Warp/half", "warp 1/2"},         {"Swscale/half", "swscale 1/2"}, {"Warp/double", "warp 2"},
          {"Swscale/double", "swscale 2"},   {"Warp/rotate10", "warp rotate 10"}, {"Swscale/same", "swscale 1"},
          {"Memcpy", "memcpy"}, {"WarpScalar", "warp 1/2 scalar"}};
      for (const auto& [prefix, key] : kNames)
        if (n.rfind(prefix, 0) == 0 && r.iterations) seconds[key] = r.GetAdjustedRealTime();
    }
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& s = reporter.seconds;
  auto ratio = [&](const char* a, const char* b) {
    // Presence is tested before indexing, since operator[] would insert a zero for a missing key.
    // A pair with a filtered or failed run is therefore left out, and a zero divisor is never
    // used.
    if (s.count(a) && s.count(b) && s[b] > 0) std::printf("%-16s / %-12s = %.2f\n", a, b, s[a] / s[b]);
  };
  ratio("warp 1/2", "swscale 1/2");
  ratio("warp 2", "swscale 2");
  ratio("warp rotate 10", "swscale 1");
  ratio("warp 1/2", "warp 1/2 scalar");
  ratio("warp 1/2", "memcpy");
  ratio("warp 2", "memcpy");
  ratio("warp rotate 10", "memcpy");
  benchmark::Shutdown();
  return 0;
}
