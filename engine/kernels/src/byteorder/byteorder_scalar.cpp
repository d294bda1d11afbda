// The plain 32-bit swap, four units a step, any alignment.
#include <cstring>

#include "tinctor/kernels/byteorder.h"

namespace Tinctor {

void SwapBytes32_Scalar(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count, const std::uint8_t*) {
  // Word loads and stores: a 16-byte copy through a word array stalls on
  // store forwarding and runs at a fifth of this speed.
  for (std::uint32_t steps = count / 4; steps; --steps, dst += 16, src += 16) {
    std::uint32_t a, b, c, d;
    std::memcpy(&a, src, 4);
    std::memcpy(&b, src + 4, 4);
    std::memcpy(&c, src + 8, 4);
    std::memcpy(&d, src + 12, 4);
    a = __builtin_bswap32(a);
    b = __builtin_bswap32(b);
    c = __builtin_bswap32(c);
    d = __builtin_bswap32(d);
    std::memcpy(dst, &a, 4);
    std::memcpy(dst + 4, &b, 4);
    std::memcpy(dst + 8, &c, 4);
    std::memcpy(dst + 12, &d, 4);
  }
}

}  // namespace Tinctor
