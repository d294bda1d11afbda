// Every memory and byte-order kernel variant this processor can run, at
// 4 KiB, 1 MiB, 16 MiB and 64 MiB, aligned and (where the variant allows it)
// misaligned, each measured beside memcpy or memset in the same run on the
// same buffers. The counter "vs_memcpy" or "vs_memset" is the kernel's
// throughput over the reference's: 1 is as fast, 0.5 half as fast.
//
// Bytes counted are the bytes a kernel writes; the reference writes as many
// (copies and swaps from the source buffer, in-place kernels too: they read
// what they write). The doubling copy reads half of them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tinctor/kernels/byteorder.h"
#include "tinctor/kernels/cpu_features.h"
#include "tinctor/kernels/memory.h"
#include "tinctor/kernels/registry.h"

using namespace Tinctor;

namespace {

// Misaligned runs put dst 4 bytes and src 8 bytes past a 64-byte boundary:
// neither is 16-byte aligned, nor can they be aligned together.
constexpr std::size_t kDstMisalign = 4;
constexpr std::size_t kSrcMisalign = 8;

struct Buffers {
  Buffers(std::size_t bytes, bool misaligned)
      : dstBlock(static_cast<std::uint8_t*>(std::aligned_alloc(64, bytes + 64))),
        srcBlock(static_cast<std::uint8_t*>(std::aligned_alloc(64, bytes + 64))),
        dst(dstBlock + (misaligned ? kDstMisalign : 0)),
        src(srcBlock + (misaligned ? kSrcMisalign : 0)) {
    for (std::size_t i = 0; i < bytes + 64; ++i) srcBlock[i] = static_cast<std::uint8_t>(i * 7 + 3);
    std::memset(dstBlock, 0, bytes + 64);  // touch every page before timing
  }
  ~Buffers() {
    std::free(dstBlock);
    std::free(srcBlock);
  }
  Buffers(const Buffers&) = delete;
  Buffers& operator=(const Buffers&) = delete;
  std::uint8_t* dstBlock;
  std::uint8_t* srcBlock;
  std::uint8_t* dst;
  std::uint8_t* src;
};

enum class Reference { Memcpy, Memset };

void RunReference(Reference ref, Buffers& b, std::size_t n) {
  if (ref == Reference::Memcpy) std::memcpy(b.dst, b.src, n);
  else std::memset(b.dst, 0x7F, n);
  benchmark::ClobberMemory();
}

// The kernel loop under the framework's timing, then the reference as many
// times on the same buffers; both timed by the same clock for the ratio.
template <class Kernel>
void Measure(benchmark::State& st, Reference ref, Kernel&& kernel) {
  const std::size_t n = static_cast<std::size_t>(st.range(0));
  Buffers b(n, st.range(1) != 0);
  RunReference(ref, b, n);  // warm both paths once
  kernel(b, n);
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (auto _ : st) {
    kernel(b, n);
    benchmark::ClobberMemory();
  }
  const double kernelSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto refStart = Clock::now();
  for (benchmark::IterationCount i = 0; i < st.iterations(); ++i) RunReference(ref, b, n);
  const double refSeconds = std::chrono::duration<double>(Clock::now() - refStart).count();
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * n));
  st.counters[ref == Reference::Memcpy ? "vs_memcpy" : "vs_memset"] = kernelSeconds > 0 ? refSeconds / kernelSeconds : 0;
}

void BM_Reference(benchmark::State& st, Reference ref) {
  const std::size_t n = static_cast<std::size_t>(st.range(0));
  Buffers b(n, st.range(1) != 0);
  for (auto _ : st) RunReference(ref, b, n);
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * n));
}

// Mirror blocks: 8 pixels of 4 bytes, 4 of 8, 4 of 16.
std::size_t MirrorBlockBytes(KernelFamily f) { return f == KernelFamily::MirrorRow128 ? 64 : 32; }
std::size_t MirrorPixelBytes(KernelFamily f) {
  return f == KernelFamily::MirrorRow32 ? 4 : f == KernelFamily::MirrorRow64 ? 8 : 16;
}

