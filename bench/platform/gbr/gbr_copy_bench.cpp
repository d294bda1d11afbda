// The queue's host-to-device copy of 64 MiB beside a bare clEnqueueWriteBuffer
// on the same context and buffer, in the same run; the ratio is printed.
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gbr/GpuBedrock.h"

namespace {

// Compares the library queue's copy of a 64 MiB host block with a direct OpenCL write to the same
// buffer. Both benchmarks share one Fixture, created on first use, and each leaves its mean time
// in a global. After the runs main divides the two and prints the ratio.
constexpr size_t kBytes = size_t(64) << 20;

struct Fixture {
  // Members are initialized in the order they are declared, so device must stay ahead of buffer,
  // which allocates from it. Without a device buffer stays 0, and both benchmarks take that as the
  // sign to skip.
  GBR::DeviceRef device = GBR::CreateOpenCLDevice(1);
  std::vector<unsigned char> host = std::vector<unsigned char>(kBytes, 0x5a);
  GBR::u64 buffer = device ? device->Memory()->Allocate(kBytes, 0) : 0;
};
Fixture& F() {
  static Fixture f;
  return f;
}

// Mean seconds per copy. The library may call a benchmark several times with growing iteration
// counts, and the last call's mean stays. A skipped or filtered benchmark leaves 0, in which case
// main prints no ratio.
double g_queue = 0, g_bare = 0;

void BM_QueueCopy64MiB(benchmark::State& state) {
  if (!F().buffer) return state.SkipWithError("no OpenCL driver");
  auto q = F().device->Queue();
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    q->CopyHostToDevice(F().host.data(), F().buffer, kBytes, 0, 1);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  g_queue = total / double(state.iterations());
  state.SetBytesProcessed(state.iterations() * std::int64_t(kBytes));
}

void BM_BareClEnqueueWriteBuffer64MiB(benchmark::State& state) {
  if (!F().buffer) return state.SkipWithError("no OpenCL driver");
  auto q = static_cast<cl_command_queue>(F().device->Queue()->NativeHandle());
  auto mem = reinterpret_cast<cl_mem>(F().buffer);
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    // CL_TRUE makes the call block until the host data has been read, so the clock doesn't just
    // measure the queuing.
    clEnqueueWriteBuffer(q, mem, CL_TRUE, 0, kBytes, F().host.data(), 0, nullptr, nullptr);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  g_bare = total / double(state.iterations());
  state.SetBytesProcessed(state.iterations() * std::int64_t(kBytes));
}

BENCHMARK(BM_BareClEnqueueWriteBuffer64MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueueCopy64MiB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (g_queue > 0 && g_bare > 0)
    std::printf("queue copy / bare clEnqueueWriteBuffer (64 MiB): %.3f (target <= 1.1)\n", g_queue / g_bare);
  benchmark::Shutdown();
  return 0;
}
