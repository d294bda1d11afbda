// Resizing against its stated plans and positions, and against libswscale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "fastfb_test_util.h"

using Buffer = CMvFastFrameBuffer;
using fastfb_test::Row;

namespace {

float F(const Buffer& b, u32 x, u32 y) {
  float v;
  std::memcpy(&v, Row(b, 0, y) + 4 * x, 4);
  return v;
}

// A gray picture that is smooth enough for every filter to agree on.
void Smooth(Buffer& b) {
  for (u32 y = 0; y < b.GetHeight(); ++y)
    for (u32 x = 0; x < b.GetWidth(); ++x)
      Row(b, 0, y)[x] = u8(127.5 + 100.0 * std::sin(x / 97.0 + y / 61.0) * std::cos(y / 143.0 - x / 301.0));
}

std::vector<u8> Swscale(const Buffer& src, u32 w, u32 h, int flags) {
  SwsContext* ctx = sws_getContext(int(src.GetWidth()), int(src.GetHeight()), AV_PIX_FMT_GRAY8, int(w), int(h),
                                   AV_PIX_FMT_GRAY8, flags | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  std::vector<u8> out(size_t(w) * h);
  if (!ctx) return {};
  const u8* in[1] = {src.GetPlaneData(0)};
  const int inStride[1] = {int(src.GetLineStride())};
  u8* dst[1] = {out.data()};
  const int dstStride[1] = {int(w)};
  sws_scale(ctx, in, inStride, 0, int(src.GetHeight()), dst, dstStride);
  sws_freeContext(ctx);
  return out;
}

}  // namespace

TEST(Resize, BoxPlansOfPowersOfTwo) {
  Buffer b(1024, 768, false, 1, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  ASSERT_TRUE(b.Resize(256, 192, 2, 2, false));
  EXPECT_EQ(b.GetWidth(), 256u);
  EXPECT_EQ(b.GetHeight(), 192u);
  Buffer c(1024, 768, false, 1, 1, 1, false, false);
  ASSERT_TRUE(c.Allocate());
  u8* plane = c.GetPlaneData(0);
  EXPECT_FALSE(c.Resize(300, 200, 2, 2, false));
  // A failure leaves the buffer as it was.
  EXPECT_EQ(c.GetWidth(), 1024u);
  EXPECT_EQ(c.GetPlaneData(0), plane);
  EXPECT_FALSE(c.Resize(2048, 768, 2, 2, false));
  EXPECT_TRUE(c.Resize(2048, 1536, 2, 2, false));
  Buffer mirrored(64, 64, false, 1, 1, 1, false, true);
  ASSERT_TRUE(mirrored.Allocate());
  EXPECT_FALSE(mirrored.Resize(32, 32, 2, 2, false));
}

TEST(Resize, BoxThenLinearPlanForAnOddTarget) {
  Buffer b(100, 100, true, 1, 15, 33, false, false);
  ASSERT_TRUE(b.Allocate());
  Smooth(b);
  ASSERT_TRUE(b.Resize(30, 30, 2, 4, false));
  EXPECT_EQ(b.GetWidth(), 30u);
  EXPECT_EQ(b.GetHeight(), 30u);
}

TEST(Resize, HalvingAveragesPixelQuads) {
  for (u32 depth : {1u, 2u, 3u, 4u}) {
    Buffer b(8, 6, false, depth, 1, 1, false, false);
    ASSERT_TRUE(b.Allocate());
    Buffer f(8, 6, false, 2, 1, 1, false, false);
    ASSERT_TRUE(f.Allocate());
    for (u32 y = 0; y < 6; ++y)
      for (u32 i = 0; i < 32; ++i) {
        const float v = float((i * 5 + y * 9) % 16) / 16.0f;
        std::memcpy(Row(f, 0, y) + 4 * i, &v, 4);
      }
    std::unique_ptr<Buffer> src(f.Clone(1));
    ASSERT_TRUE(src->ConvertDepth(depth));
    std::unique_ptr<Buffer> ref(src->Clone(1));
    ASSERT_TRUE(ref->ConvertDepth(2));
    ASSERT_TRUE(src->Resize(4, 3, 2, 2, false)) << depth;
    EXPECT_EQ(src->GetDepth(), depth);
    ASSERT_TRUE(src->ConvertDepth(2));
    const float tolerance = depth == 1 ? 1.01f / 255 : depth == 3 ? 2e-3f : 2.0f / 65535;
    for (u32 y = 0; y < 3; ++y)
      for (u32 i = 0; i < 16; ++i) {
        const u32 x = i / 4, c = i % 4;
        const float want = (F(*ref, 4 * (2 * x) + c, 2 * y) + F(*ref, 4 * (2 * x + 1) + c, 2 * y) +
                            F(*ref, 4 * (2 * x) + c, 2 * y + 1) + F(*ref, 4 * (2 * x + 1) + c, 2 * y + 1)) /
                               4;
        ASSERT_NEAR(F(*src, i, y), want, tolerance) << depth << " " << i << "," << y;
      }
  }
}

TEST(Resize, DoublingInterpolatesAQuarterEachSide) {
  Buffer b(2, 3, false, 2, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  for (u32 y = 0; y < 3; ++y)
    for (u32 i = 0; i < 8; ++i) {
      const float v = float(y * 4);
      std::memcpy(Row(b, 0, y) + 4 * i, &v, 4);
    }
  ASSERT_TRUE(b.Resize(4, 6, 2, 2, false));
  // Row centres at 0, 0.25, 0.75, 1.25, 1.75, 2 of the source rows (clamped).
  const float want[6] = {0, 1, 3, 5, 7, 8};
  for (u32 y = 0; y < 6; ++y) EXPECT_NEAR(F(b, 0, y), want[y], 1e-5f) << y;
}

TEST(Resize, VerticalPositionsOfNearestAndLinear) {
  Buffer b(16, 4, true, 2, 15, 33, false, false);
  ASSERT_TRUE(b.Allocate());
  for (u32 y = 0; y < 4; ++y)
    for (u32 x = 0; x < 16; ++x) {
      const float v = float(y);
      std::memcpy(Row(b, 0, y) + 4 * x, &v, 4);
    }
  std::unique_ptr<Buffer> near(b.Clone(1));
  ASSERT_TRUE(near->ResamplePass(16, 2, 3, 3));
  EXPECT_EQ(F(*near, 0, 0), 1.0f);
  EXPECT_EQ(F(*near, 0, 1), 3.0f);
  Buffer two(16, 2, true, 2, 15, 33, false, false);
  ASSERT_TRUE(two.Allocate());
  for (u32 y = 0; y < 2; ++y)
    for (u32 x = 0; x < 16; ++x) {
      const float v = float(y);
      std::memcpy(Row(two, 0, y) + 4 * x, &v, 4);
    }
  ASSERT_TRUE(two.ResamplePass(16, 4, 4, 4));
  const float want[4] = {0.0f, 0x400 / 4096.0f, 0xC00 / 4096.0f, 0xFFF / 4096.0f};
  for (u32 y = 0; y < 4; ++y) EXPECT_NEAR(F(two, 0, y), want[y], 1e-3f) << y;
}

// 4096 x 2160 to 2048 x 1080 by the box filter, beside libswscale's area
// filter: within 1 code value.
TEST(Resize, BoxAgreesWithSwscaleArea) {
  Buffer b(4096, 2160, true, 1, 15, 33, false, false);
  ASSERT_TRUE(b.Allocate());
  Smooth(b);
  const std::vector<u8> ref = Swscale(b, 2048, 1080, SWS_AREA);
  ASSERT_EQ(ref.size(), 2048u * 1080);
  ASSERT_TRUE(b.Resize(2048, 1080, 2, 2, false));
  int worst = 0;
  for (u32 y = 0; y < 1080; ++y)
    for (u32 x = 0; x < 2048; ++x) worst = std::max(worst, std::abs(int(Row(b, 0, y)[x]) - int(ref[y * 2048 + x])));
  EXPECT_LE(worst, 1);
}

// 4096 x 2160 to 1920 x 1080 by the linear filter, beside libswscale's
// bilinear filter on a smooth picture: within 2 code values.
TEST(Resize, LinearAgreesWithSwscaleBilinear) {
  Buffer b(4096, 2160, true, 1, 15, 33, false, false);
  ASSERT_TRUE(b.Allocate());
  Smooth(b);
  const std::vector<u8> ref = Swscale(b, 1920, 1080, SWS_BILINEAR);
  ASSERT_EQ(ref.size(), 1920u * 1080);
  ASSERT_TRUE(b.Resize(1920, 1080, 4, 4, false));
  int worst = 0;
  for (u32 y = 0; y < 1080; ++y)
    for (u32 x = 0; x < 1920; ++x) worst = std::max(worst, std::abs(int(Row(b, 0, y)[x]) - int(ref[y * 1920 + x])));
  EXPECT_LE(worst, 2);
}

// Filter 5 blends the two nearest box levels; a flat picture stays flat and
// a ramp stays between its neighbours' values.
TEST(Resize, PyramidReductionBlendsTwoLevels) {
  Buffer b(64, 40, false, 2, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  for (u32 y = 0; y < 40; ++y)
    for (u32 i = 0; i < 256; ++i) {
      const float v = i % 4 == 3 ? 1.0f : float(i / 4) / 64.0f;
      std::memcpy(Row(b, 0, y) + 4 * i, &v, 4);
    }
  std::unique_ptr<Buffer> linear(b.Clone(1));
  ASSERT_TRUE(b.Resize(24, 15, 5, 4, false));
  EXPECT_EQ(b.GetWidth(), 24u);
  EXPECT_EQ(b.GetHeight(), 15u);
  ASSERT_TRUE(linear->Resize(24, 15, 4, 4, false));
  for (u32 y = 0; y < 15; ++y)
    for (u32 x = 0; x < 24; ++x) {
      EXPECT_FLOAT_EQ(F(b, 4 * x + 3, y), 1.0f);
      // A ramp is kept by every linear level, so the blend keeps it too.
      EXPECT_NEAR(F(b, 4 * x, y), F(*linear, 4 * x, y), 0.02f) << x;
    }
  // Shrinking one axis and growing the other finishes in a second step.
  Buffer c(32, 8, false, 2, 1, 1, false, false);
  ASSERT_TRUE(c.Allocate());
  ASSERT_TRUE(c.Resize(12, 20, 5, 4, false));
  EXPECT_EQ(c.GetWidth(), 12u);
  EXPECT_EQ(c.GetHeight(), 20u);
}

namespace {

// A packed buffer whose bytes follow a pattern that no resize leaves alone.
std::unique_ptr<Buffer> Patterned(u32 w, u32 h, u32 depth) {
  auto b = std::make_unique<Buffer>(w, h, false, depth, 1, 1, false, false);
  if (!b->Allocate()) return nullptr;
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w * 4; ++x) {
      if (depth == 2) {
        const float v = float((x * 7 + y * 13) % 29) / 28.0f;
        std::memcpy(Row(*b, 0, y) + 4 * x, &v, 4);
      } else {
        Row(*b, 0, y)[x] = u8(x * 7 + y * 29);
      }
    }
  return b;
}

bool SamePixels(const Buffer& a, const Buffer& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetDepth() != b.GetDepth()) return false;
  for (u32 y = 0; y < a.GetHeight(); ++y)
    if (std::memcmp(Row(a, 0, y), Row(b, 0, y), u64(a.GetWidth()) * a.GetPixelBytes())) return false;
  return true;
}

}  // namespace

// Exporting into a described buffer of another size equals resizing a copy
// and converting its depth; float into half is resized in float and rounded
// once.
TEST(ExportResized, EqualsAResizedCopy) {
  struct {
    u32 depth, w, h, reduce, enlarge, outDepth, outW, outH;
  } cases[] = {
      {1, 16, 8, 4, 4, 1, 6, 3},    // linear reduction
      {1, 16, 8, 2, 2, 1, 4, 2},    // box halvings
      {1, 6, 4, 3, 4, 1, 13, 9},    // linear enlargement
      {2, 16, 8, 4, 4, 3, 7, 5},    // float into half, in float
  };
  for (const auto& c : cases) {
    const auto source = Patterned(c.w, c.h, c.depth);
    ASSERT_TRUE(source);
    std::unique_ptr<Buffer> want(source->Clone(1));
    ASSERT_TRUE(want);
    const bool inFloat = c.depth == 2 && c.outDepth == 3;
    if (!inFloat) {
      ASSERT_TRUE(want->ConvertDepth(c.outDepth));
    }
    ASSERT_TRUE(want->Resize(c.outW, c.outH, c.reduce, c.enlarge, false));
    ASSERT_TRUE(want->ConvertDepth(c.outDepth));
    Buffer out(c.outW, c.outH, false, c.outDepth, 1, 1, false, false);
    ASSERT_TRUE(source->ExportResized(c.reduce, c.enlarge, &out, false, false)) << c.outW;
    EXPECT_TRUE(out.IsAllocated());
    EXPECT_TRUE(SamePixels(out, *want)) << c.depth << " " << c.outW << "x" << c.outH;
  }
}

TEST(ExportResized, SameSizeSharesUnlessMadeUniqueAndFailuresKeepTheDescription) {
  const auto source = Patterned(8, 4, 1);
  ASSERT_TRUE(source);
  for (const bool unique : {false, true}) {
    Buffer out(8, 4, false, 1, 1, 1, false, false);
    ASSERT_TRUE(source->ExportResized(4, 4, &out, unique, false));
    ASSERT_TRUE(out.IsAllocated());
    EXPECT_EQ(out.GetPlaneData(0) == source->GetPlaneData(0), !unique);
    std::unique_ptr<Buffer> copy(source->Clone(1));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(SamePixels(out, *copy));
  }
  // Another layout cannot be exported; the destination keeps its wanted size.
  Buffer out(5, 3, false, 1, 3, 1, false, false);
  EXPECT_FALSE(source->ExportResized(4, 4, &out, false, false));
  EXPECT_EQ(out.GetState(), u32(Buffer::kDescribed));
  EXPECT_EQ(out.GetWidth(), 5u);
  EXPECT_EQ(out.GetHeight(), 3u);
  EXPECT_EQ(out.GetLayout(), 3u);
  // Float into half with nearest sampling only is exported at half, a depth
  // change the export itself does not make.
  const auto floats = Patterned(16, 8, 2);
  ASSERT_TRUE(floats);
  Buffer half(5, 3, false, 3, 1, 1, false, false);
  EXPECT_FALSE(floats->ExportResized(3, 3, &half, false, false));
  EXPECT_EQ(half.GetState(), u32(Buffer::kDescribed));
  EXPECT_EQ(half.GetDepth(), 3u);
  EXPECT_EQ(half.GetWidth(), 5u);
  // An allocated destination is refused.
  Buffer taken(5, 3, false, 1, 1, 1, false, false);
  ASSERT_TRUE(taken.Allocate());
  EXPECT_FALSE(source->ExportResized(4, 4, &taken, false, false));
}
