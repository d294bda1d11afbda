// A 4096 x 2160 bitmap (24-bit, 32-bit, 8-bit palette) decoded by the
// engine's reader and by FFmpeg's BMP decoder from the same bytes in the
// same run; each benchmark reports its time as a ratio to FFmpeg's.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ffmpeg_ratio.h"
#include "tinctor/foundation/MvHeapBuffer.h"
#include "tinctor/frame/MvFrameBuffer.h"
#include "tinctor/imagefiles/MvImageFileIO.h"

namespace {

// Times the engine's bitmap decoder, its read into a frame buffer and its writer on one large
// picture, and sets each beside FFmpeg's decode time. File builds the bitmap for a depth on first
// request and keeps it, so both decoders start from the same bytes. Each benchmark adds up clock
// readings taken around the engine call alone, then passes the mean to Report, which fetches the
// FFmpeg time for that depth. The caches are static maps without a lock, which fits benchmarks
// registered for a single thread.
constexpr u32 kWidth = 4096, kHeight = 2160;

// The result is empty both when the file cannot be opened and when fewer bytes arrive than its
// size promised.
std::vector<u8> ReadFile(const std::string& path) {
  std::vector<u8> out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fseek(f, 0, SEEK_END);
    out.resize(size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
    std::fclose(f);
  }
  return out;
}

// A folder of this run's own for the files the writer makes, removed at exit.
const std::string& Folder() {
  static const std::string folder = [] {
    std::string t = (std::filesystem::temp_directory_path() / "imagefiles_bench_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so t holds the real folder name afterwards.
    if (!mkdtemp(t.data())) std::abort();
    return t;
  }();
  // Constructed after folder and therefore destroyed before it, so the path is still alive when
  // remove_all uses it.
  static const struct Remover {
    ~Remover() { std::filesystem::remove_all(folder); }
  } remover;
  return folder;
}

std::string Path(u32 bits) { return Folder() + "/" + std::to_string(bits) + ".bmp"; }

// The picture: a gradient with some texture, written by the engine's writer
// (24 and 32 bits) or as an 8-bit palette file made here.
const std::vector<u8>& File(u32 bits) {
  // Inserting into a map does not move its other elements, so a reference returned for one depth
  // stays valid when another depth is added.
  static std::map<u32, std::vector<u8>> files;
  auto it = files.find(bits);
  if (it != files.end()) return it->second;
  // The 8-bit picture starts from three bytes a pixel too; they are folded into one index further
  // down.
  const u32 bpp = bits == 32 ? 4 : 3;
  std::vector<u8> pixels(size_t(kWidth) * kHeight * bpp);
  for (u32 y = 0; y < kHeight; ++y)
    for (u32 x = 0; x < kWidth; ++x) {
      u8* p = &pixels[(size_t(y) * kWidth + x) * bpp];
      // At x = 100, y = 50 the bytes are 6, 6 and 86. In the last row y >> 3 is 269, which the
      // cast wraps to 13.
      p[0] = u8(x >> 4);
      p[1] = u8(y >> 3);
      p[2] = u8((x ^ y) & 255);
      if (bpp == 4) p[3] = 255;
    }
  std::vector<const u8*> rows(kHeight);
  for (u32 y = 0; y < kHeight; ++y) rows[y] = &pixels[size_t(y) * kWidth * bpp];
  if (bits == 8) {
    // Headers, 256 palette entries of four bytes, then one byte a pixel. A width of 4096 is a
    // multiple of 4, so rows need no padding, and header fields not set below stay zero.
    std::vector<u8> f(54 + 1024 + size_t(kWidth) * kHeight);
    f[0] = 'B';
    f[1] = 'M';
    // memcpy copes with the unaligned offsets 2 and 10. It stores the host's byte order, which has
    // to be little-endian to match the format.
    auto put = [&](size_t o, u32 v) { std::memcpy(&f[o], &v, 4); };
    put(2, u32(f.size()));
    put(10, 54 + 1024);
    put(14, 40);
    put(18, kWidth);
    put(22, kHeight);
    f[26] = 1;
    f[28] = 8;
    for (u32 i = 0; i < 256; ++i) put(54 + i * 4, i * 0x010203u);
    // The pixel at x = 100, y = 50 gets index 6 ^ 86 = 80.
    for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i) f[54 + 1024 + i] = u8(pixels[i * 3] ^ pixels[i * 3 + 2]);
    return files[bits] = f;
  }
  CMvBMPFileIO::WritePixels(CMvString(Path(bits).c_str()), rows.data(), kWidth, kHeight, bpp, false, false);
  return files[bits] = ReadFile(Path(bits));
}

// FFmpeg's decoder on the same bytes: seconds a picture, measured once per
// file in this run.
double FfmpegSeconds(u32 bits) {
  static std::map<u32, double> cache;
  if (cache.count(bits)) return cache[bits];
  const std::vector<u8>& file = File(bits);
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_BMP);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  avcodec_open2(ctx, codec, nullptr);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // unref releases the packet's buffer, so each run allocates and fills a new one; that copy is
  // part of FFmpeg's time here.
  auto once = [&] {
    av_new_packet(pkt, int(file.size()));
    std::memcpy(pkt->data, file.data(), file.size());
    avcodec_send_packet(ctx, pkt);
    avcodec_receive_frame(ctx, frame);
    av_frame_unref(frame);
    av_packet_unref(pkt);
  };
  // An untimed run, so that first-use costs stay out of the mean of the twenty that follow.
  once();
  const int runs = 20;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) once();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / runs;
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  return cache[bits] = s;
}

