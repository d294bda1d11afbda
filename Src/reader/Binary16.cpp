// Half-float conversions of the MXF library's Binary16 (the library leaves them to us).
#include <bit>
#include <cmath>
#include <cstdint>

#include <smdk/acquisition.h>

#include "AssertionFailure.h"

namespace smdk {

namespace {

// Round-to-nearest, ties to even, of value / 2^shift.
uint32_t ShiftRoundEven(uint32_t value, unsigned shift) {
    const uint32_t kept = value >> shift;
    const uint32_t rest = value & ((1u << shift) - 1);
    const uint32_t half = 1u << (shift - 1);
    if (rest > half || (rest == half && (kept & 1))) return kept + 1;
    return kept;
}

}  // namespace

bool Binary16::IsRepresentable(float value) {
    return std::isinf(value) || std::isnan(value) || (value > -65536.0f && value < 65536.0f);
}

void Binary16::FromFloat(float value) {
    util::Assert(IsRepresentable(value), "valid value");
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t mantissa = bits & 0x7FFFFF;
    const int e = static_cast<int>((bits >> 23) & 0xFF) - 127;
    sign = static_cast<uint8_t>(bits >> 31);

    if (e < -24) {
        exponent = 0;
        fraction = 0;
        return;
    }
    if (e > 15) {
        util::Assert(e == 128, "valid exponent");
        exponent = 31;
        fraction = static_cast<uint16_t>(mantissa >> 13);
        // A NaN must stay a NaN when its payload lies only in the dropped bits.
        if (mantissa != 0 && fraction == 0) fraction = 1;
        return;
    }
    if (e <= -15) {
        // Subnormal: units of 2^-24, the implicit bit included.
        const uint32_t f = ShiftRoundEven(0x800000u | mantissa, static_cast<unsigned>(-(e + 1)));
        if (f > 1023) {
            exponent = 1;
            fraction = static_cast<uint16_t>(f - 1024);
        } else {
            exponent = 0;
            fraction = static_cast<uint16_t>(f);
        }
        return;
    }
    uint32_t f = ShiftRoundEven(mantissa, 13);
    uint32_t x = static_cast<uint32_t>(e + 15);
    if (f > 1023) {
        if (x == 30) {
            f = 1023;  // saturates at 65504 instead of becoming infinity
        } else {
            f = 0;
            ++x;
        }
    }
    exponent = static_cast<uint8_t>(x);
    fraction = static_cast<uint16_t>(f);
}

float Binary16::ToFloat() const {
    const uint32_t s = static_cast<uint32_t>(sign & 1) << 31;
    const uint32_t x = exponent & 31;
    const uint32_t f = fraction & 1023;
    if (x == 0) {
        const float magnitude = std::ldexp(static_cast<float>(f), -24);
        return s ? -magnitude : magnitude;
    }
    if (x == 31) return std::bit_cast<float>(s | 0x7F800000u | (f << 13));
    return std::bit_cast<float>(s | ((x - 15 + 127) << 23) | (f << 13));
}

}  // namespace smdk
