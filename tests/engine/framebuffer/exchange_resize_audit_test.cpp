// Exchange, resizing, canvas, rectangle copies and the smaller operations:
// the stated plans and positions step by step, refusals that change
// nothing, and the attributes carried across.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../foundation/test_folder.h"
#include "fastfb_test_util.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"
#include "tinctor/framebuffer/HalfFloat.h"
#include "tinctor/framebuffer/RecipeBuilders.h"

using Buffer = CMvFastFrameBuffer;
using Tinctor::CMvComplexFrameBuffer;
using fastfb_test::MakeComplex;
using fastfb_test::Row;

namespace {

// Every used byte of every row from a seed; floats and halves get values
// from 0 to 1.
void Pattern(Buffer& b, u32 seed) {
  for (u32 p = 0; p < b.GetPlaneCount(); ++p)
    for (u32 y = 0; y < b.GetHeight(); ++y) {
      u8* row = Row(b, p, y);
      const u32 samples = b.GetRowBytes() / b.GetBytesPerSample();
      for (u32 i = 0; i < samples; ++i) {
        const u32 n = (i * 37 + y * 101 + p * 13 + seed) % 97;
        if (b.GetDepth() == 2) {
          const float v = float(n) / 96.0f;
          std::memcpy(row + 4 * i, &v, 4);
        } else if (b.GetDepth() == 3) {
          const u16 h = fastfb::FloatToHalfFlushed(float(n) / 96.0f);
          std::memcpy(row + 2 * i, &h, 2);
        } else if (b.GetBytesPerSample() == 2) {
          const u16 v = u16(n * 673);
          std::memcpy(row + 2 * i, &v, 2);
        } else {
          row[i] = u8(n * 2 + (i & 1));
        }
      }
    }
}

bool SamePixels(const Buffer& a, const Buffer& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetDepth() != b.GetDepth() ||
      a.GetPlaneCount() != b.GetPlaneCount())
    return false;
  for (u32 p = 0; p < a.GetPlaneCount(); ++p)
    for (u32 y = 0; y < a.GetHeight(); ++y)
      if (std::memcmp(Row(a, p, y), Row(b, p, y), a.GetRowBytes()) != 0) return false;
  return true;
}

std::vector<u8> PlaneBytes(const Buffer& b, u32 plane) {
  return std::vector<u8>(b.GetPlaneData(plane), b.GetPlaneData(plane) + b.GetPlaneBytes());
}

// A one-plane buffer whose rows hold the given sample (every byte or word).
void FillRows(Buffer& b, const std::vector<u32>& values) {
  for (u32 y = 0; y < b.GetHeight(); ++y) {
    u8* row = Row(b, 0, y);
    for (u32 i = 0; i < b.GetRowBytes() / b.GetBytesPerSample(); ++i) {
      if (b.GetBytesPerSample() == 1) {
        row[i] = u8(values[y]);
      } else if (b.GetDepth() == 2) {
        const float v = float(values[y]);
        std::memcpy(row + 4 * i, &v, 4);
      } else {
        const u16 v = u16(values[y]);
        std::memcpy(row + 2 * i, &v, 2);
      }
    }
  }
}

u32 Sample(const Buffer& b, u32 y) {
  if (b.GetBytesPerSample() == 1) return Row(b, 0, y)[0];
  u16 v;
  std::memcpy(&v, Row(b, 0, y), 2);
  return v;
}

}  // namespace

