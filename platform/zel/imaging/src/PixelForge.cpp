/*
 * Converts rows of four-channel float pixels to bytes, or copies them unchanged. PXR_Convert
 * checks its arguments and then handles one row at a time, so padding between rows is neither read
 * nor written. FloatRowToBytes does the bulk with SSE2 and leaves the rest to FloatToByte; the two
 * must change together to keep results equal.
 */
#include "imaging/PixelForge.h"

#include <cstring>

#include <emmintrin.h>

namespace {

constexpr std::int32_t kB8G8R8X8 = 10;
constexpr std::int32_t kB32G32R32X32F = 12;

// A NaN fails "x > 0" and becomes 0.
inline std::uint8_t FloatToByte(float x) {
    float v = x > 0.0f ? x : 0.0f;
    v = v < 1.0f ? v : 1.0f;
    // The cast truncates, so adding 0.5 first does the rounding: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(v * 255.0f + 0.5f));
}

// Sixteen samples a step with the same f32 operations as FloatToByte, so the bytes are equal:
// max(x, 0) gives 0 for a NaN, as does the scalar form; the multiply and the add stay separate.
void FloatRowToBytes(const std::uint8_t* src, std::uint8_t* dst, std::int64_t samples) {
    std::int64_t i = 0;
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 scale = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    auto convert4 = [&](std::int64_t at) {
        __m128 v = _mm_loadu_ps(reinterpret_cast<const float*>(src + at * 4));
        // Operand order matters: _mm_max_ps returns its second operand when either is NaN, so zero
        // must come second.
        v = _mm_min_ps(_mm_max_ps(v, zero), one);
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, scale), half));
    };
    for (; i + 16 <= samples; i += 16) {
        // Values are already within 0 to 255, so the saturating packs only narrow them, and they
        // keep the sample order.
        const __m128i a = _mm_packs_epi32(convert4(i), convert4(i + 4));
        const __m128i b = _mm_packs_epi32(convert4(i + 8), convert4(i + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(a, b));
    }
    // Takes what is left of the row: 5 pixels are 20 samples, 16 done above and 4 here.
    for (; i < samples; ++i) {
        float x;
        std::memcpy(&x, src + i * 4, 4);
        dst[i] = FloatToByte(x);
    }
}

}  // namespace

extern "C" std::int32_t PXR_Convert(const void* src, std::int32_t srcRowBytes, std::int32_t srcFormat, void* dst,
                                    std::int32_t dstRowBytes, std::int32_t dstFormat, std::uint32_t width,
                                    std::uint32_t height, std::uint32_t channels) {
    if (srcFormat != kB32G32R32X32F || (dstFormat != kB8G8R8X8 && dstFormat != kB32G32R32X32F)) return 1;
    if (channels != 4) return 2;
    // Comes before the pointer check, so an empty image may have null buffers.
    if (width == 0 || height == 0) return 0;
    // The sizes are 64-bit so that large widths cannot overflow. A negative row stride fails the
    // comparison below.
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
        FloatRowToBytes(srow, drow, samples);
    }
    return 0;
}
