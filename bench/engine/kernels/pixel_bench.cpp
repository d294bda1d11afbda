// The pixel kernels' best variants on a 1920 x 1080 frame, row by row, each
// beside the outside reference of the same work measured in the same run:
// pixman's compositing, filtered transform and format conversion, and memcpy
// of the kernel's largest buffer at the same bytes moved. Counters: "Mpix/s" or
// "GB/s" (bytes read + written), and "vs_pixman" / "vs_memcpy", the kernel's
// throughput over the reference's (above 1: the kernel is faster).
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tinctor/kernels/blend_bgra8.h"
#include "tinctor/kernels/convert.h"
#include "tinctor/kernels/masked_blend.h"
#include "tinctor/kernels/resample.h"

using namespace Tinctor;

namespace {

// Times each kernel over a whole generated frame and rates it against a reference doing the same
// work. A benchmark fills its buffers, gets a kernel for the CPU features (or calls one directly)
// and hands it to Run, which times it under the framework's loop and once more through Seconds.
// The reference goes through Seconds too, and Finish turns the two times into counters. All random
// input comes from one running generator, so a frame's contents depend on which benchmarks ran
// before it.
constexpr int kW = 1920, kH = 1080;
constexpr double kPixels = double(kW) * kH;

template <class T>
struct Aligned {
  // aligned_alloc wants a size that is a multiple of the alignment, so the byte count is rounded
  // up: 10 floats are 40 bytes and get 64. Rows of the frame stay aligned as well, since 1920
  // pixels of 4 bytes are 7680 bytes, 120 times 64. The memset touches the pages before anything
  // is timed.
  explicit Aligned(std::size_t n) : p(static_cast<T*>(std::aligned_alloc(64, (n * sizeof(T) + 63) / 64 * 64))), n(n) {
    std::memset(static_cast<void*>(p), 0, n * sizeof(T));
  }
  ~Aligned() { std::free(p); }
  T* p;
  std::size_t n;
};

const std::uint8_t* Features() { return GetCpuState().effectiveFeatures[0]; }

// Best of five runs of f, in seconds.
template <class F>
double Seconds(F f) {
  // Starts above any real time, so the first run replaces it. Taking the minimum drops runs slowed
  // by cold caches or other load.
  double best = 1e30;
  for (int r = 0; r < 5; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    benchmark::ClobberMemory();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// memcpy of the kernel's largest row set, as seconds for the kernel's bytes
// moved: the copy streams as much memory as the kernel, not a buffer that
// might sit in the cache.
double MemcpySeconds(double bytesMoved, std::size_t largest) {
  Aligned<std::uint8_t> a(largest), b(largest);
  std::memset(a.p, 1, largest);
  const double t = Seconds([&] { std::memcpy(b.p, a.p, largest); });
  // A copy of largest bytes moves twice that, read plus written. For a kernel that reads 8 and
  // writes 4 bytes a pixel, largest is 8 a pixel, the copy moves 16, and its time is scaled by
  // 12/16 = 0.75.
  return t * bytesMoved / (2.0 * static_cast<double>(largest));
}

// work is in pixels or bytes, and the first letter of unit picks the divisor: 'G' gives 1e9,
// anything else 1e6. Both times must stand for the same work, because the ratio is taken from the
// times alone: 2 ms for the reference and 1 ms for the kernel give 2.
void Finish(benchmark::State& st, double seconds, double work, const char* unit, const char* ref, double refSeconds) {
  st.counters[unit] = work / seconds / (unit[0] == 'G' ? 1e9 : 1e6);
  st.counters[ref] = refSeconds / seconds;
}

// Measures the kernel with the benchmark loop and again like the reference.
template <class K>
double Run(benchmark::State& st, K kernel) {
  // This loop feeds the framework's own report. The returned time comes from five further runs, so
  // that kernel and reference share one clock and one best-of-five rule.
  for (auto _ : st) {
    kernel();
    benchmark::ClobberMemory();
  }
  return Seconds(kernel);
}

std::uint32_t gSeed = 5;
std::uint32_t Next() {
  // Unsigned arithmetic wraps modulo 2^32. The low bits of such a generator repeat after short
  // periods, so the lowest 8 are dropped and results lie in 0 to 2^24 - 1.
  gSeed = gSeed * 1664525u + 1013904223u;
  return gSeed >> 8;
}
void Premultiplied(std::uint32_t* px, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t a = Next() % 256;
    // The modulus a + 1 keeps each colour at or below its alpha, as premultiplied pixels require:
    // alpha 0 forces a zero pixel, alpha 255 allows the full range.
    px[i] = a << 24 | (Next() % (a + 1)) << 16 | (Next() % (a + 1)) << 8 | (Next() % (a + 1));
  }
}

void BM_OverPremultiplied(benchmark::State& st) {
  Aligned<std::uint32_t> src(kW * kH), dst(kW * kH);
  Premultiplied(src.p, src.n);
  Premultiplied(dst.p, dst.n);
  const OverPremultipliedFn fn = SelectOverPremultiplied(Features());
  const double t = Run(st, [&] {
    for (int r = 0; r < kH; ++r)
      fn(reinterpret_cast<std::uint8_t*>(dst.p + r * kW), reinterpret_cast<const std::uint8_t*>(src.p + r * kW), kW);
  });
  // The pixman images wrap the kernel's own buffers without copying, with the stride in bytes.
  // Unref frees only the image objects, and the pixels stay owned by Aligned. Compositing goes on
  // from whatever the kernel runs left in dst.
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, src.p, kW * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, dst.p, kW * 4);
  const double ref = Seconds([&] { pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH); });
  pixman_image_unref(s);
  pixman_image_unref(d);
  Finish(st, t, kPixels, "Mpix/s", "vs_pixman", ref);
}

