// The converter list over every pair of formats, against a double-precision
// reference; converters agree where their domains overlap; in-place safety.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <Imath/half.h>

#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvFrameBufferConverter.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"

using Tinctor::CMvComplexFrameBuffer;

namespace {

// Builds small frame buffers in many pixel formats, converts them, and compares the results with
// hand-worked samples, a recomputed expectation or a second conversion. One format helper and one
// format list feed the tests, and a shared five-colour pattern fills most of the source images. A
// separate acceptance function says which list entry should take a pair, so the broad sweeps know
// whether to expect a result or a refusal. The in-place tests take a converted copy first and use
// it as the yardstick, because converting in place destroys the source.
__attribute__((noinline)) void Drop(Tinctor::CMvSharedObject* o) { o->ReleaseReference(); }

// The defaults give a little-endian, top-to-bottom format in channel order 1, so a test spells out
// only what it varies. A stride of 0 asks for no particular pitch.
SFrameBufferFormat F(u32 type, u32 p, u32 order = 1, bool be = false, bool ttb = true, u32 stride = 0) {
  return SFrameBufferFormat(type, p, order, be, ttb, 0, stride);
}

// Yields 65 formats: 13 for intensity and 26 each for RGB and RGBA, so a double loop over the list
// makes 4225 ordered pairs.
std::vector<SFrameBufferFormat> AllFormats() {
  std::vector<SFrameBufferFormat> out;
  for (u32 type : {kFrameTypeIntensity, kFrameTypeRGB, kFrameTypeRGBA})
    for (u32 p = 0; p <= 6; ++p)
      for (int be = 0; be < 2; ++be)
        for (u32 order = 0; order < 2; ++order) {
          // Channel order means nothing for a single channel, and 8-bit samples have no byte
          // order, so these two skips drop duplicates.
          if (type == kFrameTypeIntensity && order == 0) continue;
          if (p == 0 && be) continue;
          // Row direction alternates with precision and channel order instead of doubling the
          // list. Pairs of opposite row directions therefore turn up in the sweeps: 8-bit RGB of
          // order 1 is bottom to top, of order 0 top to bottom.
          out.push_back(F(type, p, order, be, (p + order) % 2 == 0));
        }
  return out;
}

// Independent statement of the acceptance table.
int ExpectedConverter(const SFrameBufferFormat& s, const SFrameBufferFormat& d) {
  // The result is an index into the converter list: 0 default, 1 scalar, 2 fallback, and -1 when
  // no converter takes the pair. It must follow any change to a converter's acceptance rules or to
  // the order of the list.
  const int sc = s.GetChannelCount(), dc = d.GetChannelCount();
  const u32 sp = s.precision, dp = d.precision;
  if (sc >= 3 && dc >= 3) {
    // Sources of precision 5 and 6 match none of the cases below, so they stay with the fallback,
    // as do pairs such as 8-bit to 8-bit.
    bool def = false;
    if (sp == 0) def = dp == 1 || dp >= 3;
    if (sp == 1 || sp == 2) def = dp == 0 || dp >= 3;
    // Only the source's byte order matters here. Little-endian 16-bit to 8-bit gives 0, while the
    // same pair with a big-endian source gives 2.
    if (sp == 3) def = dp == 1 || dp == 4 || dp == 5 || dp == 6 || (dp == 0 && !s.bigEndian);
    if (sp == 4) def = !s.bigEndian && dp != 2 && dp != 4;
    return def ? 0 : 2;
  }
  if (sc == 1 && dc == 1 && s.type == d.type && sp == 3 && !s.bigEndian && dp == 0) return 1;
  // Pairs with three or more channels on both sides have already returned, so this matches one
  // channel to one channel. Mixing one channel with three or four falls through to -1.
  if (s.type == d.type) return 2;
  return -1;
}

// Size of one code step on the 0 to 1 scale. The two float precisions have no fixed step and get a
// small rounding allowance instead.
double Lsb(u32 p) { return p == 0 ? 1 / 255.0 : p <= 2 ? 1 / 1023.0 : p == 3 ? 1 / 65535.0 : p == 4 ? 1 / 1024.0 : 1e-6; }

const float kColours[5][4] = {{0.0f, 0.5f, 1.0f, 1.0f},
                              {0.9f, 0.1f, 0.3f, 0.0f},
                              {0.25f, 0.75f, 0.6f, 0.5f},
                              {0.013f, 0.987f, 0.4f, 0.33f},
                              {1.0f, 1.0f, 0.0f, 0.66f}};

// Colours repeat every five pixels and shift by two on each row, so pixels (0, 0) and (3, 1) share
// a colour and a mixed-up row or column shows. The caller owns the result.
std::unique_ptr<CMvComplexFrameBuffer> Reference(const SFrameBufferFormat& f, u32 w, u32 h) {
  std::unique_ptr<CMvComplexFrameBuffer> b(CMvComplexFrameBuffer::Create(w, h, f));
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) {
      float v[4];
      std::memcpy(v, kColours[(x + 2 * y) % 5], sizeof v);
      // Grey input keeps the result the same whether a one-channel format stores the red sample or
      // a weighted sum, apart from the weights' rounding.
      if (f.GetChannelCount() == 1) v[1] = v[2] = v[0];
      b->SetPixelFloat(x, y, v);
    }
  return b;
}

