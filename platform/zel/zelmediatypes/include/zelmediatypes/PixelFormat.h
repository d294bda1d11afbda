#pragma once

#include <cstdint>

namespace zelmediatypes {

// The host's 64-bit pixel-format code. Only the high 32 bits carry fields
// the engine reads; bit k of that word is bit 32 + k of the code.
enum class PixelFormat : std::uint64_t {};

struct PixelFormatFields {
    bool flagA = false;
    std::uint32_t depthCode = 0;  // bits 1-3: 0 8, 1 10, 2/3 16, 4 24, 5 32 bits per channel
    bool isFloat = false;         // bit 4
    std::uint32_t subCode = 0;    // bits 7-9
    std::uint32_t layout = 0;     // bits 10-11: 0 packed, 1 two channels, 2 and 3 other
    std::uint32_t codeB = 0;      // bits 14-17
    std::uint32_t family = 0;     // bits 18-19
};

constexpr std::uint32_t HighWord(PixelFormat f) { return std::uint32_t(std::uint64_t(f) >> 32); }

constexpr PixelFormatFields Decode(PixelFormat f) {
    const std::uint32_t h = HighWord(f);
    PixelFormatFields r;
    r.flagA = (h & 1u) != 0;
    r.depthCode = (h >> 1) & 7u;
    r.isFloat = ((h >> 4) & 1u) != 0;
    r.subCode = (h >> 7) & 7u;
    r.layout = (h >> 10) & 3u;
    r.codeB = (h >> 14) & 15u;
    r.family = (h >> 18) & 3u;
    return r;
}

constexpr PixelFormat Encode(const PixelFormatFields& v, std::uint32_t low = 0) {
    const std::uint32_t h = (v.flagA ? 1u : 0u) | ((v.depthCode & 7u) << 1) | ((v.isFloat ? 1u : 0u) << 4) |
                            ((v.subCode & 7u) << 7) | ((v.layout & 3u) << 10) | ((v.codeB & 15u) << 14) |
                            ((v.family & 3u) << 18);
    return PixelFormat((std::uint64_t(h) << 32) | low);
}

}  // namespace zelmediatypes
