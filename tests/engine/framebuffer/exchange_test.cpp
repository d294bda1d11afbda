// Exchange between fast, complex and simple frame buffers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <memory>

#include "../foundation/test_folder.h"
#include "fastfb_test_util.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"

using Buffer = CMvFastFrameBuffer;
using Tinctor::CMvComplexFrameBuffer;
using fastfb_test::MakeComplex;
using fastfb_test::Row;

namespace {

}  // namespace

TEST(Exchange, SharedPixelsAreSeenByTheComplexBufferButNotByItsCopies) {
  auto complex = MakeComplex(16, 4, kFrameTypeRGBA, kPrecision8, kChannelOrderRGB);
  ASSERT_TRUE(complex);
  // A copy shares the block through copy on write.
  CMvComplexFrameBuffer copy(*complex);
  ASSERT_EQ(copy.GetConstData(), complex->GetConstData());
  // Taken by value while both complex buffers still point at one block. The wrap below has to part
  // them, or the write through the fast buffer would show up in the copy too.
  const u8 before = copy.GetConstData()[5];
  Buffer fast(*complex);
  ASSERT_TRUE(fast.IsAllocated());
  EXPECT_EQ(fast.GetLayout(), 1u);
  EXPECT_EQ(fast.GetChannelOrder(), 1u);
  EXPECT_FALSE(fast.IsBottomUp());
  // The complex buffer's pointer is read again after the wrap, because giving it a block of its
  // own may have moved its pixels.
  EXPECT_EQ(fast.GetPlaneData(0), complex->GetConstData());
  // The cast wraps 255 to 0, so the new byte differs from the old one whatever the source held.
  fast.GetPlaneData(0)[5] = u8(before + 1);
  EXPECT_EQ(complex->GetConstData()[5], u8(before + 1));
  EXPECT_EQ(copy.GetConstData()[5], before);
}

TEST(Exchange, ThreeChannelAndBigEndianSourcesAreImported) {
  auto rgb = MakeComplex(5, 3, kFrameTypeRGB, kPrecision8, kChannelOrderRGB);
  ASSERT_TRUE(rgb);
  Buffer fast;
  // Sharing needs a pixel format the fast buffer can use in place. Three-byte pixels are refused
  // here, and the assignment below copies them into four-byte ones instead.
  EXPECT_FALSE(fast.ShareFromComplexFrameBuffer(*rgb));
  fast.Reset();
  ASSERT_TRUE(fast.AssignFromComplexFrameBuffer(*rgb));
  EXPECT_NE(fast.GetPlaneData(0), rgb->GetConstData());
  EXPECT_EQ(fast.GetLayout(), 1u);
  for (u32 y = 0; y < 3; ++y)
    for (u32 x = 0; x < 5; ++x) {
      // Each side is addressed through its own row start, since strides may include padding.
      // Source pixels are 3 bytes apart and stored ones 4, with the added fourth byte set to 255.
      const u8* s = rgb->GetConstData() + u64(y) * rgb->GetLineStride() + 3 * x;
      const u8* d = Row(fast, 0, y) + 4 * x;
      ASSERT_EQ(0, std::memcmp(d, s, 3));
      ASSERT_EQ(d[3], 255);
    }

  auto be = MakeComplex(6, 2, kFrameTypeRGBA, kPrecision16Int, kChannelOrderBGR, true, false);
  ASSERT_TRUE(be);
  Buffer wide;
  ASSERT_TRUE(wide.AssignFromComplexFrameBuffer(*be));
  EXPECT_EQ(wide.GetChannelOrder(), 6u);
  EXPECT_TRUE(wide.IsBottomUp());
  for (u32 y = 0; y < 2; ++y)
    for (u32 i = 0; i < 24; ++i) {
      // 24 is 6 pixels of 4 samples, each 2 bytes. The source has the high byte first, so 0x12,
      // 0x34 must be read back as the native value 0x1234.
      const u8* s = be->GetConstData() + u64(y) * be->GetLineStride() + 2 * i;
      u16 v;
      std::memcpy(&v, Row(wide, 0, y) + 2 * i, 2);
      ASSERT_EQ(v, u16(s[0] << 8 | s[1])) << i;
    }
  // The same source was accepted by an unset buffer above. Having a shape is enough for a refusal,
  // even with no planes allocated.
  Buffer notUnset(2, 2, false, 1, 1, 1, false, false);
  EXPECT_FALSE(notUnset.AssignFromComplexFrameBuffer(*be));
}

