// FromFloat against the processor's own conversion (F16C); this unit is built with -mf16c.
#include <gtest/gtest.h>

#include <immintrin.h>

#include <bit>
#include <cmath>

#include <smdk/acquisition.h>

namespace {

uint16_t Ours(float f) {
    smdk::Binary16 h{};
    h.FromFloat(f);
    return static_cast<uint16_t>((h.sign << 15) | (h.exponent << 10) | h.fraction);
}

uint16_t Processor(float f) { return static_cast<uint16_t>(_cvtss_sh(f, _MM_FROUND_TO_NEAREST_INT)); }

// The documented ways FromFloat differs from IEEE conversion; the expected code, or -1 for none.
int DocumentedDifference(float f) {
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    const uint16_t sign = static_cast<uint16_t>((bits >> 31) << 15);
    const float a = std::fabs(f);
    if (std::isnan(f) && !(bits & 0x400000)) {
        // Signalling NaN: kept as it is, where the processor sets the quiet bit.
        const uint16_t fraction = static_cast<uint16_t>((bits & 0x7FFFFF) >> 13);
        return sign | 0x7C00 | (fraction ? fraction : 1);
    }
    if (a >= 65520.0f && a < 65536.0f) return sign | 0x7BFF;  // saturates, not infinity
    if (a > std::ldexp(1.0f, -25) && a < std::ldexp(1.0f, -24)) return sign;  // flushed to zero
    return -1;
}

void Check(float f, uint64_t& differences) {
    if (!smdk::Binary16::IsRepresentable(f)) return;  // refused with "valid value"
    const int documented = DocumentedDifference(f);
    const uint16_t ours = Ours(f);
    if (documented >= 0) {
        ASSERT_EQ(ours, documented) << std::hex << std::bit_cast<uint32_t>(f);
        if (ours != Processor(f)) ++differences;
        return;
    }
    ASSERT_EQ(ours, Processor(f)) << std::hex << std::bit_cast<uint32_t>(f);
}

class Binary16F16c : public testing::Test {
protected:
    void SetUp() override {
        if (!__builtin_cpu_supports("f16c")) GTEST_SKIP() << "the processor has no F16C";
    }
};

TEST_F(Binary16F16c, EveryExponentAndRoundingNeighbourhood) {
    uint64_t differences = 0;
    // Every float exponent, with the mantissas around each rounding boundary (low 13 bits).
    for (uint32_t top = 0; top < (1u << 19); ++top) {
        const uint32_t base = top << 13;
        for (uint32_t low : {0u, 1u, 0xFFFu, 0x1000u, 0x1001u, 0x1FFFu}) {
            Check(std::bit_cast<float>(base | low), differences);
            Check(std::bit_cast<float>(base | low | 0x80000000u), differences);
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_GT(differences, 0u) << "the documented cases were reached";
}

TEST_F(Binary16F16c, PseudoRandomPatterns) {
    uint64_t differences = 0;
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < (1 << 21); ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        Check(std::bit_cast<float>(static_cast<uint32_t>(state >> 32)), differences);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
