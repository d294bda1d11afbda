// Depth conversion of a 4096x2160 RGBA frame beside memcpy of the float
// frame's bytes, both measured in this run: each benchmark reports
// "ratio_vs_memcpy" (its time over the fastest memcpy of the same bytes).
// The first use of each sample table is timed once, before any benchmark,
// and printed apart from the steady state.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tinctor/framebuffer/FastFrameBuffer.h"
#include "tinctor/framebuffer/RecipeBuilders.h"
#include "tinctor/framebuffer/SampleTables.h"

namespace {

constexpr u32 kWidth = 4096, kHeight = 2160;
using Clock = std::chrono::steady_clock;

std::unique_ptr<CMvFastFrameBuffer> Frame(u32 depth) {
  auto b = std::make_unique<CMvFastFrameBuffer>(kWidth, kHeight, false, depth, 1, 1, false, false);
  if (!b->Allocate()) return nullptr;
  std::memset(b->GetPlaneData(0), 0, b->GetPlaneBytes());  // touched before timing
  return b;
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The fastest of a few memcpy runs of bytes between two touched frames.
double MemcpySeconds(u8* dst, const u8* src, u64 bytes) {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const auto t0 = Clock::now();
    std::memcpy(dst, src, bytes);
    benchmark::ClobberMemory();
    best = std::min(best, Seconds(t0, Clock::now()));
  }
  return best;
}

void FillSource(CMvFastFrameBuffer& b) {
  u8* p = b.GetPlaneData(0);
  const u64 n = b.GetPlaneBytes();
  if (b.GetDepth() == 2) {
    for (u64 i = 0; i < n; i += 4) {
      const float v = float(i % 1021) / 1000.0f;
      std::memcpy(p + i, &v, 4);
    }
  } else if (b.GetDepth() == 3) {
    for (u64 i = 0; i < n; i += 2) {
      const u16 h = u16(0x3000 + (i / 2) % 0x0E00);  // 0.125 .. about 1.0
      std::memcpy(p + i, &h, 2);
    }
  } else {
    for (u64 i = 0; i < n; ++i) p[i] = u8(i * 7);
  }
}

void BM_Convert(benchmark::State& st, u32 from, u32 to) {
  auto src = Frame(from), dst = Frame(to), floatFrame = Frame(2), floatCopy = Frame(2);
  std::unique_ptr<CMvOpRecipe> recipe(fastfb::BuildConvertDepthRecipe(from, to, nullptr));
  if (!src || !dst || !floatFrame || !floatCopy || !recipe) {
    st.SkipWithError("allocation failed");
    return;
  }
  FillSource(*src);
  const u64 floatBytes = floatFrame->GetPlaneBytes();
  const double memcpySeconds = MemcpySeconds(floatCopy->GetPlaneData(0), floatFrame->GetPlaneData(0), floatBytes);
  double best = 1e9;
  for (auto _ : st) {
    const auto t0 = Clock::now();
    // As ConvertDepth runs it: the whole plane in one call (the strides of
    // a 4096-pixel frame keep the ratio of the sample sizes).
    recipe->Apply(dst->GetPlaneData(0), src->GetPlaneData(0), src->GetPlaneUnits());
    benchmark::ClobberMemory();
    const double s = Seconds(t0, Clock::now());
    st.SetIterationTime(s);
    best = std::min(best, s);
  }
  st.counters["memcpy_ms"] = memcpySeconds * 1e3;
  st.counters["best_ms"] = best * 1e3;
  st.counters["ratio_vs_memcpy"] = best / memcpySeconds;
  st.SetBytesProcessed(i64(st.iterations()) * i64(src->GetPlaneBytes() + dst->GetPlaneBytes()));
}

void BM_Memcpy(benchmark::State& st) {
  auto a = Frame(2), b = Frame(2);
  if (!a || !b) {
    st.SkipWithError("allocation failed");
    return;
  }
  for (auto _ : st) {
    const auto t0 = Clock::now();
    std::memcpy(b->GetPlaneData(0), a->GetPlaneData(0), a->GetPlaneBytes());
    benchmark::ClobberMemory();
    st.SetIterationTime(Seconds(t0, Clock::now()));
  }
  st.SetBytesProcessed(i64(st.iterations()) * i64(2 * a->GetPlaneBytes()));
}

// Steady state of a built table: one lookup recipe build (table present).
void BM_TableRecipeSteadyState(benchmark::State& st) {
  for (auto _ : st) {
    std::unique_ptr<CMvOpRecipe> r(fastfb::BuildConvertDepthRecipe(3, 2, nullptr));
    benchmark::DoNotOptimize(r.get());
  }
}

template <class F>
double TimeFirstUse(F f) {
  const auto t0 = Clock::now();
  benchmark::DoNotOptimize(f());
  return Seconds(t0, Clock::now()) * 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  // First uses, before anything else has built a table.
  const double halfToFloat = TimeFirstUse([] { return fastfb::HalfToFloatTable(); });
  const double halfTo8 = TimeFirstUse([] { return fastfb::HalfTo8Table(); });
  const double halfTo16 = TimeFirstUse([] { return fastfb::HalfToIntTable(4); });
  const double int16ToHalf = TimeFirstUse([] { return fastfb::IntToHalfTable(4); });
  const double byte8ToHalf = TimeFirstUse([] { return fastfb::Byte8ToHalfTable(); });
  const double again = TimeFirstUse([] { return fastfb::HalfToFloatTable(); });
  std::printf(
      "first-use table build (us): HalfToFloat %.1f, HalfTo8 %.1f, HalfToInt(16-bit) %.1f, IntToHalf(16-bit) %.1f, "
      "Byte8ToHalf %.1f; a built table is returned in %.3f us\n",
      halfToFloat, halfTo8, halfTo16, int16ToHalf, byte8ToHalf, again);

  benchmark::RegisterBenchmark("memcpy_float_frame", BM_Memcpy)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("convert_8bit_to_float", BM_Convert, 1u, 2u)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("convert_half_to_float", BM_Convert, 3u, 2u)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("convert_float_to_8bit", BM_Convert, 2u, 1u)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("table_recipe_steady_state", BM_TableRecipeSteadyState);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