// The complex buffer's colour matrix and mosaic pattern come across when it
// is shared and when it is imported; a matrix with chroma subsampling is
// imported as the subsampled layout.
TEST(ExchangeAudit, SharingAndImportCarryMatrixAndPattern) {
  const float rows[3][4] = {{1, 0, 1.5f, 0.25f}, {1, -0.25f, -0.5f, 0}, {1, 1.75f, 0, -0.125f}};
  auto withMatrix = [&](u32 subsampling) {
    auto c = MakeComplex(16, 2, kFrameTypeRGBA, kPrecision8, kChannelOrderRGB);
    c->SetHasColorMatrix(true);
    for (u32 r = 0; r < 3; ++r) c->SetColorMatrixRow(r, rows[r]);
    c->SetChromaSubsampling(subsampling);
    return c;
  };
  auto expectMatrix = [&](const Buffer& b) {
    for (u32 r = 0; r < 3; ++r)
      for (u32 k = 0; k < 4; ++k) EXPECT_EQ(b.GetDecodeMatrix()[r * 4 + k], double(rows[r][k])) << r << k;
  };
  {
    auto c = withMatrix(0);
    Buffer b;
    ASSERT_TRUE(b.ShareFromComplexFrameBuffer(*c));
    EXPECT_EQ(b.GetLayout(), 3u);
    EXPECT_EQ(b.GetPlaneData(0), c->GetConstData());
    expectMatrix(b);
  }
  {
    auto c = withMatrix(1);
    Buffer b;
    EXPECT_FALSE(b.ShareFromComplexFrameBuffer(*c));
    EXPECT_EQ(b.GetState(), u32(Buffer::kUnset));
    ASSERT_TRUE(b.AssignFromComplexFrameBuffer(*c));
    EXPECT_NE(b.GetPlaneData(0), c->GetConstData());
    EXPECT_EQ(b.GetLayout(), 4u);
    expectMatrix(b);
    EXPECT_EQ(0, std::memcmp(Row(b, 0, 1), c->GetConstData() + c->GetLineStride(), 64));
  }
  {
    // Back out of the 4:2:2 layout: the same bytes, the matrix and the
    // shared chroma.
    auto c = withMatrix(1);
    Buffer b;
    ASSERT_TRUE(b.AssignFromComplexFrameBuffer(*c));
    std::unique_ptr<CMvComplexFrameBuffer> back(b.ToComplexFrameBuffer(false));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->HasColorMatrix());
    EXPECT_EQ(back->GetChromaSubsampling(), 1u);
    for (u32 r = 0; r < 3; ++r)
      for (u32 k = 0; k < 4; ++k) EXPECT_EQ(back->GetColorMatrix()[r][k], rows[r][k]);
    for (u32 y = 0; y < 2; ++y)
      EXPECT_EQ(0, std::memcmp(back->GetConstData() + u64(y) * back->GetLineStride(),
                               c->GetConstData() + u64(y) * c->GetLineStride(), 64));
  }
  for (const bool share : {true, false}) {
    // 64 pixels of 8-bit samples fill a shareable stride; 60 do not.
    auto c = MakeComplex(share ? 64 : 60, 3, kFrameTypeIntensity, kPrecision8, kChannelOrderNone);
    c->SetBayer(true);
    c->SetBayerPattern(3);
    Buffer b;
    ASSERT_TRUE(b.AssignFromComplexFrameBuffer(*c));
    EXPECT_EQ(b.GetPlaneData(0) == c->GetConstData(), share);
    EXPECT_TRUE(b.IsPlanar());
    EXPECT_EQ(b.GetLayout(), 15u);
    EXPECT_EQ(b.GetChannelOrder(), 33u);
    EXPECT_EQ(b.GetBayerPattern(), 3u);
    for (u32 y = 0; y < 3; ++y)
      EXPECT_EQ(0, std::memcmp(Row(b, 0, y), c->GetConstData() + u64(y) * c->GetLineStride(), c->GetWidth()));
  }
}

// Ten-bit complex buffers import as 16-bit samples (one-word pixels for
// colour, three samples a word for intensity); 32-bit integers fail.
TEST(ExchangeAudit, TenBitFormsImportAndThirtyTwoBitIntegersFail) {
  {
    SFrameBufferFormat f(kFrameTypeRGB, kPrecision10, kChannelOrderRGB, false, true, 0, 0);
    std::unique_ptr<CMvComplexFrameBuffer> c(CMvComplexFrameBuffer::Create(3, 2, f));
    ASSERT_TRUE(c);
    // Pixel 0: R 1023, G 0, B 512 at bits 31-22, 21-12, 11-2.
    const u32 word = 1023u << 22 | 0u << 12 | 512u << 2;
    for (u32 y = 0; y < 2; ++y)
      for (u32 x = 0; x < 3; ++x) std::memcpy(c->GetData() + u64(y) * c->GetLineStride() + 4 * x, &word, 4);
    Buffer b;
    ASSERT_TRUE(b.AssignFromComplexFrameBuffer(*c));
    EXPECT_EQ(b.GetDepth(), 4u);
    EXPECT_EQ(b.GetLayout(), 1u);
    u16 px[4];
    std::memcpy(px, Row(b, 0, 1) + 8 * 2, 8);
    EXPECT_EQ(px[0], 65535);
    EXPECT_EQ(px[1], 0);
    EXPECT_NEAR(px[2], 32800, 100);
    EXPECT_EQ(px[3], 65535);
  }
  {
    SFrameBufferFormat f(kFrameTypeIntensity, kPrecision10, kChannelOrderNone, false, true, 0, 0);
    std::unique_ptr<CMvComplexFrameBuffer> c(CMvComplexFrameBuffer::Create(6, 2, f));
    ASSERT_TRUE(c);
    const u32 words[2] = {1023u << 22 | 0u << 12 | 512u << 2, 0u << 22 | 1023u << 12 | 0u << 2};
    for (u32 y = 0; y < 2; ++y) std::memcpy(c->GetData() + u64(y) * c->GetLineStride(), words, 8);
    Buffer b;
    ASSERT_TRUE(b.AssignFromComplexFrameBuffer(*c));
    EXPECT_EQ(b.GetDepth(), 4u);
    EXPECT_EQ(b.GetLayout(), 15u);
    u16 s[6];
    std::memcpy(s, Row(b, 0, 1), 12);
    EXPECT_EQ(s[0], 65535);
    EXPECT_EQ(s[1], 0);
    EXPECT_NEAR(s[2], 32800, 100);
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(s[4], 65535);
    EXPECT_EQ(s[5], 0);
  }
  SFrameBufferFormat wide(kFrameTypeRGBA, kPrecision32Int, kChannelOrderRGB, false, true, 0, 0);
  std::unique_ptr<CMvComplexFrameBuffer> c(CMvComplexFrameBuffer::Create(4, 2, wide));
  ASSERT_TRUE(c);
  Buffer b;
  EXPECT_FALSE(b.AssignFromComplexFrameBuffer(*c));
  EXPECT_EQ(b.GetState(), u32(Buffer::kUnset));
}