// The pointer belongs to the list. Tests compare it by identity with what the list's search
// returns, so it must not be deleted.
const CMvFrameBufferConverter* ConverterAt(int i) {
  const auto& list = Tinctor::CMvChannelConverterList::GetInstance();
  return list.GetAt(u32(i));
}

TEST(ConverterList, OrderAndAcceptanceOverEveryPair) {
  const auto& list = Tinctor::CMvChannelConverterList::GetInstance();
  ASSERT_EQ(list.GetCount(), 3u);
  // Order matters because the converters' domains overlap: the default and the fallback can both
  // do 8-bit to 16-bit RGB, and the table expects the default at index 0 to be chosen.
  EXPECT_NE(dynamic_cast<const CMvDefaultChannelConverter*>(ConverterAt(0)), nullptr);
  EXPECT_NE(dynamic_cast<const CMvScalarFrameBufferConverter*>(ConverterAt(1)), nullptr);
  EXPECT_NE(dynamic_cast<const CMvFallbackFrameBufferConverter*>(ConverterAt(2)), nullptr);
  for (const auto& s : AllFormats())
    for (const auto& d : AllFormats()) {
      const CMvFrameBufferConverter* c = list.FindConverter(s, d);
      const int want = ExpectedConverter(s, d);
      EXPECT_EQ(c, want < 0 ? nullptr : ConverterAt(want)) << s.ToText().GetText() << " -> " << d.ToText().GetText();
    }
}

// Every accepted pair converts a reference image within the narrower format's step.
TEST(ConverterList, EveryAcceptedPairMatchesTheReference) {
  // Width 5 puts each of the five colours in every row, and 32 gives a longer, even row.
  const u32 widths[] = {5, 32};
  for (const auto& s : AllFormats())
    for (const auto& d : AllFormats()) {
      if (ExpectedConverter(s, d) < 0) {
        std::unique_ptr<CMvComplexFrameBuffer> src(Reference(s, 3, 2));
        // A pair without a converter must yield a null result, not an empty or partly written
        // buffer.
        EXPECT_EQ(src->CopyConverted(d), nullptr);
        continue;
      }
      for (u32 w : widths) {
        auto src = Reference(s, w, 3);
        std::unique_ptr<CMvComplexFrameBuffer> dst(src->CopyConverted(d));
        ASSERT_TRUE(dst) << s.ToText().GetText() << " -> " << d.ToText().GetText();
        ASSERT_TRUE(dst->GetFormat() == d);
        // The coarser of the two formats sets the limit: for 8-bit to 16-bit it is 1.01 / 255 +
        // 1e-6, about 0.00396. The extra hundredth leaves room for float rounding.
        const double tol = std::max(Lsb(s.precision), Lsb(d.precision)) * 1.01 + 1e-6;
        // Two-bit alpha has four codes, a step of 1/3, so 0.34 allows one full step.
        const double alphaTol = d.precision == 2 || s.precision == 2 ? 0.34 : tol;
        for (u32 y = 0; y < 3; ++y)
          for (u32 x = 0; x < w; ++x) {
            float in[4], out[4];
            // The expectation starts from what the source buffer reads back, not from the colour
            // table, so the loss on filling the source is not charged to the converter.
            src->GetPixelFloat(x, y, in);
            dst->GetPixelFloat(x, y, out);
            double want[4] = {in[0], in[1], in[2], in[3]};
            // One-channel pairs of one precision move samples as they are; others store the luma.
            // (the float row writer of little-endian floats stores red).
            const bool storesRed = d.precision == kPrecision32Float && !d.bigEndian;
            if (d.GetChannelCount() == 1 && s.precision != d.precision && !storesRed) {
              // The weights add up to 0.9999, so grey 1.0 is expected as 0.9999. The tolerance of
              // a 16-bit or float pair is fine enough to tell that from an unchanged sample.
              double l = 0.2989 * in[0] + 0.5866 * in[1] + 0.1144 * in[2];
              want[0] = want[1] = want[2] = l;
            }
            // Without a stored alpha in the destination, reading it back must give opaque,
            // whatever the source held.
            if (d.GetChannelCount() != 4) want[3] = 1.0;
            for (int k = 0; k < 3; ++k)
              ASSERT_NEAR(out[k], want[k], tol) << s.ToText().GetText() << " -> " << d.ToText().GetText() << " at "
                                                << x << "," << y << " k " << k;
            ASSERT_NEAR(out[3], want[3], alphaTol) << s.ToText().GetText() << " -> " << d.ToText().GetText();
          }
        // A copy to an equal format need not record a conversion, so the history is checked only
        // when the formats differ.
        if (!(s == d)) {
          EXPECT_NE(dst->GetHistory().Describe().Find("Copy conversion\nFormat:"), kMvNotFound);
        }
      }
    }
}

