// Whole-frame conversions of 4096x2160 images on the hot pairs, each beside
// memcpy of the same bytes and, where it does the same work, libswscale;
// every reference is timed in the same run and printed as a ratio.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "tinctor/frame/MvComplexFrameBuffer.h"

using Tinctor::CMvComplexFrameBuffer;

namespace {

constexpr u32 kW = 4096, kH = 2160;

using Clock = std::chrono::steady_clock;

// Gives the mean of the timed runs, not the best. f runs once more than runs says, as the first
// call takes the cost of cold caches and untouched pages.
template <class F>
double SecondsPerRun(F&& f, int runs = 5) {
  f();  // warm
  auto t0 = Clock::now();
  for (int i = 0; i < runs; ++i) f();
  return std::chrono::duration<double>(Clock::now() - t0).count() / runs;
}

std::unique_ptr<CMvComplexFrameBuffer> Source(const SFrameBufferFormat& f) {
  std::unique_ptr<CMvComplexFrameBuffer> b(CMvComplexFrameBuffer::Create(kW, kH, f));
  u8* d = b->GetData();
  // The product is 64 bits wide and the cast keeps its bits 24 to 31, so the first bytes are 0,
  // 158 and 60.
  for (u64 i = 0; i < b->GetImageSize64(); ++i) d[i] = u8(i * 2654435761u >> 24);
  // Arbitrary bytes read as floats could be NaN, infinite or huge, so float frames are overwritten
  // with values from 0 to 1. At y = 6, x = 142 the sum is 1000, which wraps to 0; a sum of 999
  // gives exactly 1.
  if (f.precision == kPrecision32Float || f.precision == kPrecision16Float) {
    for (u32 y = 0; y < kH; ++y) {
      std::vector<float> row(kW * 4);
      for (u32 x = 0; x < kW * 4; ++x) row[x] = float((x * 7 + y) % 1000) / 999.0f;
      b->WriteSpanFloat(y, 0, kW, row.data(), false);
    }
  }
  return b;
}

// Both ratios are our mean time over the reference's, so below 1 means the conversion is faster.
// AV_PIX_FMT_NONE as swsFrom leaves libswscale out.
void Run(benchmark::State& state, const SFrameBufferFormat& from, const SFrameBufferFormat& to, AVPixelFormat swsFrom,
         AVPixelFormat swsTo) {
  auto src = Source(from);
  std::unique_ptr<CMvComplexFrameBuffer> dst(CMvComplexFrameBuffer::Create(kW, kH, to));
  // The larger image sets the memcpy size, and it also makes b big enough to take libswscale's
  // output in place of dst.
  const u64 bytes = std::max(src->GetImageSize64(), dst->GetImageSize64());
  // Both vectors are filled here, so their pages are already touched when the copy is timed.
  std::vector<u8> a(bytes), b(bytes, 1);
  const double memcpyTime = SecondsPerRun([&] {
    std::memcpy(b.data(), a.data(), bytes);
    // Nothing reads b afterwards; without this the compiler could drop the copies.
    benchmark::ClobberMemory();
  });
  double swsTime = 0;
  if (swsFrom != AV_PIX_FMT_NONE) {
    SwsContext* sws = sws_getContext(kW, kH, swsFrom, kW, kH, swsTo, SWS_POINT, nullptr, nullptr, nullptr);
    const u8* srcPlanes[1] = {src->GetConstData()};
    const int srcStride[1] = {int(src->GetLineStride())};
    u8* dstPlanes[1] = {b.data()};
    const int dstStride[1] = {int(dst->GetLineStride())};
    swsTime = SecondsPerRun([&] { sws_scale(sws, srcPlanes, srcStride, 0, kH, dstPlanes, dstStride); });
    sws_freeContext(sws);
  }
  double total = 0;
  u64 runs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (!src->ConvertInto(*dst)) state.SkipWithError("conversion refused");
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    ++runs;
    benchmark::DoNotOptimize(dst->GetConstData());
  }
  // The divisor falls back to 1 when no iteration ran, which gives 0 and not a division by zero.
  const double mean = total / double(runs ? runs : 1);
  // Throughput counts the larger image once per conversion, not source plus destination.
  state.SetBytesProcessed(i64(state.iterations() * bytes));
  state.counters["ratio_vs_memcpy"] = mean / memcpyTime;
  if (swsTime > 0) state.counters["ratio_vs_swscale"] = mean / swsTime;
}

SFrameBufferFormat F(u32 type, u32 p, u32 order) { return SFrameBufferFormat(type, p, order, false, true, 0, 0); }

// The order argument goes from 1 to 0 here, so channels are reordered as well as narrowed;
// FloatToRgba8 keeps order 1 on both sides.
void FloatToBgra8(benchmark::State& s) {
  Run(s, F(kFrameTypeRGBA, kPrecision32Float, 1), F(kFrameTypeRGBA, kPrecision8, 0), AV_PIX_FMT_NONE, AV_PIX_FMT_NONE);
}
void FloatToRgba8(benchmark::State& s) {
  Run(s, F(kFrameTypeRGBA, kPrecision32Float, 1), F(kFrameTypeRGBA, kPrecision8, 1), AV_PIX_FMT_NONE, AV_PIX_FMT_NONE);
}
// libswscale reads src's own memory, so the AVPixelFormat names must describe the same layouts as
// the two frame formats.
void Rgba16ToRgba8(benchmark::State& s) {
  Run(s, F(kFrameTypeRGBA, kPrecision16Int, 1), F(kFrameTypeRGBA, kPrecision8, 1), AV_PIX_FMT_RGBA64LE, AV_PIX_FMT_RGBA);
}
void Rgba8ToRgba16(benchmark::State& s) {
  Run(s, F(kFrameTypeRGBA, kPrecision8, 1), F(kFrameTypeRGBA, kPrecision16Int, 1), AV_PIX_FMT_RGBA, AV_PIX_FMT_RGBA64LE);
}
void HalfToFloat(benchmark::State& s) {
  Run(s, F(kFrameTypeRGBA, kPrecision16Float, 1), F(kFrameTypeRGBA, kPrecision32Float, 1), AV_PIX_FMT_NONE,
      AV_PIX_FMT_NONE);
}
void Rgba8ToFloat(benchmark::State& s) {
  Run(s, F(kFrameTypeRGBA, kPrecision8, 1), F(kFrameTypeRGBA, kPrecision32Float, 1), AV_PIX_FMT_NONE, AV_PIX_FMT_NONE);
}

BENCHMARK(FloatToBgra8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FloatToRgba8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Rgba16ToRgba8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Rgba8ToRgba16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HalfToFloat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Rgba8ToFloat)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
