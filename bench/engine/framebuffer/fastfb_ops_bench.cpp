// Fast-buffer operations on 4096x2160 frames beside memcpy and the outside
// libraries' same work, all measured in this run, on one thread each.
//
// Every figure counts source plus destination bytes. Counters:
//   GBps               ours: those bytes over our best time
//   memcpy_GBps        memcpy moving as many bytes (half read, half written)
//   ref_GBps           the reference's own source plus destination bytes over
//                      its best time (libswscale, or libavcodec for v210)
//   ratio_vs_memcpy    memcpy's time for our bytes over ours (above 1: faster)
//   ratio_vs_swscale   libswscale's time for its same work over ours (above 1:
//                      ours is faster); ratio_vs_avcodec for the v210 import
// Times are the best of the runs on both sides. An operation that makes new
// planes (depth, planar/packed, resize) pays for them inside its time, as a
// caller does; the references write into memory made once beforehand.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tinctor/framebuffer/FastFrameBuffer.h"

namespace {

constexpr u32 kW = 4096, kH = 2160;
using Clock = std::chrono::steady_clock;
using Buffer = CMvFastFrameBuffer;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double Best(const std::function<void()>& f, int runs = 5) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, Seconds(t0));
  }
  return best;
}

// memcpy of bytes / 2, so that it reads and writes bytes in all.
double MemcpySeconds(u64 bytes) {
  static std::vector<u8> a, b;
  const u64 half = bytes / 2;
  if (a.size() < half) a.assign(half, 1), b.assign(half, 2);
  return Best([&] {
    std::memcpy(b.data(), a.data(), half);
    benchmark::ClobberMemory();
  });
}

// A reference's time and its own bytes (source plus destination).
struct SReference {
  const char* name;  // the counter's suffix
  double seconds;
  u64 bytes;
};

// One libswscale conversion between two frames of the given formats.
struct SSws {
  SwsContext* ctx = nullptr;
  std::vector<std::vector<u8>> src, dst;
  std::vector<const u8*> srcp;
  std::vector<u8*> dstp;
  std::vector<int> srcs, dsts;
  int h = 0;
  u64 bytes = 0;
  SSws(AVPixelFormat from, int fw, int fh, const std::vector<int>& fromStrides, AVPixelFormat to, int tw, int th,
       const std::vector<int>& toStrides, int flags) {
    ctx = sws_getContext(fw, fh, from, tw, th, to, flags, nullptr, nullptr, nullptr);
    h = fh;
    for (int s : fromStrides) {
      src.emplace_back(size_t(s) * fh, 77);
      srcs.push_back(s);
      bytes += u64(s) * fh;
    }
    for (int s : toStrides) {
      dst.emplace_back(size_t(s) * th, 0);
      dsts.push_back(s);
      bytes += u64(s) * th;
    }
    for (auto& v : src) srcp.push_back(v.data());
    for (auto& v : dst) dstp.push_back(v.data());
  }
  ~SSws() { sws_freeContext(ctx); }
  SReference Measure() {
    if (!ctx) return {"swscale", 0, bytes};
    return {"swscale", Best([&] { sws_scale(ctx, srcp.data(), srcs.data(), 0, h, dstp.data(), dsts.data()); }), bytes};
  }
};

void Report(benchmark::State& state, u64 bytes, double ours, const SReference& ref, const std::string& label) {
  const double memcpySeconds = MemcpySeconds(bytes);
  state.SetBytesProcessed(i64(state.iterations()) * i64(bytes));
  state.SetLabel(label);
  state.counters["GBps"] = double(bytes) * 1e-9 / ours;
  state.counters["memcpy_GBps"] = double(bytes) * 1e-9 / memcpySeconds;
  state.counters["ref_GBps"] = ref.seconds > 0 ? double(ref.bytes) * 1e-9 / ref.seconds : 0;
  state.counters["ratio_vs_memcpy"] = memcpySeconds / ours;
  state.counters[std::string("ratio_vs_") + ref.name] = ref.seconds > 0 ? ref.seconds / ours : 0;
}

