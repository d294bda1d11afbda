#pragma once

#include <cstdint>

// Converts width x height pixels between image-library pixel formats, channel by channel in
// memory order. Supported: B32G32R32X32F (12) to B8G8R8X8 (10), each float clamped to [0, 1]
// (NaN as 0) and rounded half up; 12 to 12, a row copy.
// Result: 0 done (also for a zero width or height, touching nothing); 1 unsupported format pair;
// 2 bad arguments (channels other than 4, null buffers, row bytes below a row's bytes).
extern "C" __attribute__((visibility("default"))) std::int32_t PXR_Convert(
    const void* src, std::int32_t srcRowBytes, std::int32_t srcFormat, void* dst, std::int32_t dstRowBytes,
    std::int32_t dstFormat, std::uint32_t width, std::uint32_t height, std::uint32_t channels);