TEST(Exchange, ToComplexCarriesMatrixAndPatternOnly) {
  Buffer yuv(16, 2, false, 2, 3, 1, true, false);
  ASSERT_TRUE(yuv.Allocate());
  double m[12] = {1, 0, 1.5, 0, 1, -0.2, -0.5, 0, 1, 1.8, 0, 0};
  yuv.SetMatrix(m, true);
  std::unique_ptr<CMvComplexFrameBuffer> c(yuv.ToComplexFrameBuffer(false));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetConstData(), yuv.GetPlaneData(0));
  EXPECT_TRUE(c->HasColorMatrix());
  // The 12 values are rows of four, so [1][1] is m[5], narrowed from double to float.
  EXPECT_FLOAT_EQ(c->GetColorMatrix()[1][1], -0.2f);
  EXPECT_FALSE(c->IsTopToBottom());
  EXPECT_EQ(c->GetFormat().precision, u32(kPrecision32Float));

  // A mosaic: no matrix claimed; mirrored storage reports the mirrored pattern.
  Buffer mosaic(8, 2, true, 1, 15, 33, false, true);
  ASSERT_TRUE(mosaic.Allocate());
  ASSERT_TRUE(mosaic.SetBayerPattern(1));
  std::unique_ptr<CMvComplexFrameBuffer> m1(mosaic.ToComplexFrameBuffer(false));
  ASSERT_TRUE(m1);
  EXPECT_FALSE(m1->HasColorMatrix());
  EXPECT_EQ(m1->GetFormat().type, u32(kFrameTypeIntensity));
  EXPECT_TRUE(m1->IsBayer());
  // With 8 columns the stored row starts on shown column 7, the second colour of its pair, so
  // pattern 1 turns into 2.
  EXPECT_EQ(m1->GetBayerPattern(), 2u);
  // An odd width: the stored row ends, and so starts, on the shown row's
  // first colour, so the pattern stays.
  for (u32 p = 1; p <= 4; ++p) {
    Buffer narrow(7, 2, true, 1, 15, 33, false, true);
    ASSERT_TRUE(narrow.Allocate());
    ASSERT_TRUE(narrow.SetBayerPattern(p));
    std::unique_ptr<CMvComplexFrameBuffer> m7(narrow.ToComplexFrameBuffer(false));
    ASSERT_TRUE(m7);
    EXPECT_EQ(m7->GetBayerPattern(), p);
  }

  // An order that needs converting: refused, or converted in the shared memory.
  Buffer odd(4, 1, false, 1, 1, 4, false, true);
  ASSERT_TRUE(odd.Allocate());
  // Each byte holds its own offset, so the converted bytes tell where they came from.
  for (u32 i = 0; i < 16; ++i) odd.GetPlaneData(0)[i] = u8(i);
  EXPECT_EQ(odd.ToComplexFrameBuffer(false), nullptr);
  std::unique_ptr<CMvComplexFrameBuffer> conv(odd.ToComplexFrameBuffer(true));
  ASSERT_TRUE(conv);
  // The conversion rewrites the source buffer as well: its order and mirror flag must describe the
  // new pixels, because the result shares its memory.
  EXPECT_EQ(odd.GetChannelOrder(), 1u);
  EXPECT_FALSE(odd.IsMirrored());
  // Order 4 holds R, G, B at lanes 2, 0, 1 of pixel 3 (bytes 12..15), which
  // lands at pixel 0 after the mirror.
  const u8 want[4] = {14, 12, 13, 15};
  EXPECT_EQ(0, std::memcmp(conv->GetConstData(), want, 4));
}

TEST(Exchange, SimpleBuffersWrapOrCopy) {
  for (u32 width : {16u, 17u}) {
    Buffer b(width, 3, false, 1, 1, 6, true, false);
    ASSERT_TRUE(b.Allocate());
    for (u32 y = 0; y < 3; ++y)
      for (u32 i = 0; i < b.GetRowBytes(); ++i) Row(b, 0, y)[i] = u8(i + 5 * y);
    std::unique_ptr<CMvSimpleFrameBuffer> s(b.ToSimpleFrameBuffer());
    ASSERT_TRUE(s);
    // At width 16 a row is 64 bytes and the result points into b, so b must outlive it. At width
    // 17 a row is 68 bytes and the result has its own storage.
    EXPECT_EQ(s->GetData() == b.GetPlaneData(0), width == 16);
    EXPECT_EQ(s->GetChannelOrder(), u32(kChannelOrderBGR));
    EXPECT_FALSE(s->IsTopToBottom());
    // Only the width * 4 pixel bytes of a row are compared, as the strides of the two buffers may
    // differ.
    for (u32 y = 0; y < 3; ++y)
      ASSERT_EQ(0, std::memcmp(s->GetData() + u64(y) * s->GetLineStride(), Row(b, 0, y), width * 4));
  }
  Buffer f(4, 1, false, 2, 1, 1, false, false);
  ASSERT_TRUE(f.Allocate());
  // Depth 2 is float, which the simple buffer does not take; the answer is null, not a converted
  // copy.
  EXPECT_EQ(f.ToSimpleFrameBuffer(), nullptr);
}

