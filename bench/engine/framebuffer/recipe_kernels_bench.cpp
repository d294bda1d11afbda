// GB/s (bytes read plus written) of one representative recipe per kernel
// family over a 1920x1080 frame in one whole-plane call, with the variant
// this processor gets ("best") and the SSE2 one, beside memcpy of the same
// bytes and, where libswscale does the same work, its conversion of the
// same frame, all measured in this run. Counters: GBps, memcpy_GBps,
// ratio_vs_memcpy, and swscale_GBps with ratio_vs_swscale (above 1: faster
// than libswscale).
#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tinctor/foundation/MvCPUInfo.h"
#include "tinctor/foundation/MvHeap.h"
#include "tinctor/framebuffer/RecipeBuilders.h"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace {

// Measures one recipe per kernel family in two variants and reports its throughput beside memcpy
// and, for some families, libswscale. The table from Families is turned into registered benchmarks
// during static initialisation, before main runs them. Each benchmark calls Run, which builds the
// recipe while a CProfile may be narrowing the CPU feature table, fills the source and destination
// buffers, and applies the recipe to the whole frame as if it were one long row. The feature table
// is shared state, so it is put back as soon as the recipe is built. All counters rest on the
// fastest run of each side.
constexpr int kWidth = 1920, kHeight = 1080;
constexpr u64 kPixels = u64(kWidth) * kHeight;
using Clock = std::chrono::steady_clock;

// Source samples: random bytes, or floats and halves in 0 .. 1.2 (random
// bits would make denormal floats, whose arithmetic is slow everywhere).
enum class EData { Bytes, Floats, Halves };

// Owns an aligned block with 256 bytes beyond the requested size; the tail is filled like the
// rest, but bytes records only n. The generator is seeded from n, so buffers of equal size and
// kind hold equal data. Copying is deleted because the destructor frees the block.
struct SBuffer {
  u8* data;
  u64 bytes;
  explicit SBuffer(u64 n, EData kind = EData::Bytes) : data(static_cast<u8*>(AlignedAlloc(n + 256))), bytes(n) {
    std::mt19937 rng{u32(n)};
    std::uniform_real_distribution<float> unit(0.0f, 1.2f);
    if (kind == EData::Floats) {
      for (u64 i = 0; i + 4 <= n + 256; i += 4) {
        const float f = unit(rng);
        std::memcpy(data + i, &f, 4);
      }
    } else if (kind == EData::Halves) {
      for (u64 i = 0; i + 2 <= n + 256; i += 2) {
        // The largest pattern drawn is 0x3CCC, which is 1 + 204/1024, about 1.199. Patterns are
        // drawn evenly, not values, so small numbers are more frequent than in the float case.
        const u16 h = u16(rng() % 0x3CCD);  // 0 .. 1.2 as halves
        std::memcpy(data + i, &h, 2);
      }
    } else {
      for (u64 i = 0; i < n + 256; ++i) data[i] = u8(rng());
    }
  }
  ~SBuffer() { AlignedFree(data); }
  SBuffer(const SBuffer&) = delete;
  SBuffer& operator=(const SBuffer&) = delete;
};

struct SSws {
  AVPixelFormat from, to;
};

struct SFamily {
  const char* name;
  // A builder instead of a finished recipe, so that Run can build it anew for each variant under
  // that variant's feature table.
  std::function<CMvOpRecipe*()> build;
  u64 srcBytes;  // of each source row (of the destination row when no row is read)
  u32 srcRows = 1, dstRows = 1;  // rows read (0: none, as for the fill) and written
  // sws is read only when this is true.
  bool hasSws = false;
  SSws sws{};
  EData data = EData::Bytes;
};

// Takes the minimum, which discards runs slowed by other work on the machine. runs must be at
// least 1, or the starting value of 1e9 comes back.
double Best(const std::function<void()>& f, int runs = 5) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    f();
    benchmark::ClobberMemory();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

