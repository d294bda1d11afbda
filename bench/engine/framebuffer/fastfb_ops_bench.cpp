// Fast-buffer operations on 4096x2160 frames beside memcpy of the same
// bytes and libswscale's nearest work, all measured in this run. Each
// benchmark reports "GBps" (source plus destination bytes a second),
// "ratio_vs_memcpy" (memcpy time of those bytes over ours: above 1 is
// faster than memcpy) and "ratio_vs_swscale" (libswscale's time over ours:
// above 1 is faster than libswscale).
#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "tinctor/foundation/MvHeap.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"

namespace {

constexpr u32 kW = 4096, kH = 2160;
using Clock = std::chrono::steady_clock;
using Buffer = CMvFastFrameBuffer;

double Best(const std::function<void()>& f, int runs = 3) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

double MemcpySeconds(u64 bytes) {
  static std::vector<u8> a, b;
  if (a.size() < bytes) a.assign(bytes, 1), b.assign(bytes, 2);
  return Best([&] {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::ClobberMemory();
  });
}

// One libswscale conversion between two frames of the given formats.
struct SSws {
  SwsContext* ctx = nullptr;
  std::vector<std::vector<u8>> src, dst;
  std::vector<const u8*> srcp;
  std::vector<u8*> dstp;
  std::vector<int> srcs, dsts;
  int h = 0;
  SSws(AVPixelFormat from, int fw, int fh, const std::vector<int>& fromStrides, AVPixelFormat to, int tw, int th,
       const std::vector<int>& toStrides, int flags) {
    ctx = sws_getContext(fw, fh, from, tw, th, to, flags, nullptr, nullptr, nullptr);
    h = fh;
    for (int s : fromStrides) {
      src.emplace_back(size_t(s) * fh, 77);
      srcs.push_back(s);
    }
    for (int s : toStrides) {
      dst.emplace_back(size_t(s) * th, 0);
      dsts.push_back(s);
    }
    for (auto& v : src) srcp.push_back(v.data());
    for (auto& v : dst) dstp.push_back(v.data());
  }
  ~SSws() { sws_freeContext(ctx); }
  double Seconds() {
    if (!ctx) return 0;
    return Best([&] { sws_scale(ctx, srcp.data(), srcs.data(), 0, h, dstp.data(), dsts.data()); });
  }
};

void Report(benchmark::State& state, u64 bytes, double swsSeconds) {
  const double memcpySeconds = MemcpySeconds(bytes);
  state.SetBytesProcessed(i64(state.iterations()) * i64(bytes));
  state.counters["GBps"] = benchmark::Counter(double(bytes) * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
  // Our time a run, from the rate the library measured.
  state.counters["memcpy_s"] = memcpySeconds;
  state.counters["swscale_s"] = swsSeconds;
}

std::unique_ptr<Buffer> Frame(u32 w, u32 h, bool planar, u32 depth, u32 layout, u32 order) {
  auto b = std::make_unique<Buffer>(w, h, planar, depth, layout, order, false, false);
  if (!b->Allocate()) return nullptr;
  for (u32 p = 0; p < b->GetPlaneCount(); ++p) std::memset(b->GetPlaneData(p), 0x3A, b->GetPlaneBytes());
  return b;
}

// Times op on a fresh clone of frame each run; the clone is made outside the
// timed part.
template <class Op>
void RunOp(benchmark::State& state, const Buffer& frame, Op op, u64 bytes, double swsSeconds) {
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Buffer> work(frame.Clone(1));
    state.ResumeTiming();
    const auto t0 = Clock::now();
    if (!op(*work)) state.SkipWithError("operation failed");
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    state.PauseTiming();
    work.reset();
    state.ResumeTiming();
  }
  Report(state, bytes, swsSeconds);
  const double ours = total / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["ratio_vs_memcpy"] = state.counters["memcpy_s"] / ours;
  state.counters["ratio_vs_swscale"] = swsSeconds > 0 ? swsSeconds / ours : 0;
}

void BM_Depth8ToFloat(benchmark::State& state) {
  auto f = Frame(kW, kH, false, 1, 1, 1);
  SSws sws(AV_PIX_FMT_RGBA, kW, kH, {int(kW * 4)}, AV_PIX_FMT_GBRAPF32LE, kW, kH,
           {int(kW * 4), int(kW * 4), int(kW * 4), int(kW * 4)}, SWS_POINT);
  RunOp(state, *f, [](Buffer& b) { return b.ConvertDepth(2); }, u64(kW) * kH * 20, sws.Seconds());
}
BENCHMARK(BM_Depth8ToFloat)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DepthHalfToFloat(benchmark::State& state) {
  auto f = Frame(kW, kH, false, 3, 1, 1);
  SSws sws(AV_PIX_FMT_RGBA64LE, kW, kH, {int(kW * 8)}, AV_PIX_FMT_GBRAPF32LE, kW, kH,
           {int(kW * 4), int(kW * 4), int(kW * 4), int(kW * 4)}, SWS_POINT);
  RunOp(state, *f, [](Buffer& b) { return b.ConvertDepth(2); }, u64(kW) * kH * 24, sws.Seconds());
}
BENCHMARK(BM_DepthHalfToFloat)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DepthFloatTo8(benchmark::State& state) {
  auto f = Frame(kW, kH, false, 2, 1, 1);
  SSws sws(AV_PIX_FMT_GBRAPF32LE, kW, kH, {int(kW * 4), int(kW * 4), int(kW * 4), int(kW * 4)}, AV_PIX_FMT_RGBA, kW,
           kH, {int(kW * 4)}, SWS_POINT);
  RunOp(state, *f, [](Buffer& b) { return b.ConvertDepth(1); }, u64(kW) * kH * 20, sws.Seconds());
}
BENCHMARK(BM_DepthFloatTo8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PackedToPlanar8(benchmark::State& state) {
  auto f = Frame(kW, kH, false, 1, 1, 1);
  SSws sws(AV_PIX_FMT_RGBA, kW, kH, {int(kW * 4)}, AV_PIX_FMT_GBRAP, kW, kH,
           {int(kW), int(kW), int(kW), int(kW)}, SWS_POINT);
  RunOp(state, *f, [](Buffer& b) { return b.SetPlanar(true); }, u64(kW) * kH * 8, sws.Seconds());
}
BENCHMARK(BM_PackedToPlanar8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlanarToPacked8(benchmark::State& state) {
  auto f = Frame(kW, kH, true, 1, 1, 1);
  SSws sws(AV_PIX_FMT_GBRAP, kW, kH, {int(kW), int(kW), int(kW), int(kW)}, AV_PIX_FMT_RGBA, kW, kH, {int(kW * 4)},
           SWS_POINT);
  RunOp(state, *f, [](Buffer& b) { return b.SetPlanar(false); }, u64(kW) * kH * 8, sws.Seconds());
}
BENCHMARK(BM_PlanarToPacked8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChannelOrder8(benchmark::State& state) {
  auto f = Frame(kW, kH, false, 1, 1, 1);
  SSws sws(AV_PIX_FMT_RGBA, kW, kH, {int(kW * 4)}, AV_PIX_FMT_BGRA, kW, kH, {int(kW * 4)}, SWS_POINT);
  RunOp(state, *f, [](Buffer& b) { return b.SetChannelOrder(6, false); }, u64(kW) * kH * 8, sws.Seconds());
}
BENCHMARK(BM_ChannelOrder8)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 12-bit little-endian packed mosaic (two samples in three bytes) into a
// 16-bit buffer; libswscale's nearest work is gray12le to gray16le.
void BM_Import12BitMosaic(benchmark::State& state) {
  auto b = Frame(kW, kH, true, 8, 15, 33);
  std::vector<u8> mosaic(size_t(kW) * 3 / 2 * kH, 0x5C);
  Buffer::SForeignImage f;
  f.kind = 10;
  f.rows = mosaic.data();
  f.stride = kW * 3 / 2;
  SSws sws(AV_PIX_FMT_GRAY12LE, kW, kH, {int(kW * 2)}, AV_PIX_FMT_GRAY16LE, kW, kH, {int(kW * 2)}, SWS_POINT);
  const double swsSeconds = sws.Seconds();
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!b->ImportFromMemory(f)) state.SkipWithError("import failed");
    total += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  const u64 bytes = u64(kW) * kH * 7 / 2;
  Report(state, bytes, swsSeconds);
  const double ours = total / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["ratio_vs_memcpy"] = state.counters["memcpy_s"] / ours;
  state.counters["ratio_vs_swscale"] = swsSeconds / ours;
}
BENCHMARK(BM_Import12BitMosaic)->Unit(benchmark::kMillisecond)->UseRealTime();

// Float RGBA to 8-bit BGRA caller memory.
void BM_ExportFloatToBgra8(benchmark::State& state) {
  auto b = Frame(kW, kH, false, 2, 1, 1);
  std::vector<u8> out(size_t(kW) * 4 * kH + 64);
  Buffer::SForeignExport e;
  e.kind = 2;
  e.depth = 1;
  e.rows = out.data() + ((64 - (reinterpret_cast<std::uintptr_t>(out.data()) & 63)) & 63);
  e.stride = i32(kW * 4);
  // The buffer's order stands as BGRA for the export's RGBA lane order.
  b->SetChannelOrder(6, true);
  SSws sws(AV_PIX_FMT_GBRAPF32LE, kW, kH, {int(kW * 4), int(kW * 4), int(kW * 4), int(kW * 4)}, AV_PIX_FMT_BGRA, kW,
           kH, {int(kW * 4)}, SWS_POINT);
  const double swsSeconds = sws.Seconds();
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!b->ExportToMemory(e)) state.SkipWithError("export failed");
    total += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  const u64 bytes = u64(kW) * kH * 20;
  Report(state, bytes, swsSeconds);
  const double ours = total / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["ratio_vs_memcpy"] = state.counters["memcpy_s"] / ours;
  state.counters["ratio_vs_swscale"] = swsSeconds / ours;
}
BENCHMARK(BM_ExportFloatToBgra8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResizeBox4KTo2K(benchmark::State& state) {
  auto f = Frame(kW, kH, false, 1, 1, 1);
  SSws sws(AV_PIX_FMT_RGBA, kW, kH, {int(kW * 4)}, AV_PIX_FMT_RGBA, 2048, 1080, {2048 * 4}, SWS_AREA);
  RunOp(state, *f, [](Buffer& b) { return b.Resize(2048, 1080, 2, 2, false); }, u64(kW) * kH * 5, sws.Seconds());
}
BENCHMARK(BM_ResizeBox4KTo2K)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResizeLinear4KTo1080(benchmark::State& state) {
  auto f = Frame(kW, kH, false, 1, 1, 1);
  SSws sws(AV_PIX_FMT_RGBA, kW, kH, {int(kW * 4)}, AV_PIX_FMT_RGBA, 1920, 1080, {1920 * 4}, SWS_BILINEAR);
  RunOp(state, *f, [](Buffer& b) { return b.Resize(1920, 1080, 4, 4, false); },
        u64(kW) * kH * 4 + 1920ull * 1080 * 4, sws.Seconds());
}
BENCHMARK(BM_ResizeLinear4KTo1080)->Unit(benchmark::kMillisecond)->UseRealTime();

// Planar 8-bit RGB to packed float RGBA in one pass a row; "ratio_vs_steps"
// is packing then converting the depth (the two-pass route) over ours.
void BM_PlanarRgb8ToPackedFloat(benchmark::State& state) {
  auto f = Frame(kW, kH, true, 1, 6, 25);
  SSws sws(AV_PIX_FMT_GBRP, kW, kH, {int(kW), int(kW), int(kW)}, AV_PIX_FMT_GBRAPF32LE, kW, kH,
           {int(kW * 4), int(kW * 4), int(kW * 4), int(kW * 4)}, SWS_POINT);
  double steps = 1e9;
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<Buffer> work(f->Clone(1));
    const auto t0 = Clock::now();
    if (!work->SetPlanar(false) || !work->ConvertDepth(2)) state.SkipWithError("steps failed");
    steps = std::min(steps, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  RunOp(state, *f, [](Buffer& b) { return b.ConvertFormat(2, 1, 1, false); }, u64(kW) * kH * 19, sws.Seconds());
  const double ours = state.counters["memcpy_s"] / state.counters["ratio_vs_memcpy"];
  state.counters["ratio_vs_steps"] = steps / ours;
}
BENCHMARK(BM_PlanarRgb8ToPackedFloat)->Unit(benchmark::kMillisecond)->UseRealTime();

// Packed 8-bit 4:2:0 to float RGBA: chroma interpolated both ways and
// decoded; libswscale's work is yuv420p to planar float RGBA, bilinear with
// full horizontal chroma.
void BM_Yuv420ToRgbaFloat(benchmark::State& state) {
  auto f = Frame(kW, kH, false, 1, 5, 1);
  SSws sws(AV_PIX_FMT_YUV420P, kW, kH, {int(kW), int(kW / 2), int(kW / 2)}, AV_PIX_FMT_GBRAPF32LE, kW, kH,
           {int(kW * 4), int(kW * 4), int(kW * 4), int(kW * 4)}, SWS_BILINEAR | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND);
  RunOp(state, *f, [](Buffer& b) { return b.ConvertFormat(2, 1, 1, false); }, u64(kW) * kH * 20, sws.Seconds());
}
BENCHMARK(BM_Yuv420ToRgbaFloat)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
