// Float-to-8-bit conversion of whole frames, as every developed frame takes it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "imaging/PixelForge.h"

namespace {

// Times PXR_Convert on whole four-channel float frames, written either as 4-byte pixels or as
// 16-byte float pixels, depending on the third argument. Both buffers are allocated and the source
// is filled before the timed loop.
void BM_PXR_Convert(benchmark::State& state) {
    const auto w = static_cast<std::uint32_t>(state.range(0));
    const auto h = static_cast<std::uint32_t>(state.range(1));
    const bool toBytes = state.range(2) != 0;
    std::vector<float> src(std::size_t(w) * h * 4);
    // The values run from -0.01 to 1.01, so some samples lie just outside 0 to 1 at both ends.
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = float(i % 1021) / 1000.0f - 0.01f;
    const std::int32_t dstRow = static_cast<std::int32_t>(w * (toBytes ? 4 : 16));
    std::vector<std::uint8_t> dst(std::size_t(dstRow) * h);
    for (auto _ : state) {
        const auto r = PXR_Convert(src.data(), static_cast<std::int32_t>(w * 16), 12, dst.data(), dstRow,
                                   toBytes ? 10 : 12, w, h, 4);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(w) * h);
    // Bytes are counted on the source side, 16 a pixel, so both output formats are rated alike.
    state.SetBytesProcessed(state.iterations() * std::int64_t(w) * h * 16);
}

BENCHMARK(BM_PXR_Convert)
    ->ArgNames({"w", "h", "to8"})
    ->Args({4096, 2160, 1})
    ->Args({2048, 1080, 1})
    ->Args({4096, 2160, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