// The libswscale conversion of the whole frame, planes as the format has
// them (gbrap: G, B, R, A).
double SwscaleSeconds(const SSws& s) {
  SwsContext* c = sws_getContext(kWidth, kHeight, s.from, kWidth, kHeight, s.to, SWS_POINT, nullptr, nullptr, nullptr);
  // Zero means that libswscale offers no such conversion; Run then leaves its counters out.
  if (!c) return 0;
  // Allocates the planes of one format and lends their pointers to p; keep owns them and has to
  // live until the timing is over. For RGB24 there is one plane with a stride of 1920 * 3 = 5760
  // bytes.
  auto planesOf = [](AVPixelFormat f, std::vector<std::unique_ptr<SBuffer>>& keep, u8* p[4], int stride[4]) {
    int n = 1, bytesPerPixel = 4;
    if (f == AV_PIX_FMT_GBRAP) n = 4, bytesPerPixel = 1;
    if (f == AV_PIX_FMT_RGB24) bytesPerPixel = 3;
    if (f == AV_PIX_FMT_RGBA64LE || f == AV_PIX_FMT_RGBA64BE) bytesPerPixel = 8;
    for (int k = 0; k < 4; ++k) {
      p[k] = nullptr;
      stride[k] = 0;
    }
    for (int k = 0; k < n; ++k) {
      keep.push_back(std::make_unique<SBuffer>(kPixels * bytesPerPixel));
      p[k] = keep.back()->data;
      stride[k] = kWidth * bytesPerPixel;
    }
  };
  std::vector<std::unique_ptr<SBuffer>> keep;
  u8 *sp[4], *dp[4];
  int ss[4], ds[4];
  planesOf(s.from, keep, sp, ss);
  planesOf(s.to, keep, dp, ds);
  const double t = Best([&] { sws_scale(c, sp, ss, 0, kHeight, dp, ds); });
  sws_freeContext(c);
  return t;
}

// Narrows the live feature table for the length of a scope: the constructor saves 20 entries and
// the destructor writes them back, also when the scope is left by an exception.
class CProfile {
 public:
  explicit CProfile(bool sse2) : m_set(CMvCPUInfo::GetInstance().effectiveFeatures[0]) {
    std::memcpy(m_saved, m_set, 20);
    // Entries up to kCpuSSE2 keep their saved value, so nothing the processor lacks gets switched
    // on; those indexed after it become 0.
    if (sse2)
      for (u32 i = 0; i < 20; ++i) m_set[i] = (i <= Tinctor::kCpuSSE2) ? m_saved[i] : 0;
  }
  ~CProfile() { std::memcpy(m_set, m_saved, 20); }

 private:
  u8* m_set;
  u8 m_saved[20];
};

void Run(benchmark::State& st, const SFamily& fam, bool sse2) {
  std::unique_ptr<CMvOpRecipe> r;
  {
    CProfile profile(sse2);
    r.reset(fam.build());
  }
  if (!r) {
    st.SkipWithError("no recipe");
    return;
  }
  // Counts 16-byte units, rounded down to a multiple of inputUnits by dividing before multiplying.
  // An RGBA8 frame has 8,294,400 bytes, so it starts from 518,400 units.
  const u32 count = u32(fam.srcBytes / 16) / r->inputUnits * r->inputUnits;
  const u64 dstBytes = u64(r->InputToOutputUnits(count)) * 16;
  std::vector<std::unique_ptr<SBuffer>> src, dst;
  const void* srcRows[4];
  void* dstRows[4];
  // Each buffer sits behind its own pointer, so the row addresses stay valid while the vector
  // grows.
  for (u32 i = 0; i < fam.srcRows; ++i) srcRows[i] = (src.emplace_back(new SBuffer(fam.srcBytes, fam.data)))->data;
  for (u32 i = 0; i < fam.dstRows; ++i) dstRows[i] = (dst.emplace_back(new SBuffer(dstBytes)))->data;
  // Apply is given a table of row pointers when there are several rows, the row itself when there
  // is one, and null when nothing is read.
  const void* srcArg = fam.srcRows > 1 ? static_cast<const void*>(srcRows) : fam.srcRows ? srcRows[0] : nullptr;
  void* dstArg = fam.dstRows > 1 ? static_cast<void*>(dstRows) : dstRows[0];
  // Bytes the kernel reads and writes; memcpy and libswscale move as many.
  const u64 moved = u64(count) * 16 * fam.srcRows + dstBytes * fam.dstRows;

  // A memcpy of half the bytes reads that half and writes it again, which adds up to moved.
  SBuffer a(moved / 2), b(moved / 2);
  const double memcpySeconds = Best([&] { std::memcpy(b.data, a.data, moved / 2); }, 30);
  double best = 1e9;
  for (auto _ : st) {
    const auto t0 = Clock::now();
    r->Apply(dstArg, srcArg, count);
    benchmark::ClobberMemory();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    // The registration asks for manual time, so this value is what the library reports; the
    // counters use the fastest iteration instead.
    st.SetIterationTime(s);
    best = std::min(best, s);
  }
  const double gbps = double(moved) / best / 1e9, memcpyGbps = double(moved) / memcpySeconds / 1e9;
  st.counters["GBps"] = gbps;
  st.counters["memcpy_GBps"] = memcpyGbps;
  st.counters["ratio_vs_memcpy"] = gbps / memcpyGbps;
  if (fam.hasSws) {
    const double sws = SwscaleSeconds(fam.sws);
    if (sws > 0) {
      st.counters["swscale_GBps"] = double(moved) / sws / 1e9;
      st.counters["ratio_vs_swscale"] = sws / best;
    }
  }
  st.SetLabel(fastfb::FindRecipeKernel(r->kernel) ? fastfb::FindRecipeKernel(r->kernel)->name : "?");
}

