// Big-integer multiply, divide and modular power beside GMP: each engine
// benchmark runs GMP on the same operands and reports "ratio_vs_gmp"
// (engine time / GMP time).
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <chrono>
#include <random>
#include <vector>

#include "tinctor/bigint/MvHugeInteger.h"

namespace {

// Draws one random bit for each position below the top, then forces the top bit on, so the value
// is exactly `bits` long. `bits` must be at least 1, since bits - 1 wraps at 0.
CMvHugeInteger RandomOf(u32 bits, std::mt19937& rng) {
  CMvHugeInteger r;
  for (u32 i = 0; i + 1 < bits; ++i)
    if (rng() & 1) r.SetBit(i, true);
  r.SetBit(bits - 1, true);
  return r;
}

// Word 0 is the least significant, hence order -1 with 4-byte words in native byte order. One word
// past WordCount() is read too and has to come back as 0.
void ToMpz(mpz_t out, const CMvHugeInteger& x) {
  std::vector<u32> w(x.WordCount() + 1);
  for (u32 i = 0; i < w.size(); ++i) w[i] = x.GetWord(i);
  mpz_import(out, w.size(), -1, 4, 0, 0, w.data());
}

template <typename F>
double SecondsPerCall(F&& f, int calls) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / calls;
}

enum Op { kMultiply, kDivide, kPowerMod };

void Run(benchmark::State& state, Op op) {
  const u32 bits = u32(state.range(0));
  std::mt19937 rng(bits);
  // The dividend is twice as wide as the divisor: at 1024, a 2048-bit number over a 1024-bit one
  // gives a quotient of 1024 or 1025 bits.
  CMvHugeInteger a = RandomOf(op == kDivide ? 2 * bits : bits, rng);
  CMvHugeInteger b = RandomOf(bits, rng);
  CMvHugeInteger m = RandomOf(bits, rng);
  // An odd modulus lets mpz_powm use Montgomery reduction.
  m.SetBit(0, true);
  mpz_t ga, gb, gm, gr, gq;
  mpz_inits(ga, gb, gm, gr, gq, nullptr);
  ToMpz(ga, a);
  ToMpz(gb, b);
  ToMpz(gm, m);
  auto engine = [&] {
    switch (op) {
      case kMultiply: benchmark::DoNotOptimize(a * b); break;
      case kDivide: benchmark::DoNotOptimize(a / b); break;
      case kPowerMod: benchmark::DoNotOptimize(CMvHugeInteger::PowerMod(b, a, m)); break;
    }
  };
  auto gmp = [&] {
    switch (op) {
      case kMultiply: mpz_mul(gr, ga, gb); break;
      // Both operands are positive, so rounding down equals truncation.
      case kDivide: mpz_fdiv_q(gq, ga, gb); break;
      case kPowerMod: mpz_powm(gr, gb, ga, gm); break;
    }
    benchmark::ClobberMemory();
  };
  double engineTotal = 0;
  u64 n = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    engine();
    // The engine's time is summed here by hand because the ratio needs it as a plain number; GMP
    // runs after the loop, outside the benchmark's reported time.
    engineTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++n;
  }
  const int calls = op == kPowerMod ? 20 : 2000;
  const double gmpTime = SecondsPerCall(gmp, calls);
  state.counters["gmp_us"] = gmpTime * 1e6;
  state.counters["ratio_vs_gmp"] = (engineTotal / double(n)) / gmpTime;
  mpz_clears(ga, gb, gm, gr, gq, nullptr);
}

void BM_Multiply(benchmark::State& s) { Run(s, kMultiply); }
void BM_Divide(benchmark::State& s) { Run(s, kDivide); }
void BM_PowerMod(benchmark::State& s) { Run(s, kPowerMod); }

BENCHMARK(BM_Multiply)->Arg(256)->Arg(1024)->Arg(4096);
BENCHMARK(BM_Divide)->Arg(256)->Arg(1024)->Arg(4096);
BENCHMARK(BM_PowerMod)->Arg(256)->Arg(1024)->Arg(2048);

}  // namespace

BENCHMARK_MAIN();