TEST(DefaultConverter, WorkedValues) {
  // 8-bit RGB (10, 20, 30) to 16-bit RGBA.
  auto a = std::unique_ptr<CMvComplexFrameBuffer>(CMvComplexFrameBuffer::Create(1, 1, F(kFrameTypeRGB, 0)));
  const u8 px[3] = {10, 20, 30};
  std::memcpy(a->GetData(), px, 3);
  std::unique_ptr<CMvComplexFrameBuffer> b(a->CopyConverted(F(kFrameTypeRGBA, 3)));
  const u16* s = reinterpret_cast<const u16*>(b->GetConstData());
  // Widening multiplies by 257, which repeats the byte: 10 * 257 = 2570. The source has no alpha,
  // so the fourth sample is filled with 65535.
  EXPECT_EQ(s[0], 2570);
  EXPECT_EQ(s[1], 5140);
  EXPECT_EQ(s[2], 7710);
  EXPECT_EQ(s[3], 65535);
  // 10-bit RGB word (1023, 512, 3) to 8-bit RGB and to 16-bit RGB.
  auto w = std::unique_ptr<CMvComplexFrameBuffer>(CMvComplexFrameBuffer::Create(1, 1, F(kFrameTypeRGB, 1)));
  // Red takes bits 31 to 22, green 21 to 12 and blue 11 to 2; the lowest two bits stay zero.
  const u32 word = (1023u << 22) | (512u << 12) | (3u << 2);
  std::memcpy(w->GetData(), &word, 4);
  std::unique_ptr<CMvComplexFrameBuffer> w8(w->CopyConverted(F(kFrameTypeRGB, 0)));
  // The expected bytes are the top eight of the ten bits: 512 >> 2 = 128 and 3 >> 2 = 0. Rounding
  // 3 * 255 / 1023 = 0.75 would give 1 instead.
  EXPECT_EQ(w8->GetConstData()[0], 255);
  EXPECT_EQ(w8->GetConstData()[1], 128);
  EXPECT_EQ(w8->GetConstData()[2], 0);
  std::unique_ptr<CMvComplexFrameBuffer> w16(w->CopyConverted(F(kFrameTypeRGB, 3)));
  s = reinterpret_cast<const u16*>(w16->GetConstData());
  // Ten bits widen by repeating their top bits below: 512 << 6 plus 512 >> 4 is 32768 + 32 =
  // 32800, and 3 << 6 = 192 has nothing to add.
  EXPECT_EQ(s[0], 65535);
  EXPECT_EQ(s[1], 32800);
  EXPECT_EQ(s[2], 192);
  // A 16-bit 129: 0 through the high-byte path, 1 through the table.
  auto h = std::unique_ptr<CMvComplexFrameBuffer>(CMvComplexFrameBuffer::Create(1, 1, F(kFrameTypeRGB, 3)));
  // 129 / 257 = 0.502 is just over a half, so 129 is the smallest 16-bit value that rounds to 1
  // while its high byte is still 0. The destination type, RGBA or RGB, selects the path.
  const u16 v[3] = {129, 129, 129};
  std::memcpy(h->GetData(), v, 6);
  std::unique_ptr<CMvComplexFrameBuffer> fast(h->CopyConverted(F(kFrameTypeRGBA, 0)));
  std::unique_ptr<CMvComplexFrameBuffer> table(h->CopyConverted(F(kFrameTypeRGB, 0)));
  EXPECT_EQ(fast->GetConstData()[0], 0);
  EXPECT_EQ(fast->GetConstData()[3], 255);
  EXPECT_EQ(table->GetConstData()[0], 1);
  // Half infinities and NaNs, and negative halves.
  auto hf = std::unique_ptr<CMvComplexFrameBuffer>(CMvComplexFrameBuffer::Create(3, 1, F(kFrameTypeRGB, 4)));
  // Each of the three pixels holds infinity, NaN and -1. Infinity and NaN must come out as full
  // scale and the negative as 0, while a float destination gets 1e9 for infinity.
  const u16 halves[9] = {0x7C00, 0x7E00, 0xBC00, 0x7C00, 0x7E00, 0xBC00, 0x7C00, 0x7E00, 0xBC00};
  std::memcpy(hf->GetData(), halves, sizeof halves);
  std::unique_ptr<CMvComplexFrameBuffer> h8(hf->CopyConverted(F(kFrameTypeRGB, 0)));
  EXPECT_EQ(h8->GetConstData()[0], 255);
  EXPECT_EQ(h8->GetConstData()[1], 255);
  EXPECT_EQ(h8->GetConstData()[2], 0);
  std::unique_ptr<CMvComplexFrameBuffer> h16(hf->CopyConverted(F(kFrameTypeRGB, 3)));
  EXPECT_EQ(reinterpret_cast<const u16*>(h16->GetConstData())[0], 65535);
  std::unique_ptr<CMvComplexFrameBuffer> hfl(hf->CopyConverted(F(kFrameTypeRGB, 6)));
  EXPECT_EQ(reinterpret_cast<const float*>(hfl->GetConstData())[0], 1e9f);
  std::unique_ptr<CMvComplexFrameBuffer> h10(hf->CopyConverted(F(kFrameTypeRGB, 1)));
  EXPECT_EQ(*reinterpret_cast<const u32*>(h10->GetConstData()) >> 22, 1023u);
  // 8-bit RGBA to the 10-bit stream, width 1: the second word holds alpha only.
  auto r1 = std::unique_ptr<CMvComplexFrameBuffer>(CMvComplexFrameBuffer::Create(1, 1, F(kFrameTypeRGBA, 0)));
  const u8 c4[4] = {255, 255, 255, 255};
  std::memcpy(r1->GetData(), c4, 4);
  std::unique_ptr<CMvComplexFrameBuffer> st(r1->CopyConverted(F(kFrameTypeRGBA, 1)));
  const u32* words = reinterpret_cast<const u32*>(st->GetConstData());
  EXPECT_EQ(words[0], (1023u << 22) | (1023u << 12) | (1023u << 2));
  EXPECT_EQ(words[1], 1023u << 22);
  // BGR (1, 2, 3) to a 10-bit RGB word: red (3) on top.
  auto bgr = std::unique_ptr<CMvComplexFrameBuffer>(CMvComplexFrameBuffer::Create(1, 1, F(kFrameTypeRGB, 0, 0)));
  const u8 c3[3] = {1, 2, 3};
  std::memcpy(bgr->GetData(), c3, 3);
  std::unique_ptr<CMvComplexFrameBuffer> wd(bgr->CopyConverted(F(kFrameTypeRGB, 1, 1)));
  // 3 / 255 * 1023 + 0.5 = 12.5, cut to 12. Had red and blue not been exchanged, the top field
  // would hold 1 and give 4.
  EXPECT_EQ(*reinterpret_cast<const u32*>(wd->GetConstData()) >> 22, u32(3 / 255.0 * 1023 + 0.5));
  // "10+2 bits" alpha 1 gives 8-bit alpha 128.
  auto tp = std::unique_ptr<CMvComplexFrameBuffer>(CMvComplexFrameBuffer::Create(1, 1, F(kFrameTypeRGBA, 2)));
  // Alpha sits in the lowest two bits of the word, so this pixel is black with alpha code 1. The
  // expected 128 is not the 85 that a plain third of 255 would give.
  const u32 w2 = 1;
  std::memcpy(tp->GetData(), &w2, 4);
  std::unique_ptr<CMvComplexFrameBuffer> t8(tp->CopyConverted(F(kFrameTypeRGBA, 0)));
  EXPECT_EQ(t8->GetConstData()[3], 128);
}

