// Each kind's bake beside as many glibc pow calls as the bake makes, in the
// same run. The program links with pow wrapped (-Wl,--wrap=pow), so the
// library's calls are counted once before timing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/script/MvScriptParser.h"
#include "tinctor/templates/MvShaderLookupTable.h"

// Times the baking of each kind of lookup table against a loop of plain pow calls. The linker's
// wrap option sends the library's pow calls to __wrap_pow, which counts them and passes them on to
// __real_pow. BM_Bake sets up the inputs for one row of kKinds, counts the calls of a single bake,
// then times bakes and that many pow calls in turns. main registers one benchmark for each row
// before it runs them.
extern "C" double __real_pow(double, double);
static unsigned long g_powCalls = 0;
extern "C" double __wrap_pow(double x, double y) {
  ++g_powCalls;
  return __real_pow(x, y);
}

namespace {

struct SKind {
  const char* name;
  u32 kind;
  const char* channels;
  std::vector<double> variables;
};

const SKind kKinds[] = {
    {"HLSRange", 0, "0r,0g,0b", {1, 120, 30, 15}},
    {"LowMidHigh", 1, "0r,0g,0b", {0.25, 0.75}},
    {"HueSatCurve", 2, "0r", {}},
    {"PrimaryRGBCurves", 3, "0r,0g,0b,0a", {}},
    {"ToneCurves", 4, "0r,0g,0b,0a", {}},
    {"Wheels", 5, "0r,0g,0b", {0, 0.1, 0.05, 0.2, 0.1, 0.2, 1}},
    {"Exposure", 6, "0r,0g,0b,0a", {0, 1.5, 0.9, 0.7, 0.5, 1.3, 1.2, 0.8, 0.9, 0.3, 0.4, 1.4, 1.1, 0.2, 0.1, 0.5, 0.6}},
    {"Exposure2", 7, "0r,0g", {0, 1.4, 0.9, 0.6, 1.3, 1.2, 0.8, 0.9, 1.4, 1.1, 0.2, 0.1}},
    {"SplitToning", 8, "0r,0g,0b", {0.8, 1.2, 0.9, 0.2, 0.3, 0.7, 0.5}},
    {"Fade", 9, "0r,0g", {0.1, 0.2, 0.3, 0.1}},
    {"Contrast", 10, "0r", {0, 0.7}},
    {"SoftKnee", 11, "0r", {1.5, 0.4}},
};

template <class F>
double Seconds(F&& f, int reps) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Bake(benchmark::State& state, const SKind& k) {
  std::string names;
  CMvScriptParser parser;
  for (size_t i = 0; i < k.variables.size(); ++i) {
    const std::string n = "v" + std::to_string(i);
    names += (i ? "," : "") + n;
    // Every component of a variable gets the same value: for LowMidHigh, v0.x, v0.y and v0.z are
    // all 0.25. A kind without variables declares nothing and passes an empty name list.
    for (const char* c : {".x", ".y", ".z"}) parser.DeclareVariable((n + c).c_str(), nullptr, k.variables[i]);
  }
  Tinctor::CMvShaderParamStorage params;
  // The curve kinds read parameters instead of variables. Their names start with the same T that
  // is passed to Update below, so the two must change together.
  if (k.kind == 2) params.SetParameter("T", CMvString("0.5@0;1.5@0.3;0.8@0.6;1@1"), CMvString(""));
  if (k.kind == 3 || k.kind == 4)
    for (const char* s : {"Red", "Green", "Blue", "Luma", "Luminance"})
      params.SetParameter(CMvString("T") + s, CMvString("0@0;0.3@0.25;0.7@0.75;1@1"), CMvString(""));
  CMvShaderLookupTable table(0u);
  table.AddFunction(k.kind, k.channels, names.c_str());
  // Never uploaded: every update bakes.
  auto bake = [&] {
    table.Update(&parser, &params, "T");
    benchmark::DoNotOptimize(table.GetRows());
  };
  bake();
  // The bake before this one takes any first-time work, so the count is that of a repeated bake.
  // It is copied out at once because the timed bakes keep raising the counter.
  g_powCalls = 0;
  bake();
  const unsigned long calls = g_powCalls;
  // Curves without pow: one call an entry and channel is the yardstick.
  const unsigned long reference = calls ? calls : 1024ul * table.GetFunction(0)->GetChannelCount();
  double sink = 0;
  auto pows = [&] {
    // The base runs from 0 to 1 in 1,024 steps and then starts again. Calling __real_pow directly
    // leaves the counter alone, and adding to sink keeps the calls from being optimized away.
    for (unsigned long i = 0; i < reference; ++i) sink += __real_pow(double(i & 1023) * 0.0009775171065493646, 2.2);
    benchmark::DoNotOptimize(sink);
  };
  for (auto _ : state) bake();
  double ours = 0, theirs = 0;
  for (int round = 0; round < 5; ++round) {
    // Five rounds of 200 give 1,000 runs of each side; a ratio below 1 means a bake costs less
    // than the pow calls it is measured against.
    ours += Seconds(bake, 200);
    theirs += Seconds(pows, 200);
  }
  state.counters["pow_calls"] = double(reference);
  state.counters["ratio_vs_pow"] = ours / theirs;
}

}  // namespace

int main(int argc, char** argv) {
  for (const SKind& k : kKinds) benchmark::RegisterBenchmark((std::string("Bake/") + k.name).c_str(), BM_Bake, k);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
