#include "imaging/PixelForge.h"

#include <cmath>
#include <cstring>

namespace {

constexpr std::int32_t kB8G8R8X8 = 10;
constexpr std::int32_t kB32G32R32X32F = 12;

std::uint8_t FloatToByte(float x) {
    if (std::isnan(x)) return 0;
    const float v = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

}  // namespace

extern "C" std::int32_t PXR_Convert(const void* src, std::int32_t srcRowBytes, std::int32_t srcFormat, void* dst,
                                    std::int32_t dstRowBytes, std::int32_t dstFormat, std::uint32_t width,
                                    std::uint32_t height, std::uint32_t channels) {
    if (srcFormat != kB32G32R32X32F || (dstFormat != kB8G8R8X8 && dstFormat != kB32G32R32X32F)) return 1;
    if (channels != 4) return 2;
    if (width == 0 || height == 0) return 0;
    const std::int64_t samples = static_cast<std::int64_t>(width) * channels;
    const std::int64_t srcRow = samples * 4;
    const std::int64_t dstRow = samples * (dstFormat == kB8G8R8X8 ? 1 : 4);
    if (!src || !dst || srcRowBytes < srcRow || dstRowBytes < dstRow) return 2;

    const auto* s = static_cast<const std::uint8_t*>(src);
    auto* d = static_cast<std::uint8_t*>(dst);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* srow = s + static_cast<std::int64_t>(y) * srcRowBytes;
        std::uint8_t* drow = d + static_cast<std::int64_t>(y) * dstRowBytes;
        if (dstFormat == kB32G32R32X32F) {
            std::memmove(drow, srow, static_cast<std::size_t>(srcRow));
            continue;
        }
        for (std::int64_t i = 0; i < samples; ++i) {
            float x;
            std::memcpy(&x, srow + i * 4, 4);
            drow[i] = FloatToByte(x);
        }
    }
    return 0;
}