// Every source code to float, with and without the direct rows (a channel
// swap takes the table), against Imath's half and the double quotient.
TEST(DefaultConverter, EveryCodeToFloat) {
  for (u32 sp : {kPrecision8, kPrecision16Float}) {
    const u32 codes = sp == 0 ? 256 : 65536;
    // Four samples a pixel make the image hold each code exactly once: 16 x 4 pixels for the 256
    // byte values, 256 x 64 for the 65536 halves.
    const u32 w = sp == 0 ? 16 : 256, h = codes / (w * 4) ;
    std::unique_ptr<CMvComplexFrameBuffer> src(CMvComplexFrameBuffer::Create(w, h, F(kFrameTypeRGBA, sp)));
    for (u32 y = 0; y < h; ++y)
      for (u32 i = 0; i < w * 4; ++i) {
        const u32 code = y * w * 4 + i;
        if (sp == 0) src->GetRows()[y][i] = u8(code);
        else reinterpret_cast<u16*>(src->GetRows()[y])[i] = u16(code);
      }
    for (u32 order : {1u, 0u}) {
      std::unique_ptr<CMvComplexFrameBuffer> out(src->CopyConverted(F(kFrameTypeRGBA, kPrecision32Float, order)));
      ASSERT_TRUE(out);
      for (u32 y = 0; y < h; ++y)
        for (u32 i = 0; i < w * 4; ++i) {
          const u32 code = y * w * 4 + i;
          double want;
          if (sp == 0) {
            want = code / 255.0;
          } else {
            Imath::half v;
            v.setBits(u16(code));
            // An exponent field of 31 marks infinities and NaNs. Both signs are expected as 1e9,
            // so 0xFC00, minus infinity, also becomes positive.
            want = ((code >> 10) & 31) == 31 ? 1e9 : double(float(v));
          }
          // Flipping bit 1 of the index swaps samples 0 and 2 of a pixel, so index 4 maps to 6 and
          // back, while green and alpha stay put.
          const u32 at = order == 1 || i % 4 == 1 || i % 4 == 3 ? i : i ^ 2;  // red and blue exchanged
          const float got = reinterpret_cast<const float*>(out->GetConstRows()[y])[at];
          const float wantF = float(want);
          // Comparing bytes also tells minus zero (half code 0x8000) from plus zero, which a float
          // comparison would treat as equal.
          ASSERT_EQ(std::memcmp(&got, &wantF, 4), 0) << sp << " code " << code;
        }
    }
  }
}