void BM_DrawCoverageMask(benchmark::State& st) {
  Aligned<std::uint32_t> dst(kW * kH);
  Aligned<std::uint8_t> mask(kW * kH);
  Premultiplied(dst.p, dst.n);
  for (std::size_t i = 0; i < mask.n; ++i) mask.p[i] = static_cast<std::uint8_t>(Next());
  const std::uint32_t colour = 0xC0806040u;
  const DrawCoverageMaskFn fn = SelectDrawCoverageMask(Features());
  // One call covers the frame, so the row count and the row sizes, 7680 bytes of pixels and 1920
  // of mask, travel in p instead of a loop over rows.
  const SCoverageDrawParams p{kH, colour, kW * 4, kW};
  const double t = Run(st, [&] { fn(reinterpret_cast<std::uint8_t*>(dst.p), mask.p, kW, &p); });
  // The same colour as above with 16 bits a channel, in the order red, green, blue, alpha.
  // Repeating the byte scales it exactly: 0xC0 becomes 0xC0C0. Change both together, or the two
  // sides draw different colours.
  pixman_color_t c{0x8080, 0x6060, 0x4040, 0xC0C0};
  pixman_image_t* s = pixman_image_create_solid_fill(&c);
  // pixman needs a stride that is a multiple of 4 bytes, even for one-byte pixels; 1920 is.
  pixman_image_t* m = pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<std::uint32_t*>(mask.p), kW);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, dst.p, kW * 4);
  const double ref = Seconds([&] { pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, kW, kH); });
  pixman_image_unref(s);
  pixman_image_unref(m);
  pixman_image_unref(d);
  Finish(st, t, kPixels, "Mpix/s", "vs_pixman", ref);
}

void BM_OverConstantColor(benchmark::State& st) {
  Aligned<std::uint32_t> dst(kW * kH);
  Premultiplied(dst.p, dst.n);
  const OverConstantColorFn fn = SelectOverConstantColor(Features());
  const double t = Run(st, [&] {
    for (int r = 0; r < kH; ++r) fn(reinterpret_cast<std::uint8_t*>(dst.p + r * kW), 0x80402010u, kW);
  });
  // Must match the constant 0x80402010 passed to the kernel: alpha 0x80, red 0x40, green 0x20,
  // blue 0x10.
  pixman_color_t c{0x4040, 0x2020, 0x1010, 0x8080};
  pixman_image_t* s = pixman_image_create_solid_fill(&c);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, dst.p, kW * 4);
  const double ref = Seconds([&] { pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH); });
  pixman_image_unref(s);
  pixman_image_unref(d);
  Finish(st, t, kPixels, "Mpix/s", "vs_pixman", ref);
}

