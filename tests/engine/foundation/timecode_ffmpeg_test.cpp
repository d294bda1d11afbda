// Drop-frame timecode for every frame of a day against FFmpeg's libavutil.
#include <gtest/gtest.h>

#include <string>

#include "tinctor/foundation/MvTimeCode.h"

#if defined(HAVE_LIBAVUTIL)
extern "C" {
#include <libavutil/timecode.h>
}

namespace {

// Reads "hh:mm:ss;ff" without the cost of sscanf.
bool ReadFields(const char* text, u32 out[4]) {
  for (int i = 0; i < 4; ++i) {
    const char* p = text + 3 * i;
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') return false;
    out[i] = static_cast<u32>((p[0] - '0') * 10 + (p[1] - '0'));
    if (i < 3 && p[2] != ':' && p[2] != ';') return false;
  }
  return text[11] == 0;
}

// Every frame's fields and count against libavutil's drop-frame numbering
// (its non-drop frame number, split as its string maker splits it); the whole
// text from its string maker at each minute's start (where frame numbers are
// dropped) and at every 97th frame.
void CompareWholeDay(int num, int den) {
  AVTimecode tc;
  ASSERT_EQ(av_timecode_init(&tc, AVRational{num, den}, AV_TIMECODE_FLAG_DROPFRAME, 0, nullptr), 0);
  const double fps = static_cast<double>(num) / den;
  const u32 frames = CMvTimeCode::FramesPerDay(fps, true);
  ASSERT_GT(frames, 0u);
  const int n = static_cast<int>(tc.fps);
  char buf[AV_TIMECODE_STR_SIZE];
  u32 mismatches = 0, textCompared = 0;
  for (u32 f = 0; f < frames; ++f) {
    const int nonDrop = av_timecode_adjust_ntsc_framenum2(static_cast<int>(f), n);
    const u32 want[4] = {static_cast<u32>(nonDrop / (n * 3600) % 24), static_cast<u32>(nonDrop / (n * 60) % 60),
                         static_cast<u32>(nonDrop / n % 60), static_cast<u32>(nonDrop % n)};
    const CMvTimeCode ours = CMvTimeCode::FromFrameCount(static_cast<i32>(f), fps, true);
    bool same = ours.GetHours() == want[0] && ours.GetMinutes() == want[1] && ours.GetSeconds() == want[2] &&
                ours.GetFrames() == want[3] && ours.ToFrameCount() == static_cast<i32>(f) && !ours.IsInvalid();
    const char* theirs = nullptr;
    if (same && ((ours.GetSeconds() == 0 && ours.GetFrames() < 6) || f % 97 == 0)) {
      theirs = av_timecode_make_string(&tc, buf, static_cast<int>(f));
      u32 read[4];
      std::string text = theirs;
      for (char& c : text)
        if (c == ';') c = ':';  // FFmpeg marks drop frame with ';' before the frames
      same = ReadFields(theirs, read) && text == ours.ToString(0).GetText();
      ++textCompared;
    }
    if (!same && ++mismatches <= 5)
      ADD_FAILURE() << "frame " << f << " at " << num << "/" << den << ": ours " << ours.ToString(0).GetText()
                    << " (count " << ours.ToFrameCount() << "), libavutil "
                    << (theirs ? theirs : av_timecode_make_string(&tc, buf, static_cast<int>(f)));
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_GT(textCompared, frames / 97);
  // One frame more is the next day in libavutil; ours wraps to midnight.
  EXPECT_EQ(std::string(av_timecode_make_string(&tc, buf, static_cast<int>(frames))).substr(0, 9), "24:00:00;");
  EXPECT_EQ(CMvTimeCode::FromFrameCount(static_cast<i32>(frames), fps, true).ToString(0), "00:00:00:00");
}

TEST(TimeCodeAgainstLibavutil, DropFrame30000Over1001) { CompareWholeDay(30000, 1001); }
TEST(TimeCodeAgainstLibavutil, DropFrame60000Over1001) { CompareWholeDay(60000, 1001); }

}  // namespace
#else
TEST(TimeCodeAgainstLibavutil, Unavailable) {
  GTEST_SKIP() << "libavutil was not found by pkg-config when this test was built";
}
#endif