TEST(FallbackConverter, SimplePathsAndOptimizedRows) {
  auto a = std::unique_ptr<CMvComplexFrameBuffer>(CMvComplexFrameBuffer::Create(1, 1, F(kFrameTypeRGB, 0, 1)));
  const u8 c3[3] = {1, 2, 3};
  std::memcpy(a->GetData(), c3, 3);
  std::unique_ptr<CMvComplexFrameBuffer> b(a->CopyConverted(F(kFrameTypeRGBA, 0, 0)));
  const u8 want[4] = {3, 2, 1, 255};
  EXPECT_EQ(std::memcmp(b->GetConstData(), want, 4), 0);
  auto le = std::unique_ptr<CMvComplexFrameBuffer>(CMvComplexFrameBuffer::Create(40, 1, F(kFrameTypeRGB, 3)));
  // 513 is 0x0201, so its two bytes differ and a missed swap shows. The largest value, 119 * 513 =
  // 61047, still fits 16 bits.
  for (u32 i = 0; i < 120; ++i) reinterpret_cast<u16*>(le->GetData())[i] = u16(i * 513);
  std::unique_ptr<CMvComplexFrameBuffer> be(le->CopyConverted(F(kFrameTypeRGB, 3, 1, true)));
  for (u32 i = 0; i < 120; ++i)
    EXPECT_EQ(reinterpret_cast<const u16*>(be->GetConstData())[i], u16(__builtin_bswap16(u16(i * 513))));
  // Float RGBA to 8-bit RGBA on aligned rows: rounded to nearest even by the kernel.
  auto f = std::unique_ptr<CMvComplexFrameBuffer>(CMvComplexFrameBuffer::Create(8, 2, F(kFrameTypeRGBA, 6)));
  float* fp = reinterpret_cast<float*>(f->GetData());
  // 1.5 and -0.5 check the clamp at both ends. 0.5 * 255 = 127.5 is a tie, which separates
  // rounding (128) from truncation (127).
  const float vals[4] = {1.5f, -0.5f, 0.5f, 1.0f};
  for (u32 i = 0; i < 16; ++i) std::memcpy(fp + 4 * i, vals, 16);
  std::unique_ptr<CMvComplexFrameBuffer> o(f->CopyConverted(F(kFrameTypeRGBA, 0)));
  EXPECT_EQ(o->GetConstData()[0], 255);
  EXPECT_EQ(o->GetConstData()[1], 0);
  EXPECT_EQ(o->GetConstData()[2], 128);
  // Same conversion into an unaligned destination goes through the float rows (truncation).
  std::vector<u8> bytes(8 * 2 * 4 + 1);
  auto* block = new Tinctor::CMvSharedBuffer(bytes.data() + 1, bytes.size() - 1, bytes.size() - 1);
  CMvComplexFrameBuffer un(block, 8, 2, F(kFrameTypeRGBA, 0), 0);
  // Gives up the creator's reference. The frame buffer is used after this, so it has to hold a
  // reference of its own.
  Drop(block);
  CMvFallbackFrameBufferConverter fb;
  ASSERT_TRUE(fb.Convert(*f, un));
  EXPECT_EQ(un.GetConstData()[2], 127);
  // Two buffers over one block with equal formats: nothing written, true.
  CMvComplexFrameBuffer same(*f);
  EXPECT_TRUE(fb.Convert(*f, same));
  EXPECT_EQ(same.GetMemory(), f->GetMemory());
}