void BM_Variant(benchmark::State& st, const SKernelVariant* v, const std::uint8_t* mask) {
  switch (v->family) {
    case KernelFamily::CopyBlock:
      Measure(st, Reference::Memcpy, [fn = v->AsCopyBlock()](Buffers& b, std::size_t n) { fn(b.dst, b.src, n); });
      break;
    case KernelFamily::CopyDoubling32:
      Measure(st, Reference::Memcpy, [fn = v->AsCopyDoubling32()](Buffers& b, std::size_t n) {
        fn(reinterpret_cast<std::uint32_t*>(b.dst), reinterpret_cast<const std::uint32_t*>(b.src), n / 2);
      });
      break;
    case KernelFamily::FillBlock:
      Measure(st, Reference::Memset, [fn = v->AsFillBlock()](Buffers& b, std::size_t n) {
        fn(reinterpret_cast<std::uint32_t*>(b.dst), 0x7F7F7F7Fu, n / 4);
      });
      break;
    case KernelFamily::FillPattern48:
      // 96 bytes a block: the benchmark's sizes are not multiples, so the
      // last partial block is left out of the kernel and the reference alike.
      Measure(st, Reference::Memset, [fn = v->AsFillPattern48()](Buffers& b, std::size_t n) {
        alignas(16) static const std::uint8_t pattern[48] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        fn(b.dst, pattern, n / 96);
      });
      break;
    case KernelFamily::LerpFloat4:
      Measure(st, Reference::Memcpy, [fn = v->AsLerpFloat4()](Buffers& b, std::size_t n) {
        const float t = 0.5f;
        fn(reinterpret_cast<float*>(b.dst), reinterpret_cast<const float*>(b.src), static_cast<std::uint32_t>(n / 4), &t);
      });
      break;
    case KernelFamily::MirrorRow32:
    case KernelFamily::MirrorRow64:
    case KernelFamily::MirrorRow128:
      Measure(st, Reference::Memcpy, [fn = v->AsMirrorRow(), block = MirrorBlockBytes(v->family),
                                      pixel = MirrorPixelBytes(v->family)](Buffers& b, std::size_t n) {
        fn(b.dst, b.dst + n - block, static_cast<std::uint32_t>(n / pixel));
      });
      break;
    case KernelFamily::SwapShuffle:
    case KernelFamily::SwapBytes16:
    case KernelFamily::SwapBytes32:
      Measure(st, Reference::Memcpy, [fn = v->AsSwapBytes(), mask](Buffers& b, std::size_t n) {
        fn(b.dst, b.src, static_cast<std::uint32_t>(n / 4), mask);
      });
      break;
    default:
      // The pixel families have their own benchmark program.
      st.SkipWithError("not a memory or byte-order kernel");
      break;
  }
}

bool IsMemoryFamily(KernelFamily f) {
  switch (f) {
    case KernelFamily::CopyBlock:
    case KernelFamily::CopyDoubling32:
    case KernelFamily::FillBlock:
    case KernelFamily::FillPattern48:
    case KernelFamily::LerpFloat4:
    case KernelFamily::MirrorRow32:
    case KernelFamily::MirrorRow64:
    case KernelFamily::MirrorRow128:
    case KernelFamily::SwapShuffle:
    case KernelFamily::SwapBytes16:
    case KernelFamily::SwapBytes32:
      return true;
    default:
      return false;
  }
}

constexpr long kSizes[] = {4L << 10, 1L << 20, 16L << 20, 64L << 20};

void Sizes(benchmark::internal::Benchmark* b, bool misalignedToo) {
  for (long bytes : kSizes) {
    b->Args({bytes, 0});
    if (misalignedToo) b->Args({bytes, 1});
  }
  b->ArgNames({"bytes", "misaligned"});
  b->MinTime(0.2);
}

void Register() {
  const std::uint8_t* have = GetCpuState().detectedFeatures[0];
  Sizes(benchmark::RegisterBenchmark("memcpy", BM_Reference, Reference::Memcpy), true);
  Sizes(benchmark::RegisterBenchmark("memset", BM_Reference, Reference::Memset), true);
  for (const SKernelVariant& v : KernelVariants()) {
    if (!CanRun(v, have) || !IsMemoryFamily(v.family)) continue;
    const bool misalignedToo = v.alignment == 1;
    auto add = [&](const std::string& name, const std::uint8_t* mask) {
      Sizes(benchmark::RegisterBenchmark(name.c_str(), BM_Variant, &v, mask), misalignedToo);
    };
    switch (v.family) {
      case KernelFamily::SwapShuffle:
        // The callers' two masks: 16-bit and 32-bit units.
        add(std::string(v.name) + "/swap16", kSwapMask16);
        add(std::string(v.name) + "/swap32", kSwapMask32);
        break;
      case KernelFamily::SwapBytes16:
        add(v.name, kSwapMask16);
        break;
      default:
        add(v.name, kSwapMask32);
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
