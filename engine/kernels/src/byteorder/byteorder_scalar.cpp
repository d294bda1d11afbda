// The plain 32-bit swap, four units a step, any alignment.
#include <cstring>

#include "tinctor/kernels/byteorder.h"

namespace Tinctor {

void SwapBytes32_Scalar(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count, const std::uint8_t*) {
  for (std::uint32_t steps = count / 4; steps; --steps, dst += 16, src += 16) {
    std::uint32_t w[4];
    std::memcpy(w, src, 16);
    for (auto& x : w) x = __builtin_bswap32(x);
    std::memcpy(dst, w, 16);
  }
}

}  // namespace Tinctor
