// Format strides, equality and texts; the build history; the base attributes.
#include <gtest/gtest.h>

#include <memory>

#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"

namespace {

// Checks frame formats, the history path and buffer attributes against figures worked out by hand.
// The helper builds a format with short defaults, where a size or stride of zero means that none
// was given and the stride follows from the width. The format tests need no pixels; the attribute
// tests set values on one buffer and read them back, or copy them to a second one. The last test
// pushes row sizes past 32 bits and expects refusal with nothing allocated.
SFrameBufferFormat F(u32 type, u32 p, u32 order = 1, bool be = false, bool ttb = true, u64 size = 0, u32 stride = 0) {
  return SFrameBufferFormat(type, p, order, be, ttb, size, stride);
}

TEST(FrameBufferFormat, StridesAndBytesPerPixel) {
  struct Case { SFrameBufferFormat f; u32 width, stride, bpp; };
  // Packed 10-bit samples go three to a 4-byte word: five RGBA pixels are 20 samples, so 7 words
  // or 28 bytes. Such pixels do not start on byte boundaries, hence 0 bytes per pixel. RGB at 10
  // bits takes a whole word per pixel instead. Other rows round up to 4 bytes, as 15 does to 16,
  // and a stride given in the format wins over the computed one.
  const Case cases[] = {
      {F(kFrameTypeRGBA, kPrecision10), 5, 28, 0},
      {F(kFrameTypeRGB, kPrecision10), 5, 20, 4},
      {F(kFrameTypeRGB, kPrecision8), 5, 16, 3},
      {F(kFrameTypeRGBA, kPrecision10, 1, false, true, 0, 64), 5, 64, 0},
      {F(kFrameTypeRGB, kPrecision10, 1, false, true, 0, 64), 5, 64, 4},
      {F(kFrameTypeRGB, kPrecision8, 1, false, true, 0, 64), 5, 64, 3},
      {F(kFrameTypeIntensity, kPrecision10), 4, 8, 0},
      {F(kFrameTypeIntensity, kPrecision10Plus2), 3, 12, 4},
      {F(kFrameTypeRGBA, kPrecision32Float), 3, 48, 16},
      {F(kFrameTypeRGB, kPrecision16Int), 3, 20, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.f.GetLineStride(c.width), c.stride) << c.f.ToText().GetText();
    EXPECT_EQ(c.f.GetBytesPerPixel(), c.bpp) << c.f.ToText().GetText();
  }
  SFrameBufferFormat a = F(kFrameTypeRGBA, kPrecision32Float);
  // Three float RGBA pixels need 48 bytes and get 128, while three 8-bit RGB pixels need 9 and get
  // 64, so the boundary depends on the format.
  a.AlignLineStride(3);
  EXPECT_EQ(a.lineStride, 128u);
  SFrameBufferFormat b = F(kFrameTypeRGB, kPrecision8);
  b.AlignLineStride(3);
  EXPECT_EQ(b.lineStride, 64u);
  // A given stride of 40 is not kept here: it goes back to 0, which means computed from the width.
  SFrameBufferFormat c = F(kFrameTypeRGB, kPrecision10, 1, false, true, 0, 40);
  c.AlignLineStride(3);
  EXPECT_EQ(c.lineStride, 0u);
  // The 64-bit size of a large image does not wrap.
  EXPECT_EQ(F(kFrameTypeRGBA, kPrecision32Float).GetImageSize64(32768, 16384), 8589934592ull);
}

TEST(FrameBufferFormat, Equality) {
  // Byte order counts only where a sample spans several bytes, and channel order only where there
  // are colour channels. The buffer size is ignored, but a given stride and the row direction both
  // make formats differ.
  EXPECT_TRUE(F(kFrameTypeRGB, kPrecision8, 1, false) == F(kFrameTypeRGB, kPrecision8, 1, true));
  EXPECT_FALSE(F(kFrameTypeRGB, kPrecision16Int, 1, false) == F(kFrameTypeRGB, kPrecision16Int, 1, true));
  EXPECT_TRUE(F(kFrameTypeIntensity, kPrecision8, 0) == F(kFrameTypeIntensity, kPrecision8, 1));
  EXPECT_FALSE(F(kFrameTypeRGB, kPrecision8, 0) == F(kFrameTypeRGB, kPrecision8, 1));
  EXPECT_TRUE(F(kFrameTypeRGB, kPrecision8, 1, false, true, 100) == F(kFrameTypeRGB, kPrecision8, 1, false, true, 0));
  EXPECT_FALSE(F(kFrameTypeRGB, kPrecision8, 1, false, true, 0, 64) == F(kFrameTypeRGB, kPrecision8));
  EXPECT_FALSE(F(kFrameTypeRGB, kPrecision8, 1, false, true) == F(kFrameTypeRGB, kPrecision8, 1, false, false));
}

TEST(FrameBufferFormat, Texts) {
  struct Case { SFrameBufferFormat f; const char* text; };
  // The text leaves out what does not apply: no byte order for 8 bits, no channel order for
  // intensity, and no size or stride when they are zero. Values out of range print as Invalid
  // rather than failing. The double space after "Channel order =" is part of the expected text.
  const Case cases[] = {
      {F(kFrameTypeRGB, kPrecision8, 1, false, true), "Format: Type = RGB, Precision = 8 bits, Channel order =  RGB(A), Top to bottom"},
      {F(kFrameTypeRGBA, kPrecision16Float, 0, true, false, 4096, 256),
       "Format: Type = RGBA, Precision = 16 bit float, Channel order =  BGR(A), Big Endian, Bottom to top, Buffer size = 4096, Line stride = 256"},
      {F(kFrameTypeIntensity, kPrecision32Int, 7, false, true), "Format: Type = Intensity, Precision = 32 bit int, Little Endian, Top to bottom"},
      {F(5, 9, kChannelOrderNone, false, true), "Format: Type = Invalid, Precision = Invalid, Channel order =  None (error), Little Endian, Top to bottom"},
      {F(kFrameTypeRGB, kPrecision10, 5, false, true), "Format: Type = RGB, Precision = 10 bits, Channel order =  Invalid, Little Endian, Top to bottom"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.f.ToText().GetText(), c.text);
}

TEST(PipelinePath, PrependKeepsOrderAndClonesAreIndependent) {
  CMvPipelinePath a, b;
  EXPECT_EQ(a.GetCapacity(), 128u);
  a.AddText("P");
  a.AddText("Q");
  b.AddText("R");
  b.PrependCopies(a);
  EXPECT_STREQ(b.Describe().GetText(), "P\nQ\nR\n");
  // Emptying the source shows that the prepended entries are copies; shared ones would vanish from
  // b too.
  a.Clear();
  EXPECT_STREQ(b.Describe().GetText(), "P\nQ\nR\n");
  for (int i = 0; i < 300; ++i) a.AddText("x");
  EXPECT_EQ(a.GetCount(), 300u);
  // 300 entries end at 384, which is 3 x 128; doubling from 128 would have given 512.
  EXPECT_EQ(a.GetCapacity(), 384u);
  a.InsertAt(1, new Tinctor::CMvFrameBufferFormatStep(SFrameBufferFormat()));
  CMvString t;
  a.GetStep(1)->Describe(t);
  EXPECT_EQ(t.Find("Format: Type = RGB"), 0u);
}

class TestBuffer : public Tinctor::CMvComplexFrameBuffer {};

TEST(FrameBufferAttributes, AspectCorrectionTexts) {
  struct Case { const char* text; double a, b; bool set; };
  // Each side of the colon is judged by itself: "2x:0.5" loses only its first number, which
  // becomes 1. A value out of range, like 20, also becomes 1, while 0.1 and 10 are still accepted.
  // Text without a usable pair still marks the correction as set; only a missing property leaves
  // it unset.
  const Case cases[] = {
      {"2:1", 2.0, 1.0, true},          {" 1.5 : 0.75\t", 1.5, 0.75, true}, {"20:1", 1.0, 1.0, true},
      {"2", 1.0, 1.0, true},            {":2", 1.0, 1.0, true},            {"2x:0.5", 1.0, 0.5, true},
      {"0.1:10", 0.1, 10.0, true},      {nullptr, 1.0, 1.0, false},
  };
  for (const Case& c : cases) {
    Tinctor::CMvComplexFrameBuffer fb;
    if (c.text) fb.GetProperties().SetValue(new CMvValue("Internal.AspectRatioCorrection", c.text));
    fb.ReadAspectRatioCorrection();
    EXPECT_DOUBLE_EQ(fb.GetAspectCorrection()[0], c.a) << (c.text ? c.text : "none");
    EXPECT_DOUBLE_EQ(fb.GetAspectCorrection()[1], c.b) << (c.text ? c.text : "none");
    EXPECT_EQ(fb.IsAspectCorrectionSet(), c.set);
  }
}

TEST(FrameBufferAttributes, CopyAttributesWithoutImageAttributesKeepsMatrixAndBayer) {
  Tinctor::CMvComplexFrameBuffer a, b;
  a.SetYCbCrMatrix(0.2126f, 0.7152f, 0.0722f);
  a.SetBayer(true);
  a.SetBayerPattern(3);
  const double pair[2] = {2.0, 1.0};
  a.SetAspectCorrection(pair);
  a.GetProperties().SetValue(new CMvValue("Clip.Name", "x"));
  a.GetHistory().AddText("from a");
  // With false, the matrix and the Bayer state stay behind, while aspect correction, history and
  // properties still travel. The second copy, with true, brings the rest.
  b.CopyAttributesFrom(a, false);
  EXPECT_FALSE(b.HasColorMatrix());
  EXPECT_FALSE(b.IsBayer());
  EXPECT_TRUE(b.IsAspectCorrectionSet());
  EXPECT_STREQ(b.GetHistory().Describe().GetText(), a.GetHistory().Describe().GetText());
  EXPECT_NE(b.GetProperties().FindValue("Clip.Name"), nullptr);
  b.CopyAttributesFrom(a, true);
  EXPECT_TRUE(b.HasColorMatrix());
  EXPECT_EQ(b.GetBayerPattern(), 3u);
  // The matrix of a fresh buffer is defined before anything reads it.
  Tinctor::CMvComplexFrameBuffer c;
  EXPECT_EQ(c.GetColorMatrix()[0][0], 1.0f);
  EXPECT_EQ(c.GetColorMatrix()[2][3], 0.0f);
}

TEST(FrameBufferAttributes, YCbCrMatrixAgainstDoubleReference) {
  Tinctor::CMvComplexFrameBuffer fb;
  const double kr = 0.299, kg = 0.587, kb = 0.114;
  fb.SetYCbCrMatrix(float(kr), float(kg), float(kb));
  // Y, Cb, Cr (centred on 0.5) of a colour back to RGB.
  const double rgb[3] = {0.8, 0.3, 0.1};
  const double y = kr * rgb[0] + kg * rgb[1] + kb * rgb[2];
  // For this colour Y is 0.4267, Cb about 0.3156 and Cr about 0.7663.
  const double cb = (rgb[2] - y) / (2 * (1 - kb)) + 0.5, cr = (rgb[0] - y) / (2 * (1 - kr)) + 0.5;
  for (int r = 0; r < 3; ++r) {
    const float* m = fb.GetColorMatrix()[r];
    // The fourth column takes the 0.5 centring out again: for red, 0.4267 + 1.402 x 0.7663 - 0.701
    // gives 0.8.
    EXPECT_NEAR(m[0] * y + m[1] * cb + m[2] * cr + m[3], rgb[r], 1e-5) << r;
  }
}

TEST(FrameBufferAttributes, ConvertToRgbOrderOnComplexBufferChangesNothing) {
  auto* fb = Tinctor::CMvComplexFrameBuffer::Create(2, 1, F(kFrameTypeRGB, kPrecision8, 0));
  fb->GetData()[0] = 7;
  fb->ConvertToRGBOrder();
  EXPECT_EQ(fb->GetChannelOrder(), 0u);
  EXPECT_EQ(fb->GetConstData()[0], 7);
  delete fb;
}

}  // namespace

// Pitches are reckoned in 64 bits: a row past 4 GiB is refused, never
// wrapped into a small block that pixel writes then overrun.
TEST(FrameBufferSizes, PitchesPastThirtyTwoBitsAreRefused) {
  const SFrameBufferFormat f(kFrameTypeRGBA, kPrecision32Float, kChannelOrderRGB, false, true);
  // 2^28 pixels of 16 bytes make exactly 2^32, one more than 32 bits can hold. One pixel fewer
  // gives 2^32 - 16, which fits.
  EXPECT_EQ(f.GetLineStride64(1u << 28), u64(1) << 32);
  EXPECT_FALSE(f.IsLineStrideRepresentable(1u << 28));
  EXPECT_EQ(f.GetImageSize64(1u << 28, 3), u64(3) << 32);
  EXPECT_TRUE(f.IsLineStrideRepresentable((1u << 28) - 1));
  const SFrameBufferFormat stream(kFrameTypeRGBA, kPrecision10, kChannelOrderRGB, false, true);
  // The factor 4 is widened first, since the product would otherwise wrap in 32 bits before the
  // division.
  EXPECT_EQ(stream.GetLineStride64(0xFFFFFFFFu), (u64(4) * 0xFFFFFFFFu + 2) / 3 * 4);
  EXPECT_FALSE(stream.IsLineStrideRepresentable(0xFFFFFFFFu));

  Tinctor::CMvComplexFrameBuffer c;
  EXPECT_FALSE(c.Allocate(1u << 28, 1, f));
  EXPECT_EQ(c.GetWidth(), 0u);
  EXPECT_EQ(c.GetHeight(), 0u);
  std::unique_ptr<Tinctor::CMvComplexFrameBuffer> made(Tinctor::CMvComplexFrameBuffer::Create(1u << 28, 1, f));
  EXPECT_EQ(made, nullptr);
  EXPECT_FALSE(c.Allocate(1u << 30, 1, 4, true, 0));  // 8-bit RGBA, 4 GiB a row

  CMvSimpleFrameBuffer s;
  EXPECT_FALSE(s.Allocate(1u << 30, 1, 4, true, 0));
  // 0x55555556 x 3 is 2^32 + 2, which would wrap to a row of 2 bytes.
  EXPECT_FALSE(s.Allocate(0x55555556u, 2, 3, false, 0));
  // Starts at 1 so that the 0 checked below must have been written by the call.
  u32 stride = 1;
  EXPECT_EQ(CMvSimpleFrameBuffer::ComputeImageSize(1u << 30, 2, 4, &stride), 0u);
  EXPECT_EQ(stride, 0u);
}
