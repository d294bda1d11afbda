// One frame of 4096 x 2160 and of 2048 x 1080: development by the library, each conversion
// pass, the whole conversion into 'bgrx' and 'BGrx', development plus conversion through a
// development instance, and the memory-copy bandwidth. Conversion benchmarks report
// "x_copy": their time as a multiple of the time a copy needs to move the bytes the
// conversion must read and write (the developed frame in, the host frame out).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <sonyrawdev/SonyRawDev.h>

#include "ColorSpacePreference.h"
#include "F65AcquisitionMetadata.h"
#include "F65DecodeParameters.h"
#include "F65Decoder.h"
#include "FrameConversion.h"
#include "HostSuites.h"
#include "MosaicBuilder.h"
#include "hostsim/Host.h"

namespace {

double gCopyBytesPerSecond = 0;  // bytes read plus bytes written, per second

uint32_t Threads() { return ConversionThreads(); }

// Copy bandwidth with as many threads as the conversion uses.
double MeasureCopyBandwidth() {
    const size_t bytes = size_t(256) << 20;
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    const uint32_t n = Threads();
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<std::thread> pool;
        for (uint32_t t = 0; t < n; ++t)
            pool.emplace_back([&, t] {
                const size_t chunk = bytes / n;
                std::memcpy(b.data() + t * chunk, a.data() + t * chunk, chunk);
            });
        for (auto& th : pool) th.join();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    benchmark::DoNotOptimize(b.data());
    return 2.0 * double(bytes) / best;
}

void BM_MemoryCopy(benchmark::State& state) {
    const size_t bytes = size_t(256) << 20;
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    const uint32_t n = Threads();
    for (auto _ : state) {
        std::vector<std::thread> pool;
        for (uint32_t t = 0; t < n; ++t)
            pool.emplace_back([&, t] {
                const size_t chunk = bytes / n;
                std::memcpy(b.data() + t * chunk, a.data() + t * chunk, chunk);
            });
        for (auto& th : pool) th.join();
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes) * 2);
}
BENCHMARK(BM_MemoryCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

uint16_t Scene(uint32_t x, uint32_t y, uint32_t c) { return uint16_t(512 + (x * 3 + y * 5 + c * 1000) % 4960); }

const std::vector<uint8_t>& Payload(uint32_t w) {
    static std::vector<uint8_t> p4k, p2k;
    std::vector<uint8_t>& p = w == 4096 ? p4k : p2k;
    if (p.empty()) p = mosaic::Build({w, w == 4096 ? 2160u : 1080u, 12, mosaic::RGGB, 1, 0}, Scene);
    return p;
}

uint32_t CameraCode(uint32_t w) { return w == 4096 ? 0 : 49; }
uint32_t Height(uint32_t w) { return w == 4096 ? 2160 : 1080; }

// Counter: the time per iteration as a multiple of copying `bytes` at the copy bandwidth.
benchmark::Counter CopyMultiple(double bytes) {
    return benchmark::Counter(bytes / gCopyBytesPerSecond,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The library alone: initialise once, then process frames (x_copy: against copying the
// payload in and the developed frame out).
void BM_Develop(benchmark::State& state) {
    const uint32_t fullW = uint32_t(state.range(0)), divisor = uint32_t(state.range(1));
    const uint32_t w = fullW / divisor, h = Height(fullW) / divisor;
    uint8_t settings[464] = {};
    auto put = [&](uint32_t at, uint32_t v) { std::memcpy(settings + at, &v, 4); };
    put(4, CameraCode(fullW));
    put(8, divisor == 1 ? 0x5100 : divisor == 2 ? 0x7100 : 0x8100);
    put(28, 2);
    put(32, 1);
    put(40, 4);
    put(84, 5472);
    SonyRawDev* dev = createSonyRawDev();
    if (dev->ops->initialize(dev, settings) != 0) state.SkipWithError("initialize");
    std::vector<uint16_t> out(size_t(w) * h * 4);
    uint8_t record[40] = {};
    const uint64_t address = reinterpret_cast<uint64_t>(out.data());
    const uint32_t size = w * h * 8;
    std::memcpy(record, &address, 8);
    std::memcpy(record + 24, &size, 4);
    const std::vector<uint8_t>& p = Payload(fullW);
    for (auto _ : state) {
        if (dev->ops->process(dev, p.data(), uint32_t(p.size()), record) != 0) state.SkipWithError("process");
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["x_copy"] = CopyMultiple(double(p.size()) + double(size));
    destroySonyRawDev(dev);
}
BENCHMARK(BM_Develop)->ArgsProduct({{4096, 2048}, {1, 2, 4}})->ArgNames({"width", "div"})->Unit(benchmark::kMillisecond)->UseRealTime();

struct Frames {
    uint32_t w, h;
    std::vector<uint16_t> source;
    std::vector<float> mid;
    ConversionLevels levels;
    F65DecodeParameters parameters;
    explicit Frames(uint32_t width) : w(width), h(Height(width)), source(size_t(w) * h * 4), mid(size_t(w) * h * 4) {
        for (size_t i = 0; i < source.size(); ++i) source[i] = uint16_t(512 + (i * 7) % 5000);
        levels = ConversionLevels::From(parameters.GetLevels(), 800, 800);  // Rec 709 with the matrix
    }
};

// The separate passes, one over the whole frame each, on one thread.
template <int kPass>
void BM_Pass(benchmark::State& state) {
    Frames f(uint32_t(state.range(0)));
    for (uint32_t y = 0; y < f.h; ++y)
        ConvertLevels(&f.source[size_t(y) * f.w * 4], &f.mid[size_t(y) * f.w * 4], f.w * 4, f.levels);
    for (auto _ : state) {
        for (uint32_t y = 0; y < f.h; ++y) {
            float* row = &f.mid[size_t(y) * f.w * 4];
            if constexpr (kPass == 0) ConvertLevels(&f.source[size_t(y) * f.w * 4], row, f.w * 4, f.levels);
            if constexpr (kPass == 1) ApplyCameraMatrix(row, f.w, f.levels);
            if constexpr (kPass == 2) ApplyToneTable(row, f.w, f.levels);
            if constexpr (kPass == 3) SwapRedBlue(row, f.w);
            if constexpr (kPass == 4) ConvertRowFused(&f.source[size_t(y) * f.w * 4], row, f.w, f.levels);
        }
        benchmark::DoNotOptimize(f.mid.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * f.w * f.h);
}
BENCHMARK(BM_Pass<0>)->Name("BM_PassLevels")->Arg(4096)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass<1>)->Name("BM_PassMatrix")->Arg(4096)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass<2>)->Name("BM_PassToneTable")->Arg(4096)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass<3>)->Name("BM_PassSwapRedBlue")->Arg(4096)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass<4>)->Name("BM_PassFusedRows")->Arg(4096)->Arg(2048)->Unit(benchmark::kMillisecond);

// Rows over and over, in the cache: the arithmetic and lookups without the memory.
// smooth:1 gives neighbouring pixels near codes, so the table lookups stay close; smooth:2
// spreads the codes over the whole range, as blown highlights do (Rec 709 holds 1.0 from
// white up). x_memcpy: the time as a multiple of memcpy moving the same bytes (the source
// rows in, the float rows out) in the cache, measured in the same run.
template <bool kPortable>
void BM_RowInCache(benchmark::State& state) {
    Frames f(2048);
    if (state.range(0) == 1)
        for (size_t i = 0; i < f.source.size(); ++i) f.source[i] = uint16_t(2000 + (i / 4 / 64) % 3000 + (i % 4) * 100);
    if (state.range(0) == 2)
        for (size_t i = 0; i < f.source.size(); ++i) f.source[i] = uint16_t((i * 0x9E3779B1u) >> 16);
    std::vector<float> row(size_t(4096) * 4);
    static const double copySeconds = [] {
        std::vector<uint8_t> from(size_t(4096) * 24, 1), to(from.size());
        double best = 1e30;
        for (int round = 0; round < 2000; ++round) {
            const auto t0 = std::chrono::steady_clock::now();
            // In 4 KB pieces: one large call may take streaming stores, which leave the cache.
            for (uint32_t y = 0; y < 8; ++y)
                for (size_t i = 0; i < from.size(); i += 4096) std::memcpy(to.data() + i, from.data() + i, 4096);
            benchmark::DoNotOptimize(to.data());
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        return best;
    }();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (uint32_t y = 0; y < 8; ++y) {
            const uint16_t* s = &f.source[size_t(y) * 4096 * 4];
            if constexpr (kPortable) ConvertRowFusedPortable(s, row.data(), 4096, f.levels);
            else ConvertRowFused(s, row.data(), 4096, f.levels);
        }
        benchmark::DoNotOptimize(row.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4096 * 8);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["x_memcpy"] = seconds / double(state.iterations()) / copySeconds;
}
BENCHMARK(BM_RowInCache<false>)->Name("BM_RowInCache")->ArgName("smooth")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_RowInCache<true>)->Name("BM_RowInCachePortable")->ArgName("smooth")->Arg(0)->Arg(1)->Arg(2);

// An editor's host: its frames are not poisoned.
hostsim::Host& TheHost() {
    static hostsim::Host host;
    HostSuites::SetSuitesRecord(host.SuitesRecord());
    host.SetFramePoison(false);
    return host;
}

// The conversion's row work alone (levels to tone table, red/blue, the host converter)
// into an intermediate and a destination that already exist.
void BM_ConvertRows(benchmark::State& state) {
    Frames f(uint32_t(state.range(0)));
    const uint32_t format = state.range(1) == 8 ? kPixelFormatBgrx8 : kPixelFormatBgrx32f;
    const uint32_t bytesPerPixel = format == kPixelFormatBgrx8 ? 4 : 16;
    std::vector<uint8_t> dst(size_t(f.w) * f.h * bytesPerPixel);
    for (auto _ : state) {
        if (ConvertRows(f.source.data(), int32_t(f.w * 8), f.mid.data(), int32_t(f.w * 16), dst.data(),
                        int32_t(f.w * bytesPerPixel), format, f.w, f.h, f.levels) != 0)
            state.SkipWithError("conversion");
        benchmark::DoNotOptimize(dst.data());
    }
    const double bytes = double(f.w) * f.h * (8 + bytesPerPixel);
    state.counters["x_copy"] = CopyMultiple(bytes);
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_ConvertRows)
    ->ArgsProduct({{4096, 2048}, {8, 32}})
    ->ArgNames({"width", "bits"})
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(0.2)
    ->UseRealTime();

// The whole conversion of a developed frame into a new host frame, as a development
// instance does it (the host frames' creation included).
void BM_Convert(benchmark::State& state) {
    hostsim::Host& host = TheHost();
    Frames f(uint32_t(state.range(0)));
    const uint32_t format = state.range(1) == 8 ? kPixelFormatBgrx8 : kPixelFormatBgrx32f;
    const hostapi::HostRect bounds{0, 0, int32_t(f.w), int32_t(f.h)};
    auto once = [&] {
        hostapi::FrameHandle frame = 0;
        HostSuites::CreateMPix(&frame, 2, format, &bounds);
        const auto dst = host.Frame(frame);
        const uint32_t r = ConvertDecodedFrame(f.source.data(), int32_t(f.w * 8), kPixelFormatBgrx16, dst->pixels,
                                               dst->rowBytes, format, f.w, f.h, 800, 800, f.parameters.GetLevels());
        HostSuites::DisposeMPix(frame);
        return r;
    };
    once();  // the heap then holds the frames' pages
    for (auto _ : state)
        if (once() != 0) state.SkipWithError("conversion");
    const double bytes = double(f.w) * f.h * (8 + (format == kPixelFormatBgrx8 ? 4 : 16));
    state.counters["x_copy"] = CopyMultiple(bytes);
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_Convert)
    ->ArgsProduct({{4096, 2048}, {8, 32}})
    ->ArgNames({"width", "bits"})
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(0.5)
    ->UseRealTime();

// Development and conversion through a development instance, as a worker does it.
void BM_DevelopAndConvert(benchmark::State& state) {
    TheHost();
    const uint32_t fullW = uint32_t(state.range(0)), divisor = uint32_t(state.range(1));
    const uint32_t format = state.range(2) == 8 ? kPixelFormatBgrx8 : kPixelFormatBgrx32f;
    F65Decoder decoder(1);
    decoder.Configure(nullptr, fullW == 4096 ? 1 : 4, false, false, fullW == 2048);
    const std::vector<uint8_t>& p = Payload(fullW);
    F65EssenceBuffer element(16);
    element.Reserve(uint32_t(p.size()));
    std::memcpy(element.RawData(), p.data(), p.size());
    for (int warm = 0; warm < 2; ++warm) {
        FinishedFrame request;
        request.key = RequestKey{0, fullW / divisor, Height(fullW) / divisor, format, 1, 0};
        decoder.DecodeFrame(element, &request);
        HostSuites::DisposeMPix(request.hostFrame);
    }
    for (auto _ : state) {
        FinishedFrame request;
        request.key = RequestKey{0, fullW / divisor, Height(fullW) / divisor, format, 1, 0};
        if (decoder.DecodeFrame(element, &request) != 0) state.SkipWithError("DecodeFrame");
        HostSuites::DisposeMPix(request.hostFrame);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DevelopAndConvert)
    ->ArgsProduct({{4096, 2048}, {1, 4}, {8, 32}})
    ->ArgNames({"width", "div", "bits"})
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(0.5)
    ->UseRealTime();

// Two instances on two threads, as the two pooled workers run: 4K frames into 'bgrx'.
void BM_TwoInstances4K(benchmark::State& state) {
    TheHost();
    const std::vector<uint8_t>& p = Payload(4096);
    F65EssenceBuffer element(16);
    element.Reserve(uint32_t(p.size()));
    std::memcpy(element.RawData(), p.data(), p.size());
    F65Decoder first(1), second(1);
    F65Decoder* decoders[2] = {&first, &second};
    auto run = [&](int frames) {
        std::vector<std::thread> workers;
        for (F65Decoder* d : decoders)
            workers.emplace_back([&, d] {
                for (int k = 0; k < frames; ++k) {
                    FinishedFrame request;
                    request.key = RequestKey{0, 4096, 2160, kPixelFormatBgrx8, 1, 0};
                    d->DecodeFrame(element, &request);
                    HostSuites::DisposeMPix(request.hostFrame);
                }
            });
        for (auto& w : workers) w.join();
    };
    run(2);
    for (auto _ : state) run(6);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()) * 12, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TwoInstances4K)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // A host keeps its frame memory for the next frame; without this every 4K frame
    // would be fresh pages from the kernel (BRINDLE_BENCH_FRESH_PAGES=1 measures that).
    if (std::getenv("BRINDLE_BENCH_FRESH_PAGES") == nullptr) {
        mallopt(M_MMAP_MAX, 0);  // big blocks from the heap, reused after free
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_ARENA_MAX, 1);  // thread arenas would map big blocks afresh
    }
    gCopyBytesPerSecond = MeasureCopyBandwidth();
    std::printf("memory copy bandwidth (read + write, %u threads): %.2f GB/s\n", Threads(), gCopyBytesPerSecond / 1e9);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
