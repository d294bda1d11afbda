// CMvTimeCode: frame counts, packed forms, text and validation.
#include <gtest/gtest.h>

#include <string>

#include "tinctor/foundation/MvTimeCode.h"

namespace {

// Checks timecode values mostly through tables of inputs and expected results, one loop per table.
// Fields builds its text from the sign and the four getters alone, so the tests of counting,
// parsing, packing and arithmetic don't depend on ToString, which has a table of its own. Validity
// and error text are checked separately, because a value can carry a message and still be valid.
std::string Fields(const CMvTimeCode& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%02u:%02u:%02u:%02u", t.IsNegative() ? "-" : "", t.GetHours(), t.GetMinutes(),
                t.GetSeconds(), t.GetFrames());
  return buf;
}

TEST(TimeCode, FrameCounts) {
  struct Case {
    i32 count;
    double fps;
    bool drop;
    const char* fields;
  };
  // Drop frame at 30 skips numbers 00 and 01 at each minute's start, except in every tenth minute.
  // Minute 0 holds 1800 frames, so count 1800 is labelled 00:01:00:02; ten minutes hold 18000 - 9
  // * 2 = 17982. At 60 four numbers are skipped, which gives 36000 - 9 * 4 = 35964. A negative
  // count keeps its sign apart from the fields: -26 at 25 is one second and one frame, negated.
  const Case cases[] = {
      {1800, 30, true, "00:01:00:02"},   {17982, 30, true, "00:10:00:00"}, {1799, 30, true, "00:00:59:29"},
      {3598, 30, true, "00:02:00:02"},   {3597, 30, true, "00:01:59:29"},  {107892, 30, true, "01:00:00:00"},
      {0, 25, false, "00:00:00:00"},     {90000, 25, false, "01:00:00:00"}, {-26, 25, false, "-00:00:01:01"},
      {3600, 60, true, "00:01:00:04"},   {35964, 60, true, "00:10:00:00"}, {3599, 60, true, "00:00:59:59"},
      {86399, 24, false, "00:59:59:23"}, {1798, 29.97, true, "00:00:59:28"},
  };
  for (const Case& c : cases) {
    const CMvTimeCode t = CMvTimeCode::FromFrameCount(c.count, c.fps, c.drop);
    EXPECT_EQ(Fields(t), c.fields) << c.count << " at " << c.fps;
    EXPECT_EQ(t.ToFrameCount(), c.count) << "inverse of " << c.count;
  }
  // A day has 144 blocks of ten minutes: 144 * 17982 = 2589408, and at 60 144 * 35964 = 5178816.
  EXPECT_EQ(CMvTimeCode::FramesPerDay(30, true), 2589408u);
  EXPECT_EQ(CMvTimeCode::FramesPerDay(30, false), 2592000u);
  EXPECT_EQ(CMvTimeCode::FramesPerDay(60, true), 5178816u) << "four frame numbers dropped a minute at 60";
  EXPECT_EQ(Fields(CMvTimeCode::FromFrameCount(2589408 + 1, 30, true)), "00:00:00:01") << "a day wraps";
  // Three whole days plus five frames: the days vanish and the five frames stay.
  EXPECT_EQ(Fields(CMvTimeCode::FromFrameCount(2592000 * 3 + 5, 30, false)), "00:00:00:05");

  const CMvTimeCode bad = CMvTimeCode::FromFrameCount(10, 0, false);
  EXPECT_TRUE(bad.IsInvalid());
  EXPECT_EQ(bad.GetErrorText(), "Invalid frames per second value (must be greater than 0)\n");
  // INT32_MIN has no positive counterpart in 32 bits, so negating it as an i32 would overflow.
  // Only the sign is checked here.
  EXPECT_EQ(Fields(CMvTimeCode::FromFrameCount(INT32_MIN, 25, false)).substr(0, 1), "-") << "no overflow at the minimum";
  // Rates far beyond the supported 256 must not make a divisor wrap to zero.
  for (double fps : {268435456.0, 4294967296.0, 1e300})
    for (bool drop : {false, true}) {
      // 1000 frames last far less than a second at these rates, so hours and seconds must be 0.
      // The first rate is 2^28, and 2^28 * 3600 is a multiple of 2^32, so a 32-bit frames-per-hour
      // divisor would become zero.
      const CMvTimeCode huge = CMvTimeCode::FromFrameCount(1000, fps, drop);
      EXPECT_EQ(huge.GetHours(), 0u) << fps;
      EXPECT_EQ(huge.GetSeconds(), 0u) << fps;
    }
}