TEST(Exchange, RoundTripThroughAComplexBuffer) {
  for (u32 depth : {1u, 2u, 3u, 4u}) {
    Buffer b(16, 3, false, depth, 1, 6, false, false);
    ASSERT_TRUE(b.Allocate());
    for (u64 i = 0; i < b.GetPlaneBytes(); ++i) b.GetPlaneData(0)[i] = u8(i * 13);
    std::unique_ptr<CMvComplexFrameBuffer> c(b.ToComplexFrameBuffer(false));
    ASSERT_TRUE(c);
    Buffer back;
    ASSERT_TRUE(back.AssignFromComplexFrameBuffer(*c));
    EXPECT_EQ(back.GetDepth(), depth);
    EXPECT_EQ(back.GetChannelOrder(), 6u);
    // Bytes are compared, not numbers: at depth 2 the fill makes some NaNs (bytes 58 and 59 are
    // 0xF2, 0xFF), which never compare equal as floats. The whole plane is covered, so any row
    // padding has to survive as well.
    EXPECT_EQ(0, std::memcmp(back.GetPlaneData(0), b.GetPlaneData(0), b.GetPlaneBytes()));
  }
  EXPECT_EQ(Buffer::DepthFromPrecision(kPrecision10), 0u);
  EXPECT_EQ(Buffer::PrecisionFromDepth(8), 7u);
}

// A deferred buffer records its own operations, but the complex buffer it
// hands over reads its pixels at once: the order conversion must run.
TEST(Exchange, ConversionForTheComplexBufferRunsOnADeferredBuffer) {
  Buffer b(8, 2, false, 1, 1, 2, false, false);
  ASSERT_TRUE(b.Allocate());
  for (u64 i = 0; i < b.GetPlaneBytes(); ++i) b.GetPlaneData(0)[i] = u8(i);
  // Cloned before deferral is switched on and before any conversion, so the reference starts from
  // the same order 2 pixels and converts them directly.
  std::unique_ptr<Buffer> copy(b.Clone(1));
  ASSERT_TRUE(copy);
  Buffer& direct = *copy;
  b.SetDeferred(true, nullptr);
  std::unique_ptr<CMvComplexFrameBuffer> deferred(b.ToComplexFrameBuffer(true));
  std::unique_ptr<CMvComplexFrameBuffer> plain(direct.ToComplexFrameBuffer(true));
  ASSERT_TRUE(deferred && plain);
  EXPECT_EQ(0, std::memcmp(deferred->GetConstData(), plain->GetConstData(), b.GetPlaneBytes()));
  // Running the conversion at once must not end the deferred mode.
  EXPECT_TRUE(b.IsDeferred());
  EXPECT_EQ(b.GetChannelOrder(), 1u);
}

// FFmpeg reads back what WriteBMP wrote, from packed and planar buffers.
TEST(Exchange, WriteBmpIsReadBackByFFmpeg) {
  const TestFolder folder;
  ASSERT_TRUE(folder.Ok());
  const std::string dir = folder.Root();
  for (bool planar : {false, true}) {
    Buffer b(7, 5, planar, 1, planar ? 6 : 1, planar ? 25 : 1, false, false);
    ASSERT_TRUE(b.Allocate());
    for (u32 p = 0; p < b.GetPlaneCount(); ++p)
      for (u32 y = 0; y < 5; ++y)
        for (u32 i = 0; i < b.GetRowBytes(); ++i) Row(b, p, y)[i] = u8(i * 9 + y * 31 + p * 50);
    // The fill above also wrote the fourth byte of packed pixels; it is made opaque so that alpha
    // cannot affect the decoded colours.
    if (!planar)
      for (u32 y = 0; y < 5; ++y)
        for (u32 x = 0; x < 7; ++x) Row(b, 0, y)[4 * x + 3] = 255;
    const std::string bmp = dir + "/fastfb_write" + (planar ? "_planar" : "") + ".bmp";
    ASSERT_TRUE(b.WriteBMP(bmp.c_str()));
    const std::vector<u8> got = fastfb_test::DecodeWithFFmpeg(bmp, 7 * 5 * 4);
    ASSERT_FALSE(got.empty()) << bmp;
    for (u32 y = 0; y < 5; ++y)
      for (u32 x = 0; x < 7; ++x)
        for (u32 c = 0; c < 3; ++c) {
          // The decoded image has 4 bytes a pixel and no row padding: channel 1 of x 2, y 1 is
          // byte (7 + 2) * 4 + 1 = 37. The decoded fourth byte is not checked.
          const u8 want = planar ? Row(b, c, y)[x] : Row(b, 0, y)[4 * x + c];
          ASSERT_EQ(got[(y * 7 + x) * 4 + c], want) << planar << " " << x << "," << y << " " << c;
        }
  }
}