std::vector<SFamily> Families() {
  using namespace fastfb;
  // The whole frame counts as one row, so the sizes below are frame sizes. v210 packs 6 pixels
  // into 16 bytes, which gives 345,600 groups for this frame.
  const u64 rgba8 = kPixels * 4;
  // Entries follow the field order of SFamily. Fields left off keep their defaults: one row each
  // way, random bytes and no libswscale comparison.
  return {
      {"copy", [] { return BuildCopyRecipe(true, true, 0); }, rgba8},
      {"fill", [] { static const u8 p[16] = {}; return BuildFillRecipe(p, nullptr); }, rgba8, 0, 1},
      {"swizzle_rgba8_to_bgra8", [] { return BuildSwizzleRecipe(6, 1); }, rgba8, 1, 1, true,
       {AV_PIX_FMT_RGBA, AV_PIX_FMT_BGRA}},
      {"byteswap_rgba64le_to_be", [] { return BuildByteSwapRecipe(2); }, kPixels * 8, 1, 1, true,
       {AV_PIX_FMT_RGBA64LE, AV_PIX_FMT_RGBA64BE}},
      {"depth_u8_to_float", [] { return BuildConvertDepthRecipe(1, 2, nullptr); }, rgba8},
      {"depth_float_to_u8", [] { return BuildConvertDepthRecipe(2, 1, nullptr); }, kPixels * 16, 1, 1, false, {},
       EData::Floats},
      {"depth_u16_to_half", [] { return BuildConvertDepthRecipe(4, 3, nullptr); }, kPixels * 8},
      {"depth_half_to_float", [] { return BuildConvertDepthRecipe(3, 2, nullptr); }, kPixels * 8, 1, 1, false, {},
       EData::Halves},
      {"blend_u8", [] { return BuildTwoRowBlendRecipe(1, 12345); }, rgba8, 2, 1},
      {"interleave_u8", [] { return BuildInterleaveRecipe(1, false); }, kPixels, 4, 1, true,
       {AV_PIX_FMT_GBRAP, AV_PIX_FMT_RGBA}},
      {"deinterleave_u8", [] { return BuildDeinterleaveRecipe(1, false); }, rgba8, 1, 4, true,
       {AV_PIX_FMT_RGBA, AV_PIX_FMT_GBRAP}},
      {"unpack_v210_kind27", [] { return BuildImportUnpackRecipe(27); }, kPixels / 6 * 16},
      {"arrange_rgb24_to_rgba", [] { return BuildImportArrangeRecipe(2, 1); }, kPixels * 3, 1, 1, true,
       {AV_PIX_FMT_RGB24, AV_PIX_FMT_RGBA}},
      {"pack_rgba_to_rgb24", [] { return BuildExportPackRecipe(1, 1); }, rgba8, 1, 1, true,
       {AV_PIX_FMT_RGBA, AV_PIX_FMT_RGB24}},
  };
}

// The value itself carries nothing; its initialiser is there to register the benchmarks before
// main starts.
const bool kRegistered = [] {
  // Static because the registered lambdas hold references to its elements and run long after this
  // initialiser has returned. sse2 is captured by value, as the loop variable is gone by then.
  static const std::vector<SFamily> families = Families();
  for (const SFamily& f : families)
    for (bool sse2 : {false, true})
      benchmark::RegisterBenchmark((std::string(f.name) + (sse2 ? "/SSE2" : "/best")).c_str(),
                                   [&f, sse2](benchmark::State& st) { Run(st, f, sse2); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.2);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
