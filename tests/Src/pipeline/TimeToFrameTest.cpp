// The frame at a host time, and the pixel aspect of a display size, on ordinary and
// crafted values.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "ClipSelectors.h"
#include "HostSuites.h"
#include "hostsim/Host.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

class TimeToFrame : public ::testing::Test {
protected:
    void SetUp() override { HostSuites::SetSuitesRecord(host.SuitesRecord()); }
    hostsim::Host host;
};

}  // namespace

TEST_F(TimeToFrame, TicksPerFrameRuleAndItsLimits) {
    host.SetTicksPerSecond(240000);
    const struct {
        int64_t time;
        smdk::Rational rate;
        uint32_t frame;
    } cases[] = {
        {100100, {24000, 1001}, 10},
        {100099, {24000, 1001}, 9},
        {0, {25, 1}, 0},
        {9600 * 7, {25, 1}, 7},
        {100, {0, 1}, kNone},                                          // no rate
        {100, {240001, 1}, kNone},                                     // less than a tick a frame
        {-9600, {25, 1}, kNone},                                       // before the clip
        {std::numeric_limits<int64_t>::max(), {240000, 1}, kNone},     // beyond 32 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameAtTime(c.time, c.rate), c.frame) << c.time << " at " << c.rate.numerator << "/" << c.rate.denominator;

    // With the default ticks a crafted denominator makes a product beyond 64 bits.
    host.SetTicksPerSecond(hostsim::kDefaultTicksPerSecond);
    EXPECT_EQ(FrameAtTime(std::numeric_limits<int64_t>::max(), {1, 0xFFFFFFFFu}), 0u);
    host.Fail(hostapi::kTimeSuite, hostapi::kTicksPerSecond, hostsim::FailWhen::always);
    EXPECT_EQ(FrameAtTime(100100, {24000, 1001}), kNone);
    host.ClearFailures();
}

TEST(PixelAspect, ReducedAndNeverDividedByZero) {
    const struct {
        uint32_t w, h;
        smdk::Rational aspect;
        uint32_t first, second;
    } cases[] = {
        {4096, 2160, {17, 9}, 256, 255},
        {4096, 2160, {256, 135}, 1, 1},
        {2048, 1080, {16, 9}, 16, 15},
        {0, 0, {0, 0}, 1, 1},
        {4096, 2160, {0, 1}, 1, 1},
        {4096, 2160, {1, 0}, 1, 1},
        {0xFFFFFFFFu, 1, {1, 0xFFFFFFFFu}, 0xFFFFFFFEu, 1},
    };
    for (const auto& c : cases) {
        uint32_t first = 0, second = 0;
        ComputePixelAspect(c.w, c.h, c.aspect, first, second);
        EXPECT_EQ(first, c.first) << c.w << "x" << c.h << " " << c.aspect.numerator << "/" << c.aspect.denominator;
        EXPECT_EQ(second, c.second);
    }
    // Coprime terms beyond 32 bits keep their ratio closely.
    uint32_t first = 0, second = 0;
    ComputePixelAspect(0xFFFFFFFFu, 0xFFFFFFFBu, {0xFFFFFFFDu, 0xFFFFFFFEu}, first, second);
    EXPECT_NE(second, 0u);
    EXPECT_NEAR(double(first) / second, (double(0xFFFFFFFEu) * 0xFFFFFFFFu) / (double(0xFFFFFFFDu) * 0xFFFFFFFBu), 1e-6);
}