TEST(ExchangeAudit, HandOverRefusals) {
  const TestFolder folder;
  ASSERT_TRUE(folder.Ok());
  // Depths without a precision, several planes, unallocated buffers.
  Buffer twelve(16, 2, false, 8, 1, 1, false, false);
  ASSERT_TRUE(twelve.Allocate());
  EXPECT_EQ(twelve.ToComplexFrameBuffer(true), nullptr);
  Buffer planes(16, 2, true, 1, 6, 25, false, false);
  ASSERT_TRUE(planes.Allocate());
  EXPECT_EQ(planes.ToComplexFrameBuffer(true), nullptr);
  Buffer described(16, 2, false, 1, 1, 1, false, false);
  EXPECT_EQ(described.ToComplexFrameBuffer(true), nullptr);
  EXPECT_EQ(described.ToSimpleFrameBuffer(), nullptr);
  EXPECT_FALSE(described.WriteBMP(folder.Path("unused.bmp").c_str()));
  EXPECT_EQ(std::fopen(folder.Path("unused.bmp").c_str(), "rb"), nullptr);
  // A simple buffer takes packed 8-bit RGBA or BGRA as stored only.
  struct {
    bool planar;
    u32 layout, order;
    bool mirrored;
  } refused[] = {{false, 1, 1, true}, {false, 3, 1, false}, {false, 1, 4, false}, {true, 15, 33, false}};
  for (const auto& r : refused) {
    Buffer b(16, 2, r.planar, 1, r.layout, r.order, false, r.mirrored);
    ASSERT_TRUE(b.Allocate());
    EXPECT_EQ(b.ToSimpleFrameBuffer(), nullptr) << r.layout << " " << r.order;
  }
}

// A failure after earlier steps ran (here the horizontal pass, which planar
// float rows do not have, after the half samples went to float) leaves the
// buffer as it was.
TEST(ResizeAudit, AFailureAfterEarlierStepsLeavesTheBuffer) {
  Buffer b(8, 8, true, 3, 15, 33, false, false);
  ASSERT_TRUE(b.Allocate());
  Pattern(b, 3);
  const std::vector<u8> before = PlaneBytes(b, 0);
  u8* const plane = b.GetPlaneData(0);
  EXPECT_FALSE(b.Resize(6, 8, 4, 4, false));
  EXPECT_EQ(b.GetDepth(), 3u);
  EXPECT_EQ(b.GetWidth(), 8u);
  EXPECT_EQ(b.GetPlaneData(0), plane);
  EXPECT_EQ(PlaneBytes(b, 0), before);
}

// The box plans run exactly the stated passes: two halvings, and for an odd
// target halving, a linear pass to twice the target and a last halving.
TEST(ResizeAudit, BoxPlansRunTheirStatedPasses) {
  {
    Buffer b(1024, 768, false, 1, 1, 1, false, false);
    ASSERT_TRUE(b.Allocate());
    Pattern(b, 1);
    std::unique_ptr<Buffer> ref(b.Clone(1));
    ASSERT_TRUE(b.Resize(256, 192, 2, 2, false));
    ASSERT_TRUE(ref->HalvePass(1, true, true));
    ASSERT_TRUE(ref->HalvePass(1, true, true));
    EXPECT_TRUE(SamePixels(b, *ref));
  }
  {
    Buffer b(100, 100, true, 1, 15, 33, false, false);
    ASSERT_TRUE(b.Allocate());
    Pattern(b, 2);
    std::unique_ptr<Buffer> ref(b.Clone(1));
    ASSERT_TRUE(b.Resize(30, 30, 2, 4, false));
    ASSERT_TRUE(ref->HalvePass(1, true, true));
    ASSERT_EQ(ref->GetWidth(), 50u);
    ASSERT_TRUE(ref->ResamplePass(60, 60, 4, 4));
    ASSERT_TRUE(ref->HalvePass(1, true, true));
    EXPECT_TRUE(SamePixels(b, *ref));
  }
  // Half samples are halved in float and written back to half, or kept in
  // float.
  for (const bool keep : {false, true}) {
    Buffer b(8, 8, false, 3, 1, 1, false, false);
    ASSERT_TRUE(b.Allocate());
    Pattern(b, 4);
    std::unique_ptr<Buffer> ref(b.Clone(1));
    ASSERT_TRUE(b.Resize(2, 2, 2, 2, keep));
    EXPECT_EQ(b.GetDepth(), keep ? 2u : 3u);
    ASSERT_TRUE(ref->ConvertDepth(2));
    ASSERT_TRUE(ref->HalvePass(2, true, true));
    ASSERT_TRUE(ref->HalvePass(2, true, true));
    if (!keep) {
      ASSERT_TRUE(ref->ConvertDepth(3));
    }
    EXPECT_TRUE(SamePixels(b, *ref)) << keep;
  }
}

