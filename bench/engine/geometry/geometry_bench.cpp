// A 1,000-key curve evaluated at 10^6 positions, and 10^6 4x4 matrix products,
// each beside the same work done with Eigen. The run ends with the ratios
// (our time / Eigen's time; below 1 is faster than Eigen).
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <unsupported/Eigen/Splines>
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tinctor/geometry/MvAnimation.h"
#include "tinctor/geometry/MvMatrix.h"

namespace {

// Times curve evaluation and 4x4 matrix products in the engine and in Eigen on equal inputs, then
// prints the ratios. The curve benchmarks share the keys and positions that Data creates once from
// a fixed seed. The two matrix benchmarks seed their own generators alike and draw in the same
// order, so their pools match. CRatioReporter collects the times while the benchmarks run, so main
// calls PrintRatios only after they have finished.
constexpr int kKeys = 1000;
constexpr int kPositions = 1000000;
constexpr int kProducts = 1000000;
// Has to stay a power of two, because the products wrap their indexes with & (kPool - 1).
constexpr int kPool = 4096;  // matrices in the cache; the products cycle through them

struct SCurveData {
  std::vector<double> times, values, positions, sorted;
  SCurveData() {
    std::mt19937_64 rng(1000);
    std::uniform_real_distribution<double> step(0.5, 1.5), value(-10, 10);
    double t = 0;
    for (int i = 0; i < kKeys; ++i) {
      // The first key is at 0, and each step is at least 0.5, so the times strictly ascend.
      times.push_back(t);
      values.push_back(value(rng));
      t += step(rng);
    }
    // Positions stay between the first and the last key, so evaluation outside the curve is not
    // part of the measurement.
    std::uniform_real_distribution<double> at(times.front(), times.back());
    for (int i = 0; i < kPositions; ++i) positions.push_back(at(rng));
    // The same positions in another order, so the random and sorted benchmarks differ only in how
    // they move over the keys.
    sorted = positions;
    std::sort(sorted.begin(), sorted.end());
  }
};

const SCurveData& Data() {
  static const SCurveData data;
  return data;
}

void CurveTinctor(benchmark::State& state, u32 mode) {
  const SCurveData& d = Data();
  CMvAnimation a(mode, CMvAnimation::kHold);
  for (int i = 0; i < kKeys; ++i) a.SetKey(d.values[i], d.times[i], true);
  for (auto _ : state) {
    double sum = 0;
    // The sum uses each result, which keeps the compiler from dropping the calls.
    for (double x : d.positions) sum += a.Evaluate(x);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPositions);
}

// The same curve over the positions in ascending order, as a table's sample
// axis is evaluated: EvaluateMany walks the keys.
void CurveTinctorSorted(benchmark::State& state) {
  const SCurveData& d = Data();
  CMvAnimation a(CMvAnimation::kCubic, CMvAnimation::kHold);
  for (int i = 0; i < kKeys; ++i) a.SetKey(d.values[i], d.times[i], true);
  std::vector<double> out(d.sorted.size());
  for (auto _ : state) {
    a.EvaluateMany(d.sorted.data(), out.data(), u32(out.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPositions);
}

// Eigen's interpolating cubic spline through the same keys, its parameter
// being the key time mapped onto [0, 1].
void CurveEigen(benchmark::State& state, bool sorted) {
  const SCurveData& d = Data();
  using Spline = Eigen::Spline<double, 1, 3>;
  Eigen::RowVectorXd values(kKeys), knots(kKeys);
  // Maps the first key to 0 and the last to 1; with a span of 1000, a key 250 after the first
  // lands on 0.25.
  const double t0 = d.times.front(), span = d.times.back() - t0;
  for (int i = 0; i < kKeys; ++i) {
    values(i) = d.values[i];
    knots(i) = (d.times[i] - t0) / span;
  }
  // Fitting happens before the timed loop, just as the engine's keys are set before its loop.
  const Spline spline = Eigen::SplineFitting<Spline>::Interpolate(values, 3, knots);
  std::vector<double> u;
  // Positions get the same mapping as the knots, and get it here, so that the loop below times
  // spline evaluation alone.
  for (double x : sorted ? d.sorted : d.positions) u.push_back((x - t0) / span);
  for (auto _ : state) {
    double sum = 0;
    for (double p : u) sum += spline(p)(0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPositions);
}

// Takes the generator by reference, so a second pool continues the sequence instead of repeating
// the first.
template <class M>
std::vector<M> RandomPool(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> d(-2, 2);
  std::vector<M> pool(kPool);
  for (M& m : pool)
    for (int i = 0; i < 16; ++i) m.m[i] = d(rng);
  return pool;
}

void MatrixTinctor(benchmark::State& state) {
  std::mt19937_64 rng(4);
  // a is initialised before b and uses up the first 4096 * 16 = 65,536 numbers; MatrixEigen relies
  // on this order.
  const std::vector<CMv4x4Matrix> a = RandomPool<CMv4x4Matrix>(rng), b = RandomPool<CMv4x4Matrix>(rng);
  std::vector<CMv4x4Matrix> c(kPool);
  for (auto _ : state) {
    for (int i = 0; i < kProducts; ++i) {
      // k runs through the pool again and again. As 7 is odd, k * 7 wrapped to the pool reaches
      // each b once per round; k = 600 gives 4200 & 4095 = 104.
      const int k = i & (kPool - 1);
      CMv4x4Matrix::Product(a[k], c[k], b[(k * 7) & (kPool - 1)]);
    }
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kProducts);
}

void MatrixEigen(benchmark::State& state) {
  std::mt19937_64 rng(4);
  using M = Eigen::Matrix4d;
  std::vector<M, Eigen::aligned_allocator<M>> a(kPool), b(kPool), c(kPool);
  std::uniform_real_distribution<double> d(-2, 2);
  // Fills a completely before b, so equal storage positions hold the same numbers as in
  // MatrixTinctor.
  for (auto* pool : {&a, &b})
    for (M& m : *pool)
      for (int i = 0; i < 16; ++i) m.data()[i] = d(rng);
  for (auto _ : state) {
    for (int i = 0; i < kProducts; ++i) {
      // c shares no storage with a or b, which is what allows noalias to write the product without
      // a temporary.
      const int k = i & (kPool - 1);
      // The same product: b x a applies a first, as Product(a, r, b) does.
      c[k].noalias() = b[(k * 7) & (kPool - 1)] * a[k];
    }
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kProducts);
}

// The capture name becomes part of the benchmark's name, as in CurveTinctor/cubic. PrintRatios
// looks times up by these names, so both places must change together.
BENCHMARK_CAPTURE(CurveTinctor, cubic, CMvAnimation::kCubic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CurveTinctor, finite_diff, CMvAnimation::kFiniteDiff)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CurveTinctor, linear, CMvAnimation::kLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(CurveTinctorSorted)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CurveEigen, random, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CurveEigen, sorted, true)->Unit(benchmark::kMillisecond);
BENCHMARK(MatrixTinctor)->Unit(benchmark::kMillisecond);
BENCHMARK(MatrixEigen)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration for the closing ratios.
class CRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // A later entry of the same name replaces the earlier one, so with repetitions a mean reported
    // after the single runs is the value kept.
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean")
        m_times[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
            r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    auto ratio = [this](const char* ours, const char* eigen) {
      auto o = m_times.find(ours), e = m_times.find(eigen);
      // A benchmark left out by a filter has no time, and its ratio is skipped.
      if (o == m_times.end() || e == m_times.end()) return;
      // 30 ms against 40 ms prints 0.750. Both times must be in the same unit, which holds as all
      // are registered in milliseconds.
      std::printf("ratio vs Eigen, %-24s %.3f\n", ours, o->second / e->second);
    };
    ratio("CurveTinctor/cubic", "CurveEigen/random");
    ratio("CurveTinctor/finite_diff", "CurveEigen/random");
    ratio("CurveTinctor/linear", "CurveEigen/random");
    ratio("CurveTinctorSorted", "CurveEigen/sorted");
    ratio("MatrixTinctor", "MatrixEigen");
  }

 private:
  std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
  // Initialize removes the flags it knows from argv, so whatever is left counts as unrecognised
  // and ends the program with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