std::unique_ptr<Buffer> Frame(u32 w, u32 h, bool planar, u32 depth, u32 layout, u32 order) {
  auto b = std::make_unique<Buffer>(w, h, planar, depth, layout, order, false, false);
  if (!b->Allocate()) return nullptr;
  for (u32 p = 0; p < b->GetPlaneCount(); ++p) std::memset(b->GetPlaneData(p), 0x3A, b->GetPlaneBytes());
  return b;
}

// Times op on a fresh clone of frame each run; the clone is made, and the
// result freed, outside the timed part.
template <class Op>
void RunOp(benchmark::State& state, const Buffer& frame, Op op, u64 bytes, SSws& sws, const std::string& label) {
  const SReference ref = sws.Measure();
  double best = 1e9;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Buffer> work(frame.Clone(1));
    state.ResumeTiming();
    const auto t0 = Clock::now();
    if (!work || !op(*work)) state.SkipWithError("operation failed");
    best = std::min(best, Seconds(t0));
    state.PauseTiming();
    work.reset();
    state.ResumeTiming();
  }
  Report(state, bytes, best, ref, label);
}

// Times op on the same buffer each run.
template <class Op>
void RunInPlace(benchmark::State& state, Op op, u64 bytes, const SReference& ref, const std::string& label) {
  double best = 1e9;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!op()) state.SkipWithError("operation failed");
    best = std::min(best, Seconds(t0));
  }
  Report(state, bytes, best, ref, label);
}

const std::vector<int> kFloatPlanes = {int(kW * 4), int(kW * 4), int(kW * 4), int(kW * 4)};

