// Scalar references of the byte-order kernels.
#include "tinctor/kernels/byteorder.h"

namespace Tinctor {

// Gives plain byte-at-a-time versions of the mask shuffle and the two fixed swaps, with the same
// signature, so the swaps take a mask and ignore it. Counts are 4-byte units throughout, also for
// the 16-bit swap.
void ShuffleBytes_Reference(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count, const std::uint8_t* mask) {
  // Widened first, since 2^30 units times 4 would wrap to 0 in 32 bits.
  const std::uint64_t bytes = std::uint64_t{count} * 4;
  for (std::uint64_t base = 0; base < bytes; base += 16) {
    // Copying the unit first lets dst equal src; in a short last unit the missing bytes read as
    // zero.
    std::uint8_t unit[16] = {};
    const std::uint64_t n = bytes - base < 16 ? bytes - base : 16;
    for (std::uint64_t i = 0; i < n; ++i) unit[i] = src[base + i];
    for (std::uint64_t i = 0; i < n; ++i) dst[base + i] = (mask[i] & 0x80) ? 0 : unit[mask[i] & 15];
  }
}

void SwapBytes16_Reference(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count, const std::uint8_t*) {
  for (std::uint64_t i = 0; i < std::uint64_t{count} * 4; i += 2) {
    const std::uint8_t a = src[i], b = src[i + 1];
    dst[i] = b;
    dst[i + 1] = a;
  }
}

void SwapBytes32_Reference(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count, const std::uint8_t*) {
  for (std::uint64_t i = 0; i < std::uint64_t{count} * 4; i += 4) {
    // All four bytes are read before any is written, so swapping in place works.
    const std::uint8_t a = src[i], b = src[i + 1], c = src[i + 2], d = src[i + 3];
    dst[i] = d;
    dst[i + 1] = c;
    dst[i + 2] = b;
    dst[i + 3] = a;
  }
}

}  // namespace Tinctor
