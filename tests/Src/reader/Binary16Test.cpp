/*
 * Checks smdk::Binary16 in both directions, largely by going through the 16-bit codes. FromBits
 * and Bits translate between a code and the three fields, Half adds FromFloat, and Reference
 * computes the expected value in double without using the class. The tables hold the cases where
 * FromFloat departs from plain rounding or raises.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include <smdk/acquisition.h>

#include "AssertionFailure.h"

namespace {

smdk::Binary16 FromBits(uint16_t p) {
    // The initialiser order is sign, fraction, exponent, so the fraction stands before the
    // exponent although its bits are lower: 0x3C01 gives 0, 1, 15.
    return smdk::Binary16{static_cast<uint8_t>(p >> 15), static_cast<uint16_t>(p & 1023),
                          static_cast<uint8_t>((p >> 10) & 31)};
}

uint16_t Bits(const smdk::Binary16& h) {
    return static_cast<uint16_t>((h.sign << 15) | (h.exponent << 10) | h.fraction);
}

uint16_t Half(float f) {
    smdk::Binary16 h{};
    h.FromFloat(f);
    return Bits(h);
}

// IEEE 754 binary16 value computed in double, independently of the code under test.
double Reference(uint16_t p) {
    // Exponent 0 has no implicit leading 1 and scales the fraction by 2^-24. Other finite codes
    // use 1 + f/1024 and a bias of 15: 0x3C00 has e = 15, f = 0 and gives 1.
    const int s = p >> 15, e = (p >> 10) & 31, f = p & 1023;
    double v;
    if (e == 0)
        v = std::ldexp(static_cast<double>(f), -24);
    else if (e == 31)
        v = f == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    else
        v = std::ldexp(1.0 + f / 1024.0, e - 15);
    return s ? -v : v;
}

TEST(Binary16, ToFloatIsExactForEveryCode) {
    for (uint32_t p = 0; p < 65536; ++p) {
        const float got = FromBits(static_cast<uint16_t>(p)).ToFloat();
        const double want = Reference(static_cast<uint16_t>(p));
        if (std::isnan(want)) {
            ASSERT_TRUE(std::isnan(got)) << p;
            // A NaN compares unequal to itself, so its sign and payload are checked as bits. The
            // ten fraction bits sit at the top of the float's 23, hence the shift by 13.
            const uint32_t bits = std::bit_cast<uint32_t>(got);
            ASSERT_EQ(bits >> 31, p >> 15) << p;
            ASSERT_EQ((bits >> 13) & 1023, p & 1023) << "the payload is kept: " << p;
        } else {
            // Comparing bit patterns also tells 0 from -0, which == on floats would not.
            ASSERT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(static_cast<float>(want))) << p;
        }
    }
}

TEST(Binary16, EveryNonNaNCodeSurvivesTheRoundTrip) {
    for (uint32_t p = 0; p < 65536; ++p) {
        // NaN codes are left out; FromFloatTable shows how their fractions are treated.
        if (((p >> 10) & 31) == 31 && (p & 1023) != 0) continue;
        ASSERT_EQ(Half(FromBits(static_cast<uint16_t>(p)).ToFloat()), p) << p;
    }
}

TEST(Binary16, MidpointsRoundToEven) {
    // Between neighbours a < b (positive, finite, below 65504) the midpoint goes to
    // the even one, and anything off the midpoint to the nearer one.
    for (uint32_t p = 0; p < 0x7BFF; ++p) {
        const float a = FromBits(static_cast<uint16_t>(p)).ToFloat();
        const float b = FromBits(static_cast<uint16_t>(p + 1)).ToFloat();
        const float mid = (a + b) / 2;  // exact: 11 significant bits plus one
        // Neighbouring codes differ by one, so the even code is the one with the lowest bit clear:
        // between 1 and 2 the midpoint goes to 2, between 2 and 3 also to 2.
        const uint32_t even = (p & 1) ? p + 1 : p;
        ASSERT_EQ(Half(mid), even) << p;
        ASSERT_EQ(Half(std::nextafter(mid, 0.0f)), p) << p;
        // Just above 2^-25 is still below 2^-24, which FromFloat flushes to zero.
        ASSERT_EQ(Half(std::nextafter(mid, 1e9f)), p == 0 ? 0u : p + 1) << p;
        ASSERT_EQ(Half(-mid), even | 0x8000) << p;
    }
}

// Only the raised text matters here; the converted value is dropped, and "" means that the value
// was accepted.
std::string FromFloatFailure(float f) {
    try {
        Half(f);
    } catch (const util::assertion_failure& e) {
        return e.what();
    }
    return "";
}

struct FromCase {
    float value;
    uint16_t bits;
    const char* why;
};

TEST(Binary16, FromFloatTable) {
    // The carry row is a tie: 1023.5 lies between 1023 and 1024, the even 1024 wins, and as a code
    // that is 0x0400, the smallest normal number.
    const FromCase cases[] = {
        {1.0f, 0x3C00, "exponent 15, fraction 0"},
        {-2.0f, 0xC000, "sign"},
        {0.0f, 0x0000, "zero"},
        {-0.0f, 0x8000, "negative zero"},
        {65504.0f, 0x7BFF, "largest finite"},
        {65519.0f, 0x7BFF, "rounds down"},
        {65520.0f, 0x7BFF, "stays 65504 instead of carrying into infinity"},
        {65535.99f, 0x7BFF, "still 65504"},
        {-65520.0f, 0xFBFF, "negative side"},
        {std::ldexp(1.0f, -14), 0x0400, "smallest normal"},
        {std::ldexp(1023.5f, -24), 0x0400, "subnormal rounding carries into the exponent"},
        {std::ldexp(1.0f, -24), 0x0001, "smallest subnormal"},
        {std::ldexp(1.5f, -24), 0x0002, "tie to even (up)"},
        {std::ldexp(2.5f, -24), 0x0002, "tie to even (down)"},
        {std::ldexp(1.9f, -25), 0x0000, "below 2^-24 gives zero"},
        {std::numeric_limits<float>::denorm_min(), 0x0000, "float subnormal"},
        {std::numeric_limits<float>::infinity(), 0x7C00, "infinity"},
        {-std::numeric_limits<float>::infinity(), 0xFC00, "negative infinity"},
        {std::bit_cast<float>(0x7FC00000u), 0x7E00, "quiet NaN keeps its top fraction bits"},
        {std::bit_cast<float>(0x7F800001u), 0x7C01, "a NaN payload in the dropped bits becomes 1"},
        {std::bit_cast<float>(0xFFA02000u), 0xFD01, "signalling NaN keeps its top ten bits"},
    };
    for (const FromCase& c : cases) EXPECT_EQ(Half(c.value), c.bits) << c.why;
}

TEST(Binary16, UnrepresentableValuesRaise) {
    // The limit is 65536 itself: values from 65520 up to it saturate to 65504, and from 65536 on
    // they raise. Infinities and NaN are accepted.
    for (float f : {65536.0f, -65536.0f, 100000.0f, 1e30f, -3.4e38f})
        EXPECT_EQ(FromFloatFailure(f), "assertion failure: valid value") << f;
    EXPECT_EQ(FromFloatFailure(65535.0f), "");
    EXPECT_TRUE(smdk::Binary16::IsRepresentable(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(smdk::Binary16::IsRepresentable(-std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(smdk::Binary16::IsRepresentable(65536.0f));
}

}  // namespace
