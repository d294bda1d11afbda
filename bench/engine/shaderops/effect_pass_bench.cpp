// Throughput of effect-pass runs over a 4096x2160 float RGBA frame on one
// thread, each beside memcpy of the same bytes measured in the same run:
// "SolidFill" and "TestShader" (which should reach at least half of its
// throughput), fxMedian3H, fxMedian7V, fxKuwahara7, the bloom pair and
// fxEdgeMagnitude. Arg 0 runs the 128-bit op table (SSE4.1), arg 1 the
// 256-bit one (AVX2 with FMA3). Counter ratio_vs_memcpy = memcpy time /
// our time (1 is memcpy's speed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/kernels/cpu_features.h"
#include "tinctor/shaderops/shader_executor.h"
#include "tinctor/shaderops/shader_testing.h"
#include "tinctor/shaderops/shader_variable_scope.h"

using namespace Tinctor;

using namespace shaderops_bench;

namespace {


// A name whose case-blind key is `key` (a prefix and four steering bytes
// that upper-casing leaves alone), as a template would reach the pass.
std::string NameForKey(std::uint32_t key) {
  std::uint32_t table[256];
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  auto run = [&](std::uint32_t crc, const std::string& s) {
    for (unsigned char b : s) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc;
  };
  for (int n = 0; n < 100000; ++n) {
    const std::string prefix = "KEY" + std::to_string(n);
    std::uint32_t c = key;
    for (int i = 0; i < 4; ++i) {
      std::uint32_t j = 0;
      while ((table[j] >> 24) != (c >> 24)) ++j;
      c = ((c ^ table[j]) << 8) | j;
    }
    const std::uint32_t bytes = c ^ run(0xFFFFFFFFu, prefix);
    std::string tail;
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
      const unsigned char b = static_cast<unsigned char>(bytes >> (8 * i));
      ok = ok && b != 0 && !(b >= 'a' && b <= 'z');
      tail += static_cast<char>(b);
    }
    if (ok && run(0xFFFFFFFFu, prefix + tail) == key) return prefix + tail;
  }
  return "";
}

void Passes(benchmark::State& st, std::vector<std::string> names) {
  static Frame src, dst;
  static std::vector<float> a(std::size_t{kW} * kH * 4, 0.5f), b(std::size_t{kW} * kH * 4);
  Vars v;
  v.Set4("FillColor", 1, 0, 0, 1);
  for (int i = 1; i <= 7; ++i)
    v.Set4("w" + std::to_string(i), 1.0 / (i + 1), 1.0 / (i + 1), 1.0 / (i + 1), 1.0 / (i + 1));
  v.Set4("invSum", 0.2, 0.2, 0.2, 0.2), v.Set4("threshold", 0.5, 0.5, 0.5, 0.5);
  v.Set4("negThreshold", -0.5, -0.5, -0.5, -0.5), v.Set4("intensity", 1, 1, 1, 1), v.Set4("blend", 0.8, 0.8, 0.8, 0.8);
  std::vector<CMvString> n;
  for (const std::string& s : names)
    n.emplace_back(s[0] == '#' ? NameForKey(std::uint32_t(std::stoul(s.substr(1), nullptr, 16))).c_str() : s.c_str());
  double ours = 0, ref = 0;
  for (auto _ : st) {
    CMvCPUShaderExecutor ex;
    FillOpTableForTesting(ex, StateFor(int(st.range(0))));
    ours += Seconds([&] {
      ex.Run(dst.fb.get(), src.fb.get(), n.data(), std::uint32_t(n.size()), &v, true, 1, nullptr, 0, 0, nullptr, 0);
    });
    ref += Seconds([&] { std::memcpy(b.data(), a.data(), a.size() * 4); });
    benchmark::DoNotOptimize(b.data());
  }
  st.counters["Mpix_per_s"] = double(kW) * kH * st.iterations() / ours / 1e6;
  st.counters["ratio_vs_memcpy"] = ref / ours;
}

void BM_SolidFill(benchmark::State& st) { Passes(st, {"SolidFill"}); }
void BM_TestShader(benchmark::State& st) { Passes(st, {"TestShader"}); }
void BM_Median3H(benchmark::State& st) { Passes(st, {"#3E3061EF"}); }
void BM_Median7V(benchmark::State& st) { Passes(st, {"#36B65290"}); }
void BM_Kuwahara7(benchmark::State& st) { Passes(st, {"#5C14486E"}); }
void BM_BloomPair(benchmark::State& st) { Passes(st, {"fxBloomH", "fxBloomV"}); }
void BM_EdgeMagnitude(benchmark::State& st) { Passes(st, {"#986E8D7F"}); }

}  // namespace

BENCHMARK(BM_SolidFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TestShader)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Median3H)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Median7V)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Kuwahara7)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BloomPair)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EdgeMagnitude)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
