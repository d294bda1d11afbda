/*
 * Lays out a RAW mosaic payload: a 32-byte header, then samples as 16-bit words or as pairs of
 * 12-bit samples in three bytes. Build asks the scene for a code value at each site, passing the
 * colour the pattern puts there. The checksum is written last because it sums the finished sample
 * bytes.
 */
#include "MosaicBuilder.h"

#include <cmath>
#include <cstring>

namespace mosaic {

namespace {

// Each row is a 2 x 2 tile, left to right and top to bottom: pattern 1 at (0, 1) reads index 2,
// which is blue.
constexpr uint8_t kColours[4][4] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}};

template <class T>
void Put(std::vector<uint8_t>& b, size_t at, T v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

}  // namespace

uint32_t ColourAt(uint8_t pattern, uint32_t x, uint32_t y) { return kColours[pattern][(y & 1) * 2 + (x & 1)]; }

// Needs at least the 32 header bytes, or the subtraction wraps. The sum wraps at 32 bits, and a
// last partial word counts as if padded with zeros.
void FixChecksum(std::vector<uint8_t>& payload) {
    uint32_t sum = 0;
    const size_t n = payload.size() - 32;
    for (size_t i = 0; i < n; i += 4) {
        uint8_t word[4] = {};
        std::memcpy(word, payload.data() + 32 + i, n - i < 4 ? n - i : 4);
        uint32_t w;
        std::memcpy(&w, word, 4);
        sum += w;
    }
    Put<uint32_t>(payload, 28, sum);
}

std::vector<uint8_t> Build(const Layout& l, const std::function<uint16_t(uint32_t, uint32_t, uint32_t)>& scene) {
    const size_t samples = size_t(l.width) * l.height;
    const size_t bytes = l.packing == 1 ? samples * 3 / 2 : samples * 2;
    std::vector<uint8_t> p(32 + bytes, 0);
    std::memcpy(p.data(), "MOSA", 4);
    Put<uint16_t>(p, 4, 1);
    Put<uint16_t>(p, 6, 32);
    Put<uint32_t>(p, 8, l.width);
    Put<uint32_t>(p, 12, l.height);
    p[16] = l.bits;
    p[17] = l.pattern;
    p[18] = l.packing;
    Put<uint32_t>(p, 20, l.frame);
    Put<uint32_t>(p, 24, uint32_t(samples));
    auto stored = [&](uint32_t x, uint32_t y) -> uint32_t {
        const uint32_t code = scene(x, y, ColourAt(l.pattern, x, y));
        if (l.bits == 16) return code;
        // Rounds to the nearest 12-bit sample; 65535 would give 4096, hence the clamp.
        const uint32_t s = (code + 8) / 16;
        return s > 4095 ? 4095 : s;
    };
    for (uint32_t y = 0; y < l.height; ++y) {
        for (uint32_t x = 0; x < l.width; ++x) {
            if (l.packing == 1) {
                // An odd site was already written with its left neighbour, so packed rows need an
                // even width.
                if (x % 2 == 1) continue;
                const uint32_t a = stored(x, y), b = stored(x + 1, y);
                const size_t at = 32 + (size_t(y) * l.width + x) * 3 / 2;
                p[at] = uint8_t(a & 0xFF);
                p[at + 1] = uint8_t((a >> 8) | ((b & 0x0F) << 4));
                p[at + 2] = uint8_t(b >> 4);
            } else {
                Put<uint16_t>(p, 32 + (size_t(y) * l.width + x) * 2, uint16_t(stored(x, y)));
            }
        }
    }
    FixChecksum(p);
    return p;
}

}  // namespace mosaic
