// Unbuffered file reads beside dd with O_DIRECT, and the heap's reallocation
// of large blocks beside glibc malloc/free, each measured in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tinctor/foundation/MvFile.h"
#include "tinctor/foundation/MvHeap.h"
#include "tinctor/foundation/MvHeapBuffer.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

constexpr u64 kFileBytes = 256ull << 20;

// A 256 MiB file of varied bytes, made once per run in TINCTOR_BENCH_DIR
// (else /tmp) and removed at exit.
const std::string& BenchFile() {
  static std::string path;
  if (!path.empty()) return path;
  const char* dir = getenv("TINCTOR_BENCH_DIR");
  std::string pattern = std::string(dir ? dir : "/tmp") + "/tinctor-read-bench-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  int fd = mkstemp(name.data());
  if (fd < 0) return path;
  std::vector<u8> chunk(1 << 20);
  u32 x = 12345;
  for (u64 done = 0; done < kFileBytes; done += chunk.size()) {
    for (auto& b : chunk) b = static_cast<u8>((x = x * 1664525u + 1013904223u) >> 24);
    if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) break;
  }
  fsync(fd);
  close(fd);
  path = name.data();
  std::atexit([] { unlink(path.c_str()); });
  return path;
}

// Seconds dd takes to read the file with O_DIRECT in 16 MiB blocks.
double DdSeconds(const std::string& file) {
  std::string cmd = "dd if='" + file + "' of=/dev/null iflag=direct bs=16M status=none";
  Clock::time_point a = Clock::now();
  int rc = std::system(cmd.c_str());
  Clock::time_point b = Clock::now();
  return rc == 0 ? Seconds(a, b) : -1;
}

void BM_UnbufferedReadVsDd(benchmark::State& state) {
  const std::string& file = BenchFile();
  if (file.empty()) {
    state.SkipWithError("cannot make the bench file");
    return;
  }
  CMvFile probe;
  if (!probe.Open(file.c_str(), 0, 0, true) || !probe.IsUnbuffered()) {
    state.SkipWithError("no O_DIRECT in the bench folder");
    return;
  }
  Tinctor::CMvHeapBuffer buffer(probe.GetBufferSizeFor(kFileBytes));
  buffer.AlignForFile(&probe);
  probe.Close();
  double ours = 0, dd = 0;
  for (auto _ : state) {
    Clock::time_point a = Clock::now();
    CMvFile f;
    f.Open(file.c_str(), 0, 0, true);
    u64 n = f.Read(buffer.data, kFileBytes);
    Clock::time_point b = Clock::now();
    if (n != kFileBytes) {
      state.SkipWithError("short read");
      return;
    }
    double s = Seconds(a, b);
    state.SetIterationTime(s);
    ours += s;
    double d = DdSeconds(file);
    if (d < 0) {
      state.SkipWithError("dd failed");
      return;
    }
    dd += d;
  }
  double mib = double(kFileBytes) / (1 << 20) * double(state.iterations());
  state.counters["MiB/s"] = mib / ours;
  state.counters["dd MiB/s"] = mib / dd;
  state.counters["ratio vs dd"] = dd / ours;  // above 1: faster than dd
  state.SetBytesProcessed(int64_t(kFileBytes) * state.iterations());
}
BENCHMARK(BM_UnbufferedReadVsDd)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

// Sizes from 8 MiB to 130 MiB; each is asked for once per cycle.
std::vector<u64> BlockSizes() {
  std::vector<u64> sizes;
  for (u64 mib : {8, 16, 32, 48, 64, 96, 128, 130}) sizes.push_back(mib << 20);
  return sizes;
}

// range(0): 0 the heap's default budget (every block goes back), 1 a budget
// that keeps blocks cached. range(1): touch every page of each block.
void BM_HeapReallocateVsMalloc(benchmark::State& state) {
  const bool cached = state.range(0) != 0;
  const bool touch = state.range(1) != 0;
  const std::vector<u64> sizes = BlockSizes();
  Tinctor::CMvHeap heap;
  heap.SetBudget(cached ? (64ull << 30) : 0);
  const long page = sysconf(_SC_PAGESIZE);
  auto use = [&](void* p, u64 n) {
    u8* b = static_cast<u8*>(p);
    if (touch)
      for (u64 i = 0; i < n; i += static_cast<u64>(page)) b[i] = 1;
    else
      b[0] = 1;
    benchmark::DoNotOptimize(b);
  };
  double ours = 0, theirs = 0;
  void* held = nullptr;
  for (auto _ : state) {
    Clock::time_point a = Clock::now();
    for (u64 n : sizes) {
      held = heap.Reallocate(held, n, false);
      use(held, n);
      heap.Free(held);
      held = nullptr;
    }
    Clock::time_point b = Clock::now();
    for (u64 n : sizes) {
      void* p = std::malloc(n);
      use(p, n);
      std::free(p);
    }
    Clock::time_point c = Clock::now();
    state.SetIterationTime(Seconds(a, b));
    ours += Seconds(a, b);
    theirs += Seconds(b, c);
  }
  double blocks = double(sizes.size()) * double(state.iterations());
  state.counters["us/block"] = ours / blocks * 1e6;
  state.counters["malloc us/block"] = theirs / blocks * 1e6;
  state.counters["ratio vs malloc"] = theirs / ours;  // above 1: faster than malloc/free
}
BENCHMARK(BM_HeapReallocateVsMalloc)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"cached", "touch"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