TEST(TimeCode, Validation) {
  struct Case {
    u32 h, m, s, f;
    double fps;
    bool drop;
    bool invalid;
    const char* errors;
  };
  // Messages accumulate in field order instead of stopping at the first, as the row with four bad
  // fields shows. Minute 10 keeps frame 0 because tenth minutes drop nothing. At 60 the dropped
  // numbers are 0 to 3, so frame 3 is refused. Drop frame at 25 only leaves a message and the
  // value stays valid. With a rate of 0 there is no frame range, so frame 99 passes.
  const Case cases[] = {
      {0, 1, 0, 0, 30, true, true, "TimeCode's Frame value outside range valid for drop frame TimeCode (0)\n"},
      {0, 10, 0, 0, 30, true, false, ""},
      {0, 1, 0, 2, 30, true, false, ""},
      {0, 1, 0, 3, 60, true, true,
       "TimeCode's Frame value outside range valid for drop frame TimeCode (3)\n"
       "Drop frame unspecified for FPS values other than 30\n"},
      {1, 2, 3, 4, 25, true, false, "Drop frame unspecified for FPS values other than 30\n"},
      {24, 60, 60, 30, 30, false, true,
       "TimeCode's Hour value exceeds 23 (24)\nTimeCode's Minute value exceeds 59 (60)\n"
       "TimeCode's Second value exceeds 59 (60)\nTimeCode's Frame value outside range 0..29(30)\n"},
      {0, 0, 0, 99, 0, false, false, ""},
      {0, 0, 0, 0, -5, false, true, "TimeCode's fps value is < 0 - invalid\n"},
  };
  for (const Case& c : cases) {
    const CMvTimeCode t(c.h, c.m, c.s, c.f, c.fps, c.drop, false);
    EXPECT_EQ(t.IsInvalid(), c.invalid) << c.errors;
    EXPECT_EQ(t.GetErrorText(), c.errors);
  }
  EXPECT_EQ(CMvTimeCode(0, 0, 0, 0, 1e-12, false, false).GetFps(), 0.0) << "tiny rates become unspecified";
  // With no rate the whole rate reads 1, not 0, so dividing by it stays defined.
  EXPECT_EQ(CMvTimeCode(0, 0, 0, 0, 0, false, false).GetWholeFps(), 1u);

  CMvTimeCode t(1, 0, 0, 0, 25, false, false);
  // Changing the rate validates again. The rate above 256 makes the value invalid; the drop-frame
  // line is only a warning.
  t.SetFrameRate(300, true);
  EXPECT_TRUE(t.IsInvalid());
  EXPECT_EQ(t.GetErrorText(), "FPS > 256 is not supported\nDrop frame unspecified for FPS values other than 30\n");
  CMvTimeCode w(1, 0, 0, 0, 25, false, false);
  // Warnings and errors share one text in the order they were added, but only an error makes the
  // value invalid.
  w.AddWarning("note");
  EXPECT_FALSE(w.IsInvalid());
  w.AddError("bad");
  EXPECT_TRUE(w.IsInvalid());
  EXPECT_EQ(w.GetErrorText(), "note\nbad\n");
}

TEST(TimeCode, Text) {
  struct Case {
    CMvTimeCode tc;
    i32 mode;
    const char* text;
  };
  // Mode 0 gives the bare fields and mode 1 adds the rate and drop flag, unless the rate is 0.
  // Mode 2 leaves out leading zero groups: hours go first, then minutes, but zero minutes stay
  // when the hours are not zero, as in 03:00:05:12. Modes 3 and 5 give the same text as mode 1.
  const Case cases[] = {
      {CMvTimeCode(1, 2, 3, 4, 25, false, false), 1, "01:02:03:04 (25 fps)"},
      {CMvTimeCode(1, 2, 3, 4, 30, true, false), 1, "01:02:03:04 (30 fps, DropFrame)"},
      {CMvTimeCode(1, 2, 3, 4, 29.97, true, false), 1, "01:02:03:04 (29.969999999999999 fps, DropFrame)"},  // 15 decimals, as stored
      {CMvTimeCode(1, 2, 3, 4, 25, false, false), 0, "01:02:03:04"},
      {CMvTimeCode(0, 0, 5, 12, 25, false, false), 2, "05:12"},
      {CMvTimeCode(0, 7, 5, 12, 25, false, false), 2, "07:05:12"},
      {CMvTimeCode(3, 0, 5, 12, 25, false, false), 2, "03:00:05:12"},
      {CMvTimeCode(0, 0, 1, 0, 25, false, true), 1, "-00:00:01:00 (25 fps)"},
      {CMvTimeCode(1, 2, 3, 4, 0, false, false), 1, "01:02:03:04"},
      {CMvTimeCode(1, 2, 3, 4, 25, false, false), 3, "01:02:03:04 (25 fps)"},
      {CMvTimeCode(1, 2, 3, 4, 25, false, false), 5, "01:02:03:04 (25 fps)"},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(c.tc.ToString(c.mode).GetText()), c.text) << "mode " << c.mode;
}

