/*
 * Checks the text parsers for crop and scale settings and the arithmetic that turns them into a
 * rectangle or a size. Parsed() turns text that must be valid into a record, which the tests then
 * apply to a source size, write back as text or compare. The error tables call FromText()
 * directly, because there the message and position matter as much as the refusal. Crops can also
 * be linked through next, each one working inside the rectangle of the one before, and several
 * tests follow such chains, including a cyclic one.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <string>

#include "tinctor/geometry/MvCropScale.h"

// Lets GoogleTest print rectangles readably in failure messages. It is found through the
// argument's namespace, so it has to be declared out here and not in the unnamed namespace below.
void PrintTo(const CMvRect& r, std::ostream* os);

namespace {

const char* const kSpecifierMsg = "Use specifier T L R B W H on number in crop parameter";
const char* const kMissingMsg = "Missing parameter in crop command line";
const char* const kNumberMsg = "Number expected in crop parameter";
const char* const kTooManyMsg = "Too many parameters in crop";
const char* const kUnknownMsg = "Unknown specifier in crop command line";
const char* const kAspectMsg =
    "Aspect ratio crop needs T L R B W H specifiers or no more than two parameters";

// Parameters read from text that must parse in full.
template <class P>
P Parsed(const char* text) {
  // FromText edits the text it is given, hence the local copy. The position starts at 99 to prove
  // that success resets it to 0. The checks are EXPECT because a function that returns a value
  // cannot use ASSERT.
  P p;
  CMvString t(text), msg;
  u32 pos = 99;
  EXPECT_TRUE(p.FromText(t, pos, msg)) << text << ": " << msg.GetText();
  EXPECT_EQ(pos, 0u);
  return p;
}

SCropParameters Crop(const char* text) { return Parsed<SCropParameters>(text); }

TEST(Crop, ComputedRectangles) {
  // A size without an edge is centred: 50% of 1920 is 960, starting at 480. Four bare numbers are
  // left, top, width and height. A ratio takes the largest fit: 16:9 in 1440x1080 gives 1440 * 9 /
  // 16 = 810 rows starting at 135, and in 1920x800 it gives 1422 columns starting at 249. R10 W20
  // measures from the right edge, so it covers 70 to 90.
  struct {
    const char* text;
    u32 w, h;
    CMvRect want;
    bool ok;
  } cases[] = {
      {"50%", 1920, 1080, {480, 0, 1440, 1080}, true},
      {"10 20 30 40", 1920, 1080, {10, 20, 40, 60}, true},
      {"R100 B100", 1920, 1080, {0, 0, 1820, 980}, true},
      {"L100 R100 W500", 1920, 1080, {100, 0, 600, 1080}, true},
      {"16:9", 1440, 1080, {0, 135, 1440, 945}, true},
      {"16:9", 1920, 800, {249, 0, 1671, 800}, true},
      {"R10 W20", 100, 100, {70, 0, 90, 100}, true},
      {"L10 T10 R10 B10", 100, 50, {10, 10, 90, 40}, true},
      {"L10% T25%", 200, 100, {20, 25, 200, 100}, true},
      {"W150 H150", 100, 100, {0, 0, 100, 100}, true},  // centred at -25, clipped
      {"L60 R60", 100, 100, {0, 0, 100, 100}, false},    // margins cross
      {"L50 R50", 100, 100, {0, 0, 100, 100}, false},    // margins meet
      {"L200", 100, 100, {0, 0, 100, 100}, false},       // outside the source
      {"W0", 100, 100, {0, 0, 100, 100}, false},
      {"0:9", 100, 100, {0, 0, 100, 100}, false},        // degenerate ratio
      {"1:1000000", 100, 100, {0, 50, 100, 50}, false},   // reduced to nothing
  };
  for (const auto& c : cases) {
    const SCropParameters p = Crop(c.text);
    CMvRect r;
    EXPECT_EQ(p.ComputeRect(c.w, c.h, r, false), c.ok) << c.text;
    // The want column counts only for accepted crops. After a refusal the rectangle must still be
    // written, as the whole source.
    if (c.ok) EXPECT_EQ(r, c.want) << c.text;
    else EXPECT_EQ(r, CMvRect(0, 0, i32(c.w), i32(c.h))) << c.text;
  }
  // Without clipping the centred oversize rectangle stays outside the source.
  CMvRect r;
  // The last argument turns clipping off: (100 - 150) / 2 = -25.
  EXPECT_TRUE(Crop("W150 H150").ComputeRect(100, 100, r, true));
  EXPECT_EQ(r, CMvRect(-25, -25, 125, 125));
}

TEST(Crop, NextCropAppliesInsideTheFirst) {
  SCropParameters outer = Crop("L100 T50 W400 H300");
  SCropParameters inner = Crop("50%");
  // A plain pointer to a local record, so inner must stay alive while outer is used.
  outer.next = &inner;
  CMvRect r;
  EXPECT_TRUE(outer.ComputeRect(1920, 1080, r, false));
  // The 50% is taken of the outer rectangle, not of the frame: half of 400 is 200, centred from
  // 100 + 100.
  EXPECT_EQ(r, CMvRect(200, 50, 400, 350));
  EXPECT_STREQ(outer.ToText().GetText(), "L100 T50 W400 H300");  // next is not written
  EXPECT_TRUE(outer == Crop("L100 T50 W400 H300"));          // nor compared
  // A cycle is cut rather than followed forever.
  inner.next = &outer;
  // The two records now point at each other, and each of these calls has to come to an end.
  EXPECT_TRUE(outer.ComputeRect(1920, 1080, r, false));
  EXPECT_FALSE(outer.IsIdentity());
  EXPECT_TRUE(outer.HasEffectiveCrop());
}

// A crop that falls back to the full frame ends the chain: the answer is
// false with the full frame, whatever crops follow.
TEST(Crop, FallbackToTheFullFrameEndsTheChain) {
  struct Case { const char* first; const char* second; CMvRect want; bool ok; };
  const Case cases[] = {
      {"L2000", "50%", CMvRect(0, 0, 1920, 1080), false},       // outside the frame
      {"L1000 R1000", "50%", CMvRect(0, 0, 1920, 1080), false},  // margins cross
      {"L100 T50 W400 H300", "L500", CMvRect(100, 50, 500, 350), true},  // the second keeps the first's rectangle
      {"L100 T50 W400 H300", "L10 T10 W20 H20", CMvRect(115, 60, 125, 80), true},  // and the third halves it
  };
  for (const Case& c : cases) {
    SCropParameters a = Crop(c.first), b = Crop(c.second), third = Crop("50%");
    a.next = &b;
    b.next = &third;  // after a fallback of b, not applied either
    CMvRect r;
    // The result tells whether the first crop held. In the third row the second crop fails inside
    // a rectangle 400 wide, yet the answer is true with the first rectangle, and the 50% is not
    // applied. In the fourth, 110 to 130 is halved around its centre to 115 to 125.
    EXPECT_EQ(a.ComputeRect(1920, 1080, r, false), c.ok) << c.first << " then " << c.second;
    EXPECT_EQ(r, c.want) << c.first << " then " << c.second;
  }
}

TEST(Crop, HugeValuesSaturateInsteadOfWrapping) {
  CMvRect r;
  // 4e9 pixels and DBL_MAX percentages: no wrapped edge, clipped to the source.
  // A left edge beyond i32 saturates onto the saturated right edge: empty, full frame.
  EXPECT_FALSE(Crop("L4000000000").ComputeRect(0xFFFFFFFFu, 10, r, true));
  // The source's width does not fit a signed 32-bit edge either, so even the full frame is cut to
  // INT32_MAX.
  EXPECT_EQ(r, CMvRect(0, 0, INT32_MAX, 10));
  EXPECT_TRUE(Crop("R10 W4000000000").ComputeRect(100, 100, r, true));
  // The right edge is 100 - 10 = 90, and 90 - 4e9 lies below the i32 range, so the left edge stops
  // at INT32_MIN.
  EXPECT_EQ(r, CMvRect(INT32_MIN, 0, 90, 100));
  EXPECT_TRUE(Crop("W100% H100%").ComputeRect(0xFFFFFFFFu, 0xFFFFFFFFu, r, false));
  EXPECT_EQ(r, CMvRect(0, 0, INT32_MAX, INT32_MAX));
  SCropParameters big;
  big.left.Set(1e300, true);
  EXPECT_FALSE(big.ComputeRect(1920, 1080, r, false));
  EXPECT_EQ(r, CMvRect(0, 0, 1920, 1080));
  // A huge margin plus a huge size: their sum saturates (an empty crop, so the
  // full frame), it does not overflow.
  EXPECT_FALSE(Crop("L6777777776666777777777776 W6777777666677776").ComputeRect(1920, 1080, r, true));
  EXPECT_EQ(r, CMvRect(0, 0, 1920, 1080));
  EXPECT_FALSE(Crop("L6777777776666777777777776 W6777777666677776").ComputeRect(1920, 1080, r, false));
  EXPECT_EQ(r, CMvRect(0, 0, 1920, 1080));
  // Four bare numbers, two of them huge.
  const SCropParameters four = Crop("666 6777777776666777777777776 6777777666677776 6777777666666666666");
  for (bool noClip : {false, true}) {
    // No result is compared: these calls only have to get through the arithmetic, the second one
    // with a source of no height.
    four.ComputeRect(1920, 1080, r, noClip);
    four.ComputeRect(0xFFFFFFFFu, 0, r, noClip);
  }
}

TEST(Crop, ParserErrors) {
  struct {
    const char* text;
    const char* message;  // null: refused without a message
    u32 pos;
  } cases[] = {
      {"w10 20", kSpecifierMsg, 6},
      {"x5", kUnknownMsg, 2},
      {"x", kMissingMsg, 1},
      {"L%", kMissingMsg, 2},
      {"Labc", kNumberMsg, 4},
      {"L-5", kNumberMsg, 3},
      {"Lnan", kNumberMsg, 4},
      {"Linf", kNumberMsg, 4},
      {"1 2 3 4 5", kTooManyMsg, 9},
      {"1 2 : 3", kAspectMsg, 9},  // ":" is widened to " : "
      {"", nullptr, 0},
      {"   ", nullptr, 3},
      {":", nullptr, 3},
  };
  for (const auto& c : cases) {
    SCropParameters p;
    // The message starts out filled so that a refusal without a message must be seen to clear it.
    CMvString t(c.text), msg("stale");
    u32 pos = 99;
    EXPECT_FALSE(p.FromText(t, pos, msg)) << c.text;
    if (c.message) {
      // Only the beginning is compared because the parser may append the offending specifier, as
      // the last check in this test shows.
      EXPECT_TRUE(std::string(msg.GetText()).starts_with(c.message)) << c.text << ": " << msg.GetText();
    } else {
      EXPECT_TRUE(msg.IsEmpty()) << c.text;
    }
    EXPECT_EQ(pos, c.pos) << c.text;
    EXPECT_EQ(SCropParameters::CreateFromText(c.text, pos, msg), nullptr);
  }
  SCropParameters p;
  CMvString t("x5"), msg;
  u32 pos;
  p.FromText(t, pos, msg);
  EXPECT_STREQ(msg.GetText(), "Unknown specifier in crop command line: x");
}

TEST(Crop, ParsedFieldsAndOptionsLeftInTheText) {
  SCropParameters p = Crop("10 w20");
  // A bare number ahead of the specifiers is taken as the left edge. The reverse order, a bare
  // number after a specifier, is refused in the error table above.
  EXPECT_EQ(p.left.value, 10);
  EXPECT_EQ(p.width.value, 20);
  EXPECT_FALSE(p.top.IsSet());

  CMvString t("L10 -foo bar"), msg;
  u32 pos = 1;
  ASSERT_TRUE(p.FromText(t, pos, msg));
  // Parsing stops at an option, and the consumed part is cut from the caller's string, which
  // leaves the rest for whoever reads the options next.
  EXPECT_STREQ(t.GetText(), "-foo bar");
  EXPECT_EQ(p.left.value, 10);

  p = Crop("16:9");
  // A ratio is stored in width and height with the aspect flag set, so code that reads those two
  // must look at the flag first or it will take 16 and 9 for pixels.
  EXPECT_TRUE(p.aspect);
  EXPECT_EQ(p.width.value, 16);
  EXPECT_EQ(p.height.value, 9);
  EXPECT_FALSE(p.left.IsSet());
  p = Crop("50% 25%");
  EXPECT_TRUE(p.width.IsPercent());
  EXPECT_TRUE(p.height.IsPercent());
  EXPECT_EQ(p.height.value, 25);
  // Parsing resets what was there before.
  p.next = &p;
  p = Crop("T5");
  EXPECT_FALSE(p.width.IsSet());
  EXPECT_EQ(p.next, nullptr);
}

TEST(Crop, TextRoundTrips) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"L10 T20 W50% H50%", "L10 T20 W50% H50%"},
      {"16:9", "W16 : H9"},
      {"b1 r2 h3 w4 t5 l6", "L6 T5 W4 H3 R2 B1"},
      {"L0.25 T0.333333333333333333", "L0.25 T0.333333333333333"},
      {"50%", "W50%"},
  };
  for (const auto& c : cases) {
    const SCropParameters p = Crop(c.in);
    EXPECT_STREQ(p.ToText().GetText(), c.out) << c.in;
    const SCropParameters q = Crop(c.out);
    // Holds even for the shortened 0.333333333333333, because equality allows a tiny difference.
    // Writing the reparsed record once more must give the same text.
    EXPECT_TRUE(q == p) << c.in;
    EXPECT_STREQ(q.ToText().GetText(), c.out);
  }
  EXPECT_STREQ(SCropParameters().ToText().GetText(), "");
}

TEST(Crop, IdentityConsistencyAndEffect) {
  struct {
    const char* text;
    bool identity, consistent, effective;
  } cases[] = {
      {"L0 T0", true, true, true},
      {"W100% H100%", true, true, true},
      {"W1920", false, true, true},
      {"L1", false, true, true},
      {"L1 R1 W5", false, false, false},
      {"T1 B1 H5", false, false, false},
      {"16:9", false, true, true},
  };
  for (const auto& c : cases) {
    const SCropParameters p = Crop(c.text);
    EXPECT_EQ(p.IsIdentity(), c.identity) << c.text;
    EXPECT_EQ(p.IsConsistent(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              c.consistent)
        << c.text;
    EXPECT_EQ(p.HasEffectiveCrop(), c.effective) << c.text;
  }
  SCropParameters empty;
  EXPECT_TRUE(empty.IsIdentity());
  EXPECT_FALSE(empty.HasEffectiveCrop());
  // An empty record is passed over; the next one decides.
  SCropParameters bad = Crop("L1 R1 W5"), good = Crop("L3");
  empty.next = &bad;
  EXPECT_FALSE(empty.HasEffectiveCrop());
  bad.next = &good;
  EXPECT_TRUE(empty.HasEffectiveCrop());  // an inconsistent record is passed over too
  empty.next = &good;
  EXPECT_TRUE(empty.HasEffectiveCrop());
  EXPECT_FALSE(empty.IsIdentity());

  // Pre-set to true, so the two false results below prove that the call writes each flag and does
  // not only raise some.
  bool f[8] = {true, true, true, true, true, true, true, true};
  SCropParameters both = Crop("L1 R1 W5 T1 B1 H1");
  EXPECT_FALSE(both.IsConsistent(&f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7]));
  // Both axes are over-determined, so all six edge and size fields are reported.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(f[i]) << i;
  EXPECT_FALSE(f[6]);
  EXPECT_FALSE(f[7]);
  SCropParameters ratio;
  ratio.aspect = 1;
  ratio.height.Set(9, false);
  EXPECT_FALSE(ratio.IsConsistent(&f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7]));
  // A ratio with only its height set raises this flag and not the next one. The first flag, still
  // true from the call above, must be cleared.
  EXPECT_TRUE(f[6]);
  EXPECT_FALSE(f[7]);
  EXPECT_FALSE(f[0]);
}

TEST(Crop, EqualityIgnoresNextAndTinyDifferences) {
  SCropParameters a = Crop("L10 W50%"), b = Crop("L10.0000000001 W50%");
  b.next = &a;
  EXPECT_TRUE(a == b);
  // The same number in pixels and in percent is not equal.
  EXPECT_FALSE(a == Crop("L10 W50"));
  EXPECT_FALSE(a == Crop("L10.1 W50%"));
}

// ---------------------------------------------------------------- scale

SScaleParameters Scale(const char* text) { return Parsed<SScaleParameters>(text); }

TEST(Scale, ComputedSizes) {
  struct {
    const char* text;
    u32 w, h, ow, oh;
  } cases[] = {
      {"W960", 1920, 1080, 960, 1080},  {"W960 H0", 1920, 1080, 960, 540},
      {"fit W960", 1920, 1080, 960, 540}, {"fit W960 H1000", 1920, 1080, 960, 540},
      {"fit H540 W2000", 1920, 1080, 960, 540}, {"50%", 1920, 1080, 960, 1080},
      {"50% 50%", 1920, 1080, 960, 540}, {"fit 50%", 1920, 1080, 960, 540},
      {"H0 W0", 1920, 1080, 1920, 1080}, {"W0 H270", 1920, 1080, 480, 270},
      {"fit W0", 1920, 1080, 1920, 1080}, {"w100 50", 7, 7, 100, 50},
      {"W1.5 H2.5", 1, 1, 2, 3},
      // Products beyond 32 bits are formed in 64: 100000 x 100000 / 50000.
      {"W0 H100000", 100000, 50000, 200000, 100000},
      {"W100000 H0", 50000, 100000, 100000, 200000},
      // Results beyond u32 saturate.
      {"W1e12", 10, 10, 0xFFFFFFFFu, 10},
      {"W0 H4294967295", 0xFFFFFFFFu, 1, 0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    u32 w = 0, h = 0;
    Scale(c.text).ComputeSize(c.w, c.h, &w, &h);
    EXPECT_EQ(w, c.ow) << c.text;
    EXPECT_EQ(h, c.oh) << c.text;
  }
}

TEST(Scale, ParserErrorsAndRefusals) {
  struct {
    const char* text;
    const char* message;
    u32 pos;
  } cases[] = {
      {"100 h50", "Use specifier W H on number in scale parameter", 7},
      {"W", "Missing parameter in scale command line", 1},
      {"50 %", "Missing parameter in scale command line", 4},
      {"Wx", "Number expected in scale parameters", 2},
      {"x5", "Number expected in scale parameters", 2},
      {"W-1", "Number expected in scale parameters", 3},
      {"Wnan", "Number expected in scale parameters", 4},
      {"1 2 3", "Too many parameter in scale command line", 5},
      {"fit", nullptr, 3},
      {"", nullptr, 0},
      {"FIT\t\n", nullptr, 5},
  };
  for (const auto& c : cases) {
    SScaleParameters s;
    CMvString t(c.text), msg("stale");
    u32 pos = 99;
    EXPECT_FALSE(s.FromText(t, pos, msg)) << c.text;
    if (c.message)
      EXPECT_STREQ(msg.GetText(), c.message) << c.text;
    else
      EXPECT_TRUE(msg.IsEmpty()) << c.text;
    EXPECT_EQ(pos, c.pos) << c.text;
    EXPECT_EQ(SScaleParameters::CreateFromText(c.text, pos, msg), nullptr);
  }
  SScaleParameters s = Scale("W100 -x H5");
  // Parsing ended at the option, so the H5 behind it was never read.
  EXPECT_FALSE(s.height.IsSet());
  u32 pos = 9;
  CMvString msg;
  // Tabs and line ends separate words just as spaces do, and specifiers may be lower case. On
  // success the caller owns the record and must delete it.
  SScaleParameters* made = SScaleParameters::CreateFromText("fit\tw10%\r\nh20", pos, msg);
  EXPECT_EQ(pos, 0u);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->fit);
  EXPECT_TRUE(made->width.IsPercent());
  EXPECT_EQ(made->height.value, 20);
  delete made;
}

TEST(Scale, TextIdentityAndEquality) {
  struct {
    const char* in;
    // The fit keyword is written first even when it came last in the input.
    const char* out;
  } cases[] = {{"fit W1920 H1080", "fit W1920 H1080"}, {"50% 50%", "W50% H50%"}, {"h7 fit", "fit H7"}};
  for (const auto& c : cases) {
    const SScaleParameters s = Scale(c.in);
    EXPECT_STREQ(s.ToText().GetText(), c.out);
    EXPECT_TRUE(Scale(c.out) == s);
  }
  SScaleParameters f;
  f.fit = 1;
  EXPECT_STREQ(f.ToText().GetText(), "fit");  // written, though the parser refuses it
  // Without a size there is nothing to fit to, so the flag alone changes nothing.
  EXPECT_TRUE(f.IsIdentity());
  EXPECT_TRUE(Scale("W100% H100%").IsIdentity());
  // A plain pixel size is not an identity, as it may differ from the source.
  EXPECT_FALSE(Scale("100").IsIdentity());
  EXPECT_FALSE(Scale("W100% H50%").IsIdentity());
  EXPECT_FALSE(Scale("W5") == Scale("fit W5"));
  SScaleParameters r = Scale("W5 H6");
  r.Reset();
  EXPECT_TRUE(r == SScaleParameters());
}

}  // namespace