// A 1.5x reduction of a float frame; range(0) taps a side. The reference is
// pixman's bilinear (2 x 2 taps) transform of the same float frame.
void BM_ResampleScanline(benchmark::State& st) {
  const std::uint32_t taps = static_cast<std::uint32_t>(st.range(0));
  const int sw = kW * 3 / 2, sh = kH * 3 / 2;
  Aligned<float> src(std::size_t(sw) * sh * 4), dst(std::size_t(kW) * kH * 4);
  for (std::size_t i = 0; i < src.n; ++i) src.p[i] = static_cast<float>(Next() % 1000) / 1000.0f;
  alignas(32) static float table[1024];
  // A triangle filter: weight 1 at index 0, falling to 0 at index 512 and clamped to 0 from there
  // to the end.
  for (int i = 0; i < 1024; ++i) table[i] = std::max(0.0f, 1.0f - i / 512.0f);
  const ResampleScanlineFn fn = SelectResampleScanline(Features());
  alignas(32) SScanlineResampleParams p{};
  SetScanlineResampleSource(p, sw, sh, sw * 16, taps, taps);
  // Places the first tap so that the taps lie evenly around the centre: -0.5 for 2 taps, -1.5 for
  // 4.
  p.xOrigin = p.yOrigin = -0.5f * taps + 0.5f;
  // Maps a distance of half the taps to table index 512, where the triangle reaches zero: the
  // scale is 512 for 2 taps and 256 for 4.
  p.xScale = p.yScale = 512.0f / (taps / 2.0f);
  const double t = Run(st, [&] {
    for (int r = 0; r < kH; ++r) {
      // The centre of output pixel i falls at (i + 0.5) * 1.5 - 0.5 = 1.5 i + 0.25 in the source,
      // hence the start and the step. p carries the row position, so it has to be set again before
      // each call.
      SetScanlineResampleRow(p, 0.25f, r * 1.5f + 0.25f, 1.5f, 0.0f);
      float* row = dst.p + std::size_t(r) * kW * 4;
      fn(table, row, row + kW * 4, &p, reinterpret_cast<const std::uint8_t*>(src.p));
    }
  });
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_rgba_float, sw, sh, reinterpret_cast<std::uint32_t*>(src.p), sw * 16);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_rgba_float, kW, kH, reinterpret_cast<std::uint32_t*>(dst.p), kW * 16);
  pixman_transform_t tr;
  // pixman transforms map destination to source, so a factor of 1.5 shrinks the picture.
  pixman_transform_init_scale(&tr, pixman_double_to_fixed(1.5), pixman_double_to_fixed(1.5));
  pixman_image_set_transform(s, &tr);
  pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  const double ref = Seconds([&] { pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH); });
  pixman_image_unref(s);
  pixman_image_unref(d);
  Finish(st, t, kPixels, "Mpix/s", "vs_pixman", ref);
}

// Memory-bound families: GB/s of bytes read and written, against memcpy.
void BM_MaskedBlendRow(benchmark::State& st) {
  const bool masked = st.range(0) != 0;
  Aligned<float> dst(std::size_t(kW) * kH * 4), other(std::size_t(kW) * kH * 4), mask(std::size_t(kW) * kH);
  for (std::size_t i = 0; i < dst.n; ++i) dst.p[i] = 0.5f, other.p[i] = 0.25f;
  for (std::size_t i = 0; i < mask.n; ++i) mask.p[i] = 0.75f;
  const float op = 0.6f;
  const MaskedBlendRowFn plain = SelectMaskedBlendRow_Alpha(Features());
  const MaskedBlendRowMaskFn withMask = SelectMaskedBlendRow_AlphaMask(Features());
  const double t = Run(st, [&] {
    for (int r = 0; r < kH; ++r) {
      // A pixel offset: colour rows advance by four floats a pixel, the mask by one.
      const std::size_t o = std::size_t(r) * kW;
      if (masked) withMask(dst.p + 4 * o, other.p + 4 * o, mask.p + o, kW, &op);
      else plain(dst.p + 4 * o, other.p + 4 * o, kW, &op);
    }
  });
  // Each pixel reads 16 bytes of dst and 16 of other and writes 16 back, and a mask adds 4: 48 or
  // 52 bytes.
  const double bytes = kPixels * (16 * 3 + (masked ? 4 : 0));
  Finish(st, t, bytes, "GB/s", "vs_memcpy", MemcpySeconds(bytes, dst.n * 4));
}

