#pragma once
// Basic value types of the MXF library.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace smdk {

// 16-byte universal label or key. Labels compare equal when every byte but
// byte 7 (the version byte) matches; use UlEqual for that.
using UL = std::array<uint8_t, 16>;
using UMID = std::array<uint8_t, 32>;
using Bytes = std::vector<uint8_t>;

bool UlEqual(const UL& a, const UL& b);

// On the wire both members are i32; the bit pattern is kept.
struct Rational {
  uint32_t numerator;
  uint32_t denominator;
};

// fraction counts 1/250 s.
struct Timestamp {
  uint16_t year;
  uint8_t month, day, hour, minute, second, fraction;
};

// The only exception the library throws.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace smdk
