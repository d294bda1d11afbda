// Script runs beside muparser: each benchmark also times muparser evaluating
// the same expressions and reports "ratio_vs_muparser" (script time / muparser time).
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tinctor/script/MvScriptParser.h"

namespace {

// Returns the mean time of one call, so the number of calls can differ from the script's iteration
// count.
template <typename F>
double SecondsOf(F&& f, int calls) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / calls;
}

// Ends the process when setup fails, since timing a script that did not compile would give a
// meaningless ratio.
void Check(bool ok, const char* what, const char* error) {
  if (ok) return;
  std::fprintf(stderr, "%s: %s\n", what, error);
  std::abort();
}

// The calibration template's script: the black level scaled by the exposure.
void BM_CalibrationScript(benchmark::State& state) {
  CMvScriptParser parser;
  char error[256] = "";
  const char* components[] = {"x", "y", "z", "w"};
  for (const char* c : components) {
    Check(parser.DeclareVariable(std::string("BlackLevel.") .append(c).c_str(), error, 0.01), "declare", error);
    Check(parser.DeclareVariable(std::string("Exposure.").append(c).c_str(), error, 1.0), "declare", error);
  }
  Check(parser.Compile("BlackLevel.x = BlackLevel.x * Exposure.x;\n"
                       "BlackLevel.y = BlackLevel.y * Exposure.y;\n"
                       "BlackLevel.z = BlackLevel.z * Exposure.z;\n",
                       nullptr, error),
        "compile", error);

  // The same starting numbers as the script's variables. The expression feeds its result back into
  // its input, and an exposure of 1 keeps bx at 0.01 however often it runs; another factor would
  // make it shrink or grow with the call count. The parser keeps pointers to these locals, so they
  // must outlive its use.
  double bx = 0.01, by = 0.01, bz = 0.01, ex = 1, ey = 1, ez = 1;
  mu::Parser mu;
  mu.DefineVar("bx", &bx);
  mu.DefineVar("by", &by);
  mu.DefineVar("bz", &bz);
  mu.DefineVar("ex", &ex);
  mu.DefineVar("ey", &ey);
  mu.DefineVar("ez", &ez);
  mu.SetExpr("bx = bx * ex, by = by * ey, bz = bz * ez");
  // muparser parses the string on the first evaluation and reuses the result, so this untimed call
  // keeps parsing out of the measurement, as Compile does for the script.
  mu.Eval();

  double ours = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    parser.Run(nullptr);
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  benchmark::DoNotOptimize(parser.GetVariable("BlackLevel.z", 0));
  const double theirs = SecondsOf([&] { mu.Eval(); }, 200000);
  // Both sides are seconds per run: the script's total is divided by its iterations, and SecondsOf
  // has already divided by 200000.
  state.counters["ratio_vs_muparser"] = (ours / double(state.iterations())) / theirs;
}
BENCHMARK(BM_CalibrationScript);

// A LUT script sampled 1024 times: set "in", run, read the three outputs.
void BM_LUTScript1024(benchmark::State& state) {
  CMvScriptParser parser;
  char error[256] = "";
  for (const char* name : {"in", "red", "green", "blue", "alpha"})
    Check(parser.DeclareVariable(name, error, CMvScriptParser::kNoValue), "declare", error);
  Check(parser.Compile("t = clamp(in * 1.2 - 0.1, 0, 1);\n"
                       "red = pow(t, 0.4545);\n"
                       "green = t * t * (3 - 2 * t);\n"
                       "if (in > 0.5) blue = 1 - in; else blue = in;\n",
                       nullptr, error),
        "compile", error);

  double vin = 0, t = 0, red = 0, green = 0, blue = 0;
  mu::Parser mu;
  mu.DefineVar("vin", &vin);
  mu.DefineVar("t", &t);
  mu.DefineVar("red", &red);
  mu.DefineVar("green", &green);
  mu.DefineVar("blue", &blue);
  // The same curve in muparser's terms: min and max replace clamp, ^ replaces pow and ?: replaces
  // if/else. For an input of 0.5, t is 0.5, green is 0.25 x 2 = 0.5, and blue stays 0.5 because
  // the comparison is strict.
  mu.SetExpr("t = min(max(vin * 1.2 - 0.1, 0), 1), red = t ^ 0.4545, green = t * t * (3 - 2 * t), "
             "blue = vin > 0.5 ? 1 - vin : vin");
  mu.Eval();

  double ours = 0, sum = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 1024; ++i) {
      // Dividing by 1023 puts the first sample at 0 and the last at exactly 1. Setting and reading
      // variables by name is inside the timed part, while muparser works on bound doubles.
      parser.SetVariable("in", i / 1023.0);
      parser.Run(nullptr);
      const double x = i / 1023.0;
      sum += parser.GetVariable("red", x) + parser.GetVariable("green", x) + parser.GetVariable("blue", x);
    }
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  benchmark::DoNotOptimize(sum);
  double check = 0;
  // One call covers 1024 samples, matching one iteration of the script loop, so the ratio compares
  // whole tables. Summing the outputs gives the evaluations a used result.
  const double theirs = SecondsOf(
      [&] {
        for (int i = 0; i < 1024; ++i) {
          vin = i / 1023.0;
          mu.Eval();
          check += red + green + blue;
        }
      },
      200);
  benchmark::DoNotOptimize(check);
  state.counters["ratio_vs_muparser"] = (ours / double(state.iterations())) / theirs;
}
BENCHMARK(BM_LUTScript1024);

}  // namespace

BENCHMARK_MAIN();
