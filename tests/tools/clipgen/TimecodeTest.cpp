// Start timecodes: parsing, drop-frame counting, and agreement with libavutil's timecode code.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/timecode.h>
}

#include "clipgen/Essence.h"

using namespace clipgen;

namespace {

// One accepted input: frames is the expected frame number counted from 00:00:00:00, not a count of
// seconds or of skipped labels.
struct ParseCase {
  const char* text;
  Rate rate;
  uint64_t frames;
  bool drop;
};

TEST(Timecode, ParsesToFrameCounts) {
  // Whole nominal rates do the counting, so an hour at 24000/1001 is 3600 * 24 = 86400. Drop-frame
  // skips two labels a minute at 30 except in tenth minutes: an hour has 54 such minutes, so
  // 108000 - 108 = 107892. At 60 it skips four, so 00:01:00;04 is 3600 + 4 - 4 = 3600.
  const ParseCase cases[] = {
      {"01:00:00:00", {24000, 1001}, 86400, false},
      {"01:00:00:00", {25, 1}, 90000, false},
      {"00:00:01:05", {50, 1}, 55, false},
      {"01:00:00;00", {30000, 1001}, 107892, true},
      {"00:01:00;02", {30000, 1001}, 1800, true},  // first frame of minute 1
      {"00:00:59;29", {30000, 1001}, 1799, true},
      {"00:10:00;00", {30000, 1001}, 17982, true},  // tenth minutes keep their frames
      {"00:01:00;04", {60000, 1001}, 3600, true},
      {"23:59:59:23", {24, 1}, 24 * 86400 - 1, false},
  };
  for (const auto& c : cases) {
    StartTimecode tc;
    std::string error;
    // A failed parse ends the whole test, because the fields checked below would mean nothing.
    ASSERT_TRUE(ParseTimecode(c.text, c.rate, tc, error)) << c.text << ": " << error;
    EXPECT_EQ(tc.frames, c.frames) << c.text;
    EXPECT_EQ(tc.drop, c.drop) << c.text;
    EXPECT_EQ(tc.text, c.text);
  }
}

TEST(Timecode, RejectsWhatNoCounterProduces) {
  const std::pair<const char*, Rate> cases[] = {
      {"00:01:00;00", {30000, 1001}},  // dropped number
      {"00:01:00;03", {60000, 1001}},  // dropped at 60
      {"01:00:00;00", {24000, 1001}},  // drop-frame at 23.976
      {"01:00:00;00", {25, 1}},
      {"00:00:00:24", {24, 1}},  // frame past the rate
      {"24:00:00:00", {24, 1}},
      {"1:00:00:00", {24, 1}},
      {"01:00:00.00", {24, 1}},
      {" 1:00:00:00", {24, 1}},
      {"01:+0:00:00", {24, 1}},
  };
  for (const auto& [text, rate] : cases) {
    StartTimecode tc;
    std::string error;
    EXPECT_FALSE(ParseTimecode(text, rate, tc, error)) << text;
    // A rejection has to carry a message as well as the false result.
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(Timecode, TextAgreesWithLibavutil) {
  const std::pair<AVRational, bool> rates[] = {{{24000, 1001}, false}, {{24, 1}, false}, {{25, 1}, false},
                                               {{30000, 1001}, false}, {{30000, 1001}, true}, {{50, 1}, false},
                                               {{60000, 1001}, true}};
  for (const auto& [rate, drop] : rates) {
    AVTimecode tc;
    // The 24-hour flag makes libavutil wrap at midnight, which the last frame number below relies
    // on.
    ASSERT_EQ(av_timecode_init(&tc, rate, (drop ? AV_TIMECODE_FLAG_DROPFRAME : 0) | AV_TIMECODE_FLAG_24HOURSMAX, 0, nullptr), 0);
    const uint32_t fps = NominalFps({rate.num, rate.den});
    // Around minute and ten-minute boundaries, and the wrap at 24 hours.
    std::vector<uint64_t> frames;
    for (uint64_t f = 0; f < 40000; f += 7) frames.push_back(f);
    // Starting at minute 1 keeps the -3 offset above zero. A negative d wraps as uint64_t, yet the
    // sum still comes out lower: minute 1 at 30 drop-frame gives 1800 - 2 + d, which is 1795 to
    // 1801 and spans the step from 1799 to 1800.
    for (uint64_t m = 1; m < 25; ++m)
      for (int d = -3; d <= 3; ++d) frames.push_back(m * 60 * fps - m * (drop ? 2 * fps / 30 : 0) + d);
    frames.push_back(107892);
    // Just past midnight: exactly 5 frames without drop-frame. At 30 drop-frame it is 2589410 + 5,
    // which is 7 past the day's 24 * 107892 = 2589408.
    frames.push_back(uint64_t(fps) * 86400 * (drop ? 1000 : 1001) / 1001 + 5);
    for (uint64_t f : frames) {
      char buf[AV_TIMECODE_STR_SIZE];
      av_timecode_make_string(&tc, buf, int(f));
      ASSERT_EQ(FormatTimecode(f, fps, drop), buf) << "frame " << f << " at " << rate.num << "/" << rate.den;
    }
  }
}

}  // namespace
