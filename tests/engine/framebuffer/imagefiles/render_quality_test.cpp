/*
 * Checks the render quality settings: reading them from text and writing them back, the limit on
 * levels, the scale derived from a level and the choice of output depth. Most tests run a table of
 * inputs and expected values, naming the row in the failure message.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tinctor/imagefiles/MvRenderQuality.h"

namespace {

// A text, the fields it must give, and the form in which it is written back.
struct TextCase {
  const char* text;
  u32 level, precision, quality;
  bool dirty;
  bool identityScale;
  const char* written;
};

TEST(RenderQuality, TextFormReadsAndWritesBack) {
  // The rows show the tolerance of the reader: case and spaces don't matter, -2 counts as level 2,
  // unknown words are skipped and a missing closing bracket is accepted. Default values are left
  // out when writing, so a scale of 100% disappears.
  const TextCase cases[] = {
      {"0", 0, 0, 1, false, true, "0"},
      {"2,max16f[50%],best,dirty", 2, 2, 3, true, false, "2,max16f[W50%],best,dirty"},
      {"1, 32F , Draft", 1, 3, 0, false, true, "1,32f,draft"},
      {"-2", 2, 0, 1, false, true, "2"},
      {"1,foo", 1, 0, 1, false, true, "1"},
      {" 3,8 [W25% H25%  ,better\n", 3, 1, 2, false, false, "3,8[W25% H25%],better"},
      {"1,trans,DIRTY", 1, 4, 1, true, true, "1,trans,dirty"},
      {"0,max16f[100%]", 0, 2, 1, false, true, "0,max16f"},
      {"1[junk]", 1, 0, 1, false, true, "1"},
  };
  for (const TextCase& c : cases) {
    std::unique_ptr<SRenderQuality> q(SRenderQuality::FromText(c.text));
    ASSERT_TRUE(q) << c.text;
    EXPECT_EQ(q->level, c.level) << c.text;
    EXPECT_EQ(q->precision, c.precision) << c.text;
    EXPECT_EQ(q->quality, c.quality) << c.text;
    EXPECT_EQ(q->dirty != 0, c.dirty) << c.text;
    EXPECT_EQ(q->scale.IsIdentity(), c.identityScale) << c.text;
    CMvString out;
    q->ToText(out);
    EXPECT_STREQ(out.GetText(), c.written) << c.text;
    // The written form must be stable: reading it and writing it again gives the same text.
    std::unique_ptr<SRenderQuality> again(SRenderQuality::FromText(out));
    ASSERT_TRUE(again) << out.GetText();
    CMvString twice;
    again->ToText(twice);
    EXPECT_STREQ(twice.GetText(), out.GetText());
  }
}

TEST(RenderQuality, LevelsOutsideThreeOrNotWholeNumbersAreRefused) {
  // Only the leading level is strict; without a whole number there, the result is null.
  for (const char* text : {"4", "x", "-4", "", "1.5", "best", ",8", "2 3"})
    EXPECT_EQ(SRenderQuality::FromText(text), nullptr) << text;
}

TEST(RenderQuality, ConstructorDropsLevelsAboveThree) {
  // Unlike the text reader, the constructor can't refuse, so level 7 becomes 0.
  SRenderQuality q(7, 1, CMvString(), 1, false);
  EXPECT_EQ(q.level, 0u);
}

TEST(RenderQuality, ScaleFromLevelHalvesPerLevel) {
  const double expected[] = {0, 50, 25, 12.5};
  for (u32 level = 0; level < 4; ++level) {
    SRenderQuality q(level, 0, CMvString(), 1, false);
    q.SetScaleFromLevel();
    // Level 0 leaves the scale unset instead of storing 100%, and unset counts as identity.
    if (level == 0) {
      EXPECT_FALSE(q.scale.width.IsSet());
      EXPECT_TRUE(q.scale.IsIdentity());
      continue;
    }
    EXPECT_DOUBLE_EQ(q.scale.width.value, expected[level]);
    EXPECT_DOUBLE_EQ(q.scale.height.value, expected[level]);
    EXPECT_TRUE(q.scale.width.IsPercent() && q.scale.height.IsPercent());
  }
}

struct DepthCase {
  u32 precision, level, quality;
  const char* scale;
  i32 requested, depth;
};

TEST(RenderQuality, OutputDepthTable) {
  // Compare neighbouring rows: at precision 2 and level 1 a request of 4 stays 4 without a scale
  // but becomes 1 with 50%, while at level 0 the same scale changes nothing.
  const DepthCase cases[] = {
      {1, 0, 1, "", 4, 1},      {1, 0, 1, "", 2, 1},       {3, 0, 1, "", 1, 2},
      {2, 1, 1, "", 4, 4},      {2, 1, 1, "50%", 4, 1},    {2, 0, 1, "50%", 4, 4},
      {2, 1, 1, "", 1, 1},      {2, 0, 1, "", 2, 3},       {2, 0, 1, "", 3, 3},
      {0, 0, 1, "", 4, 4},      {0, 0, 0, "", 4, 1},       {4, 0, 0, "", 5, 1},
      {0, 0, 0, "", 3, 3},      {4, 2, 3, "", 1, 1},       {0, 0, 2, "", 2, 2},
  };
  for (const DepthCase& c : cases) {
    SRenderQuality q(c.level, c.precision, CMvString(c.scale), c.quality, false);
    EXPECT_EQ(q.ChooseOutputDepth(c.requested), c.depth)
        << c.precision << " " << c.level << " " << c.quality << " " << c.scale << " " << c.requested;
  }
  // Without a quality object the requested depth is returned.
  EXPECT_EQ(SRenderQuality::ChooseOutputDepth(nullptr, 1), 1);
}

}  // namespace
