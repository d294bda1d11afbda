// Builds RAW mosaic payloads (the picture element's value) for tests, from a scene of
// code values per pixel and channel.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace mosaic {

enum Pattern : uint8_t { RGGB = 0, GRBG = 1, GBRG = 2, BGGR = 3 };

struct Layout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bits = 16;
    uint8_t pattern = RGGB;
    uint8_t packing = 0;  // 1: two 12-bit samples in three bytes
    uint32_t frame = 0;
};

// Colour (0 R, 1 G, 2 B) of site (x, y).
uint32_t ColourAt(uint8_t pattern, uint32_t x, uint32_t y);

// The payload whose site (x, y) carries scene(x, y, colour), a code value.
std::vector<uint8_t> Build(const Layout& layout, const std::function<uint16_t(uint32_t, uint32_t, uint32_t)>& scene);

// Recomputes the checksum after a test changed sample bytes.
void FixChecksum(std::vector<uint8_t>& payload);

}  // namespace mosaic