void Report(benchmark::State& state, double ours, u32 bits) {
  ReportBesideFfmpeg(state, ours, FfmpegSeconds(bits), File(bits).size());
}

void BM_DecodeBmp(benchmark::State& state) {
  const u32 bits = u32(state.range(0));
  const std::vector<u8>& file = File(bits);
  CMvBMPFileIO io;
  SMvDecodedImage img;
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(io.Decode(file.data(), file.size(), img));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  Report(state, total / double(state.iterations()), bits);
}
BENCHMARK(BM_DecodeBmp)->Arg(24)->Arg(32)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_ReadToComplexBuffer(benchmark::State& state) {
  const u32 bits = u32(state.range(0));
  // A copy of its own, since the buffer is built on a mutable pointer and the cached bytes serve
  // other benchmarks. Declared before data, it also outlives it.
  std::vector<u8> file = File(bits);
  Tinctor::CMvHeapBuffer data(file.data(), file.size(), file.size());
  CMvBMPFileIO io;
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<CMvFrameBuffer> fb(io.Read(data, nullptr, nullptr, true));
    benchmark::DoNotOptimize(fb.get());
    // The clock is read before fb goes out of scope, so freeing the frame buffer is not counted.
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  Report(state, total / double(state.iterations()), bits);
}
BENCHMARK(BM_ReadToComplexBuffer)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_WriteBmp(benchmark::State& state) {
  // The argument is bytes a pixel here, not bits as in the other benchmarks, hence the bpp * 8
  // passed to Report.
  const u32 bpp = u32(state.range(0));
  std::vector<u8> pixels(size_t(kWidth) * kHeight * bpp, 90);
  std::vector<const u8*> rows(kHeight);
  for (u32 y = 0; y < kHeight; ++y) rows[y] = &pixels[size_t(y) * kWidth * bpp];
  const CMvString path((Folder() + "/written.bmp").c_str());
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(CMvBMPFileIO::WritePixels(path, rows.data(), kWidth, kHeight, bpp, false, false));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  // Beside FFmpeg decoding a file of the same depth.
  Report(state, total / double(state.iterations()), bpp * 8);
  std::remove(path.GetText());
}
BENCHMARK(BM_WriteBmp)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