TEST(ResizeAudit, FilterRefusalsChangeNothing) {
  struct {
    u32 w, h, reduce, enlarge;
    bool mirrored;
  } refused[] = {
      {16, 16, 4, 2, false},  // a box enlargement needs box reduction too
      {16, 16, 2, 1, false},  // enlargement filters below 3 are the box only
      {8, 8, 5, 4, true},     // a mirrored buffer cannot box-reduce its width
      {8, 16, 2, 4, true},
      {0, 8, 4, 4, false},
      {0xFFFFF, 8, 4, 4, false},
  };
  for (const auto& r : refused) {
    Buffer b(32, 16, false, 1, 1, 1, false, r.mirrored);
    ASSERT_TRUE(b.Allocate());
    Pattern(b, 5);
    const std::vector<u8> before = PlaneBytes(b, 0);
    EXPECT_FALSE(b.Resize(r.w, r.h, r.reduce, r.enlarge, false)) << r.w << "x" << r.h;
    EXPECT_EQ(b.GetWidth(), 32u);
    EXPECT_EQ(PlaneBytes(b, 0), before);
  }
  // Mirrored rows shrink with the other filters, and grow with the box.
  Buffer m(32, 16, false, 1, 1, 1, false, true);
  ASSERT_TRUE(m.Allocate());
  EXPECT_TRUE(m.Resize(20, 16, 4, 4, false));
  EXPECT_TRUE(m.Resize(40, 32, 2, 2, false));
  Buffer unallocated(32, 16, false, 1, 1, 1, false, false);
  EXPECT_FALSE(unallocated.Resize(16, 8, 4, 4, false));
}

// Linear vertical blends take the fraction in the depth's form: f >> 4 for
// 8-bit, f x 16 (+ 15 when odd) for 16-bit, f / 4095 for float, through the
// general blend also at fractions near a half and three quarters.
TEST(ResizeAudit, LinearRowBlendsTakeTheFractionInTheDepthsForm) {
  struct {
    u32 depth, from, to, y, top, bottom, want;
  } cases[] = {
      // 2 rows to 3: row 1 lies at fraction 2047 between rows 0 and 1.
      {1, 2, 3, 1, 0, 255, 127},         // (255 x 127 + 255) >> 8, not the average 128
      {4, 2, 3, 1, 0, 65535, 32767},     // W = 32767: not the average 32768
      // 5 rows to 6: row 1 lies at fraction 3071 between rows 0 and 1.
      {1, 5, 6, 1, 0, 255, 191},         // v = 191, not the three-quarter kernel's 192
      {4, 5, 6, 1, 0, 65535, 49151},     // W = 49151 through the general form
  };
  for (const auto& c : cases) {
    Buffer b(16, c.from, true, c.depth, 15, 33, false, false);
    ASSERT_TRUE(b.Allocate());
    std::vector<u32> rows(c.from, c.bottom);
    rows[0] = c.top;
    FillRows(b, rows);
    ASSERT_TRUE(b.ResamplePass(16, c.to, 4, 4));
    EXPECT_EQ(Sample(b, c.y), c.want) << c.depth << " " << c.from << "->" << c.to;
  }
  // Float from 2 rows to 4: fractions 0, 0x400, 0xC00 and 0xFFF.
  Buffer f(4, 2, false, 2, 1, 1, false, false);
  ASSERT_TRUE(f.Allocate());
  FillRows(f, {0, 1});
  ASSERT_TRUE(f.ResamplePass(4, 4, 4, 4));
  const u32 fractions[4] = {0, 0x400, 0xC00, 0xFFF};
  for (u32 y = 0; y < 4; ++y) {
    float v;
    std::memcpy(&v, Row(f, 0, y) + 4, 4);
    EXPECT_EQ(v, float(fractions[y]) * 0.00024420026f) << y;
  }
}

