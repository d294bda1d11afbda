/*
 * Draws shapes, lines and blits into small buffers and checks the stored bytes pixel by pixel.
 * Buffer supplies zero-filled memory, a drawing call changes it, and At or Set reads the result
 * back in the packing that Rgba builds. Because the background is zero, a nonzero pixel counts as
 * painted, so test colours must not be stored as zero. Some tests call the row and column kernels,
 * ClipLine and MulDivRounded directly, which pins the arithmetic apart from the drawing calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tinctor/drawing/MvSimpleDrawing.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"

namespace {

using D = CMvSimpleDrawing;

// Red sits in the lowest byte. The components are not masked, so a value above 255 would spill
// into the next channel.
u32 Rgba(u32 r, u32 g, u32 b, u32 a) { return r | (g << 8) | (b << 16) | (a << 24); }

struct Buffer {
  CMvSimpleFrameBuffer fb;
  // Clears row by row through the row pointers and touches only w x bpp bytes of each, so it
  // depends neither on the stride nor on the row order.
  Buffer(u32 w, u32 h, u32 bpp, bool topToBottom = true, u8 fill = 0) {
    EXPECT_TRUE(fb.Allocate(w, h, bpp, topToBottom, 0));
    fb.SetChannelOrderFlag(kChannelOrderRGB);
    for (u32 y = 0; y < h; ++y) std::memset(fb.GetRows()[y], fill, u64(w) * bpp);
  }
  // Reads the bytes in storage order and ignores the channel order flag. Three-byte pixels report
  // alpha 0, which is why their expected values end in 0. The position is not checked and must lie
  // inside the image.
  u32 At(u32 x, u32 y) {
    const u8* p = fb.GetRows()[y] + x * fb.GetBytesPerPixel();
    return p[0] | (p[1] << 8) | (p[2] << 16) | (fb.GetBytesPerPixel() == 4 ? u32(p[3]) << 24 : 0u);
  }
  // Scans row by row from the top left, so front() is the first painted pixel of the topmost
  // painted row and back() the last one of the lowest. Opaque black counts as painted with four
  // bytes, but not with three.
  std::vector<std::pair<u32, u32>> Set() {
    std::vector<std::pair<u32, u32>> out;
    for (u32 y = 0; y < fb.GetHeight(); ++y)
      for (u32 x = 0; x < fb.GetWidth(); ++x)
        if (At(x, y)) out.push_back({x, y});
    return out;
  }
};

TEST(Drawing, FillRectSortsCornersAndClipsToTheImage) {
  for (u32 bpp : {3u, 4u}) {
    Buffer a(9, 7, bpp), b(9, 7, bpp);
    // Left, top, right, bottom, with right and bottom exclusive: (6 - 2) x (5 - 1) = 16 pixels.
    const i32 sorted[4] = {2, 1, 6, 5}, reversed[4] = {6, 5, 2, 1};
    D::FillRect(a.fb, sorted, Rgba(10, 20, 30, 255), nullptr);
    D::FillRect(b.fb, reversed, Rgba(10, 20, 30, 255), nullptr);
    EXPECT_EQ(a.Set(), b.Set());
    EXPECT_EQ(a.Set().size(), 16u);
    // A clip beyond the image reaches only the image (ASan watches the block).
    const i32 huge[4] = {-100, -100, 100, 100}, all[4] = {-50, -50, 50, 50};
    D::FillRect(a.fb, all, Rgba(1, 2, 3, 255), huge);
    EXPECT_EQ(a.Set().size(), 63u);
  }
}

TEST(Drawing, BlendRectPremultipliesAndBlends) {
  Buffer four(2, 1, 4), three(2, 1, 3);
  const i32 r[4] = {0, 0, 2, 1};
  // Each colour byte is scaled by alpha, 200 x 128 / 256 = 100, and alpha itself is stored
  // unscaled. The zero background adds nothing.
  D::BlendRect(four.fb, r, Rgba(200, 100, 50, 128), nullptr);
  EXPECT_EQ(four.At(0, 0), Rgba(100, 50, 25, 128));
  EXPECT_EQ(four.At(1, 0), Rgba(100, 50, 25, 128));
  D::BlendRect(three.fb, r, Rgba(200, 100, 50, 128), nullptr);
  EXPECT_EQ(three.At(0, 0), Rgba(100, 50, 25, 0));
  // Alpha 0 must leave the earlier result alone: the source contributes nothing and the old pixel
  // keeps its full weight.
  D::BlendRect(three.fb, r, Rgba(9, 9, 9, 0), nullptr);
  EXPECT_EQ(three.At(0, 0), Rgba(100, 50, 25, 0));
}

TEST(Drawing, LongSpansThroughTheKernelsFollowTheBlendRule) {
  // Lengths just below, at and above eight, and longer ones that are no multiple of it, so that
  // leftover pixels at the end of a span are checked too.
  for (u32 n : {1u, 7u, 8u, 9u, 37u, 100u}) {
    std::vector<u8> row(n * 4), expect(n * 4);
    for (u32 i = 0; i < n * 4; ++i) row[i] = expect[i] = u8(i * 29 + 3);
    // Premultiplied pixels: colour bytes no larger than their alpha.
    for (u32 i = 0; i < n; ++i)
      for (u32 c = 0; c < 3; ++c) row[i * 4 + c] = expect[i * 4 + c] = std::min(row[i * 4 + c], row[i * 4 + 3]);
    // The kernel adds the bytes of P as they are, so the colour has to be premultiplied before the
    // call.
    const u32 P = PremultiplyColor(Rgba(250, 120, 33, 77));
    BlendRgbaRow(row.data(), P, n);
    for (u32 i = 0; i < n * 4; ++i) {
      const u32 p = (P >> (8 * (i % 4))) & 255;
      // An old byte of 255 keeps 255 x 179 >> 8 = 178, and a premultiplied byte is at most 77, so
      // the sum never exceeds 255 and the cast loses nothing.
      expect[i] = u8(((expect[i] * (256 - 77)) >> 8) + p);
    }
    EXPECT_EQ(row, expect) << n;
  }
  // A column of four-byte pixels, through the shading kernel.
  std::vector<u8> col(40 * 8, 200);
  const u32 P = PremultiplyColor(Rgba(10, 20, 30, 100));
  // Rows are 8 bytes, two pixels wide, and the column starts at the second pixel. The first pixel
  // of each row must keep its 200, which shows that the step is right.
  BlendColumnRgba(col.data() + 4, P, 40, 8);
  for (u32 i = 0; i < 40; ++i) {
    EXPECT_EQ(col[i * 8], 200);
    EXPECT_EQ(col[i * 8 + 4], u8(((200 * 156) >> 8) + (P & 255))) << i;
    // 200 x 156 >> 8 = 121, plus 100 gives 221.
    EXPECT_EQ(col[i * 8 + 7], u8(((200 * 156) >> 8) + 100)) << i;
  }
  std::vector<u8> rgb(9, 50);
  // This kernel is given the colour without PremultiplyColor. Scaling 50 by 255 / 256 alone would
  // truncate to 49, yet the expected result is still 50.
  BlendColumnRgb(rgb.data(), Rgba(255, 255, 255, 1), 3, 3);
  EXPECT_EQ(rgb, std::vector<u8>(9, 50));
}

TEST(Drawing, OpaqueLinesFollowTheErrorTerm) {
  Buffer b(8, 4, 4);
  const i32 a0[2] = {0, 0}, a1[2] = {3, 1};
  D::DrawLineOpaque(b.fb, a0, a1, Rgba(255, 0, 0, 255), nullptr);
  // The row stays 0 even at x = 2, where the exact line is at 2/3. The end point (3, 1) is left
  // out, whereas the horizontal and vertical lines below include both ends.
  EXPECT_EQ(b.Set(), (std::vector<std::pair<u32, u32>>{{0, 0}, {1, 0}, {2, 0}}));
  Buffer h(8, 4, 3);
  const i32 h1[2] = {3, 0};
  D::DrawLineOpaque(h.fb, a0, h1, Rgba(255, 0, 0, 255), nullptr);
  EXPECT_EQ(h.Set(), (std::vector<std::pair<u32, u32>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  Buffer v(4, 8, 4);
  // The start lies below the end, so this also covers drawing upwards: rows 1 to 6 make six
  // pixels.
  const i32 v0[2] = {2, 6}, v1[2] = {2, 1};
  D::DrawLineOpaque(v.fb, v0, v1, Rgba(0, 0, 255, 255), nullptr);
  EXPECT_EQ(v.Set().size(), 6u);
  // Steep line: as many pixels as the longer delta.
  Buffer s(8, 8, 3);
  const i32 s0[2] = {1, 0}, s1[2] = {3, 7};
  D::DrawLineOpaque(s.fb, s0, s1, Rgba(9, 9, 9, 255), nullptr);
  EXPECT_EQ(s.Set().size(), 7u);
}

TEST(Drawing, LinesOutsideOrClippedStayInTheClip) {
  Buffer b(10, 10, 4);
  const i32 p0[2] = {-5, -3}, p1[2] = {-1, 20};
  D::DrawLine(b.fb, p0, p1, Rgba(255, 255, 255, 255), nullptr);
  EXPECT_TRUE(b.Set().empty());
  // The clip's right side is exclusive: columns 2 to 5 remain.
  const i32 q0[2] = {-100, 5}, q1[2] = {100, 5}, clip[4] = {2, 0, 6, 10};
  D::DrawLine(b.fb, q0, q1, Rgba(255, 255, 255, 200), clip);
  const auto set = b.Set();
  ASSERT_EQ(set.size(), 4u);
  EXPECT_EQ(set.front().first, 2u);
  EXPECT_EQ(set.back().first, 5u);
  // A clip wider than the buffer: the diagonal stops at the image.
  Buffer c(5, 5, 3);
  const i32 d0[2] = {-20, -20}, d1[2] = {40, 40}, big[4] = {-100, -100, 100, 100};
  D::DrawLineOpaque(c.fb, d0, d1, Rgba(1, 1, 1, 255), big);
  EXPECT_EQ(c.Set().size(), 4u);  // (0,0) .. (3,3); the clipped end is not drawn
}

TEST(Drawing, ClipLineTable) {
  struct Case {
    i32 p0[2], p1[2];
    bool kept;
    i32 q0[2], q1[2];
  };
  const Case cases[] = {
      {{-10, 5}, {20, 5}, true, {0, 5}, {9, 5}},
      {{5, -10}, {5, 20}, true, {5, 0}, {5, 9}},
      {{-1, -1}, {-5, 20}, false, {}, {}},
      {{-2, 0}, {8, 5}, true, {0, 1}, {8, 5}},  // 5 x 2 / 10 = 1
      {{-3, 0}, {3, 3}, true, {0, 2}, {3, 3}},  // 3 x 3 / 6 = 1.5 rounds away from zero
      {{2, 2}, {7, 7}, true, {2, 2}, {7, 7}},
  };
  for (const Case& c : cases) {
    // ClipLine moves the end points in place, so it works on copies of the constant table entry.
    i32 p0[2] = {c.p0[0], c.p0[1]}, p1[2] = {c.p1[0], c.p1[1]};
    // The bounds are inclusive here, unlike the clip rectangles of the drawing calls: an end at x
    // = 20 moves to 9.
    ASSERT_EQ(ClipLine(p0, p1, 0, 0, 9, 9), c.kept) << c.p0[0] << "," << c.p0[1];
    if (!c.kept) continue;
    EXPECT_EQ(p0[0], c.q0[0]);
    EXPECT_EQ(p0[1], c.q0[1]) << c.p0[0] << "," << c.p0[1];
    EXPECT_EQ(p1[0], c.q1[0]);
    EXPECT_EQ(p1[1], c.q1[1]);
  }
  EXPECT_EQ(MulDivRounded(3, 3, 6), 2);
  EXPECT_EQ(MulDivRounded(-3, 3, 6), -2);
  EXPECT_EQ(MulDivRounded(7, 1, 3), 2);
  // A zero divisor yields -1 instead of a division.
  EXPECT_EQ(MulDivRounded(1, 1, 0), -1);
}

TEST(Drawing, OutlinesDrawTheEdgesInsideTheClip) {
  Buffer b(8, 8, 4);
  // Covers columns 1 to 5 and rows 1 to 4, so (5, 4) is the far corner.
  const i32 r[4] = {1, 1, 6, 5};
  D::DrawRectOutlineOpaque(b.fb, r, Rgba(255, 0, 0, 255), nullptr);
  // 5 + 5 on the rows, 2 + 2 on the columns between them.
  EXPECT_EQ(b.Set().size(), 14u);
  EXPECT_NE(b.At(1, 1), 0u);
  EXPECT_NE(b.At(5, 4), 0u);
  EXPECT_EQ(b.At(3, 2), 0u);
  // The bottom and right edges fall outside the clip: not drawn.
  Buffer c(8, 8, 3);
  const i32 clip[4] = {0, 0, 5, 4};
  D::DrawRectOutline(c.fb, r, Rgba(255, 0, 0, 255), clip);
  for (const auto& p : c.Set()) EXPECT_TRUE(p.first == 1 || p.second == 1) << p.first << "," << p.second;
  // Top row over the 4 clipped columns, the left column over the clipped
  // rows without the first and the last (row 2 only).
  EXPECT_EQ(c.Set().size(), 4u + 1u);
  EXPECT_NE(c.At(1, 2), 0u);
  EXPECT_EQ(c.At(1, 3), 0u);
}

TEST(Drawing, SetPixelIgnoresPointsOutside) {
  Buffer b(3, 3, 4);
  const i32 outside[3][2] = {{-1, 0}, {3, 0}, {0, 3}};
  for (const auto& p : outside) D::SetPixel(b.fb, p, ~0u);
  EXPECT_TRUE(b.Set().empty());
  const i32 in[2] = {1, 2};
  D::SetPixel(b.fb, in, Rgba(200, 100, 50, 128));
  EXPECT_EQ(b.At(1, 2), Rgba(100, 50, 25, 128));
}

TEST(Drawing, FillUsesTheBufferChannelOrder) {
  Buffer b(5, 3, 3);
  b.fb.SetChannelOrderFlag(kChannelOrderBGR);
  D::Fill(b.fb, Rgba(1, 2, 3, 255));
  // At reads raw bytes, so a BGR buffer shows red in the third byte.
  EXPECT_EQ(b.At(4, 2), Rgba(3, 2, 1, 0));
  Buffer f(5, 3, 4);
  D::Fill(f.fb, Rgba(200, 100, 50, 128));
  EXPECT_EQ(f.At(2, 1), Rgba(100, 50, 25, 128));
}

TEST(Drawing, AntialiasedLineCoverage) {
  Buffer b(12, 5, 4);
  const double p0[2] = {1, 2}, p1[2] = {10, 2};
  D::DrawLineAntialiased(b.fb, p0, p1, Rgba(255, 255, 255, 255), 1.0, nullptr);
  for (u32 x = 1; x <= 10; ++x) EXPECT_EQ(b.At(x, 2), 0xFFFFFFFFu) << x;
  // Pixel centres one away from the line get k = (1 - 1) x 256 = 0.
  EXPECT_EQ(b.At(5, 1), 0u);
  // Half a pixel away: k = 128 of white.
  Buffer h(12, 6, 4);
  const double q0[2] = {1, 2.5}, q1[2] = {10, 2.5};
  D::DrawLineAntialiased(h.fb, q0, q1, Rgba(255, 255, 255, 255), 1.0, nullptr);
  // Integer coordinates are pixel centres, so rows 2 and 3 are equally far from 2.5. Each gets 255
  // x 128 >> 8 = 127.
  EXPECT_EQ(h.At(5, 2), Rgba(127, 127, 127, 127));
  EXPECT_EQ(h.At(5, 3), Rgba(127, 127, 127, 127));
  EXPECT_EQ(h.At(5, 0), 0u);
  // Nothing for a width that leaves no outer radius; a clip keeps it in.
  Buffer z(6, 6, 3);
  D::DrawLineAntialiased(z.fb, p0, p1, ~0u, -1.0, nullptr);
  EXPECT_TRUE(z.Set().empty());
  const i32 clip[4] = {2, 0, 4, 6};
  const double w0[2] = {-50, -50}, w1[2] = {50, 50};
  D::DrawLineAntialiased(z.fb, w0, w1, ~0u, 5.0, clip);
  for (const auto& p : z.Set()) EXPECT_TRUE(p.first >= 2 && p.first < 4);
  // The loop above would also pass on an empty set, so this shows that something was drawn.
  EXPECT_FALSE(z.Set().empty());
}

TEST(Drawing, BlitCopiesBlendsAndDoubles) {
  Buffer src(10, 10, 4);
  for (u32 y = 0; y < 10; ++y)
    for (u32 x = 0; x < 10; ++x) {
      // Adding 1 keeps the first row and column from being zero and lets each pixel tell its
      // source position.
      const u8 px[4] = {u8(x + 1), u8(y + 1), 0, 255};
      std::memcpy(src.fb.GetRows()[y] + x * 4, px, 4);
    }
  Buffer dst(30, 30, 4);
  // Each source pixel becomes a 2 x 2 block, while the target position stays in buffer pixels: 10
  // x 10 fills columns and rows 5 to 24.
  dst.fb.SetDoubledResolution(true);
  const i32 all[4] = {0, 0, 10, 10}, at[2] = {5, 5};
  D::Blit(dst.fb, src.fb, all, at, nullptr, false);
  const auto set = dst.Set();
  ASSERT_EQ(set.size(), 400u);
  EXPECT_EQ(set.front(), (std::pair<u32, u32>{5, 5}));
  EXPECT_EQ(set.back(), (std::pair<u32, u32>{24, 24}));
  EXPECT_EQ(dst.At(24, 24), Rgba(10, 10, 0, 255));
  // (6 - 5) / 2 = 0 and (7 - 5) / 2 = 1, so this comes from source pixel (0, 1).
  EXPECT_EQ(dst.At(6, 7), Rgba(1, 2, 0, 255));
  // Cut by the right edge by an odd amount: the last column is the half pixel.
  Buffer edge(16, 16, 4);
  edge.fb.SetDoubledResolution(true);
  const i32 at2[2] = {7, 0};
  D::Blit(edge.fb, src.fb, all, at2, nullptr, true);
  // Nine columns are left from x = 7. Column 15 maps to source column (15 - 7) / 2 = 4, whose red
  // is 5.
  EXPECT_EQ(edge.At(15, 0), Rgba(5, 1, 0, 255));
  // Plain copy to a three-byte target, and three bytes to four.
  Buffer rgb(4, 4, 3), rgba(4, 4, 4);
  const i32 part[4] = {2, 3, 5, 5}, origin[2] = {0, 0};
  D::Blit(rgb.fb, src.fb, part, origin, nullptr, false);
  EXPECT_EQ(rgb.At(2, 1), Rgba(5, 5, 0, 0));
  // The 10 x 10 rectangle is larger than the 4 x 4 source, so the copy must stop at the image.
  // Alpha is filled in as 255.
  D::Blit(rgba.fb, rgb.fb, all, origin, nullptr, false);
  EXPECT_EQ(rgba.At(2, 1), Rgba(5, 5, 0, 255));
  // Outside: nothing.
  Buffer none(4, 4, 4);
  const i32 far[2] = {40, 0};
  D::Blit(none.fb, src.fb, all, far, nullptr, false);
  EXPECT_TRUE(none.Set().empty());
}

TEST(Drawing, TestPattern) {
  Buffer b(64, 64, 4);
  b.fb.DrawTestPattern();
  EXPECT_EQ(b.At(0, 0), Rgba(255, 0, 0, 255));
  // The next square across trades half of the red for green; the next one down adds blue 128.
  EXPECT_EQ(b.At(40, 0), Rgba(127, 128, 0, 255));
  EXPECT_EQ(b.At(0, 40), Rgba(255, 0, 128, 255));
  EXPECT_EQ(b.At(63, 63), Rgba(127, 128, 128, 255));
  // Every width from 1 to 40 (and as many heights), both pixel sizes: the
  // whole image is painted and opaque.
  for (u32 w = 1; w <= 40; ++w)
    for (u32 bpp : {3u, 4u}) {
      Buffer n(w, 41 - w, bpp);
      n.fb.DrawTestPattern();
      EXPECT_EQ(n.At(0, 0) & 0xFFFFFF, Rgba(255, 0, 0, 0)) << w;
      // The height is 41 - w, so row 40 - w is the last one and this is the bottom right pixel.
      EXPECT_EQ(n.At(w - 1, 40 - w) & 0xFF, 255u) << w;  // one square a row below 64
      if (bpp == 4) {
        EXPECT_EQ(n.At(w - 1, 40 - w) >> 24, 255u);
      }
    }
}

}  // namespace
