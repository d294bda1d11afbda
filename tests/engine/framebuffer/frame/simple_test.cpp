// Simple buffer, legal colours and the HSL model.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <array>
#include <cstring>

#include "tinctor/frame/MvSimpleFrameBuffer.h"

namespace {

// Tests the simple 8-bit buffer, the pull-back of colours to the NTSC range and the HSL
// conversion. Buffer tests write known bytes through the row table or the data pointer, run one
// operation and check where the bytes ended up, because row direction, channel order and row
// padding all change that place. The colour tests compare with double-precision formulas written
// out here. The helper gives back a reference on a shared object.
__attribute__((noinline)) void Drop(Tinctor::CMvSharedObject* o) { o->ReleaseReference(); }

TEST(SimpleBuffer, AllocateStridesAndReuse) {
  CMvSimpleFrameBuffer s;
  ASSERT_TRUE(s.Allocate(10, 4, 3, false, 0));
  // Ten pixels of 3 bytes take 30, rounded up to 32; four rows make 128.
  EXPECT_EQ(s.GetLineStride(), 32u);
  EXPECT_EQ(s.GetImageSize(), 128u);
  const u8* data = s.GetConstData();
  // Stored bottom to top, so the first row of the picture is the last one in memory.
  EXPECT_EQ(s.GetConstRows()[0], data + 3 * 32);
  ASSERT_TRUE(s.Allocate(10, 4, 3, true, 0));
  // The same size again keeps the block and only turns the row table round.
  EXPECT_EQ(s.GetConstData(), data);
  EXPECT_EQ(s.GetConstRows()[0], data);
  u8** first = s.GetRows();
  u8* r0 = first[0];
  s.FlipVertically();
  s.FlipVertically();
  EXPECT_EQ(s.GetConstRows()[0], r0);
}

TEST(SimpleBuffer, CropSortsAndLimitsCorners) {
  CMvSimpleFrameBuffer s;
  ASSERT_TRUE(s.Allocate(10, 10, 4, true, 0));
  for (u32 y = 0; y < 10; ++y)
    for (u32 x = 0; x < 10; ++x) s.GetRows()[y][x * 4] = u8(y * 10 + x);
  // Corners may come in any order: these sort to columns 1 to 5 and rows 2 to 8, the far edges
  // excluded. That leaves 4 by 6, and the first pixel is 2 x 10 + 1 = 21.
  const i32 r[4] = {5, 2, 1, 8};
  s.Crop(r);
  EXPECT_EQ(s.GetWidth(), 4u);
  EXPECT_EQ(s.GetHeight(), 6u);
  EXPECT_EQ(s.GetConstRows()[0][0], 21);
  const i32 whole[4] = {0, 0, 4, 6};
  s.Crop(whole);
  EXPECT_EQ(s.GetWidth(), 4u);
  // An empty width is widened to one column instead of giving an empty picture.
  const i32 one[4] = {0, 0, 0, 6};
  s.Crop(one);
  EXPECT_EQ(s.GetWidth(), 1u);
  // Bottom to top: rows are still counted from the top of the picture.
  CMvSimpleFrameBuffer b;
  ASSERT_TRUE(b.Allocate(3, 5, 4, false, 0));
  for (u32 y = 0; y < 5; ++y) b.GetRows()[y][0] = u8(y);
  const i32 mid[4] = {0, 1, 3, 3};
  b.Crop(mid);
  EXPECT_EQ(b.GetConstRows()[0][0], 1);
  EXPECT_EQ(b.GetConstRows()[1][0], 2);
}

TEST(SimpleBuffer, PixelsOrderAndAlpha) {
  CMvSimpleFrameBuffer s(true);
  EXPECT_TRUE(s.IsDoubledResolution());
  ASSERT_TRUE(s.Allocate(2, 1, 4, true, 0));
  // Flag 0 means blue comes first in memory, so red is read from the third byte.
  s.SetChannelOrderFlag(0);
  const u8 px[4] = {10, 20, 30, 40};
  std::memcpy(s.GetData(), px, 4);
  u8 r, g, b, a;
  s.GetPixel8(0, 0, &r, &g, &b, &a);
  EXPECT_EQ(r, 30);
  EXPECT_EQ(g, 20);
  EXPECT_EQ(b, 10);
  EXPECT_EQ(a, 40);
  s.ConvertChannelOrder(1);
  EXPECT_EQ(s.GetConstData()[0], 30);
  s.GetProperties().SetValue(new CMvValue("Note", "x"));
  CMvFrameBuffer* c = s.Clone();
  EXPECT_EQ(std::memcmp(c->GetConstData(), s.GetConstData(), 4), 0);
  EXPECT_NE(c->GetProperties().FindValue("Note"), nullptr);
  EXPECT_TRUE(static_cast<CMvSimpleFrameBuffer*>(c)->IsDoubledResolution());
  delete c;
  s.StripAlpha();
  EXPECT_EQ(s.GetBytesPerPixel(), 3u);
  // Two pixels of 3 bytes take 6, rounded up to 8. Stripping a second time changes nothing.
  EXPECT_EQ(s.GetLineStride(), 8u);
  EXPECT_EQ(s.GetConstData()[0], 30);
  s.StripAlpha();
  EXPECT_EQ(s.GetBytesPerPixel(), 3u);
  CMvSimpleFrameBuffer t;
  // The source has no alpha left, so the given 77 fills it.
  s.CopyToRgba(t, 77);
  EXPECT_EQ(t.GetConstData()[3], 77);
  EXPECT_EQ(t.GetConstData()[0], 30);
}

TEST(SimpleBuffer, TransposeAndMultiply) {
  CMvSimpleFrameBuffer s;
  ASSERT_TRUE(s.Allocate(3, 2, 4, true, 0));
  for (u32 y = 0; y < 2; ++y)
    for (u32 x = 0; x < 3; ++x) s.GetRows()[y][x * 4] = u8(y * 3 + x);
  s.Transpose(0);
  EXPECT_EQ(s.GetWidth(), 2u);
  EXPECT_EQ(s.GetHeight(), 3u);
  // The 5 stood at column 2, row 1; it is now at row 2, column 1, which starts at byte 4.
  EXPECT_EQ(s.GetConstRows()[2][4], 5);
  s.MultiplyByColor(0x000000FFu);
  EXPECT_EQ(s.GetConstRows()[2][4], 5);
  // Red sits in the lowest byte. 1.5 is limited to 255, 0.5 gives 127.5 and rounds to 0x80, and -1
  // is limited to 0.
  EXPECT_EQ(FloatToColor(std::array<float, 4>{1.5f, 0.5f, 0.0f, -1.0f}.data()), 0x000080FFu);
}

TEST(SimpleBuffer, ViewOverSharedMemoryAndOffsets) {
  auto* block = new Tinctor::CMvSharedBuffer(u64(4 * 3 * 4));
  CMvSimpleFrameBuffer v(block, 3, 4, 4, false);
  // One reference is the creator's and one the view's.
  EXPECT_EQ(block->GetReferenceCount(), 2u);
  EXPECT_EQ(v.GetLineStride(), 12u);
  EXPECT_EQ(v.GetConstRows()[0], block->GetData() + 3 * 12);
  v.SetDataOffset(4);
  EXPECT_EQ(v.GetConstData(), block->GetData() + 4);
  // A block too small for the image is not used as one.
  CMvSimpleFrameBuffer tooSmall(block, 30, 4, 4, true);
  // 30 x 4 pixels of 4 bytes need 480 bytes, and the block has 48.
  EXPECT_EQ(tooSmall.GetWidth(), 0u);
  // Gives up the creator's reference only; the view still holds its own.
  Drop(block);
  CMvSimpleFrameBuffer a, b;
  ASSERT_TRUE(a.Allocate(2, 2, 4, true, 0));
  a.SetDoubledResolution(true);
  b.SwapContents(a);
  EXPECT_EQ(b.GetWidth(), 2u);
  EXPECT_TRUE(b.IsDoubledResolution());
  EXPECT_EQ(a.GetWidth(), 0u);
  u32 stride = 0;
  EXPECT_EQ(CMvSimpleFrameBuffer::ComputeImageSize(10, 4, 3, &stride), 128u);
  EXPECT_EQ(stride, 32u);
  u32 colour = 0x11223344u;
  b.SetChannelOrderFlag(0);
  // Red and blue change places for a blue-first buffer; the top byte stays.
  ToNativeColor(b, colour);
  EXPECT_EQ(colour, 0x11443322u);
  float f[4];
  ColorToFloat(f, 0xFF0080FFu);
  EXPECT_FLOAT_EQ(f[1], 128 / 255.0f);
}

TEST(LegalColour, WhiteBlackKeptYellowPulledBackAsADoubleReferenceDoes) {
  float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
  EXPECT_TRUE(IsLegalNTSCColor(white));
  EXPECT_TRUE(IsLegalNTSCColor(black));
  float y[4] = {1, 1, 0, 1};
  EXPECT_FALSE(IsLegalNTSCColor(y));
  // Double-precision reference of the pull-back.
  const double Y = 0.2989 + 0.5866, I = 0.5959 - 0.2741, Q = 0.2113 - 0.5227;
  const double K = std::sqrt(I * I + Q * Q), L = (Y * 660 + 53.55) / 7.14 * 2;
  // The luma Y is kept and only the colour part shrinks. For yellow L is about 178.7, so the limit
  // is 200 - L, about 21.3, and s comes to 0.2567.
  const double lim = std::min(100.0, std::min(L + 40, 200 - L)), s = lim / (K * 185.232);
  EXPECT_NEAR(s, 0.2567, 1e-4);
  const double R = Y + 0.9564 * I * s + 0.6211 * Q * s, G = Y - 0.2717 * I * s - 0.6484 * Q * s,
               B = Y - 1.1052 * I * s + 1.7024 * Q * s;
  EXPECT_NEAR(y[0], std::clamp(R, 0.0, 1.0), 1e-5);
  EXPECT_NEAR(y[1], std::clamp(G, 0.0, 1.0), 1e-5);
  EXPECT_NEAR(y[2], std::clamp(B, 0.0, 1.0), 1e-5);
}

TEST(LegalColour, BufferReadsOnlyItsBytesAndHonoursOrder) {
  // An RGB buffer of width 1 with a stride of 4: the pad byte is not a pixel byte.
  for (u32 order : {0u, 1u}) {
    CMvSimpleFrameBuffer s;
    ASSERT_TRUE(s.Allocate(1, 2, 3, true, 0));
    s.SetChannelOrderFlag(order);
    u8* p = s.GetRows()[0];
    // Yellow in the buffer's own order.
    p[order ? 0 : 2] = 255;
    p[1] = 255;
    p[order ? 2 : 0] = 0;
    p[3] = 0xAB;
    u8* q = s.GetRows()[1];
    q[0] = 0;
    q[1] = 0;
    q[2] = 255;  // blue in RGB order, red in BGR order
    q[3] = 0xCD;
    EXPECT_FALSE(s.LimitToLegalColors());
    float want[4] = {1, 1, 0, 1};
    // The call corrects the colour in place, which makes it the expected value for the buffer's
    // pixel.
    IsLegalNTSCColor(want);
    u8 r, g, b, a;
    s.GetPixel8(0, 0, &r, &g, &b, &a);
    EXPECT_EQ(r, u8(want[0] * 255 + 0.5f)) << order;
    EXPECT_EQ(g, u8(want[1] * 255 + 0.5f)) << order;
    EXPECT_EQ(b, u8(want[2] * 255 + 0.5f)) << order;
    EXPECT_EQ(p[3], 0xAB);
    EXPECT_EQ(q[3], 0xCD);
  }
  CMvSimpleFrameBuffer empty;
  // With no pixels there is nothing to correct, so the answer is true.
  EXPECT_TRUE(empty.LimitToLegalColors());
}

TEST(HSL, PrimariesAndAGridRoundTrip) {
  float h, l, s;
  const float red[3] = {1, 0, 0}, blue[3] = {0, 0, 1};
  RGBToHSL(red, h, l, s);
  EXPECT_FLOAT_EQ(h, 0);
  EXPECT_FLOAT_EQ(s, 1);
  EXPECT_FLOAT_EQ(l, 0.5f);
  RGBToHSL(blue, h, l, s);
  EXPECT_FLOAT_EQ(h, 240);
  float rgb[3];
  HSLToRGB(rgb, 120, 0.5f, 1);
  EXPECT_FLOAT_EQ(rgb[0], 0);
  EXPECT_FLOAT_EQ(rgb[1], 1);
  EXPECT_FLOAT_EQ(rgb[2], 0);
  // Hue wraps round the circle: -30 and 330 degrees are the same.
  EXPECT_FLOAT_EQ(HueToChannel(0, 1, -30), HueToChannel(0, 1, 330));
  // Against a double-precision statement of the model on a grid.
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      for (int k = 0; k < 6; ++k) {
        const float c[3] = {i / 5.0f, j / 5.0f, k / 5.0f};
        RGBToHSL(c, h, l, s);
        double mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
        EXPECT_NEAR(l, (mx + mn) / 2, 1e-6);
        float back[3];
        HSLToRGB(back, h, l, s);
        // The grid includes greys, which have no hue of their own, so the colour after the round
        // trip is compared and not the hue.
        for (int q = 0; q < 3; ++q) EXPECT_NEAR(back[q], c[q], 1e-5) << i << j << k;
      }
}

}  // namespace