// Filter 5: an axis that the lower level could not reduce (odd) weighs a
// half, and the larger of the two axes' weights blends the levels.
TEST(ResizeAudit, PyramidWeightOfAnAxisTheLevelsShare) {
  Buffer b(48, 15, false, 2, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  Pattern(b, 6);
  // B: 24 x 15 (15 is odd); A: 12 x 15. Width weight (14 - 12) / 12, height
  // weight one half: the blend takes a half.
  std::unique_ptr<Buffer> upper(b.Clone(1));
  ASSERT_TRUE(upper->HalvePass(2, true, false));
  std::unique_ptr<Buffer> lower(upper->Clone(1));
  ASSERT_TRUE(lower->HalvePass(2, true, false));
  ASSERT_TRUE(upper->ResamplePass(14, 15, 4, 4));
  ASSERT_TRUE(lower->ResamplePass(14, 15, 4, 4));
  std::unique_ptr<Buffer::COpRecipe> mix(fastfb::BuildTwoRowBlendRecipe(2, u16(0.5 * 65535.0)));
  ASSERT_TRUE(mix);
  for (u32 y = 0; y < 15; ++y) {
    const u8* pair[2] = {Row(*lower, 0, y), Row(*upper, 0, y)};
    mix->Apply(Row(*upper, 0, y), pair, upper->GetStrideUnits());
  }
  ASSERT_TRUE(b.Resize(14, 15, 5, 4, false));
  EXPECT_TRUE(SamePixels(b, *upper));
}

TEST(CopyRectAudit, DestinationsTakeTheSourcesAttributesOrMustMatch) {
  Buffer src(8, 4, true, 1, 15, 33, true, false);
  ASSERT_TRUE(src.Allocate());
  Pattern(src, 7);
  ASSERT_TRUE(src.SetBayerPattern(2));
  const double matrix[12] = {0.5, 0, 0, 0.125, 0, 0.5, 0, 0, 0, 0, 0.5, 0};
  ASSERT_TRUE(src.SetMatrix(matrix, true));
  const i32 rect[4] = {2, 1, 6, 3};
  Buffer made;
  ASSERT_TRUE(src.CopyRect(rect, &made, 1, 1));
  EXPECT_EQ(made.GetWidth(), 5u);
  EXPECT_EQ(made.GetHeight(), 3u);
  EXPECT_TRUE(made.IsBottomUp());
  EXPECT_EQ(made.GetBayerPattern(), 2u);
  EXPECT_EQ(0, std::memcmp(made.GetDecodeMatrix(), matrix, sizeof matrix));
  // A described destination is allocated first.
  Buffer described(6, 6, true, 1, 15, 33, false, false);
  ASSERT_TRUE(src.CopyRect(rect, &described, 2, 4));
  ASSERT_TRUE(described.IsAllocated());
  for (u32 y = 0; y < 2; ++y)
    EXPECT_EQ(0, std::memcmp(Row(described, 0, 4 + y) + 2, Row(src, 0, 4 - 1 - (1 + y)) + 2, 4)) << y;
  // Depth, layout and mirroring must match.
  Buffer depth(8, 8, true, 4, 15, 33, false, false), mirrored(8, 8, true, 1, 15, 33, false, true);
  EXPECT_FALSE(src.CopyRect(rect, &depth, 0, 0));
  EXPECT_FALSE(src.CopyRect(rect, &mirrored, 0, 0));
  EXPECT_EQ(depth.GetState(), u32(Buffer::kDescribed));
  // Within one buffer, rectangles that only touch do not intersect.
  const i32 left[4] = {0, 0, 4, 2};
  EXPECT_TRUE(src.CopyRect(left, nullptr, 4, 0));
  EXPECT_TRUE(src.CopyRect(left, nullptr, 0, 2));
  EXPECT_FALSE(src.CopyRect(left, nullptr, 3, 1));
  for (u32 y = 0; y < 2; ++y) EXPECT_EQ(0, std::memcmp(Row(src, 0, 3 - y) + 4, Row(src, 0, 3 - y), 4)) << y;
}

TEST(CopyRectAudit, RectContainsIncludesTheEdges) {
  const i32 outer[4] = {0, 0, 10, 5};
  struct {
    i32 inner[4];
    bool want;
  } cases[] = {{{0, 0, 10, 5}, true}, {{3, 1, 4, 2}, true}, {{-1, 0, 4, 2}, false},
               {{0, -1, 4, 2}, false}, {{0, 0, 11, 2}, false}, {{0, 0, 4, 6}, false}};
  for (const auto& c : cases) EXPECT_EQ(Buffer::RectContains(outer, c.inner), c.want) << c.inner[0] << c.inner[2];
}

// Reshaping to another width where neither row form has padding keeps the
// planes.
TEST(ReshapeAudit, UnpaddedWidthChangeKeepsThePlanes) {
  Buffer b(16, 4, false, 1, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  Pattern(b, 8);
  const std::vector<u8> before = PlaneBytes(b, 0);
  u8* const plane = b.GetPlaneData(0);
  ASSERT_TRUE(b.Reshape(32, 2));
  EXPECT_EQ(b.GetPlaneData(0), plane);
  EXPECT_EQ(b.GetLineStride(), 128u);
  EXPECT_EQ(PlaneBytes(b, 0), before);
  Buffer described(16, 4, false, 1, 1, 1, false, false);
  EXPECT_FALSE(described.Reshape(32, 2));
}

namespace {

// The filters as stated, in double precision with the stated taps.
double Reference(const float* src, u32 n, u32 m, u32 i, u32 filter) {
  const float s = float(n) / float(m);
  const float x = (float(i) + 0.5f) * s - 0.5f;
  auto at = [&](i64 k) { return double(src[k < 0 ? 0 : k >= i64(n) ? n - 1 : k]); };
  double v = 0;
  if (filter == 2) {
    const i64 base = i64(std::floor(x));
    for (i64 t = base - 1; t <= base + 2; ++t) {
      const double d = std::fabs(double(x) - double(t));
      v += (d <= 1 ? 1.5 * d * d * d - 2.5 * d * d + 1 : 2.5 * d * d - 0.5 * d * d * d - 4 * d + 2) * at(t);
    }
    return v;
  }
  const i64 radius = filter == 3 ? 2 : 3;
  const i64 base = i64(x);  // truncation
  for (i64 t = base - radius + 1; t <= base + radius; ++t) {
    const double d = double(x) - double(t);
    const double pd = M_PI * d;
    v += (d == 0 ? 1.0 : double(radius) * std::sin(pd) * std::sin(pd / double(radius)) / (pd * pd)) * at(t);
  }
  return v;
}

}  // namespace

// Cubic and Lanczos between samples and left of the first one, where the
// floor of the cubic and the truncation of Lanczos pick different taps.
TEST(ResampleArrayAudit, CubicAndLanczosAtFractionalPositions) {
  const float src[5] = {0.0f, 4.0f, 1.0f, 9.0f, 2.0f};
  for (u32 filter : {2u, 3u, 4u, 7u}) {
    for (u32 m : {3u, 8u, 13u}) {
      std::vector<float> out(m);
      Buffer::ResampleArray(src, out.data(), 5, m, filter);
      for (u32 i = 0; i < m; ++i)
        EXPECT_NEAR(out[i], Reference(src, 5, m, i, filter), 1e-4) << filter << " " << m << " " << i;
    }
  }
}

// A recipe that widens its samples in the middle of a replayed list writes
// the other scratch slot, so that it does not overwrite its own input.
TEST(RunRecipesAudit, AWideningMiddleRecipeWritesTheOtherScratchSlot) {
  Buffer source(21, 3, false, 1, 1, 1, false, false);
  ASSERT_TRUE(source.Allocate());
  Pattern(source, 9);
  std::unique_ptr<Buffer> direct(source.Clone(1)), recorder(source.Clone(1));
  ASSERT_TRUE(direct->SetChannelOrder(6, false));
  ASSERT_TRUE(direct->ConvertDepth(2));
  ASSERT_TRUE(direct->InvertChannels(1));
  recorder->SetDeferred(true, nullptr);
  ASSERT_TRUE(recorder->SetChannelOrder(6, false));
  ASSERT_TRUE(recorder->ConvertDepth(2));
  ASSERT_TRUE(recorder->InvertChannels(1));
  ASSERT_TRUE(recorder->GetRecipes());
  ASSERT_EQ(recorder->GetRecipes()->GetCount(), 3u);
  Buffer out(21, 3, false, 2, 1, 6, false, false);
  ASSERT_TRUE(out.Allocate());
  ASSERT_TRUE(Buffer::RunRecipes(&source, &out, recorder->GetRecipes(), nullptr));
  EXPECT_TRUE(SamePixels(out, *direct));
}

TEST(RunRecipesAudit, ASecondStatisticsRecipeFails) {
  Buffer b(8, 2, false, 2, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  Pattern(b, 10);
  b.SetDeferred(true, nullptr);
  float v[6];
  ASSERT_TRUE(b.GetChannelRange(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], false));
  ASSERT_TRUE(b.GetChannelRange(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], false));
  ASSERT_EQ(b.GetRecipes()->GetCount(), 2u);
  Buffer out(8, 2, false, 2, 1, 1, false, false), stats;
  ASSERT_TRUE(out.Allocate());
  EXPECT_FALSE(Buffer::RunRecipes(&b, &out, b.GetRecipes(), &stats));
  // Different heights or storage are refused before anything runs.
  Buffer shorter(8, 1, false, 2, 1, 1, false, false);
  ASSERT_TRUE(shorter.Allocate());
  EXPECT_FALSE(Buffer::RunRecipes(&b, &shorter, b.GetRecipes(), nullptr));
}

// The first-row shortcut reads floats; a half buffer asked for it scans in
// full instead of failing.
TEST(ChannelRangeAudit, HalfBuffersAskedForTheFirstRowScanInFull) {
  Buffer b(9, 3, false, 3, 1, 6, false, false);
  ASSERT_TRUE(b.Allocate());
  Pattern(b, 11);
  float full[6], first[6];
  ASSERT_TRUE(b.GetChannelRange(&full[0], &full[1], &full[2], &full[3], &full[4], &full[5], false));
  ASSERT_TRUE(b.GetChannelRange(&first[0], &first[1], &first[2], &first[3], &first[4], &first[5], true));
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(first[i], full[i]) << i;
  // The first-row mode of a float buffer skips the largest finite values too.
  Buffer f(2, 2, false, 2, 1, 1, false, false);
  ASSERT_TRUE(f.Allocate());
  const float row0[8] = {FLT_MAX, 0.5f, -FLT_MAX, 1, 0.25f, NAN, 0.75f, 1};
  std::memcpy(Row(f, 0, 0), row0, sizeof row0);
  float r[6];
  ASSERT_TRUE(f.GetChannelRange(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], true));
  EXPECT_EQ(r[0], 0.25f);
  EXPECT_EQ(r[1], 0.25f);
  EXPECT_EQ(r[2], 0.5f);
  EXPECT_EQ(r[3], 0.5f);
  EXPECT_EQ(r[4], 0.75f);
  EXPECT_EQ(r[5], 0.75f);
}

