// Copy and fill kernels against memcpy and memset in the same run, plus the
// byte swaps, each variant the processor can run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tinctor/kernels/byteorder.h"
#include "tinctor/kernels/cpu_features.h"
#include "tinctor/kernels/memory.h"
#include "tinctor/kernels/registry.h"

using namespace Tinctor;

namespace {

struct Buffers {
  explicit Buffers(std::size_t bytes)
      : dst(static_cast<std::uint8_t*>(std::aligned_alloc(64, bytes + 64))),
        src(static_cast<std::uint8_t*>(std::aligned_alloc(64, bytes + 64))) {
    std::memset(src, 0x5A, bytes + 64);
    std::memset(dst, 0, bytes + 64);
  }
  ~Buffers() {
    std::free(dst);
    std::free(src);
  }
  std::uint8_t* dst;
  std::uint8_t* src;
};

// range(0): bytes; range(1): misalignment of dst (src is one byte further).
void BM_memcpy(benchmark::State& st) {
  const std::size_t n = st.range(0), mis = st.range(1);
  Buffers b(n);
  for (auto _ : st) {
    std::memcpy(b.dst + mis, b.src + mis + (mis ? 1 : 0), n);
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(st.iterations() * n);
}

void BM_CopyBlock(benchmark::State& st, CopyBlockFn fn) {
  const std::size_t n = st.range(0), mis = st.range(1);
  Buffers b(n);
  for (auto _ : st) {
    fn(b.dst + mis, b.src + mis + (mis ? 1 : 0), n);
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(st.iterations() * n);
}

void BM_memset32(benchmark::State& st) {
  const std::size_t n = st.range(0), mis = st.range(1);
  Buffers b(n);
  for (auto _ : st) {
    std::memset(b.dst + mis, 0x7F, n);  // a byte value: memset cannot fill a 32-bit pattern
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(st.iterations() * n);
}

void BM_FillBlock(benchmark::State& st, FillBlockFn fn) {
  const std::size_t n = st.range(0), mis = st.range(1);
  Buffers b(n);
  for (auto _ : st) {
    fn(reinterpret_cast<std::uint32_t*>(b.dst + mis), 0x7F7F7F7Fu, n / 4);
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(st.iterations() * n);
}

void BM_Swap(benchmark::State& st, SwapBytesFn fn, const std::uint8_t* mask) {
  const std::size_t n = st.range(0);
  Buffers b(n);
  for (auto _ : st) {
    fn(b.dst, b.src, static_cast<std::uint32_t>(n / 4), mask);
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(st.iterations() * n);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (long bytes : {256L, 4096L, 65536L, 1L << 20, 16L << 20})
    for (long mis : {0L, 4L}) b->Args({bytes, mis});
}

void SwapSizes(benchmark::internal::Benchmark* b) {
  for (long bytes : {4096L, 1L << 20}) b->Args({bytes});
}

void Register() {
  const std::uint8_t* have = GetCpuState().detectedFeatures[0];
  benchmark::RegisterBenchmark("memcpy", BM_memcpy)->Apply(Sizes);
  benchmark::RegisterBenchmark("memset", BM_memset32)->Apply(Sizes);
  for (const SKernelVariant& v : KernelVariants()) {
    if (!CanRun(v, have)) continue;
    switch (v.family) {
      case KernelFamily::CopyBlock:
        benchmark::RegisterBenchmark(v.name, BM_CopyBlock, v.AsCopyBlock())->Apply(Sizes);
        break;
      case KernelFamily::FillBlock:
        benchmark::RegisterBenchmark(v.name, BM_FillBlock, v.AsFillBlock())->Apply(Sizes);
        break;
      case KernelFamily::SwapShuffle:
      case KernelFamily::SwapBytes32:
        if (v.alignment <= 32)
          benchmark::RegisterBenchmark(v.name, BM_Swap, v.AsSwapBytes(), kSwapMask32)->Apply(SwapSizes);
        break;
      default:
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
