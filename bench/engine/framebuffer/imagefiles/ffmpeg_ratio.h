// The counters each bitmap benchmark reports beside FFmpeg's BMP decoder,
// timed in the same run: FFmpeg's milliseconds and our time over theirs.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

inline void ReportBesideFfmpeg(benchmark::State& state, double ours, double ffmpeg, std::size_t fileBytes) {
  state.counters["ffmpeg_ms"] = ffmpeg * 1e3;
  state.counters["ratio_vs_ffmpeg"] = ours / ffmpeg;
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fileBytes));
}