TEST(MinMaxRowAudit, LargestFloatsThenTheirNegatives) {
  float* row = Buffer::InitMinMaxRow(nullptr);
  ASSERT_TRUE(row);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(row) % 32, 0u);
  for (u32 i = 0; i < 80; ++i) {
    u32 bits;
    std::memcpy(&bits, row + i, 4);
    ASSERT_EQ(bits, i < 40 ? 0x7F7FFFFFu : 0xFF7FFFFFu) << i;
  }
  AlignedFree(row);
}

TEST(MakeUniqueAudit, AFailedCopyReportsFalseAndKeepsThePlanes) {
  Buffer b(8, 2, false, 1, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  Pattern(b, 12);
  std::unique_ptr<Buffer> shared(b.Clone(2));
  {
    fastfb_test::CFailingAllocations failing;
    EXPECT_FALSE(shared->MakeUnique());
  }
  EXPECT_EQ(shared->GetPlaneData(0), b.GetPlaneData(0));
  EXPECT_EQ(b.GetPlane(0)->GetReferenceCount(), 2u);
}

// A half planar buffer inverts only its selected planes (through float).
TEST(InvertAudit, HalfPlanarInvertsSelectedPlanesOnly) {
  Buffer b(5, 2, true, 3, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  for (u32 p = 0; p < 4; ++p)
    for (u32 y = 0; y < 2; ++y)
      for (u32 x = 0; x < 5; ++x) {
        const u16 h = fastfb::FloatToHalfFlushed(0.125f * float(x + p));
        std::memcpy(Row(b, p, y) + 2 * x, &h, 2);
      }
  ASSERT_TRUE(b.InvertChannels(2 | 8));
  for (u32 p = 0; p < 4; ++p)
    for (u32 x = 0; x < 5; ++x) {
      const float v = 0.125f * float(x + p);
      u16 got;
      std::memcpy(&got, Row(b, p, 1) + 2 * x, 2);
      EXPECT_EQ(got, fastfb::FloatToHalfFlushed(p == 1 || p == 3 ? 1.0f - v : v)) << p << " " << x;
    }
}

// Lanes count for the channel they hold, also in an order that is not its
// own inverse (order 4: R, G, B at lanes 2, 0, 1).
TEST(ChannelRangeAudit, LanesCountForTheChannelTheyHold) {
  u32 lanes[4];
  ASSERT_EQ(Buffer::GetOrderLanes(4, lanes), 4u);
  ASSERT_EQ(lanes[0], 2u);
  ASSERT_EQ(lanes[1], 0u);
  Buffer b(3, 2, false, 2, 1, 4, false, false);
  ASSERT_TRUE(b.Allocate());
  // Canonical channel c of every pixel holds c + 1 (row 0) or 10 (c + 1).
  for (u32 y = 0; y < 2; ++y)
    for (u32 x = 0; x < 3; ++x)
      for (u32 c = 0; c < 4; ++c) {
        const float v = float(c + 1) * (y ? 10.0f : 1.0f);
        std::memcpy(Row(b, 0, y) + 16 * x + 4 * lanes[c], &v, 4);
      }
  for (const bool firstRow : {true, false}) {
    float r[6];
    ASSERT_TRUE(b.GetChannelRange(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], firstRow));
    for (u32 c = 0; c < 3; ++c) {
      EXPECT_EQ(r[2 * c], float(c + 1)) << firstRow << " " << c;
      EXPECT_EQ(r[2 * c + 1], float(c + 1) * (firstRow ? 1.0f : 10.0f)) << firstRow << " " << c;
    }
  }
}

// A one-plane planar buffer is written as its gray picture; FFmpeg reads
// the file back.
TEST(ExchangeAudit, OnePlaneBuffersWriteTheirGrayPicture) {
  const TestFolder folder;
  ASSERT_TRUE(folder.Ok());
  for (const u32 depth : {1u, 2u}) {
    Buffer b(7, 5, true, depth, 15, 33, depth == 2, false);
    ASSERT_TRUE(b.Allocate());
    Pattern(b, 13);
    const std::string bmp = folder.Root() + "/fastfb_gray" + std::to_string(depth) + ".bmp";
    ASSERT_TRUE(b.WriteBMP(bmp.c_str()));
    const std::vector<u8> got = fastfb_test::DecodeWithFFmpeg(bmp, 7 * 5 * 4);
    ASSERT_FALSE(got.empty()) << bmp;
    for (u32 y = 0; y < 5; ++y)
      for (u32 x = 0; x < 7; ++x) {
        const u32 stored = b.IsBottomUp() ? 4 - y : y;
        u32 want;
        if (depth == 1) {
          want = Row(b, 0, stored)[x];
        } else {
          float v;
          std::memcpy(&v, Row(b, 0, stored) + 4 * x, 4);
          want = u32(std::lround(v * 255.0f));
        }
        for (u32 c = 0; c < 3; ++c)
          ASSERT_NEAR(got[(y * 7 + x) * 4 + c], want, 1) << depth << " " << x << "," << y << " " << c;
      }
  }
}

// Out of line: inlined next to the allocation, GCC takes the release for a
// delete of a pointer it did not allocate.
namespace {
[[gnu::noinline]] void Drop(Tinctor::CMvSharedObject* block) { block->ReleaseReference(); }
}  // namespace

// An image that starts past the start of its block is imported, not
// shared; a bottom-up image at the start is shared as bottom-up rows.
TEST(ExchangeAudit, ImagesPastTheBlockStartAreImportedBottomUpOnesShared) {
  for (const u32 offset : {0u, 64u}) {
    auto* block = new Tinctor::CMvSharedBuffer(64 * 3 + offset);
    ASSERT_TRUE(block->GetData());
    for (u32 i = 0; i < 64 * 3 + offset; ++i) block->GetData()[i] = u8(i * 3 + 1);
    block->SetUsed(64 * 3 + offset);
    SFrameBufferFormat f(kFrameTypeRGBA, kPrecision8, kChannelOrderBGR, false, false, 0, 64);
    CMvComplexFrameBuffer c(block, 16, 3, f, offset);
    Drop(block);
    ASSERT_EQ(c.GetWidth(), 16u);
    Buffer b;
    ASSERT_TRUE(b.AssignFromComplexFrameBuffer(c));
    EXPECT_EQ(b.GetPlaneData(0) == c.GetConstData(), offset == 0) << offset;
    EXPECT_TRUE(b.IsBottomUp());
    EXPECT_EQ(b.GetChannelOrder(), 6u);
    for (u32 y = 0; y < 3; ++y) EXPECT_EQ(0, std::memcmp(Row(b, 0, y), c.GetConstData() + 64 * y, 64)) << offset;
  }
}

// Attaching needs the stride the geometry gives, room for the plane after
// the data pointer and a 32-byte aligned data pointer.
TEST(ExchangeAudit, AttachableMemory) {
  alignas(64) static u8 memory[64 * 4 + 64];
  const Buffer b;
  struct {
    u32 offset, capacity, width, height, stride;
    bool want;
  } cases[] = {
      {0, 256, 16, 4, 64, true},  {32, 256, 16, 4, 64, true}, {16, 256, 16, 4, 64, false},  // unaligned
      {0, 255, 16, 4, 64, false},                                                          // no room
      {0, 256, 16, 4, 128, false},                                                         // another stride
      {0, 256, 15, 4, 60, false},                                                          // padded geometry
  };
  for (const auto& c : cases) {
    auto* block = new Tinctor::CMvSharedBuffer(memory + c.offset, c.capacity, c.capacity);
    EXPECT_EQ(b.CanAttachComplexMemory(block, c.width, c.height, c.stride, 1, false), c.want) << c.offset << " "
                                                                                             << c.capacity;
    Drop(block);
  }
  EXPECT_FALSE(b.CanAttachComplexMemory(nullptr, 16, 4, 64, 1, false));
}

// With conversion allowed a mirrored mosaic is turned back in its own
// memory and reports its own pattern.
TEST(ExchangeAudit, ConversionTurnsAMirroredMosaicBack) {
  Buffer b(8, 2, true, 1, 15, 33, false, true);
  ASSERT_TRUE(b.Allocate());
  ASSERT_TRUE(b.SetBayerPattern(1));
  for (u32 y = 0; y < 2; ++y)
    for (u32 x = 0; x < 8; ++x) Row(b, 0, y)[x] = u8(10 * y + x);
  std::unique_ptr<CMvComplexFrameBuffer> c(b.ToComplexFrameBuffer(true));
  ASSERT_TRUE(c);
  EXPECT_FALSE(b.IsMirrored());
  EXPECT_EQ(c->GetBayerPattern(), 1u);
  EXPECT_EQ(c->GetConstData(), b.GetPlaneData(0));
  for (u32 y = 0; y < 2; ++y)
    for (u32 x = 0; x < 8; ++x) EXPECT_EQ(c->GetConstData()[u64(y) * c->GetLineStride() + x], u8(10 * y + 7 - x));
}

// The per-channel operations that work on packed samples refuse planar and
// unallocated buffers and leave them alone.
TEST(ChannelOpsAudit, PackedOnlyOperationsRefusePlanesAndUnallocatedBuffers) {
  Buffer planar(6, 2, true, 2, 1, 1, false, false), described(6, 2, false, 2, 1, 1, false, false);
  ASSERT_TRUE(planar.Allocate());
  Pattern(planar, 14);
  const std::vector<u8> before = PlaneBytes(planar, 0);
  float v[6];
  for (Buffer* b : {&planar, &described}) {
    EXPECT_FALSE(b->ApplyPowers(2, 2, 2, 0x40000000u));
    EXPECT_FALSE(b->ClampChannels(0, 0.5f, 0, 0.5f, 0, 0.5f, 0, 0.5f));
    EXPECT_EQ(b->ClampedCopy(0, 0.5f, 0, 0.5f, 0, 0.5f, 0, 0.5f), nullptr);
    EXPECT_FALSE(b->GetChannelRange(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], false));
  }
  EXPECT_FALSE(described.InvertChannels(1));
  EXPECT_FALSE(described.SetCanvasSize(8, 8));
  EXPECT_FALSE(described.Flip(2, 0));
  EXPECT_EQ(PlaneBytes(planar, 0), before);
}