void BM_Depth8ToFloat(benchmark::State& state) {
  auto f = Frame(kW, kH, false, 1, 1, 1);
  SSws sws(AV_PIX_FMT_RGBA, kW, kH, {int(kW * 4)}, AV_PIX_FMT_GBRAPF32LE, kW, kH, kFloatPlanes, SWS_POINT);
  RunOp(state, *f, [](Buffer& b) { return b.ConvertDepth(2); }, u64(kW) * kH * 20, sws,
        "RGBA 8-bit to float; sws rgba -> gbrapf32le");
}
BENCHMARK(BM_Depth8ToFloat)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DepthHalfToFloat(benchmark::State& state) {
  auto f = Frame(kW, kH, false, 3, 1, 1);
  SSws sws(AV_PIX_FMT_RGBA64LE, kW, kH, {int(kW * 8)}, AV_PIX_FMT_GBRAPF32LE, kW, kH, kFloatPlanes, SWS_POINT);
  RunOp(state, *f, [](Buffer& b) { return b.ConvertDepth(2); }, u64(kW) * kH * 24, sws,
        "RGBA half to float; sws rgba64le -> gbrapf32le (no half format in swscale)");
}
BENCHMARK(BM_DepthHalfToFloat)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DepthFloatTo8(benchmark::State& state) {
  auto f = Frame(kW, kH, false, 2, 1, 1);
  SSws sws(AV_PIX_FMT_GBRAPF32LE, kW, kH, kFloatPlanes, AV_PIX_FMT_RGBA, kW, kH, {int(kW * 4)}, SWS_POINT);
  RunOp(state, *f, [](Buffer& b) { return b.ConvertDepth(1); }, u64(kW) * kH * 20, sws,
        "RGBA float to 8-bit; sws gbrapf32le -> rgba");
}
BENCHMARK(BM_DepthFloatTo8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PackedToPlanar8(benchmark::State& state) {
  auto f = Frame(kW, kH, false, 1, 1, 1);
  SSws sws(AV_PIX_FMT_RGBA, kW, kH, {int(kW * 4)}, AV_PIX_FMT_GBRAP, kW, kH, {int(kW), int(kW), int(kW), int(kW)},
           SWS_POINT);
  RunOp(state, *f, [](Buffer& b) { return b.SetPlanar(true); }, u64(kW) * kH * 8, sws,
        "8-bit RGBA to four planes; sws rgba -> gbrap");
}
BENCHMARK(BM_PackedToPlanar8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlanarToPacked8(benchmark::State& state) {
  auto f = Frame(kW, kH, true, 1, 1, 1);
  SSws sws(AV_PIX_FMT_GBRAP, kW, kH, {int(kW), int(kW), int(kW), int(kW)}, AV_PIX_FMT_RGBA, kW, kH, {int(kW * 4)},
           SWS_POINT);
  RunOp(state, *f, [](Buffer& b) { return b.SetPlanar(false); }, u64(kW) * kH * 8, sws,
        "four 8-bit planes to RGBA; sws gbrap -> rgba");
}
BENCHMARK(BM_PlanarToPacked8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChannelOrder8(benchmark::State& state) {
  auto f = Frame(kW, kH, false, 1, 1, 1);
  SSws sws(AV_PIX_FMT_RGBA, kW, kH, {int(kW * 4)}, AV_PIX_FMT_BGRA, kW, kH, {int(kW * 4)}, SWS_POINT);
  RunOp(state, *f, [](Buffer& b) { return b.SetChannelOrder(6, false); }, u64(kW) * kH * 8, sws,
        "8-bit RGBA to BGRA in place; sws rgba -> bgra");
}
BENCHMARK(BM_ChannelOrder8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same reorder through ConvertFormat, which needs no working copy for
// a change of order alone.
void BM_ConvertFormatOrder8(benchmark::State& state) {
  auto f = Frame(kW, kH, false, 1, 1, 1);
  SSws sws(AV_PIX_FMT_RGBA, kW, kH, {int(kW * 4)}, AV_PIX_FMT_BGRA, kW, kH, {int(kW * 4)}, SWS_POINT);
  RunOp(state, *f, [](Buffer& b) { return b.ConvertFormat(1, 1, 6, false); }, u64(kW) * kH * 8, sws,
        "8-bit RGBA to BGRA by ConvertFormat; sws rgba -> bgra");
}
BENCHMARK(BM_ConvertFormatOrder8)->Unit(benchmark::kMillisecond)->UseRealTime();

// v210 (4:2:2, three 10-bit samples a 32-bit word) into a packed 4:2:2
// buffer of 16-bit samples. libswscale has no v210 reader; the reference is
// FFmpeg's own v210 decoder (libavcodec, one thread) on the same bytes, which
// writes yuv422p10le planes.
struct SV210Decoder {
  AVCodecContext* ctx = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  std::vector<u8> data;
  SV210Decoder(const u8* bytes, u64 size) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_V210);
    if (!codec) return;
    ctx = avcodec_alloc_context3(codec);
    if (!ctx) return;
    ctx->width = int(kW);
    ctx->height = int(kH);
    ctx->thread_count = 1;
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
      avcodec_free_context(&ctx);
      return;
    }
    data.assign(bytes, bytes + size);
    data.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
  }
  ~SV210Decoder() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
  }
  bool DecodeOne() {
    packet->data = data.data();
    packet->size = int(data.size() - AV_INPUT_BUFFER_PADDING_SIZE);
    if (avcodec_send_packet(ctx, packet) < 0) return false;
    const bool ok = avcodec_receive_frame(ctx, frame) == 0 && frame->format == AV_PIX_FMT_YUV422P10LE;
    av_frame_unref(frame);
    return ok;
  }
  SReference Measure() {
    const u64 bytes = data.size() - AV_INPUT_BUFFER_PADDING_SIZE + u64(kW) * kH * 4;
    if (!ctx || !packet || !frame || !DecodeOne()) return {"avcodec", 0, bytes};
    return {"avcodec", Best([&] { DecodeOne(); }), bytes};
  }
};

