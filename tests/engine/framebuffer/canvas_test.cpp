// Canvas size, rectangle copies, reshaping and array resampling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "fastfb_test_util.h"

using Buffer = CMvFastFrameBuffer;
using fastfb_test::Row;

namespace {

// Pixel (x, y) of plane p in image coordinates.
const u8* Pixel(const Buffer& b, u32 p, u32 x, u32 y) {
  // Stored rows run upwards in a bottom-up buffer, so image row 0 is stored row GetHeight() - 1.
  // Going through this mapping lets buffers of either direction be compared.
  const u32 row = b.IsBottomUp() ? b.GetHeight() - 1 - y : y;
  return Row(b, p, row) + u64(x) * b.GetPixelBytes();
}

// Writes values from 1 to 251 that depend on byte, row and plane, so a shifted column, a wrong row
// or a swapped plane shows up. Zero never occurs, which keeps the pattern apart from cleared
// memory. Row padding is not written.
void Number(Buffer& b) {
  for (u32 p = 0; p < b.GetPlaneCount(); ++p)
    for (u32 y = 0; y < b.GetHeight(); ++y)
      for (u32 i = 0; i < b.GetRowBytes(); ++i) Row(b, p, y)[i] = u8(1 + (i * 3 + y * 41 + p * 101) % 251);
}

}  // namespace

