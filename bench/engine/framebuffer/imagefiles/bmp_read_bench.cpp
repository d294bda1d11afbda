// Reading a 4096 x 2160 bitmap held in memory into a frame buffer: the
// engine's reader (32-bit in a shared block: the file's memory becomes the
// image; 32-bit elsewhere and 24-bit: imported) beside FFmpeg's BMP decoder on
// the same bytes, measured in the same run. Each benchmark reports
// ratio_vs_ffmpeg, its time over FFmpeg's (below 1: faster).
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "ffmpeg_ratio.h"
#include "tinctor/foundation/MvHeapBuffer.h"
#include "tinctor/frame/MvFrameBuffer.h"
#include "tinctor/imagefiles/MvImageFileIO.h"

namespace {

constexpr u32 kWidth = 4096, kHeight = 2160, kPixelOffset = 64;

// A bottom-up bitmap with its pixels at offset 64, as the engine writes them.
const std::vector<u8>& File(u32 bits) {
  static std::map<u32, std::vector<u8>> files;
  auto it = files.find(bits);
  if (it != files.end()) return it->second;
  const u32 bpp = bits / 8, row = (kWidth * bpp + 3) & ~3u;
  std::vector<u8> f(kPixelOffset + size_t(row) * kHeight, 0);
  auto put = [&](size_t o, u32 v) { std::memcpy(&f[o], &v, 4); };
  f[0] = 'B';
  f[1] = 'M';
  put(2, u32(f.size()));
  put(10, kPixelOffset);
  put(14, 40);
  put(18, kWidth);
  put(22, kHeight);
  f[26] = 1;
  f[28] = u8(bits);
  for (u32 y = 0; y < kHeight; ++y)
    for (u32 x = 0; x < kWidth; ++x) {
      u8* p = &f[kPixelOffset + size_t(y) * row + size_t(x) * bpp];
      p[0] = u8(x >> 4);
      p[1] = u8(y >> 3);
      p[2] = u8((x ^ y) & 255);
      if (bpp == 4) p[3] = 255;
    }
  return files[bits] = f;
}

// FFmpeg's decoder from a packet already holding the file: seconds a
// picture, measured once per depth in this run.
double FfmpegSeconds(u32 bits) {
  static std::map<u32, double> cache;
  if (cache.count(bits)) return cache[bits];
  const std::vector<u8>& file = File(bits);
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_BMP);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  avcodec_open2(ctx, codec, nullptr);
  AVPacket* source = av_packet_alloc();
  av_new_packet(source, int(file.size()));
  std::memcpy(source->data, file.data(), file.size());
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const int runs = 20;
  double total = 0;
  for (int i = 0; i <= runs; ++i) {
    av_packet_ref(pkt, source);  // shares the bytes, copies nothing
    const auto t0 = std::chrono::steady_clock::now();
    avcodec_send_packet(ctx, pkt);
    avcodec_receive_frame(ctx, frame);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (i) total += s;  // the first run warms the pages up
    av_frame_unref(frame);
    av_packet_unref(pkt);
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  av_packet_free(&source);
  avcodec_free_context(&ctx);
  return cache[bits] = total / runs;
}

void Report(benchmark::State& state, double ours, u32 bits) {
  ReportBesideFfmpeg(state, ours, FfmpegSeconds(bits), File(bits).size());
}

// Arg 0: the file in a shared block (32-bit: no copy); 1: in borrowed memory.
void BM_ReadBmp(benchmark::State& state) {
  const u32 bits = u32(state.range(0));
  const bool shared = state.range(1) == 0;
  const std::vector<u8>& file = File(bits);
  std::vector<u8> borrowed = file;
  CMvBMPFileIO io;
  double total = 0;
  for (auto _ : state) {
    // The file as a caller holds it after reading it (not timed).
    Tinctor::CMvSharedBuffer* block = nullptr;
    std::unique_ptr<Tinctor::CMvHeapBuffer> plain;
    if (shared) {
      block = new Tinctor::CMvSharedBuffer(file.size());
      std::memcpy(block->GetData(), file.data(), file.size());
      block->SetUsed(file.size());
    } else {
      plain.reset(new Tinctor::CMvHeapBuffer(borrowed.data(), borrowed.size(), borrowed.size()));
    }
    Tinctor::CMvHeapBuffer& data = shared ? *block : *plain;
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<CMvFrameBuffer> fb(io.Read(data, nullptr, nullptr, true));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(fb.get());
    if (!fb) state.SkipWithError("not read");
    fb.reset();
    if (block) block->ReleaseReference();
  }
  Report(state, total / double(state.iterations()), bits);
}
BENCHMARK(BM_ReadBmp)->Args({32, 0})->Args({32, 1})->Args({24, 0})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