void BM_ConvertFloatToRgba8(benchmark::State& st) {
  Aligned<float> src(std::size_t(kW) * kH * 4);
  Aligned<std::uint8_t> dst(std::size_t(kW) * kH * 4);
  // Values run up to 1.199, so about one in six lies above 1.0 and the conversion also meets input
  // out of range.
  for (std::size_t i = 0; i < src.n; ++i) src.p[i] = static_cast<float>(Next() % 1200) / 1000.0f;
  const ConvertFloatRowFn fn = SelectConvertFloatToRgba8(Features());
  const double t = Run(st, [&] {
    for (int r = 0; r < kH; ++r) fn(dst.p + std::size_t(r) * kW * 4, src.p + std::size_t(r) * kW * 4, kW);
    // Non-temporal stores may still sit in write-combining buffers when the rows are done. Fencing
    // inside the timed function charges their completion to the kernel.
    _mm_sfence();
  });
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_rgba_float, kW, kH, reinterpret_cast<std::uint32_t*>(src.p), kW * 16);
  // This format has red in the lowest byte of the word, which on x86 gives the memory order R, G,
  // B, A.
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8b8g8r8, kW, kH, reinterpret_cast<std::uint32_t*>(dst.p), kW * 4);
  const double ref = Seconds([&] { pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH); });
  pixman_image_unref(s);
  pixman_image_unref(d);
  const double bytes = kPixels * 20;
  // Finish records a single reference, so the pixman ratio is stored here and the memcpy ratio
  // there.
  st.counters["vs_pixman"] = ref / t;
  Finish(st, t, bytes, "GB/s", "vs_memcpy", MemcpySeconds(bytes, src.n * 4));
}

void BM_Narrow16To8(benchmark::State& st) {
  Aligned<std::uint16_t> src(std::size_t(kW) * kH * 4);
  Aligned<std::uint8_t> dst(std::size_t(kW) * kH * 4);
  for (std::size_t i = 0; i < src.n; ++i) src.p[i] = static_cast<std::uint16_t>(Next());
  const double t = Run(st, [&] {
    for (int r = 0; r < kH; ++r) Narrow16To8_SSE2(dst.p + std::size_t(r) * kW * 4, src.p + std::size_t(r) * kW * 4, kW);
    _mm_sfence();
  });
  // 8 bytes read and 4 written a pixel.
  const double bytes = kPixels * 12;
  Finish(st, t, bytes, "GB/s", "vs_memcpy", MemcpySeconds(bytes, src.n * 2));
}

void BM_Convert10BitPacked(benchmark::State& st) {
  Aligned<std::uint32_t> src(std::size_t(kW) * kH);
  Aligned<std::uint8_t> dst(std::size_t(kW) * kH * 4);
  // Next yields 24 bits; the shift moves them to the top of the word and leaves the lowest byte
  // zero.
  for (std::size_t i = 0; i < src.n; ++i) src.p[i] = Next() << 8;
  const ConvertRowFn fn = SelectConvert10BitPackedBETo8Bit(Features());
  const double t = Run(st, [&] {
    for (int r = 0; r < kH; ++r)
      fn(dst.p + std::size_t(r) * kW * 4, reinterpret_cast<const std::uint8_t*>(src.p + std::size_t(r) * kW), kW);
  });
  const double bytes = kPixels * 8;
  Finish(st, t, bytes, "GB/s", "vs_memcpy", MemcpySeconds(bytes, src.n * 4));
}

BENCHMARK(BM_OverPremultiplied)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawCoverageMask)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverConstantColor)->Unit(benchmark::kMillisecond);
// The argument is the tap count a side; for the masked blend below, 0 runs the plain kernel and 1
// the masked one.
BENCHMARK(BM_ResampleScanline)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskedBlendRow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertFloatToRgba8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Narrow16To8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert10BitPacked)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