TEST(CanvasSize, FourByFourToSixByTwoCentresAndFillsOpaqueBlack) {
  Buffer b(4, 4, false, 1, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  Number(b);
  // SetCanvasSize changes b itself, so the old pixels have to be kept in a copy for comparison.
  std::unique_ptr<Buffer> ref(b.Clone(1));
  ASSERT_TRUE(b.SetCanvasSize(6, 2));
  ASSERT_EQ(b.GetWidth(), 6u);
  ASSERT_EQ(b.GetHeight(), 2u);
  const u8 black[4] = {0, 0, 0, 255};
  for (u32 y = 0; y < 2; ++y) {
    EXPECT_EQ(0, std::memcmp(Pixel(b, 0, 0, y), black, 4));
    EXPECT_EQ(0, std::memcmp(Pixel(b, 0, 5, y), black, 4));
    // Width grows by 2, so the image moves right by 1. Height shrinks by 2, so one row is cut at
    // the top and one at the bottom. New pixel (1, 0) is therefore old pixel (0, 1).
    for (u32 x = 1; x <= 4; ++x) EXPECT_EQ(0, std::memcmp(Pixel(b, 0, x, y), Pixel(*ref, 0, x - 1, y + 1), 4)) << x;
  }
}

TEST(CanvasSize, EveryFormAndDirection) {
  struct {
    u32 w, h, nw, nh, depth;
    bool planar, bottomUp;
    u32 layout, order;
  } cases[] = {
      {5, 3, 9, 8, 2, false, false, 1, 6},  {9, 8, 5, 3, 3, false, true, 1, 1}, {7, 7, 3, 11, 1, true, false, 6, 25},
      {20, 2, 21, 2, 4, true, true, 1, 1}, {3, 3, 3, 6, 1, false, false, 1, 1},
  };
  for (const auto& c : cases) {
    Buffer b(c.w, c.h, c.planar, c.depth, c.layout, c.order, c.bottomUp, false);
    ASSERT_TRUE(b.Allocate());
    Number(b);
    std::unique_ptr<Buffer> ref(b.Clone(1));
    ASSERT_TRUE(b.SetCanvasSize(c.nw, c.nh));
    // The result is top-down even when the source was bottom-up. Pixel() reads the direction from
    // each buffer, so the comparison below still holds.
    EXPECT_FALSE(b.IsBottomUp());
    // Each axis either crops (sx) or pads (dx), and the unused offset stays 0. Halves round down,
    // so an odd remainder goes to the right or bottom: 20 to 21 gives dx = 0 and the new column on
    // the right, while 9 to 5 gives sx = 2.
    const u32 sx = c.nw < c.w ? (c.w - c.nw) / 2 : 0, dx = c.nw > c.w ? (c.nw - c.w) / 2 : 0;
    const u32 sy = c.nh < c.h ? (c.h - c.nh) / 2 : 0, dy = c.nh > c.h ? (c.nh - c.h) / 2 : 0;
    // Opaque black in this format: the fill of an untouched canvas.
    Buffer blank(c.nw, c.nh, c.planar, c.depth, c.layout, c.order, false, false);
    ASSERT_TRUE(blank.Allocate());
    ASSERT_TRUE(blank.FillChannels(15, 0, 0, 0, 1.0f));
    for (u32 p = 0; p < b.GetPlaneCount(); ++p)
      for (u32 y = 0; y < c.nh; ++y)
        for (u32 x = 0; x < c.nw; ++x) {
          // The kept area is the smaller of the old and new sizes on each axis, so one axis may
          // crop while the other pads, as 7x7 to 3x11 does.
          const bool inside = x >= dx && x < dx + std::min(c.w, c.nw) && y >= dy && y < dy + std::min(c.h, c.nh);
          const u8* want = inside ? Pixel(*ref, p, x - dx + sx, y - dy + sy) : Pixel(blank, p, x, y);
          ASSERT_EQ(0, std::memcmp(Pixel(b, p, x, y), want, b.GetPixelBytes())) << c.w << "->" << c.nw << " " << x << "," << y;
        }
  }
  Buffer unallocated(4, 4, false, 1, 1, 1, false, false);
  EXPECT_FALSE(unallocated.SetCanvasSize(5, 5));
}

TEST(CopyRect, NormalisesChecksAndReordersChannels) {
  Buffer src(10, 6, false, 1, 1, 1, true, false);
  ASSERT_TRUE(src.Allocate());
  Number(src);
  // Reversed corners; a new destination takes the rectangle plus the offset.
  const i32 rect[4] = {8, 5, 3, 1};
  // A default-constructed buffer has no geometry of its own, so CopyRect has to give it a size and
  // planes.
  Buffer dst;
  ASSERT_TRUE(src.CopyRect(rect, &dst, 2, 1));
  // The corners sort to x 3..8 and y 1..5, a 5x4 rectangle. Adding the offset (2, 1) gives 7x5.
  ASSERT_EQ(dst.GetWidth(), 7u);
  ASSERT_EQ(dst.GetHeight(), 5u);
  for (u32 y = 0; y < 4; ++y)
    for (u32 x = 0; x < 5; ++x) ASSERT_EQ(0, std::memcmp(Pixel(dst, 0, x + 2, y + 1), Pixel(src, 0, x + 3, y + 1), 4));

  // Into a top-down BGRA buffer: rows turn over, lanes swap.
  Buffer bgra(12, 8, false, 1, 1, 6, false, false);
  ASSERT_TRUE(bgra.Allocate());
  // The rectangle ends exactly at the destination's right edge, 7 + 5 = 12. One column further,
  // tried below, must be refused instead of clipped.
  ASSERT_TRUE(src.CopyRect(rect, &bgra, 7, 3));
  for (u32 y = 0; y < 4; ++y)
    for (u32 x = 0; x < 5; ++x) {
      const u8* s = Pixel(src, 0, x + 3, y + 1);
      const u8* d = Pixel(bgra, 0, x + 7, y + 3);
      ASSERT_EQ(d[0], s[2]);
      ASSERT_EQ(d[1], s[1]);
      ASSERT_EQ(d[2], s[0]);
      ASSERT_EQ(d[3], s[3]);
    }
  // The right edge 11 lies past the source width of 10.
  const i32 outside[4] = {0, 0, 11, 2};
  EXPECT_FALSE(src.CopyRect(outside, &bgra, 0, 0));
  EXPECT_FALSE(src.CopyRect(rect, &bgra, 8, 0));
  const i32 overlap[4] = {0, 0, 4, 4};
  // A null destination copies within the source buffer. Columns 0..4 moved to 2..6 would overwrite
  // pixels still to be read, so the overlap is refused. At column 5 the areas are disjoint and the
  // copy is allowed.
  EXPECT_FALSE(src.CopyRect(overlap, nullptr, 2, 2));
  EXPECT_TRUE(src.CopyRect(overlap, nullptr, 5, 0));
  for (u32 y = 0; y < 4; ++y) ASSERT_EQ(0, std::memcmp(Pixel(src, 0, 5, y), Pixel(src, 0, 0, y), 16));
  Buffer planar(12, 8, true, 1, 1, 1, false, false);
  ASSERT_TRUE(planar.Allocate());
  // A packed source is not converted to a planar destination; the call fails.
  EXPECT_FALSE(src.CopyRect(rect, &planar, 0, 0));
}

// Start columns, widths and destination columns are combined so that row copies begin and end on
// and off vector boundaries. A pixel is 4 bytes at depth 1 and 16 at depth 2.
TEST(CopyRect, WidthsAcrossAlignmentsCopyExactlyTheRectangle) {
  for (u32 depth : {1u, 2u}) {
    for (u32 x0 : {0u, 1u, 4u}) {
      for (u32 w : {1u, 4u, 16u, 17u, 33u}) {
        Buffer src(64, 2, false, depth, 1, 1, false, false);
        ASSERT_TRUE(src.Allocate());
        Number(src);
        Buffer dst(80, 2, false, depth, 1, 1, false, false);
        ASSERT_TRUE(dst.Allocate());
        // The marker covers the whole stride, padding included, and is written once for all three
        // destination columns below.
        for (u32 y = 0; y < 2; ++y) std::memset(Row(dst, 0, y), 0xEE, dst.GetLineStride());
        const i32 rect[4] = {i32(x0), 0, i32(x0 + w), 2};
        for (u32 dx : {0u, 3u, 16u}) {
          ASSERT_TRUE(src.CopyRect(rect, &dst, dx, 0));
          const u32 pb = dst.GetPixelBytes();
          for (u32 x = 0; x < 80; ++x) {
            const bool in = x >= dx && x < dx + w;
            if (in) {
              ASSERT_EQ(0, std::memcmp(Pixel(dst, 0, x, 1), Pixel(src, 0, x - dx + x0, 1), pb));
            } else if (x >= dx + w) {
              // Only pixels right of the rectangle are checked for the marker. Since dx grows from
              // pass to pass, those have not been written yet, while pixels on the left may hold
              // an earlier copy.
              ASSERT_EQ(Pixel(dst, 0, x, 1)[0], 0xEE) << depth << " " << x0 << " " << w << " " << dx << " " << x;
            }
          }
        }
      }
    }
  }
}

TEST(Reshape, KeepsPixelBytesInSequence) {
  Buffer b(6, 4, false, 1, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  Number(b);
  std::vector<u8> seq;
  // Joins the rows without their padding, giving 4 * 24 = 96 bytes that must reappear as 3 rows of
  // 32.
  for (u32 y = 0; y < 4; ++y) seq.insert(seq.end(), Row(b, 0, y), Row(b, 0, y) + b.GetRowBytes());
  ASSERT_TRUE(b.Reshape(8, 3));
  for (u32 y = 0; y < 3; ++y) ASSERT_EQ(0, std::memcmp(Row(b, 0, y), seq.data() + y * 32, 32)) << y;
  // 9x3 needs 27 pixels but the buffer holds 24, so the call must fail.
  EXPECT_FALSE(b.Reshape(9, 3));
  // Room enough: only the geometry changes.
  Buffer c(16, 8, false, 1, 1, 1, false, false);
  ASSERT_TRUE(c.Allocate());
  Number(c);
  u8* plane = c.GetPlaneData(0);
  std::vector<u8> row3(Row(c, 0, 3), Row(c, 0, 3) + 64);
  // 112 of the 128 pixels remain in use. The plane pointer must stay the same and row 3 must keep
  // its place.
  ASSERT_TRUE(c.Reshape(16, 7));
  EXPECT_EQ(c.GetPlaneData(0), plane);
  EXPECT_EQ(c.GetHeight(), 7u);
  EXPECT_EQ(0, std::memcmp(Row(c, 0, 3), row3.data(), 64));
  // Too much room left over: new planes.
  ASSERT_TRUE(c.Reshape(16, 2));
  EXPECT_NE(c.GetPlaneData(0), plane);
}

TEST(ResampleArray, FiltersAtTheirStatedPositions) {
  const float src[4] = {1, 2, 4, 8};
  float out[8];
  Buffer::ResampleArray(src, out, 4, 2, 0);
  // Filter 0 picks single samples. Output i takes the sample at (i + 0.5) * 2, here indexes 1 and
  // 3, without averaging.
  EXPECT_EQ(out[0], 2.0f);
  EXPECT_EQ(out[1], 8.0f);
  // Linear from 4 to 8: the first position lies left of sample 0 and takes
  // sample 0 alone; a truncated index would blend samples 0 and 1 there.
  Buffer::ResampleArray(src, out, 4, 8, 1);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  // Output i sits at (i + 0.5) / 2 - 0.5. Output 1 is at 0.25, giving 1 + 0.25 * (2 - 1) = 1.25,
  // and output 7 is at 3.25, past the last sample, so it takes 8 alone.
  EXPECT_FLOAT_EQ(out[1], 1.25f);
  EXPECT_FLOAT_EQ(out[2], 1.75f);
  EXPECT_FLOAT_EQ(out[7], 8.0f);
  // Cubic and Lanczos pass through the samples at integer positions.
  const float ramp[5] = {0, 1, 2, 3, 4};
  Buffer::ResampleArray(ramp, out, 5, 5, 2);
  // The tolerance allows for rounding in the computed weights. The first and last samples are
  // included, where part of the filter reaches beyond the array.
  for (u32 i = 0; i < 5; ++i) EXPECT_NEAR(out[i], ramp[i], 1e-6f);
  Buffer::ResampleArray(ramp, out, 5, 5, 3);
  for (u32 i = 0; i < 5; ++i) EXPECT_NEAR(out[i], ramp[i], 1e-6f);
  Buffer::ResampleArray(ramp, out, 5, 5, 4);
  for (u32 i = 0; i < 5; ++i) EXPECT_NEAR(out[i], ramp[i], 1e-6f);
}