TEST(TimeCode, Parse) {
  struct Case {
    const char* text;
    double fps;
    bool drop;
    const char* fields;
    double fpsOut;
    bool dropOut;
    const char* errors;
  };
  // The rate and flag passed in are defaults that the bracketed part overrides: the first row
  // passes 30 and ends at 25. Fields read before a bad one are kept, so 01:xx:03:04 gives
  // 01:00:00:00. An unreadable rate leaves the default in place, while an unknown drop word still
  // lets the rate before it count.
  const Case cases[] = {
      {"01:02:03:04 (25 fps)", 30, false, "01:02:03:04", 25, false, ""},
      {"  01:02:03:04 (30 fps, DropFrame)\r\n", 25, false, "01:02:03:04", 30, true, ""},
      {"01:02:03:04 (29.97fps, dropframe)", 25, false, "01:02:03:04", 29.97, true,
       "Drop frame unspecified for FPS values other than 30\n"},
      {"-00:00:01:00", 25, false, "-00:00:01:00", 25, false, ""},
      {"01:02:03:04", 24, false, "01:02:03:04", 24, false, ""},
      {"01:02:03", 25, false, "01:02:03:00", 25, false, "Invalid timecode format string (frames): '01:02:03'\n"},
      {"aa:02:03:04", 25, false, "00:00:00:00", 25, false, "Invalid timecode format string (hours): 'aa:02:03:04'\n"},
      {"01:xx:03:04", 25, false, "01:00:00:00", 25, false, "Invalid timecode format string (minutes): '01:xx:03:04'\n"},
      {"", 25, false, "00:00:00:00", 25, false, "Invalid timecode format string: ''\n"},
      {"01:02", 25, false, "01:02:00:00", 25, false, "Invalid timecode format string: '01:02'\n"},
      {"01:02:03:04 (30 fps, Drop)", 25, false, "01:02:03:04", 30, false,
       "Invalid drop frame specification in timecode format string - expected DropFrame instead of 'Drop'\n"},
      {"01:02:03:04 (abc fps)", 25, false, "01:02:03:04", 25, false,
       "Invalid fps specification in timecode format string: '01:02:03:04 (abc fps)'\n"},
  };
  for (const Case& c : cases) {
    CMvTimeCode t;
    t.Parse(c.text, c.fps, c.drop);
    EXPECT_EQ(Fields(t), c.fields) << c.text;
    EXPECT_DOUBLE_EQ(t.GetFps(), c.fpsOut) << c.text;
    EXPECT_EQ(t.IsDropFrame(), c.dropOut) << c.text;
    EXPECT_EQ(t.GetErrorText(), c.errors) << c.text;
    // Messages that begin with "Invalid" are errors here; the drop-frame line is a warning, so the
    // 29.97 row stays valid.
    EXPECT_EQ(t.IsInvalid(), std::string(c.errors).find("Invalid") != std::string::npos) << c.text;
  }
  // The storage round trip.
  for (const CMvTimeCode& tc : {CMvTimeCode(23, 59, 59, 29, 30, true, false), CMvTimeCode(0, 0, 1, 0, 25, false, true),
                                CMvTimeCode(10, 0, 0, 0, 59.94, true, false)}) {
    CMvTimeCode back;
    // Rate 0 and no drop frame are passed as defaults, so both must come back from the text
    // itself.
    back.Parse(tc.ToString(1), 0, false);
    EXPECT_TRUE(back == tc) << tc.ToString(1).GetText();
    EXPECT_EQ(back.ToString(1), tc.ToString(1));
  }
}

