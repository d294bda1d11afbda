// Index lookups, string appends and CRC-32 throughput (zlib in the same run).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "tinctor/foundation/MvCheckSum.h"
#include "tinctor/foundation/MvIndex.h"
#include "tinctor/foundation/MvString.h"

namespace {

// Names differ only in their number, so n keys are n distinct strings, from Setting0 to
// Setting(n-1).
std::vector<CMvString> Keys(int n) {
  std::vector<CMvString> keys;
  for (int i = 0; i < n; ++i) {
    CMvString k;
    k.Format("ColorTransforms.Setting%d.Value", i);
    keys.push_back(k);
  }
  return keys;
}

void BM_IndexFind(benchmark::State& state) {
  int n = int(state.range(0));
  std::vector<CMvString> keys = Keys(n);
  CMvIndex<CMvString, 0> index(128, 128);
  // The stored pointers lead into keys, so that vector must not grow or go away while the index is
  // in use.
  for (auto& k : keys) index.Set(k, &k);
  std::vector<CMvString> lookups;
  // A fixed seed picks the same lookups in each run, so timings can be compared.
  std::mt19937 gen(1);
  for (int i = 0; i < 1024; ++i) {
    CMvString k = keys[gen() % n];
    k.MakeUpper();  // lookups without regard to case
    lookups.push_back(k);
  }
  size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the cursor round the 1024 prepared lookups: 1023 is followed by 0. It works
    // only while their count is a power of two that matches the mask.
    benchmark::DoNotOptimize(index.Find(lookups[i++ & 1023]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IndexFind)->Arg(16)->Arg(1024)->Arg(65536);

void BM_IndexFindMissing(benchmark::State& state) {
  std::vector<CMvString> keys = Keys(1024);
  CMvIndex<CMvString, 0> index(128, 128);
  for (auto& k : keys) index.Set(k, &k);
  // Each stored key begins with "ColorTransforms.", so this one is never found.
  CMvString missing("Application.TransformationWidget.Scale");
  for (auto _ : state) benchmark::DoNotOptimize(index.Find(missing));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IndexFindMissing);

void BM_StringAppend(benchmark::State& state) {
  const char* piece = "<Value>\"0.25\"</Value>\n";
  int pieces = int(state.range(0));
  for (auto _ : state) {
    CMvString s;
    for (int i = 0; i < pieces; ++i) s.Append(piece);
    benchmark::DoNotOptimize(s.GetText());
  }
  // 22 is the length of piece, newline included, so 16 pieces count as 352 bytes. Change both
  // together.
  state.SetBytesProcessed(state.iterations() * pieces * 22);
}
BENCHMARK(BM_StringAppend)->Arg(16)->Arg(4096);

void BM_StringAppendChar(benchmark::State& state) {
  for (auto _ : state) {
    CMvString s;
    for (int i = 0; i < 4096; ++i) s += 'x';
    benchmark::DoNotOptimize(s.GetText());
  }
  state.SetBytesProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_StringAppendChar);

// The fixed seed gives both CRC benchmarks the same bytes for the same size.
std::vector<u8> Data(size_t n) {
  std::vector<u8> d(n);
  std::mt19937 gen(2);
  for (auto& b : d) b = u8(gen());
  return d;
}

void BM_Crc32Engine(benchmark::State& state) {
  std::vector<u8> d = Data(size_t(state.range(0)));
  for (auto _ : state) {
    // A new checksum each time keeps one iteration's state out of the next.
    CMvCRC32CheckSum c;
    c.Add(d.data(), u32(d.size()));
    benchmark::DoNotOptimize(c.GetValue());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Crc32Engine)->Arg(32)->Arg(4096)->Arg(1 << 20);

void BM_Crc32Zlib(benchmark::State& state) {
  std::vector<u8> d = Data(size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0L, d.data(), uInt(d.size())));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
// Keep these sizes equal to those of BM_Crc32Engine, or the two results no longer pair up.
BENCHMARK(BM_Crc32Zlib)->Arg(32)->Arg(4096)->Arg(1 << 20);

void BM_NameHash(benchmark::State& state) {
  CMvString name("ColorTransforms.LUTPath1");
  for (auto _ : state) benchmark::DoNotOptimize(name.GetHash(true));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NameHash);

}  // namespace

BENCHMARK_MAIN();