TEST(ScalarConverter, HighBytesAtAnyWidth) {
  for (u32 w : {33u, 64u}) {
    auto a = std::unique_ptr<CMvComplexFrameBuffer>(CMvComplexFrameBuffer::Create(w, 2, F(kFrameTypeIntensity, 3)));
    for (u32 y = 0; y < 2; ++y)
      for (u32 x = 0; x < w; ++x) reinterpret_cast<u16*>(a->GetRows()[y])[x] = u16(x * 1000 + y + 129);
    std::unique_ptr<CMvComplexFrameBuffer> b(a->CopyConverted(F(kFrameTypeIntensity, 0)));
    for (u32 y = 0; y < 2; ++y)
      for (u32 x = 0; x < w; ++x) EXPECT_EQ(b->GetConstRows()[y][x], u8((x * 1000 + y + 129) >> 8)) << w;
  }
}

// The converters agree where their domains overlap (within one step; the
// table rounds where the fast path and the float rows truncate).
TEST(Converters, DefaultAndFallbackAgree) {
  // Both converters are called directly, because the list would hand these pairs to the default
  // one and the fallback would go untested on them.
  CMvDefaultChannelConverter def;
  CMvFallbackFrameBufferConverter fb;
  for (const auto& s : AllFormats())
    for (const auto& d : AllFormats()) {
      if (!def.CanConvert(s, d)) continue;
      auto src = Reference(s, 9, 2);
      std::unique_ptr<CMvComplexFrameBuffer> x(CMvComplexFrameBuffer::Create(9, 2, d));
      std::unique_ptr<CMvComplexFrameBuffer> y(CMvComplexFrameBuffer::Create(9, 2, d));
      ASSERT_TRUE(def.Convert(*src, *x));
      ASSERT_TRUE(fb.Convert(*src, *y));
      const double tol = std::max(Lsb(s.precision), Lsb(d.precision)) * 1.01 + 1e-6;
      for (u32 r = 0; r < 2; ++r)
        for (u32 c = 0; c < 9; ++c) {
          float a[4], b[4];
          x->GetPixelFloat(c, r, a);
          y->GetPixelFloat(c, r, b);
          // Only the source is checked for two-bit alpha, since the default converter takes no
          // destination of precision 2.
          for (int k = 0; k < 4; ++k)
            ASSERT_NEAR(a[k], b[k], k == 3 && s.precision == 2 ? 0.34 : tol)
                << s.ToText().GetText() << " -> " << d.ToText().GetText();
        }
    }
}

