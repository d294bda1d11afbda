// Frame counts to SMPTE 12M timecodes, including the drop-frame minute boundaries.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "smdk/timecode.h"

extern "C" {
#include <libavutil/timecode.h>
}

namespace {

struct Case {
  int fps;
  bool drop;
  uint32_t frames;
  const char* expected;  // HH:MM:SS:FF
  // The packed form holds two decimal digits a byte with the hours on top: 00:00:59:29 is
  // 0x00005929. A row whose packed value is itself zero is compared by its fields alone.
  uint32_t bcd;          // 0: not checked
};

// The drop-frame rows follow from the length of a minute. At 30, a full minute has 1800 frames and
// a shortened one 1798, so ten minutes are 1800 + 9 * 1798 = 17982 and an hour is 6 * 17982 =
// 107892. At 60 the same sums give 3600 + 9 * 3596 = 35964 and 215784.
const Case kCases[] = {
    {24, false, 0, "00:00:00:00", 0x00000000},
    {24, false, 23, "00:00:00:23", 0x00000023},
    {24, false, 24, "00:00:01:00", 0x00000100},
    {24, false, 86400, "01:00:00:00", 0x01000000},
    {24, true, 1440, "00:01:00:00", 0},  // drop ignored: 24 is not a multiple of 30
    {24, false, 24 * 86400, "00:00:00:00", 0},  // hours wrap at 24
    {25, false, 1499, "00:00:59:24", 0x00005924},
    {25, false, 90000, "01:00:00:00", 0},
    {25, true, 1500, "00:01:00:00", 0},
    {30, false, 1800, "00:01:00:00", 0},
    // 30 drop: two numbers skipped at each minute but every tenth.
    {30, true, 1799, "00:00:59:29", 0x00005929},
    {30, true, 1800, "00:01:00:02", 0x00010002},
    {30, true, 1801, "00:01:00:03", 0},
    {30, true, 3597, "00:01:59:29", 0},
    {30, true, 3598, "00:02:00:02", 0},
    {30, true, 17981, "00:09:59:29", 0},
    {30, true, 17982, "00:10:00:00", 0x00100000},
    {30, true, 17983, "00:10:00:01", 0},
    {30, true, 19781, "00:10:59:29", 0},
    {30, true, 19782, "00:11:00:02", 0},
    {30, true, 107892, "01:00:00:00", 0x01000000},
    {30, true, 107892 * 24 - 1, "23:59:59:29", 0},
    {30, true, 107892 * 24, "00:00:00:00", 0},
    // 60 drop: four numbers skipped.
    {60, true, 3599, "00:00:59:59", 0},
    {60, true, 3600, "00:01:00:04", 0x00010004},
    {60, true, 35964, "00:10:00:00", 0},
    {60, true, 35963, "00:09:59:59", 0},
    {60, true, 7195, "00:01:59:59", 0},
    {60, true, 7196, "00:02:00:04", 0x00020004},
    {60, true, 39563, "00:10:59:59", 0},
    {60, true, 39564, "00:11:00:04", 0},
    {60, true, 215784, "01:00:00:00", 0},
    {60, false, 3600, "00:01:00:00", 0},
};

class Timecode : public ::testing::TestWithParam<Case> {};

TEST_P(Timecode, MatchesSmpte12M) {
  const Case& c = GetParam();
  smdk::TimecodeCalculator* calc = smdk::createTimecodeCalculator(uint8_t(c.fps), c.drop, false);
  const uint32_t v = calc->FramesToTimecode(c.frames);
  uint8_t h, m, s, f, mark;
  calc->SplitTimecode(v, h, m, s, f, mark);
  calc->Release();
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u:%02u", h, m, s, f);
  EXPECT_EQ(std::string(text), c.expected) << c.fps << (c.drop ? " drop " : " ") << c.frames;
  EXPECT_EQ(mark, 0);
  if (c.bcd) {
    EXPECT_EQ(v, c.bcd);
  }
}

// The name is built from rate, drop flag and count, as in 30drop_1800 or 30_1800. GoogleTest needs
// unique names, so two rows may not share all three values.
INSTANTIATE_TEST_SUITE_P(Table, Timecode, ::testing::ValuesIn(kCases), [](const auto& info) {
  const Case& c = info.param;
  return std::to_string(c.fps) + (c.drop ? "drop_" : "_") + std::to_string(c.frames);
});

// The drop argument picks just the separator, a semicolon before the frames as libavutil prints
// it. The counting itself was fixed when calc was created, so both must be given the same flag.
std::string Text(smdk::TimecodeCalculator* calc, uint32_t n, bool drop) {
  uint8_t h, m, s, f, mark;
  calc->SplitTimecode(calc->FramesToTimecode(n), h, m, s, f, mark);
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u%c%02u", h, m, s, drop ? ';' : ':', f);
  return text;
}

// libavutil's SMPTE 12M counting, a second opinion: every frame of the first
// eleven minutes and around the first hour and the 24-hour wrap.
TEST(TimecodeLibavutil, AgreesAtEveryFrameNearTheBoundaries) {
  struct Rate {
    AVRational rate;
    bool drop;
  };
  const Rate kRates[] = {{{24, 1}, false}, {{25, 1}, false}, {{30000, 1001}, false},
                         {{30000, 1001}, true}, {{60000, 1001}, true}, {{50, 1}, false}};
  for (const Rate& r : kRates) {
    AVTimecode tc;
    // The 24-hour flag makes libavutil wrap as the calculator does: at 24 fps, frame 24 * 86400
    // must read 00:00:00:00 on both sides, not 24:00:00:00.
    ASSERT_EQ(av_timecode_init(&tc, r.rate, (r.drop ? AV_TIMECODE_FLAG_DROPFRAME : 0) | AV_TIMECODE_FLAG_24HOURSMAX,
                               0, nullptr),
              0);
    // libavutil rounds the rate to a whole number, so 30000/1001 becomes 30, which is the nominal
    // rate the calculator takes.
    const uint32_t fps = tc.fps;
    smdk::TimecodeCalculator* calc = smdk::createTimecodeCalculator(uint8_t(fps), r.drop, false);
    const uint32_t perHour = r.drop ? fps * 3600 - 108 * (2 * fps / 30) : fps * 3600;
    std::vector<std::pair<uint32_t, uint32_t>> ranges = {
        {0, 11 * 60 * fps}, {perHour - 2 * fps, perHour + 2 * fps}, {24 * perHour - 2 * fps, 24 * perHour + 2 * fps}};
    for (const auto& [from, to] : ranges)
      for (uint32_t n = from; n < to; ++n) {
        char buf[AV_TIMECODE_STR_SIZE];
        ASSERT_EQ(Text(calc, n, r.drop), av_timecode_make_string(&tc, buf, int(n)))
            << r.rate.num << "/" << r.rate.den << (r.drop ? " drop" : "") << " frame " << n;
      }
    calc->Release();
  }
}

// Every drop-frame count maps to a distinct label, and the labels skipped are
// exactly frames 0 and 1 of minutes not divisible by ten.
TEST(TimecodeDrop, SkipsOnlyTheDroppedNumbers) {
  smdk::TimecodeCalculator* calc = smdk::createTimecodeCalculator(30, true, false);
  uint32_t expectedLabel = 0;  // nominal 30 fps label counter
  // One hour of drop-frame counts: 108000 nominal labels less two in each of the 54 minutes not
  // divisible by ten.
  for (uint32_t n = 0; n < 107892; ++n) {
    uint8_t h, m, s, f, mark;
    calc->SplitTimecode(calc->FramesToTimecode(n), h, m, s, f, mark);
    const uint32_t label = ((h * 60u + m) * 60u + s) * 30u + f;
    // Moves the counter past labels that must not occur. At n = 1800 it stands at 1800, which is
    // minute 1, frame 0; it steps over 1800 and 1801 and stops at 1802, or 00:01:00:02. At n =
    // 17982 it stands at 18000, in minute 10, and nothing is skipped. As the counter rises after
    // each match, no label can come twice.
    while (true) {
      const uint32_t mm = expectedLabel / 1800, ss = expectedLabel / 30 % 60, ff = expectedLabel % 30;
      if (ss == 0 && ff < 2 && mm % 10 != 0) {
        ++expectedLabel;
        continue;
      }
      break;
    }
    ASSERT_EQ(label, expectedLabel) << n;
    ++expectedLabel;
  }
  calc->Release();
}

TEST(TimecodeFields, FieldBasedCountsHalveIntoFieldMark) {
  smdk::TimecodeCalculator* calc = smdk::createTimecodeCalculator(25, false, true);
  uint8_t h, m, s, f, mark;
  // 51 fields are 25 whole frames and one field over. At 25 fps that is one second, frame 0, with
  // the mark set for the second field.
  calc->SplitTimecode(calc->FramesToTimecode(51), h, m, s, f, mark);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(f, 0);
  EXPECT_EQ(mark, 1);
  // The mark travels in the top bit of the seconds byte: 0x01 becomes 0x81. SplitTimecode has to
  // remove it, or s above would be 129.
  EXPECT_EQ(calc->FramesToTimecode(51), 0x00008100u);
  calc->Release();
}

}  // namespace