TEST(TimeCode, PackedForms) {
  const CMvTimeCode t(12, 34, 56, 23, 25, false, false);
  // Each decimal digit takes four bits, with hours in the top byte and frames in the lowest; the
  // reversed form swaps the byte order.
  EXPECT_EQ(t.ToBCD(), 0x12345623u);
  EXPECT_EQ(t.ToBCDReversed(), 0x23563412u);
  EXPECT_EQ(Fields(CMvTimeCode::FromBCD(0x12345623u)), "12:34:56:23");
  EXPECT_EQ(CMvTimeCode::FromBCD(0x12345623u).GetFps(), 0.0);
  EXPECT_EQ(Fields(CMvTimeCode::FromBCDReversed(0x23563412u, 25, false)), "12:34:56:23");
  // Here each field is a plain binary byte, and the sign negates the whole number instead of
  // taking a bit.
  EXPECT_EQ(t.GetPackedValue(), (12 << 24) | (34 << 16) | (56 << 8) | 23);
  EXPECT_EQ(CMvTimeCode(0, 0, 1, 2, 25, false, true).GetPackedValue(), -((1 << 8) | 2));

  // SMPTE 12M word: 12:34:56:23 with user bits 1..8 in the groups.
  u64 w = 0;
  auto put = [&w](int at, u64 v) { w |= v << at; };
  // Each field is stored as units, then tens, eight bits apart and frames first: 23 puts 3 at bit
  // 0 and 2 at bit 8, and the hours end at bit 56.
  put(0, 3); put(8, 2); put(16, 6); put(24, 5); put(32, 4); put(40, 3); put(48, 2); put(56, 1);
  // The user groups fill the four bits above each digit. The first group becomes the lowest digit
  // of the result, hence 0x87654321.
  for (int g = 0; g < 8; ++g) put(4 + 8 * g, static_cast<u64>(g + 1));
  put(10, 1);  // the word's own drop-frame bit is not read
  u32 user = 0;
  const CMvTimeCode s = CMvTimeCode::FromSMPTE12M(w, 30, false, &user);
  EXPECT_EQ(Fields(s), "12:34:56:23");
  EXPECT_FALSE(s.IsDropFrame());
  EXPECT_EQ(user, 0x87654321u);
  // The user bits are optional: a null pointer skips them.
  EXPECT_EQ(Fields(CMvTimeCode::FromSMPTE12M(w, 30, false, nullptr)), "12:34:56:23");

  struct PackCase {
    double fps;
    bool drop;
    u32 code;
  };
  // The count takes the low 24 bits, the rate code bits 24 to 27 and the drop flag bit 28. Rates
  // 25 and 50 share code 0, so 50 comes back as 25 with its count unchanged.
  for (PackCase c : {PackCase{24, false, 1}, PackCase{30, true, 2}, PackCase{60, false, 3}, PackCase{25, false, 0},
                     PackCase{50, false, 0}}) {
    const CMvTimeCode p = CMvTimeCode::FromFrameCount(1234, c.fps, c.drop);
    const u32 packed = p.ToPacked32();
    EXPECT_EQ(packed & 0xFFFFFFu, 1234u);
    EXPECT_EQ((packed >> 24) & 0xF, c.code) << c.fps;
    EXPECT_EQ((packed >> 28) & 1, c.drop ? 1u : 0u);
    const CMvTimeCode back = CMvTimeCode::FromPacked32(packed);
    EXPECT_EQ(back.ToFrameCount(), 1234);
    EXPECT_DOUBLE_EQ(back.GetFps(), c.code == 0 ? 25.0 : c.fps) << "code 0 reads as 25";
  }
  // The sign is not packed: -50 is stored as 50.
  EXPECT_EQ(CMvTimeCode::FromFrameCount(-50, 25, false).ToPacked32() & 0xFFFFFFu, 50u);

  // Pairs of decimal digits are taken from the right, so the missing leading zero of the hours
  // does no harm.
  EXPECT_EQ(Fields(CMvTimeCode::FromDecimal(1020304, 25, false)), "01:02:03:04");
  EXPECT_EQ(Fields(CMvTimeCode::FromDecimal(-1020304, 25, false)), "-01:02:03:04");
  EXPECT_EQ(Fields(CMvTimeCode::FromDecimalText("1020304", 25, false)), "01:02:03:04");
  EXPECT_EQ(Fields(CMvTimeCode::FromDecimalText("junk", 25, false)), "00:00:00:00");
  // Short digit strings are padded on the left to eight digits: 10203 becomes 00010203. Digits
  // after the eighth are ignored. A sign is taken off first, so +1x0203 splits into 00, 1x, 02 and
  // 03.
  EXPECT_EQ(Fields(CMvTimeCode::FromDigits("10203", 25, false)), "00:01:02:03");
  EXPECT_EQ(Fields(CMvTimeCode::FromDigits("-01020304999", 25, false)), "-01:02:03:04");
  EXPECT_EQ(Fields(CMvTimeCode::FromDigits("+1x0203", 25, false)), "00:00:02:03") << "a pair that is no number is 0";
  const CMvTimeCode empty = CMvTimeCode::FromDigits("-", 25, false);
  EXPECT_TRUE(empty.IsInvalid());
  EXPECT_EQ(empty.GetErrorText(), "Empty timecode\n");
}