TEST(ConvertInPlace, UnsafeCasesGoThroughACopy) {
  struct Case { SFrameBufferFormat s, d; u32 width; };
  // In the first case destination pixel x starts at byte 8x and its source at 4x, so writing pixel
  // 1 would cover source pixels 2 and 3 before they are read. In the second, with six rows,
  // destination row 0 spans bytes 2000 to 2399, over source row 1 at 1920 to 2319.
  const Case cases[] = {
      // Pixels grow (32 to 64 bits) at an equal pitch.
      {F(kFrameTypeRGBA, 0, 1, false, true, 800), F(kFrameTypeRGBA, 3, 1, false, true), 100},
      // Rows stored bottom to top with a tighter destination pitch.
      {F(kFrameTypeRGBA, 0, 1, false, false, 480), F(kFrameTypeRGB, 1, 1, false, false), 100},
      // Safe: equal pitch, pixels shrink.
      {F(kFrameTypeRGBA, 3, 1, false, false), F(kFrameTypeRGBA, 4, 0, false, false), 50},
      {F(kFrameTypeRGBA, 0, 1, false, true, 480), F(kFrameTypeRGB, 1, 1, false, true), 100},
  };
  for (const Case& c : cases) {
    auto a = Reference(c.s, c.width, 6);
    // Has to come before the in-place call, which replaces the pixels and the format this copy is
    // made from.
    std::unique_ptr<CMvComplexFrameBuffer> want(a->CopyConverted(c.d));
    ASSERT_TRUE(want);
    ASSERT_TRUE(a->ConvertInPlace(c.d));
    EXPECT_TRUE(a->GetFormat() == c.d);
    for (u32 y = 0; y < 6; ++y)
      for (u32 x = 0; x < c.width; ++x) {
        float p[4], q[4];
        a->GetPixelFloat(x, y, p);
        want->GetPixelFloat(x, y, q);
        // Exact equality is right here: both ways must produce the same samples, so no tolerance
        // is needed.
        for (int k = 0; k < 4; ++k) ASSERT_EQ(p[k], q[k]) << c.s.ToText().GetText() << " " << x << "," << y;
      }
  }
  CMvDefaultChannelConverter def;
  EXPECT_FALSE(def.CanConvertInPlace(cases[0].s, cases[0].d, 100));
  EXPECT_FALSE(def.CanConvertInPlace(cases[1].s, cases[1].d, 100));
  EXPECT_TRUE(def.CanConvertInPlace(cases[2].s, cases[2].d, 50));
  EXPECT_TRUE(def.CanConvertInPlace(cases[3].s, cases[3].d, 100));
  // The worked values of the 1.3 rule.
  CMvFallbackFrameBufferConverter fb;
  // Smaller destination pixels alone do not make a pair acceptable to the fallback: 4 to 3 bytes
  // and 8 to 6 are both refused.
  EXPECT_FALSE(fb.CanConvertInPlace(F(kFrameTypeRGBA, 0), F(kFrameTypeRGB, 0), 100));
  EXPECT_FALSE(fb.CanConvertInPlace(F(kFrameTypeRGBA, 3), F(kFrameTypeRGB, 3), 100));
  // Opposite row directions are refused, because the first row written would land on the last row
  // still to be read.
  EXPECT_FALSE(def.CanConvertInPlace(F(kFrameTypeRGBA, 0, 1, false, true), F(kFrameTypeRGB, 1, 1, false, false), 100));
}

// Every pair the list takes in place gives what a converted copy gives, at
// widths that reach both the vector rows and their scalar tails.
TEST(ConvertInPlace, EveryAcceptedPairMatchesTheCopy) {
  const auto& list = Tinctor::CMvChannelConverterList::GetInstance();
  int accepted = 0;
  std::vector<std::string> differing;
  for (const auto& s : AllFormats())
    for (SFrameBufferFormat d : AllFormats())
      for (u32 width : {1u, 2u, 3u, 5u, 16u, 48u, 67u}) {
        d.topToBottom = s.topToBottom;  // rows in one order, or no pair is taken in place
        if (!list.FindInPlaceConverter(s, d, width)) continue;
        ++accepted;
        auto a = Reference(s, width, 3);
        std::unique_ptr<CMvComplexFrameBuffer> want(a->CopyConverted(d));
        ASSERT_TRUE(want);
        ASSERT_TRUE(a->ConvertInPlace(d)) << s.ToText().GetText() << " -> " << d.ToText().GetText();
        bool same = true;
        for (u32 y = 0; y < 3 && same; ++y)
          for (u32 x = 0; x < width && same; ++x) {
            float p[4], q[4];
            a->GetPixelFloat(x, y, p);
            want->GetPixelFloat(x, y, q);
            // The first differing pixel ends both loops through their conditions, so a pair and
            // width is reported at most once.
            same = std::memcmp(p, q, sizeof p) == 0;
          }
        // Differences are collected and reported after the sweep, so one run names all the failing
        // pairs instead of stopping at the first.
        if (!same) differing.push_back(std::string(s.ToText().GetText()) + " -> " + d.ToText().GetText() +
                                       " width " + std::to_string(width));
      }
  for (const std::string& t : differing) ADD_FAILURE() << t;
  // Guards against an empty pass: if no pair were taken in place, the loops would compare nothing.
  EXPECT_GT(accepted, 0);
}

