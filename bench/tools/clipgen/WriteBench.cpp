// How long writing whole clips and single RAW payloads takes.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "clipgen/Essence.h"
#include "clipgen/Options.h"
#include "clipgen/Writer.h"

namespace {

// Times the writing of a complete 48-frame clip, with the options parsed from the same kind of
// argument list a command line gives. Each iteration writes to the same path, and the sizes
// reported in the returned manifest add up to the throughput. The clip and its manifest are
// removed after the last one. BM_BuildPayload4k measures a single frame's payload without any
// file.
void WriteClip48(benchmark::State& state, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"--frames", "48", "--channels", "8", "-o",
                                   std::string(CLIPGEN_BENCH_DIR) + "/bench.mxf"};
  args.insert(args.end(), extra.begin(), extra.end());
  clipgen::Options o;
  std::string error;
  bool help = false;
  if (!clipgen::ParseOptions(args, o, error, help)) {
    state.SkipWithError(error.c_str());
    return;
  }
  uint64_t bytes = 0;
  for (auto _ : state) {
    auto m = clipgen::WriteClip(o);
    bytes += m["file_size"].get<uint64_t>();
  }
  state.SetBytesProcessed(int64_t(bytes));
  std::filesystem::remove(o.output);
  std::filesystem::remove(o.ManifestPath());
}

void BM_Write4k48Frames16Bit(benchmark::State& state) { WriteClip48(state, {}); }
void BM_Write4k48Frames12Packed(benchmark::State& state) {
  WriteClip48(state, {"--sample-bits", "12", "--packing", "12p"});
}

void BM_BuildPayload4k(benchmark::State& state) {
  clipgen::PictureFormat f;
  f.width = 4096;
  f.height = 2160;
  f.bits = state.range(0) ? 12 : 16;
  f.packed = state.range(0) != 0;
  // One buffer serves all iterations, while the frame number goes up each time, so successive
  // payloads are built for different frames.
  std::vector<uint8_t> out;
  uint32_t frame = 0;
  for (auto _ : state) {
    clipgen::BuildPayload(f, frame++, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * clipgen::PayloadSize(f)));
}

}  // namespace

// A fixed count of three keeps the run to 144 frames instead of letting the library choose.
BENCHMARK(BM_Write4k48Frames16Bit)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Write4k48Frames12Packed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildPayload4k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
