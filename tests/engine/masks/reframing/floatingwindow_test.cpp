/*
 * Tests CMvFloatingWindow, which holds eight animated corner curves, 0 to 3 for the left eye and 4
 * to 7 for the right, in the order top left, bottom left, top right, bottom right. Corner values
 * become edge positions and slant factors in GetEdges. Key operations take their times from the
 * first curve and act on all eight, so the curves must share key times. The rest covers reading
 * and writing XML and restoring from undo records.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "tinctor/reframing/MvFloatingWindow.h"
#include "tinctor/storage/MvXMLFile.h"

namespace {

std::string S(const CMvString& s) { return std::string(s.GetText(), s.GetLength()); }

// Takes over the reference that comes with a new or freshly read window and releases it at the end
// of the scope. It may hold null, because Read can fail, so tests check w before using the arrow.
// Do not copy it: one reference must be released once.
struct SRef {
  CMvFloatingWindow* w;
  explicit SRef(CMvFloatingWindow* p) : w(p) {}
  ~SRef() {
    if (w) w->ReleaseReference();
  }
  CMvFloatingWindow* operator->() const { return w; }
};

// Supplies the fwindow element around the given children and reads its opening tag first, because
// CreateFromXML expects the file to stand there. The caller owns the returned window.
CMvFloatingWindow* Read(const std::string& inner, bool bottomFromTop) {
  CMvXMLFile xml;
  EXPECT_TRUE(xml.Open(CMvString(("<fwindow>\n" + inner + "</fwindow>\n").c_str()), false));
  bool isEnd = false;
  xml.ReadNextTag(&isEnd);
  return CMvFloatingWindow::CreateFromXML(xml, bottomFromTop);
}

// With all corners at 0 the edges lie half a pixel outside the first and last columns: -0.5 and
// 1920 - 0.5 = 1919.5. The window has a key at time 0, yet one key alone does not count as
// animation.
TEST(FloatingWindow, DefaultsHaveNoEffectAndUprightEdgesAtTheSides) {
  SRef w(new CMvFloatingWindow());
  EXPECT_EQ(S(w->GetName()), "*fwindow" + std::to_string(w->GetUniqueId()));
  const i32 frame[2] = {1920, 1080};
  double e[4], s[2];
  w->GetEdges(frame, e, s, false);
  EXPECT_EQ(e[0], -0.5);
  EXPECT_EQ(e[1], -0.5);
  EXPECT_EQ(e[2], 1919.5);
  EXPECT_EQ(e[3], 1919.5);
  EXPECT_DOUBLE_EQ(s[0], 1.0);
  EXPECT_DOUBLE_EQ(s[1], 1.0);
  EXPECT_FALSE(w->HasEffect());
  EXPECT_FALSE(w->HasKeyframes());
  EXPECT_TRUE(w->HasKeyAtCurrentTime());
  EXPECT_EQ(w->GetFirstKeyframeTime(), 0.0);
}

// Corner values are percentages of the frame width, measured inwards from the side. 5 on a width
// of 2000 gives 100 - 0.5 = 99.5, and 20 at the right of 1000 gives 1000 - 200 - 0.5 = 799.5. The
// slant factor is 1 / sin(atan2(height, top - bottom)), with 0 expected for a zero height, where
// that sine is 0.
TEST(FloatingWindow, EdgesAndSlantsPerEye) {
  struct Case {
    i32 w, h;
    bool right;
    double tl, bl, tr, br;
    double e[4], s0, s1;
  } cases[] = {
      {2000, 1000, false, 5, 5, 0, 0, {99.5, 99.5, 1999.5, 1999.5}, 1.0, 1.0},
      {1000, 1000, false, 10, 0, 0, 0, {99.5, -0.5, 999.5, 999.5}, 1.0 / std::sin(std::atan2(1000.0, 100.0)), 1.0},
      {1000, 1000, true, 0, 0, 20, 10, {-0.5, -0.5, 799.5, 899.5}, 1.0, 1.0 / std::sin(std::atan2(1000.0, -100.0))},
      {1000, 0, false, 10, 0, 0, 0, {99.5, -0.5, 999.5, 999.5}, 0.0, 0.0},  // edges lying flat
  };
  for (const Case& c : cases) {
    SRef w(new CMvFloatingWindow());
    const u32 base = c.right ? 4 : 0;
    w->SetCornerValueAtCurrentTime(base + 0, c.tl);
    w->SetCornerValueAtCurrentTime(base + 1, c.bl);
    w->SetCornerValueAtCurrentTime(base + 2, c.tr);
    w->SetCornerValueAtCurrentTime(base + 3, c.br);
    const i32 frame[2] = {c.w, c.h};
    double e[4], s[2];
    w->GetEdges(frame, e, s, c.right);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(e[i], c.e[i], 1e-9) << i;
    EXPECT_NEAR(s[0], c.s0, 1e-9);
    EXPECT_NEAR(s[1], c.s1, 1e-9);
  }
  SRef w(new CMvFloatingWindow());
  // Both edges now lean the other way from the table's cases. The factor stays positive: a shift
  // of 100 over a height of 1000 gives sqrt(1 + 0.01) = 1.00498756.
  w->SetCornerValueAtCurrentTime(1, 10);
  w->SetCornerValueAtCurrentTime(2, 10);
  const i32 frame[2] = {1000, 1000};
  double e[4], s[2];
  w->GetEdges(frame, e, s, false);
  EXPECT_NEAR(std::fabs(s[0]), 1.0 / std::sin(std::atan2(1000.0, 100.0)), 1e-9);
  EXPECT_NEAR(s[0], 1.00498756, 1e-8);
}

// A negative value leaves the window without effect, while one as small as 2e-9 in any eye's
// corner is enough. Window a has no positive value at all and gets its effect from the second key.
TEST(FloatingWindow, EffectNeedsAPositiveFirstKeyOrAnimation) {
  SRef w(new CMvFloatingWindow());
  w->SetCornerValueAtCurrentTime(3, -4);
  EXPECT_FALSE(w->HasEffect());
  w->SetCornerValueAtCurrentTime(6, 2e-9);
  EXPECT_TRUE(w->HasEffect());
  SRef a(new CMvFloatingWindow());
  a->SetTime(10);
  EXPECT_FALSE(a->HasKeyAtCurrentTime());
  a->SetCornerValueAtCurrentTime(0, -1);  // a second key on the first curve
  EXPECT_TRUE(a->HasKeyframes());
  EXPECT_TRUE(a->HasEffect());
}

TEST(FloatingWindow, KeyTimesReadTheFirstCurveAndChangeAll) {
  SRef w(Read("<lefteye><topleft>\"1@0;2@10;3@20\"</topleft><bottomleft>\"4@0;5@10;6@20\"</bottomleft></lefteye>",
              false));
  ASSERT_NE(w.w, nullptr);
  u32 kind = 9;
  EXPECT_EQ(w->GetNextKeyframeTime(0, &kind), 10.0);
  EXPECT_EQ(w->GetNextKeyframeTime(20, &kind), 19.0);  // past the last key: t - 1
  w->MoveKeyframe(10, 12);
  EXPECT_EQ(w->Corner(1).GetKeys()[1].time, 12.0);
  // Corner 7 was absent from the XML, but it still has a key to move, because reading gives all
  // curves the first one's key times.
  EXPECT_EQ(w->Corner(7).GetKeys()[1].time, 12.0);
  w->DeleteKeyframe(11);  // no key there
  for (u32 c = 0; c < 8; ++c) EXPECT_EQ(w->Corner(c).GetKeyCount(), 3u) << c;
  w->DeleteKeyframe(12);
  for (u32 c = 0; c < 8; ++c) EXPECT_EQ(w->Corner(c).GetKeyCount(), 2u) << c;
  w->OffsetTimes(5);
  EXPECT_EQ(w->GetFirstKeyframeTime(), 5.0);
  EXPECT_EQ(w->Corner(5).GetKeys()[0].time, 5.0);
}

// Curves read with keys at other times than the first curve's get the first
// curve's times; key operations then never touch keys of other times.
TEST(FloatingWindow, ReadCurvesTakeTheFirstCurvesKeyTimes) {
  // The first curve has keys at 0 and 10, so the second is sampled there and its own keys at 4 and
  // 8 disappear. The third has one key at 3, whose value 7 holds on both sides.
  SRef w(Read("<lefteye><topleft>\"0@0;10@10\"</topleft><bottomleft>\"2@0;4@4;8@8\"</bottomleft>"
              "<topright>\"7@3\"</topright></lefteye>",
              false));
  ASSERT_NE(w.w, nullptr);
  for (u32 c = 0; c < 8; ++c) {
    ASSERT_EQ(w->Corner(c).GetKeyCount(), 2u) << c;
    EXPECT_EQ(w->Corner(c).GetKeys()[0].time, 0.0) << c;
    EXPECT_EQ(w->Corner(c).GetKeys()[1].time, 10.0) << c;
  }
  EXPECT_EQ(w->Corner(1).GetKeys()[0].value, 2.0);
  EXPECT_EQ(w->Corner(2).GetKeys()[1].value, 7.0);  // held past its only key
  w->DeleteKeyframe(10);
  EXPECT_EQ(w->Corner(1).GetKeyCount(), 1u);
  EXPECT_EQ(w->Corner(1).GetKeys()[0].time, 0.0);
}

TEST(FloatingWindowXml, ReaderNamesOldNamesAndUprightEdges) {
  // With bottomFromTop set the bottom corner takes the top corner's curve, so the 7 is ignored and
  // both give 3.
  SRef up(Read("<lefteye><topleft>\"3\"</topleft><bottomleft>\"7\"</bottomleft></lefteye>", true));
  ASSERT_NE(up.w, nullptr);
  EXPECT_EQ(up->Corner(0).Evaluate(0), 3.0);
  EXPECT_EQ(up->Corner(1).Evaluate(0), 3.0);
  // The old names left, top, right and bottom fill corners 4 to 7 in that order, which is why
  // corner 4 + i must read 4 + i.
  SRef old(Read("<RightEye><left>\"4\"</left><top>\"5\"</top><right>\"6\"</right><bottom>\"7\"</bottom>"
                "<other>\"x\"</other></RightEye><extra><lefteye><topleft>\"9\"</topleft></lefteye></extra>",
                false));
  ASSERT_NE(old.w, nullptr);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(old->Corner(4 + i).Evaluate(0), 4.0 + i) << i;
  EXPECT_EQ(old->Corner(0).Evaluate(0), 0.0);  // inside an unknown child: skipped
  SRef empty(Read("", false));
  ASSERT_NE(empty.w, nullptr);
  EXPECT_FALSE(empty->HasEffect());
  // Curve text that cannot be parsed fails the whole read with null, unlike the empty element
  // above, which yields a default window.
  EXPECT_EQ(Read("<lefteye><topleft>\"a:b:1@0\"</topleft></lefteye>", false), nullptr);
}

TEST(FloatingWindowXml, RoundTripKeepsTheCurves) {
  SRef w(new CMvFloatingWindow());
  // These values are exact in binary, so the comparison of curve texts is not disturbed by
  // rounding.
  for (u32 c = 0; c < 8; ++c) w->SetCornerValueAtCurrentTime(c, 0.5 * c + 0.125);
  w->SetTime(24);
  for (u32 c = 0; c < 8; ++c) w->SetCornerValueAtCurrentTime(c, 3.0 - c);
  CMvString out;
  w->WriteXML(out, 2);
  // Finding the text at position 0 makes this a test of how the output starts: two spaces of
  // indent, then four. The fwindow tags are not written, so Read can add them.
  EXPECT_EQ(S(out).rfind("  <lefteye>\n    <topleft>\"", 0), 0u) << S(out);
  EXPECT_NE(S(out).find("  </righteye>\n"), std::string::npos);
  SRef back(Read(S(out), false));
  ASSERT_NE(back.w, nullptr);
  for (u32 c = 0; c < 8; ++c) EXPECT_EQ(S(back->Corner(c).ToString()), S(w->Corner(c).ToString())) << c;
}

class CForeignRecord : public CMvUndoData {
 public:
  MV_DECLARE_CLASS_TYPE_ID()
  CForeignRecord() {
    AddTypeId(ClassTypeId());
    // The record is filled with a pattern that reads as huge doubles, so restoring from it by
    // mistake would visibly change the corner and the time.
    std::memset(bytes, 0x7F, sizeof bytes);
  }
  u32 GetMemorySize() override { return sizeof *this; }
  unsigned char bytes[2048];
};

// The record is a copy of the state at the time of the call: the later value 1 and time 3 are both
// undone, back to 6 and 0. A record with another type id must leave the window as it is. The
// caller releases the records.
TEST(FloatingWindowUndo, CopiesRestoreAndForeignRecordsAreIgnored) {
  SRef w(new CMvFloatingWindow());
  w->SetCornerValueAtCurrentTime(2, 6);
  CMvUndoData* saved = w->GetUndoData();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->GetMemorySize(), 776u + 64u * 8u);
  w->SetCornerValueAtCurrentTime(2, 1);
  w->SetTime(3);
  w->RestoreUndoData(saved);
  EXPECT_EQ(w->Corner(2).Evaluate(0), 6.0);
  EXPECT_EQ(w->GetTime(), 0.0);
  saved->ReleaseReference();
  CForeignRecord* other = new CForeignRecord();
  w->RestoreUndoData(other);
  EXPECT_EQ(w->Corner(2).Evaluate(0), 6.0);
  EXPECT_EQ(w->GetTime(), 0.0);
  other->ReleaseReference();
}

}  // namespace