// 16-bit RGB into the 10-bit RGBA stream: each pixel's second word lies over
// the next pixel's red, so the pair is not done in place.
TEST(ConvertInPlace, StreamWriterRunsAheadOfWiderReads) {
  const auto& list = Tinctor::CMvChannelConverterList::GetInstance();
  for (u32 sp : {kPrecision16Int, kPrecision16Float}) {
    // A source pixel takes 6 bytes, but four 10-bit samples need two 32-bit words. Writing pixel 0
    // fills bytes 0 to 7, and the red of source pixel 1 lies in bytes 6 and 7.
    const SFrameBufferFormat s = F(kFrameTypeRGB, sp), d = F(kFrameTypeRGBA, kPrecision10);
    EXPECT_EQ(list.FindInPlaceConverter(s, d, 64), nullptr) << sp;
    auto a = Reference(s, 64, 1);
    float v[4] = {0.16f, 0.5f, 0.75f, 1.0f};
    // Pixel 1 gets a distinct red, since that is the first sample an early write would destroy.
    a->SetPixelFloat(1, 0, v);
    // No in-place converter exists for the pair, yet the call must still succeed by way of a copy.
    ASSERT_TRUE(a->ConvertInPlace(d));
    a->GetPixelFloat(1, 0, v);
    EXPECT_NEAR(v[0], 0.16f, 1 / 1023.0) << sp;
  }
}

TEST(ConvertInPlace, HistoryOfBothWays) {
  auto a = Reference(F(kFrameTypeRGBA, 3), 16, 2);
  const u8* before0 = a->GetConstData();
  ASSERT_TRUE(a->ConvertInPlace(F(kFrameTypeRGBA, 4)));
  // Both formats use 8 bytes a pixel, so the work is done in the same block and the data pointer
  // must not move.
  EXPECT_EQ(a->GetConstData(), before0);
  EXPECT_NE(a->GetHistory().Describe().Find("In-place conversion\nFormat: Type = RGBA, Precision = 16 bit float"), kMvNotFound);
  auto b = Reference(F(kFrameTypeRGB, 0), 16, 2);
  // Pixels grow from 3 to 4 bytes, so this one goes through a copy, and the history must say that
  // the in-place request led there.
  ASSERT_TRUE(b->ConvertInPlace(F(kFrameTypeRGBA, 0)));
  EXPECT_NE(b->GetHistory().Describe().Find("Copy conversion\nFormat: Type = RGBA, Precision = 8 bits, Channel order =  RGB(A), Top to bottom\nCopy conversion was invoked from in-place (in-place failed)\n"), kMvNotFound);
  // A shared block is left to its other owner.
  auto c = Reference(F(kFrameTypeRGBA, 3), 16, 2);
  // Copying the buffer makes a second owner of the pixels, so the conversion below may not write
  // over them.
  CMvComplexFrameBuffer keep(*c);
  float before[4];
  keep.GetPixelFloat(3, 1, before);
  ASSERT_TRUE(c->ConvertInPlace(F(kFrameTypeRGBA, 0)));
  float after[4];
  keep.GetPixelFloat(3, 1, after);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
  EXPECT_EQ(keep.GetFormat().precision, 3u);
}

TEST(ConvertInto, SharesEqualFormatsAndWritesSimpleBuffers) {
  auto a = Reference(F(kFrameTypeRGBA, 0), 8, 4);
  std::unique_ptr<CMvComplexFrameBuffer> b(CMvComplexFrameBuffer::Create(8, 4, F(kFrameTypeRGBA, 0)));
  ASSERT_TRUE(a->ConvertInto(*b));
  // With equal formats the destination takes a share of the source's block, and its own earlier
  // block is no longer used.
  EXPECT_EQ(a->GetMemory(), b->GetMemory());
  CMvSimpleFrameBuffer s;
  ASSERT_TRUE(s.Allocate(8, 4, 3, true, 0));
  ASSERT_TRUE(a->ConvertInto(s));
  u8 r, g, bb, al;
  s.GetPixel8(1, 2, &r, &g, &bb, &al);
  u8 r2, g2, b2, a2;
  a->GetPixel8(1, 2, &r2, &g2, &b2, &a2);
  // Alpha is read but not compared, because the three-byte destination has nowhere to store it.
  EXPECT_EQ(r, r2);
  EXPECT_EQ(g, g2);
  EXPECT_EQ(bb, b2);
  std::unique_ptr<CMvComplexFrameBuffer> mono(CMvComplexFrameBuffer::Create(8, 4, F(kFrameTypeIntensity, 0)));
  mono->GetProperties().SetValue(new CMvValue("Old", "1"));
  a->GetHistory().AddText("marker");
  // Four channels to one has no converter, so the call fails, but the source's history must still
  // have reached the destination.
  EXPECT_FALSE(a->ConvertInto(*mono));
  EXPECT_NE(mono->GetHistory().Describe().Find("marker"), kMvNotFound);
}

}  // namespace
