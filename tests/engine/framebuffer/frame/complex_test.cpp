// Complex buffer: sharing, copy on write, crop, wrappers, pixel access,
// alpha and blending.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "frame_testing.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"

using Tinctor::CMvComplexFrameBuffer;

namespace {

// Out of line: inlined, the compiler loses the delete through the second base.
__attribute__((noinline)) void Drop(Tinctor::CMvSharedObject* o) { o->ReleaseReference(); }

// Shorthand for a format with tight rows: the last two arguments stay 0. Unlike channel order, be
// is the byte order of the stored values.
SFrameBufferFormat F(u32 type, u32 p, u32 order = 1, bool be = false, bool ttb = true) {
  return SFrameBufferFormat(type, p, order, be, ttb, 0, 0);
}

// Wraps the raw pointer from Create, so each test's buffers are freed when it ends.
std::unique_ptr<CMvComplexFrameBuffer> Make(u32 w, u32 h, const SFrameBufferFormat& f) {
  return std::unique_ptr<CMvComplexFrameBuffer>(CMvComplexFrameBuffer::Create(w, h, f));
}

bool EndsWith(const CMvString& s, const char* tail) {
  size_t n = std::strlen(tail), l = s.GetLength();
  return l >= n && std::strcmp(s.GetText() + l - n, tail) == 0;
}

TEST(ComplexBuffer, CopySharesUntilWritten) {
  auto a = Make(4, 3, F(kFrameTypeRGBA, kPrecision8));
  a->GetData()[0] = 11;
  CMvComplexFrameBuffer b(*a);
  EXPECT_EQ(a->GetMemory(), b.GetMemory());
  EXPECT_EQ(a->GetMemory()->GetReferenceCount(), 2u);
  EXPECT_TRUE(EndsWith(b.GetHistory().Describe(), "Constructed as a copy (see pipeline above)\n"));
  // Both searches find the entry at the same position, because the copy's history begins with the
  // source's and then adds its own line.
  EXPECT_EQ(b.GetHistory().Describe().Find("Allocated new buffer"), a->GetHistory().Describe().Find("Allocated new buffer"));
  // Non-const GetData() is what triggers the private copy, before the write lands. Reads that must
  // not split a shared block go through GetConstData().
  b.GetData()[0] = 22;
  EXPECT_NE(a->GetMemory(), b.GetMemory());
  EXPECT_EQ(a->GetConstData()[0], 11);
  EXPECT_EQ(b.GetConstData()[0], 22);
  EXPECT_TRUE(EndsWith(b.GetHistory().Describe(), "Buffer was made unique (copied)\n"));
  // Once b has its own block, a is the only owner of the first one again.
  EXPECT_EQ(a->GetMemory()->GetReferenceCount(), 1u);
}

TEST(ComplexBuffer, CropCountsMemoryRows) {
  auto a = Make(100, 50, F(kFrameTypeRGBA, kPrecision8, 1, false, false));
  const u32 pitch = a->GetLineStride();
  const i32 whole[4] = {0, 0, 100, 50};
  a->Crop(whole);
  // Cropping to the whole image is no change, so the stride field stays 0, meaning the stride is
  // derived from the width.
  EXPECT_EQ(a->GetFormat().lineStride, 0u);
  // The corners are given in reverse, and the crop has to order them: columns 2 to 10 give width
  // 8, rows 1 to 5 give height 4.
  const i32 r[4] = {10, 5, 2, 1};
  a->Crop(r);
  EXPECT_EQ(a->GetWidth(), 8u);
  EXPECT_EQ(a->GetHeight(), 4u);
  // The offset skips one row and two 4-byte pixels; with a 400-byte pitch that is 408. Row 1 is
  // counted in memory order although the image is stored bottom to top.
  EXPECT_EQ(a->GetDataOffset(), 2u * 4 + 1u * pitch);
  // Rows of the cropped image still lie a full source row apart, so the stride must not shrink
  // with the width.
  EXPECT_EQ(a->GetLineStride(), pitch);
}

TEST(ComplexBuffer, WrapperOverSimpleBufferAndAssignFromForeignCopies) {
  CMvSimpleFrameBuffer s;
  ASSERT_TRUE(s.Allocate(5, 2, 3, true, 0));
  s.SetChannelOrderFlag(0);
  // With 3 bytes per pixel, byte 3 of a row is the first byte of pixel 1.
  s.GetRows()[1][3] = 99;
  CMvComplexFrameBuffer w(s);
  // The wrapper points at the simple buffer's own pixels, so it is usable only while s keeps them.
  EXPECT_TRUE(w.GetMemory()->IsForeign());
  EXPECT_EQ(w.GetFormat().type, kFrameTypeRGB);
  EXPECT_EQ(w.GetFormat().channelOrder, 0u);
  EXPECT_EQ(w.GetConstRows()[1][3], 99);
  EXPECT_NE(w.GetHistory().Describe().Find("Constructed as a SimpleFB wrapper\nSize: 5 x 2\nFormat:"), kMvNotFound);
  CMvComplexFrameBuffer c;
  c.AssignFrom(w);
  // Assigning from a foreign block copies the pixels instead of sharing them. That is why the
  // later write to s doesn't reach c.
  EXPECT_FALSE(c.GetMemory()->IsForeign());
  EXPECT_EQ(c.GetDataOffset(), 0u);
  EXPECT_EQ(c.GetConstRows()[1][3], 99);
  s.GetRows()[1][3] = 1;
  EXPECT_EQ(c.GetConstRows()[1][3], 99);
}

TEST(ComplexBuffer, ForeignBlockTooSmallIsRefused) {
  std::vector<u8> bytes(100);
  auto* block = new Tinctor::CMvSharedBuffer(bytes.data(), bytes.size(), bytes.size());
  // 10 * 10 * 4 = 400 bytes don't fit in 100, so the buffer stays without memory. The 5 x 5 image
  // below needs exactly 100, which is still accepted.
  CMvComplexFrameBuffer small(block, 10, 10, F(kFrameTypeRGBA, kPrecision8), 0);
  EXPECT_EQ(small.GetMemory(), nullptr);
  EXPECT_EQ(small.GetConstData(), nullptr);
  CMvComplexFrameBuffer fits(block, 5, 5, F(kFrameTypeRGBA, kPrecision8), 0);
  EXPECT_EQ(fits.GetConstData(), bytes.data());
  EXPECT_NE(fits.GetHistory().Describe().Find("Constructed from a shared buffer\nSize: 5 x 5"), kMvNotFound);
  // Gives up the test's own reference instead of deleting the block, because fits still points at
  // it.
  Drop(block);
}

// Pixel access over every precision x channel count x byte order x channel order.
TEST(ComplexBuffer, PixelRoundTripEveryLayout) {
  const u32 types[] = {kFrameTypeIntensity, kFrameTypeRGB, kFrameTypeRGBA};
  const float px[3][4] = {{0.8f, 0.25f, 0.1f, 0.6f}, {0.0f, 1.0f, 0.5f, 1.0f}, {0.33f, 0.66f, 0.99f, 0.0f}};
  for (u32 type : types)
    for (u32 p = 0; p <= 6; ++p)
      for (int be = 0; be < 2; ++be)
        for (u32 order = 0; order < 2; ++order) {
          SFrameBufferFormat f = F(type, p, order, be, true);
          auto fb = Make(7, 2, f);
          ASSERT_TRUE(fb);
          for (u32 x = 0; x < 7; ++x) {
            float v[4];
            // SetPixelFloat takes a writable array, so the constant table is copied first.
            std::memcpy(v, px[x % 3], sizeof v);
            fb->SetPixelFloat(x, 1, v);
          }
          // The largest error allowed per precision is one code step for the integer formats. For
          // 8 bits, 0.25 * 255 = 63.75 may be stored as 63, which reads back as 0.247. The 1.01
          // factor below leaves slack for float rounding.
          const double step = p == 0 ? 1 / 255.0 : p <= 2 ? 1 / 1023.0 : p == 3 ? 1 / 65535.0 : p == 4 ? 1e-3 : 1e-6;
          const u32 c = u32(f.GetChannelCount());
          for (u32 x = 0; x < 7; ++x) {
            float out[4];
            fb->GetPixelFloat(x, 1, out);
            const float* in = px[x % 3];
            const double luma = 0.2989 * in[0] + 0.5866 * in[1] + 0.1144 * in[2];
            for (u32 k = 0; k < 3; ++k) {
              // One-channel formats store the weighted sum and return it in all three colours:
              // {0.8, 0.25, 0.1} gives 0.239 + 0.147 + 0.011, about 0.397.
              double want = c == 1 ? luma : in[k];
              EXPECT_NEAR(out[k], want, step * 1.01) << f.ToText().GetText() << " x " << x << " k " << k;
            }
            double alphaStep = p == 2 ? 1 / 3.0 : step;
            // Formats without an alpha channel must read back as opaque, whatever alpha was
            // written.
            double wantA = c == 4 ? in[3] : 1.0;
            // Precision 2 leaves two bits for alpha, so just 0, 1/3, 2/3 and 1 exist, and the
            // value is cut down, not rounded: 0.6 * 3 = 1.8 becomes 1, read back as 1/3.
            if (c == 4 && p == 2) wantA = std::floor(in[3] * 3) / 3.0;
            EXPECT_NEAR(out[3], wantA, alphaStep * 1.01) << f.ToText().GetText() << " x " << x;
          }
          // The span readers agree with the pixel reader.
          std::vector<float> span(7 * 4);
          fb->ReadSpanFloat(1, 0, 7, span.data());
          for (u32 x = 0; x < 7; ++x) {
            float out[4];
            fb->GetPixelFloat(x, 1, out);
            for (int k = 0; k < 4; ++k) EXPECT_EQ(span[x * 4 + k], out[k]) << f.ToText().GetText();
          }
        }
}

TEST(ComplexBuffer, PixelEdgeValues) {
  auto a = Make(2, 1, F(kFrameTypeRGBA, kPrecision8));
  float v[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  a->SetPixelFloat(0, 0, v);
  // 8-bit storage truncates: 0.5 * 255 = 127.5 becomes 127.
  const u8 want8[4] = {255, 127, 0, 255};
  EXPECT_EQ(std::memcmp(a->GetConstData(), want8, 4), 0);
  auto b = Make(1, 1, F(kFrameTypeRGBA, kPrecision16Int));
  float w[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  b->SetPixelFloat(0, 0, w);
  const u16* s = reinterpret_cast<const u16*>(b->GetConstData());
  EXPECT_EQ(s[0], 65535);
  // 16-bit storage rounds instead: 0.5 * 65535 = 32767.5 becomes 32768.
  EXPECT_EQ(s[1], 32768);
  auto c = Make(1, 1, F(kFrameTypeRGB, kPrecision32Int));
  float one[4] = {1, 1, 1, 1};
  c->SetPixelFloat(0, 0, one);
  // A float can't hold 2^32 - 1; it rounds to 2^32, which overflows u32. Full scale therefore
  // needs care in both directions: all bits set when stored, and no more than 1 when read back.
  EXPECT_EQ(*reinterpret_cast<const u32*>(c->GetConstData()), 0xFFFFFFFFu);
  float back[4];
  c->GetPixelFloat(0, 0, back);
  EXPECT_LE(back[0], 1.0f);
  // Pixel 1 of a four-channel 10-bit stream leaves its neighbours' fields alone.
  auto d = Make(3, 1, F(kFrameTypeRGBA, kPrecision10));
  float full[4] = {1, 1, 1, 1}, zero[4] = {0, 0, 0, 0};
  d->SetPixelFloat(0, 0, full);
  d->SetPixelFloat(2, 0, full);
  // The middle pixel is written last, so a write that spills over its own bits would clear part of
  // a neighbour.
  d->SetPixelFloat(1, 0, zero);
  float o0[4], o2[4];
  d->GetPixelFloat(0, 0, o0);
  d->GetPixelFloat(2, 0, o2);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(o0[k], 1.0f);
    EXPECT_EQ(o2[k], 1.0f);
  }
  // Float Intensity: the span writer stores red, the pixel writer the luma.
  auto e = Make(1, 1, F(kFrameTypeIntensity, kPrecision32Float));
  const float col[4] = {0.5f, 0.0f, 0.0f, 1.0f};
  e->WriteSpanFloat(0, 0, 1, col, false);
  EXPECT_EQ(*reinterpret_cast<const float*>(e->GetConstData()), 0.5f);
  float col2[4] = {0.5f, 0.0f, 0.0f, 1.0f};
  e->SetPixelFloat(0, 0, col2);
  EXPECT_FLOAT_EQ(*reinterpret_cast<const float*>(e->GetConstData()), 0.2989f * 0.5f);
  auto g = Make(1, 1, F(kFrameTypeRGB, kPrecision32Float));
  // A float buffer can hold values outside 0 to 1. The 8-bit reader clamps them, so 1.5 gives 255
  // and -0.2 gives 0, and the missing alpha reads as 255.
  float hi[4] = {1.5f, -0.2f, 0.5f, 1};
  g->SetPixelFloat(0, 0, hi);
  u8 r, gg, b8, a8;
  g->GetPixel8(0, 0, &r, &gg, &b8, &a8);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(gg, 0);
  EXPECT_EQ(a8, 255);
}

TEST(ComplexBuffer, OneChannelTenBitReadsThePixelAsked) {
  for (u32 p : {kPrecision10, kPrecision10Plus2}) {
    auto a = Make(7, 1, F(kFrameTypeIntensity, p));
    for (u32 x = 0; x < 7; ++x) {
      // Neighbouring pixels differ by 0.125, far above the 1/1023 tolerance, so returning the
      // wrong pixel of a packed group would fail.
      float v[4] = {x / 8.0f, x / 8.0f, x / 8.0f, 1};
      a->SetPixelFloat(x, 0, v);
    }
    for (u32 x = 0; x < 7; ++x) {
      float o[4];
      a->GetPixelFloat(x, 0, o);
      EXPECT_NEAR(o[0], x / 8.0f, 1 / 1023.0) << p << " " << x;
    }
  }
}

TEST(ComplexBuffer, StripAlphaEveryPrecisionAndNarrowImages) {
  // Width 1 is the narrowest row and the odd widths end part-way through a packed group. Only the
  // 16-bit integer case is also big-endian.
  for (u32 p : {kPrecision8, kPrecision10, kPrecision16Int, kPrecision16Float, kPrecision32Int, kPrecision32Float})
    for (u32 w : {1u, 3u, 7u, 20u}) {
      auto a = Make(w, 3, F(kFrameTypeRGBA, p, 1, p == kPrecision16Int, false));
      std::vector<float> want;
      for (u32 y = 0; y < 3; ++y)
        for (u32 x = 0; x < w; ++x) {
          float v[4] = {(x + 1) / 32.0f, y / 4.0f, 0.75f, 0.5f};
          a->SetPixelFloat(x, y, v);
        }
      // The expected values are read back before stripping, so storage rounding is already in them
      // and the comparison afterwards can be exact.
      for (u32 y = 0; y < 3; ++y)
        for (u32 x = 0; x < w; ++x) {
          float o[4];
          a->GetPixelFloat(x, y, o);
          want.insert(want.end(), o, o + 3);
        }
      a->StripAlpha();
      ASSERT_EQ(a->GetFormat().type, kFrameTypeRGB);
      // Stripping also repacks the rows to the narrower RGB stride, and the next check makes sure
      // all three rows still fit in the block.
      EXPECT_EQ(a->GetLineStride(), a->GetFormat().GetLineStride(w));
      EXPECT_LE(u64(a->GetLineStride()) * 3, a->GetMemory()->GetRoomAfterData() - a->GetDataOffset());
      size_t i = 0;
      for (u32 y = 0; y < 3; ++y)
        for (u32 x = 0; x < w; ++x) {
          float o[4];
          a->GetPixelFloat(x, y, o);
          for (int k = 0; k < 3; ++k) EXPECT_EQ(o[k], want[i + k]) << p << " w " << w << " " << x << "," << y;
          EXPECT_EQ(o[3], 1.0f);
          i += 3;
        }
      EXPECT_TRUE(EndsWith(a->GetHistory().Describe(), "Alpha channel stripped\n"));
    }
  auto rgb = Make(2, 2, F(kFrameTypeRGB, kPrecision8));
  CMvString before = rgb->GetHistory().Describe();
  // Without an alpha channel the call does nothing, and it must not leave a history entry either.
  rgb->StripAlpha();
  EXPECT_STREQ(rgb->GetHistory().Describe().GetText(), before.GetText());
  auto p2 = Make(2, 2, F(kFrameTypeRGBA, kPrecision10Plus2));
  // This packed format keeps its alpha: the call returns with the type unchanged.
  p2->StripAlpha();
  EXPECT_EQ(p2->GetFormat().type, kFrameTypeRGBA);
}

TEST(ComplexBuffer, AddAlpha) {
  auto a = Make(3, 2, F(kFrameTypeRGB, kPrecision8));
  for (u32 x = 0; x < 3; ++x) {
    float v[4] = {0.2f, 0.4f, 0.6f, 1};
    a->SetPixelFloat(x, 1, v);
  }
  // The alpha value is clamped before use, so 1.5 is stored as 255 and logged as 1.
  ASSERT_TRUE(a->AddAlpha(1.5f));
  EXPECT_EQ(a->GetFormat().type, kFrameTypeRGBA);
  EXPECT_EQ(a->GetConstRows()[1][3], 255);
  // Byte 4 + 1 is the green of pixel 1, now that pixels are four bytes wide: 0.4 * 255 = 102.
  EXPECT_EQ(a->GetConstRows()[1][4 + 1], u8(0.4f * 255));
  EXPECT_TRUE(EndsWith(a->GetHistory().Describe(), "Alpha channel added, value: 1\n"));
  for (u32 p : {kPrecision10, kPrecision16Int, kPrecision16Float}) {
    // Reversed channel order and big-endian storage are combined here; red and blue differ, so a
    // mix-up of either would show.
    auto b = Make(4, 2, F(kFrameTypeRGB, p, 0, true));
    float v[4] = {0.25f, 0.5f, 0.75f, 1};
    b->SetPixelFloat(3, 0, v);
    ASSERT_TRUE(b->AddAlpha(0.5f));
    float o[4];
    b->GetPixelFloat(3, 0, o);
    EXPECT_NEAR(o[0], 0.25f, 1e-3) << p;
    EXPECT_NEAR(o[2], 0.75f, 1e-3) << p;
    EXPECT_NEAR(o[3], 0.5f, 1e-3) << p;
  }
  auto f = Make(2, 2, F(kFrameTypeRGB, kPrecision32Float));
  const void* before = f->GetConstData();
  // 32-bit float RGB and one-channel buffers are refused, and the data must stay in the same
  // place.
  EXPECT_FALSE(f->AddAlpha(0.5f));
  EXPECT_EQ(f->GetConstData(), before);
  auto i = Make(2, 2, F(kFrameTypeIntensity, kPrecision8));
  EXPECT_FALSE(i->AddAlpha(0.5f));
}

TEST(ComplexBuffer, BlendFrom) {
  auto dst = Make(4, 4, F(kFrameTypeRGBA, kPrecision8));
  std::memset(dst->GetData(), 0, dst->GetImageSize());
  auto src = Make(2, 2, F(kFrameTypeRGBA, kPrecision8));
  std::memset(src->GetData(), 255, src->GetImageSize());
  // The position is the target column and row, so the 2 x 2 source covers columns and rows 1 and
  // 2. Byte 4 of a row is column 1, and rows 0 and 3 must stay 0.
  const i32 pos[2] = {1, 1};
  dst->BlendFrom(*src, pos, nullptr, 0.5f, nullptr);
  EXPECT_EQ(dst->GetConstRows()[1][4], 127);
  EXPECT_EQ(dst->GetConstRows()[0][4], 0);
  EXPECT_EQ(dst->GetConstRows()[3][4], 0);
  auto d2 = Make(4, 4, F(kFrameTypeRGBA, kPrecision8));
  std::memset(d2->GetData(), 0, d2->GetImageSize());
  d2->BlendFrom(*src, pos, nullptr, 0.004f, nullptr);
  // 255 * 0.004 is 1.02, yet the byte stays 0: blending 8-bit pixels uses a coarse integer weight
  // and floors the result, so a tiny opacity has no effect.
  EXPECT_EQ(d2->GetConstRows()[1][4], 0);
  const i32 far[4] = {10, 10, 20, 20};
  // The rectangle lies wholly outside the target, so nothing is drawn even at full opacity.
  d2->BlendFrom(*src, pos, far, 1.0f, nullptr);
  EXPECT_EQ(d2->GetConstRows()[1][4], 0);
  // Opacity 1 between equal formats copies, clipped to the rectangle.
  const i32 clip[4] = {0, 0, 2, 4};
  d2->BlendFrom(*src, pos, clip, 1.0f, nullptr);
  EXPECT_EQ(d2->GetConstRows()[1][4], 255);
  EXPECT_EQ(d2->GetConstRows()[1][8], 0);
  int dummy;
  const i32 origin[2] = {0, 0};
  auto d3 = Make(4, 4, F(kFrameTypeRGBA, kPrecision8));
  std::memset(d3->GetData(), 0, d3->GetImageSize());
  // Any non-null last argument makes the call do nothing; the pointer here has no other use.
  d3->BlendFrom(*src, origin, nullptr, 1.0f, &dummy);
  EXPECT_EQ(d3->GetConstRows()[0][0], 0);
  // Other formats go through float rows.
  auto fd = Make(2, 1, F(kFrameTypeRGBA, kPrecision32Float));
  float zero[4] = {0, 0, 0, 0};
  fd->SetPixelFloat(0, 0, zero);
  fd->SetPixelFloat(1, 0, zero);
  // The source has two rows and the target one, so the second is clipped. Each channel becomes 0 +
  // 0.25 * (1 - 0).
  fd->BlendFrom(*src, origin, nullptr, 0.25f, nullptr);
  float o[4];
  fd->GetPixelFloat(1, 0, o);
  EXPECT_FLOAT_EQ(o[0], 0.25f);
  // Packed 10-bit buffers blend too.
  auto t = Make(3, 1, F(kFrameTypeRGBA, kPrecision10));
  auto ts = Make(3, 1, F(kFrameTypeRGBA, kPrecision10));
  float one[4] = {1, 1, 1, 1};
  for (u32 x = 0; x < 3; ++x) ts->SetPixelFloat(x, 0, one);
  t->BlendFrom(*ts, origin, nullptr, 1.0f, nullptr);
  // Checks the last pixel of the row, which sits behind 80 bits of packed data, so an error in bit
  // position would have shown by then.
  t->GetPixelFloat(2, 0, o);
  EXPECT_EQ(o[0], 1.0f);
}

TEST(ComplexBuffer, RowBlendsFloorNegativeDifferences) {
  u8 d[3] = {200, 10, 128}, s[3] = {0, 255, 128};
  // The weight is in 256ths, so 128 is one half. 200 towards 0 gives 200 - 100 = 100, 10 towards
  // 255 gives 10 + floor(122.5) = 132, and equal bytes stay equal.
  BlendBytes8(d, s, 3, 128);
  EXPECT_EQ(d[0], 100);
  EXPECT_EQ(d[1], 132);
  EXPECT_EQ(d[2], 128);
  u8 rgba[4] = {0, 0, 0, 0}, rgb[3] = {255, 255, 255};
  BlendRgbOntoRgba8(rgba, rgb, 1, 128);
  // An RGB source counts as having alpha 255, so the target's alpha moves as well: 255 * 128 / 256
  // floors to 127.
  EXPECT_EQ(rgba[3], 127);
}

bool NoExtensions(const char*) { return false; }
bool AllExtensions(const char*) { return true; }

TEST(ComplexBuffer, GLTextureFormats) {
  u32 i, p, t;
  SetGLExtensionQuery(&NoExtensions);
  // Installing a query isn't enough: the choice made from its answers is cached, so each change of
  // query needs a reset to take effect.
  ResetGLTextureFormatChoiceForTesting();
  auto a = Make(1, 1, F(kFrameTypeRGBA, kPrecision8, 0));
  ASSERT_TRUE(a->GetGLTextureFormat(&i, &p, &t));
  EXPECT_EQ(i, 0x8058u);
  EXPECT_EQ(p, 0x80E1u);
  EXPECT_EQ(t, 0x1401u);
  auto f = Make(1, 1, F(kFrameTypeRGB, kPrecision32Float));
  ASSERT_TRUE(f->GetGLTextureFormat(&i, &p, &t));
  EXPECT_EQ(i, 0x8051u);  // no float textures: 8-bit
  auto h = Make(1, 1, F(kFrameTypeRGBA, kPrecision16Float));
  // Half-float data has no 8-bit fallback, unlike the 32-bit float case above, so without the
  // extensions the call returns false.
  EXPECT_FALSE(h->GetGLTextureFormat(&i, &p, &t));
  auto ten = Make(1, 1, F(kFrameTypeRGB, kPrecision10));
  EXPECT_FALSE(ten->GetGLTextureFormat(&i, &p, &t));
  auto be = Make(1, 1, F(kFrameTypeRGB, kPrecision16Int, 1, true));
  // 16-bit data in big-endian order is refused too, so callers must convert it first.
  EXPECT_FALSE(be->GetGLTextureFormat(&i, &p, &t));
  // The choice is kept until reset.
  SetGLExtensionQuery(&AllExtensions);
  ASSERT_TRUE(f->GetGLTextureFormat(&i, &p, &t));
  EXPECT_EQ(i, 0x8051u);
  ResetGLTextureFormatChoiceForTesting();
  ASSERT_TRUE(f->GetGLTextureFormat(&i, &p, &t));
  EXPECT_EQ(i, 0x8815u);
  ASSERT_TRUE(h->GetGLTextureFormat(&i, &p, &t));
  EXPECT_EQ(i, 0x881Au);
  EXPECT_EQ(t, 0x140Bu);
  auto mono = Make(1, 1, F(kFrameTypeIntensity, kPrecision32Float));
  ASSERT_TRUE(mono->GetGLTextureFormat(&i, &p, &t));
  EXPECT_EQ(i, 0x8817u);
  EXPECT_EQ(p, 0x1909u);
  // Both calls are needed to undo the stubs: the first removes the query, the second drops the
  // cached choice that would otherwise carry over into later tests.
  SetGLExtensionQuery(nullptr);
  ResetGLTextureFormatChoiceForTesting();
}

}  // namespace