void BM_ImportV210(benchmark::State& state) {
  auto b = Frame(kW, kH, false, 10, 4, 1);
  const u32 stride = (kW + 47) / 48 * 128;  // whole 48-pixel blocks, as FFmpeg writes them
  std::vector<u8> v210(size_t(stride) * kH);
  u32 seed = 1;
  for (size_t i = 0; i < v210.size(); i += 4) {
    seed = seed * 1664525u + 1013904223u;
    const u32 word = seed & 0x3FFFFFFFu;  // three 10-bit fields, top bits clear
    std::memcpy(&v210[i], &word, 4);
  }
  Buffer::SForeignImage f;
  f.kind = 27;
  f.rows = v210.data();
  f.stride = stride;
  SV210Decoder decoder(v210.data(), v210.size());
  const SReference ref = decoder.Measure();
  if (ref.seconds == 0) state.SkipWithError("no v210 decoder in libavcodec");
  RunInPlace(state, [&] { return b->ImportFromMemory(f); }, v210.size() + u64(kW) * kH * 8, ref,
             "v210 to packed 4:2:2 16-bit; libavcodec v210 decoder -> yuv422p10le");
}
BENCHMARK(BM_ImportV210)->Unit(benchmark::kMillisecond)->UseRealTime();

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
  RunInPlace(state, [&] { return b->ImportFromMemory(f); }, u64(kW) * kH * 7 / 2, sws.Measure(),
             "12-bit packed mosaic to 16-bit; sws gray12le -> gray16le");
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
  SSws sws(AV_PIX_FMT_GBRAPF32LE, kW, kH, kFloatPlanes, AV_PIX_FMT_BGRA, kW, kH, {int(kW * 4)}, SWS_POINT);
  RunInPlace(state, [&] { return b->ExportToMemory(e); }, u64(kW) * kH * 20, sws.Measure(),
             "float RGBA to 8-bit BGRA memory; sws gbrapf32le -> bgra");
}
BENCHMARK(BM_ExportFloatToBgra8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResizeBox4KTo2K(benchmark::State& state) {
  auto f = Frame(kW, kH, false, 1, 1, 1);
  SSws sws(AV_PIX_FMT_RGBA, kW, kH, {int(kW * 4)}, AV_PIX_FMT_RGBA, 2048, 1080, {2048 * 4}, SWS_AREA);
  RunOp(state, *f, [](Buffer& b) { return b.Resize(2048, 1080, 2, 2, false); }, u64(kW) * kH * 5, sws,
        "8-bit RGBA box halving; sws SWS_AREA");
}
BENCHMARK(BM_ResizeBox4KTo2K)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResizeLinear4KTo1080(benchmark::State& state) {
  auto f = Frame(kW, kH, false, 1, 1, 1);
  SSws sws(AV_PIX_FMT_RGBA, kW, kH, {int(kW * 4)}, AV_PIX_FMT_RGBA, 1920, 1080, {1920 * 4}, SWS_BILINEAR);
  RunOp(state, *f, [](Buffer& b) { return b.Resize(1920, 1080, 4, 4, false); },
        u64(kW) * kH * 4 + 1920ull * 1080 * 4, sws, "8-bit RGBA linear 4096x2160 -> 1920x1080; sws SWS_BILINEAR");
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
  const u64 bytes = u64(kW) * kH * 19;
  RunOp(state, *f, [](Buffer& b) { return b.ConvertFormat(2, 1, 1, false); }, bytes, sws,
        "planar 8-bit RGB -> packed float RGBA; sws gbrp -> gbrapf32le");
  const double ours = double(bytes) * 1e-9 / state.counters["GBps"];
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
  RunOp(state, *f, [](Buffer& b) { return b.ConvertFormat(2, 1, 1, false); }, u64(kW) * kH * 20, sws,
        "packed 8-bit 4:2:0 -> float RGBA; sws yuv420p -> gbrapf32le bilinear, full chroma");
}
BENCHMARK(BM_Yuv420ToRgbaFloat)->Unit(benchmark::kMillisecond)->UseRealTime();

// Packed 8-bit 4:2:2 to float RGBA: chroma interpolated within each row and
// decoded; libswscale's work is yuv422p to planar float RGBA, same flags.
void BM_Yuv422ToRgbaFloat(benchmark::State& state) {
  auto f = Frame(kW, kH, false, 1, 4, 1);
  SSws sws(AV_PIX_FMT_YUV422P, kW, kH, {int(kW), int(kW / 2), int(kW / 2)}, AV_PIX_FMT_GBRAPF32LE, kW, kH,
           {int(kW * 4), int(kW * 4), int(kW * 4), int(kW * 4)}, SWS_BILINEAR | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND);
  RunOp(state, *f, [](Buffer& b) { return b.ConvertFormat(2, 1, 1, false); }, u64(kW) * kH * 20, sws,
        "packed 8-bit 4:2:2 -> float RGBA; sws yuv422p -> gbrapf32le bilinear, full chroma");
}
BENCHMARK(BM_Yuv422ToRgbaFloat)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