TEST(TimeCode, ArithmeticAndComparison) {
  const CMvTimeCode a(0, 0, 59, 29, 30, true, false), b(0, 0, 0, 1, 30, true, false);
  // 00:00:59:29 is count 1799; one more is 1800, whose label skips frames 00 and 01.
  EXPECT_EQ(Fields(a + b), "00:01:00:02") << "across a dropped frame number";
  EXPECT_EQ(Fields((a + b) - b), "00:00:59:29");
  CMvTimeCode c = a;
  c += 1;
  EXPECT_EQ(Fields(c), "00:01:00:02");
  // Two seconds add 60 frames: 1860 lies 60 past the minute's start, which is labelled 02, so the
  // result is 00:01:02:02.
  c.AddSeconds(2);
  EXPECT_EQ(Fields(c), "00:01:02:02");

  // One side without a rate takes the other's rate first.
  const CMvTimeCode noRate(0, 0, 1, 0, 0, false, false);
  const CMvTimeCode at25(0, 0, 0, 5, 25, false, false);
  // At the borrowed rate one second is 25 frames; with 5 more the sum is 30, or 00:00:01:05.
  EXPECT_EQ(Fields(noRate + at25), "00:00:01:05");
  EXPECT_DOUBLE_EQ((noRate + at25).GetFps(), 25);

  EXPECT_TRUE(CMvTimeCode(0, 0, 1, 0, 25, false, false) == CMvTimeCode(0, 0, 0, 25, 25, false, false))
      << "equal frame counts (the second is out of range but counts the same)";
  EXPECT_TRUE(CMvTimeCode(0, 0, 1, 0, 25, false, false) != CMvTimeCode(0, 0, 1, 0, 24, false, false));
  EXPECT_TRUE(CMvTimeCode(0, 0, 0, 1, 0, false, false) == CMvTimeCode(0, 0, 0, 1, 24, false, false))
      << "an unspecified rate compares as 24";
  // Ordering across rates does not follow raw counts: the left side is 90000 frames and the right
  // 107994, yet the left is greater.
  EXPECT_TRUE(CMvTimeCode(1, 0, 0, 0, 25, false, false) > CMvTimeCode(0, 59, 59, 24, 30, false, false));
  EXPECT_TRUE(CMvTimeCode(0, 0, 0, 1, 25, false, true) < CMvTimeCode(0, 0, 0, 0, 25, false, false));

  CMvTimeCode conv(1, 0, 0, 12, 25, false, false);
  // Only the frame field is scaled, 12 * 50 / 25 = 24; the time of day stays the same.
  conv.ConvertFrameRate(50, false);
  EXPECT_EQ(Fields(conv), "01:00:00:24");
  EXPECT_DOUBLE_EQ(conv.GetFps(), 50);
  CMvTimeCode wild(1, 0, 0, 12, 25, false, false);
  wild.ConvertFrameRate(1e300, false);  // no integer holds the frame: saturates
  EXPECT_EQ(wild.GetFrames(), 255u);
  wild = CMvTimeCode(1, 0, 0, 12, 25, false, false);
  // The scaled frame would be -24, which is held at 0.
  wild.ConvertFrameRate(-50, false);
  EXPECT_EQ(wild.GetFrames(), 0u);
  EXPECT_TRUE(wild.IsInvalid()) << "the negative rate itself is reported";
  CMvTimeCode unconv(1, 0, 0, 12, 0, false, false);
  unconv.ConvertFrameRate(50, false);
  EXPECT_EQ(unconv.GetFps(), 0.0) << "no rate to convert from";
}

}  // namespace
