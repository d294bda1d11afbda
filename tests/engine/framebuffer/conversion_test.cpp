// Format conversions into wider packed pixels, out of 4:2:0 and 4:2:2, into
// float planes of another colour family, and the resized exports that
// change depth.
#include <gtest/gtest.h>

#include <Imath/half.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "fastfb_test_util.h"

using Buffer = CMvFastFrameBuffer;
using fastfb_test::Row;

namespace {

constexpr u32 kFloat = 2, kHalf = 3;

u32 Lcg(u32& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

void Scribble(Buffer& b, u32 seed) {
  for (u32 p = 0; p < b.GetPlaneCount(); ++p)
    for (u64 i = 0; i < b.GetPlaneBytes(); ++i) b.GetPlaneData(p)[i] = u8(Lcg(seed));
}

// Sample i (in samples from the row start) of row y of a plane as a float.
float Get(const Buffer& b, u32 plane, u32 i, u32 y) {
  const u8* at = Row(b, plane, y) + u64(i) * b.GetBytesPerSample();
  const u32 depth = b.GetDepth();
  if (depth == kFloat) {
    float v;
    std::memcpy(&v, at, 4);
    return v;
  }
  if (depth == 1) return *at / 255.0f;
  u16 s;
  std::memcpy(&s, at, 2);
  if (depth == kHalf) {
    Imath::half h;
    h.setBits(s);
    return float(h);
  }
  return float(s) / float(Buffer::MaxSampleValue(depth));
}

// Writes v (0..1) at depth, rounded to the nearest code.
void Put(Buffer& b, u32 i, u32 y, float v) {
  u8* at = Row(b, 0, y) + u64(i) * b.GetBytesPerSample();
  const u32 depth = b.GetDepth();
  if (depth == kFloat) {
    std::memcpy(at, &v, 4);
  } else if (depth == 1) {
    *at = u8(std::lround(v * 255.0f));
  } else {
    const u16 s = depth == kHalf ? Imath::half(v).bits() : u16(std::lround(v * float(Buffer::MaxSampleValue(depth))));
    std::memcpy(at, &s, 2);
  }
}

bool SameRows(const Buffer& a, const Buffer& b) {
  if (a.GetPlaneCount() != b.GetPlaneCount() || a.GetRowBytes() != b.GetRowBytes()) return false;
  for (u32 p = 0; p < a.GetPlaneCount(); ++p)
    for (u32 y = 0; y < a.GetHeight(); ++y)
      if (std::memcmp(Row(a, p, y), Row(b, p, y), a.GetRowBytes())) return false;
  return true;
}

// Every byte of every plane, and where the planes are.
struct SSnapshot {
  explicit SSnapshot(const Buffer& b) : depth(b.GetDepth()), layout(b.GetLayout()), order(b.GetChannelOrder()) {
    for (u32 p = 0; p < b.GetPlaneCount(); ++p) {
      where.push_back(b.GetPlaneData(p));
      bytes.emplace_back(b.GetPlaneData(p), b.GetPlaneData(p) + b.GetPlaneBytes());
    }
  }
  bool Same(const Buffer& b) const {
    if (b.GetDepth() != depth || b.GetLayout() != layout || b.GetChannelOrder() != order) return false;
    if (b.GetPlaneCount() != where.size()) return false;
    for (u32 p = 0; p < where.size(); ++p)
      if (b.GetPlaneData(p) != where[p] || std::memcmp(b.GetPlaneData(p), bytes[p].data(), bytes[p].size())) return false;
    return true;
  }
  u32 depth, layout, order;
  std::vector<const u8*> where;
  std::vector<std::vector<u8>> bytes;
};

// out = M (x0, x1, x2, 1) for the three rows of a 3 x 4 matrix.
void Apply(const double* m, const double in[3], double out[3]) {
  for (u32 r = 0; r < 3; ++r) out[r] = m[4 * r] * in[0] + m[4 * r + 1] * in[1] + m[4 * r + 2] * in[2] + m[4 * r + 3];
}

// BT.709 Y Cb Cr (chroma centred on 0.5) and back.
const double kEncode709[12] = {0.2126,  0.7152,  0.0722, 0,   -0.114572, -0.385428, 0.5, 0.5,
                               0.5,     -0.454153, -0.045847, 0.5};
const double kDecode709[12] = {1, 0, 1.5748, -0.7874, 1, -0.187324, -0.468124, 0.327724, 1, 1.8556, 0, -0.9278};

}  // namespace

// Planar three-channel samples packed at a wider depth in one pass per row
// give the bytes of packing first and converting the depth after.
TEST(PackWidened, SameBytesAsPackingThenConvertingTheDepth) {
  const u32 pairs[][2] = {{1, kFloat}, {1, kHalf}, {1, 4}, {1, 10}, {kHalf, kFloat}, {4, kFloat}, {8, kFloat}};
  u32 seed = 7;
  for (const auto& pair : pairs)
    for (u32 layout = 6; layout <= 10; ++layout)
      for (u32 order = 25; order <= 30; ++order)
        for (u32 width : {5u, 16u, 33u}) {
          Buffer b(width, 3, true, pair[0], layout, order, false, false);
          ASSERT_TRUE(b.Allocate());
          Scribble(b, seed++);
          const u32 target = Buffer::ResizeOrder(order, 4);
          std::unique_ptr<Buffer> want(b.Clone(1));
          ASSERT_TRUE(want && want->SetPlanar(false) && want->ConvertDepth(pair[1]));
          ASSERT_EQ(want->GetChannelOrder(), target);
          ASSERT_TRUE(b.ConvertFormat(pair[1], layout - 5, target, false));
          EXPECT_FALSE(b.IsPlanar());
          EXPECT_EQ(b.GetDepth(), pair[1]);
          EXPECT_EQ(b.GetLayout(), layout - 5);
          EXPECT_EQ(b.GetChannelOrder(), target);
          EXPECT_EQ(b.GetChannelMask(0), want->GetChannelMask(0));
          EXPECT_TRUE(SameRows(b, *want)) << pair[0] << " to " << pair[1] << " layout " << layout << " order " << order
                                          << " width " << width;
        }
}

TEST(PackWidened, AFailureLeavesTheBuffer) {
  Buffer b(7, 4, true, 1, 6, 27, false, false);
  ASSERT_TRUE(b.Allocate());
  Scribble(b, 3);
  const SSnapshot before(b);
  {
    fastfb_test::CFailingAllocations failing;
    EXPECT_FALSE(b.ConvertFormat(kFloat, 1, Buffer::ResizeOrder(27, 4), false));
  }
  EXPECT_TRUE(b.IsPlanar());
  EXPECT_TRUE(before.Same(b));
}

namespace {

struct SChromaCase {
  u32 layout, depth, order, width, height, outDepth, outOrder;
};

// A packed 4:2:2 or 4:2:0 buffer as an import leaves it: luma and alpha at
// every pixel, chroma only on even pixels (and, for 4:2:0, even rows), zero
// elsewhere.
std::unique_ptr<Buffer> Subsampled(const SChromaCase& c, u32 seed) {
  auto b = std::make_unique<Buffer>(c.width, c.height, false, c.depth, c.layout, c.order, false, false);
  if (!b->Allocate()) return nullptr;
  std::memset(b->GetPlaneData(0), 0, b->GetPlaneBytes());
  u32 lanes[4];
  Buffer::GetOrderLanes(c.order, lanes);
  for (u32 y = 0; y < c.height; ++y)
    for (u32 x = 0; x < c.width; ++x) {
      const bool chroma = x % 2 == 0 && (c.layout == 4 || y % 2 == 0);
      Put(*b, 4 * x + lanes[0], y, 0.1f + 0.8f * float(Lcg(seed) % 1000) / 1000.0f);
      Put(*b, 4 * x + lanes[1], y, chroma ? 0.2f + 0.6f * float(Lcg(seed) % 1000) / 1000.0f : 0.0f);
      Put(*b, 4 * x + lanes[2], y, chroma ? 0.2f + 0.6f * float(Lcg(seed) % 1000) / 1000.0f : 0.0f);
      Put(*b, 4 * x + lanes[3], y, float(Lcg(seed) % 2));
    }
  b->SetMatrix(kDecode709, true);
  return b;
}

// Y, Cb, Cr, A of every pixel in float, the chroma interpolated as the
// kernels do it: odd rows from the rows above and below ((a + b) x 0.5, the
// last odd row twice the one above), then odd pixels from their left and
// right neighbours, the last one from its left.
std::vector<float> Interpolated(const Buffer& b) {
  const u32 w = b.GetWidth(), h = b.GetHeight();
  u32 lanes[4];
  Buffer::GetOrderLanes(b.GetChannelOrder(), lanes);
  std::vector<float> px(size_t(w) * h * 4);
  auto at = [&](u32 x, u32 y, u32 c) -> float& { return px[(size_t(y) * w + x) * 4 + c]; };
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x)
      for (u32 c = 0; c < 4; ++c) at(x, y, c) = Get(b, 0, 4 * x + lanes[c], y);
  if (b.GetLayout() == 5)
    for (u32 y = 1; y < h; y += 2)
      for (u32 x = 0; x < w; ++x)
        for (u32 c = 1; c < 3; ++c) at(x, y, c) = (at(x, y - 1, c) + at(x, y + 1 < h ? y + 1 : y - 1, c)) * 0.5f;
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 1; x < w; x += 2)
      for (u32 c = 1; c < 3; ++c) at(x, y, c) = x + 1 < w ? (at(x - 1, y, c) + at(x + 1, y, c)) * 0.5f : at(x - 1, y, c);
  return px;
}

}  // namespace

// 4:2:0 (every depth but float) and 4:2:2 to RGBA at every target depth,
// against the interpolation arithmetic and the decoding matrix. Even widths
// short of the stride check the last pixel, odd heights the last row.
TEST(ChromaToRgba, InterpolatesAndDecodesEveryPixel) {
  std::vector<SChromaCase> cases;
  for (u32 order : {1u, 3u, 22u, 24u})
    for (u32 depth : {1u, 4u, 10u, kHalf}) {
      cases.push_back({5, depth, order, 6, 5, kFloat, 6});
      cases.push_back({5, depth, order, 10, 4, kFloat, 1});
      cases.push_back({5, depth, order, 9, 6, depth == kHalf ? 1u : kHalf, 24});
      cases.push_back({4, depth, order, 6, 3, kFloat, 1});
    }
  cases.push_back({5, 1, 1, 33, 7, 1, 6});
  cases.push_back({5, 4, 22, 12, 8, 4, 1});
  cases.push_back({4, kFloat, 3, 10, 3, kFloat, 6});
  cases.push_back({4, kFloat, 1, 14, 2, 1, 1});
  u32 seed = 11;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "layout " << c.layout << " depth " << c.depth << " order " << c.order << " "
                                    << c.width << "x" << c.height << " to depth " << c.outDepth << " order "
                                    << c.outOrder);
    auto b = Subsampled(c, seed++);
    ASSERT_TRUE(b);
    const std::vector<float> px = Interpolated(*b);
    ASSERT_TRUE(b->ConvertFormat(c.outDepth, 1, c.outOrder, false));
    EXPECT_EQ(b->GetLayout(), 1u);
    EXPECT_EQ(b->GetDepth(), c.outDepth);
    EXPECT_EQ(b->GetChannelOrder(), c.outOrder);
    EXPECT_EQ(b->GetChannelMask(0), 1u | 2u | 4u | 1024u);
    u32 lanes[4];
    Buffer::GetOrderLanes(c.outOrder, lanes);
    // Float: the order of the sums; half: its 11 bits; integers: a code.
    const double step = c.outDepth == kFloat   ? 2e-6
                        : c.outDepth == kHalf  ? 1.0 / 1024
                        : c.outDepth == 1      ? 1.0 / 255
                                               : 1.0 / Buffer::MaxSampleValue(c.outDepth);
    u32 bad = 0;
    for (u32 y = 0; y < c.height; ++y)
      for (u32 x = 0; x < c.width; ++x) {
        const float* p = &px[(size_t(y) * c.width + x) * 4];
        const double ycc[3] = {p[0], p[1], p[2]};
        double rgb[3];
        Apply(kDecode709, ycc, rgb);
        for (u32 k = 0; k < 4; ++k) {
          double want = k < 3 ? rgb[k] : p[3];
          if (c.outDepth != kFloat && c.outDepth != kHalf) want = std::clamp(want, 0.0, 1.0);
          const double got = Get(*b, 0, 4 * x + lanes[k], y);
          const double tolerance = c.outDepth == kHalf ? step * std::max(1.0, std::fabs(want)) : step;
          if (std::fabs(got - want) > tolerance && bad++ < 5)
            ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": " << got << " want " << want;
        }
      }
  }
}

// Float 4:2:0 and orders that do not keep chroma in lanes 1 and 2 are
// refused, leaving the buffer; a float 4:2:2 conversion works on planes of
// its own, so a buffer that shares them keeps its samples.
TEST(ChromaToRgba, RefusalsLeaveTheBufferAndSharersKeepTheirSamples) {
  const SChromaCase refused[] = {{5, kFloat, 1, 8, 4, kFloat, 1}, {5, 1, 2, 8, 4, kFloat, 1},
                                 {4, 4, 6, 8, 4, kFloat, 1}, {5, 1, 1, 8, 4, kFloat, 2}};
  for (const auto& c : refused) {
    auto b = Subsampled(c, 5);
    ASSERT_TRUE(b);
    const SSnapshot before(*b);
    EXPECT_FALSE(b->ConvertFormat(c.outDepth, c.outOrder == 2 ? 2 : 1, 1, false)) << c.layout << " " << c.depth;
    EXPECT_TRUE(before.Same(*b)) << c.layout << " " << c.depth << " " << c.order;
  }
  auto b = Subsampled({4, kFloat, 1, 8, 2, kFloat, 1}, 9);
  ASSERT_TRUE(b);
  std::unique_ptr<Buffer> sharer(b->Clone(2));
  ASSERT_TRUE(sharer);
  const SSnapshot before(*sharer);
  ASSERT_TRUE(b->ConvertFormat(kFloat, 1, 1, false));
  EXPECT_TRUE(before.Same(*sharer));
}

// Changes into four-channel hue, lightness and saturation have no recipe
// and are refused, packed or planar, with the buffer as it was (a mosaic
// was copied into the hue planes); the family's own planes still pack.
TEST(ConvertFormat, HueFormOnlyFromItsOwnFamily) {
  struct {
    bool planar;
    u32 depth, layout, order;
  } refused[] = {{false, 1, 1, 1}, {false, kFloat, 1, 6}, {false, kFloat, 3, 1}, {true, 1, 6, 25},
                 {true, kFloat, 1, 1}, {true, 4, 8, 25}, {false, kHalf, 4, 1}, {true, 1, 15, 33}, {true, kFloat, 15, 33}};
  for (const auto& r : refused)
    for (u32 depth : {1u, kFloat, kHalf})
      for (bool planar : {false, true}) {
        Buffer b(6, 3, r.planar, r.depth, r.layout, r.order, false, false);
        ASSERT_TRUE(b.Allocate());
        Scribble(b, r.layout + depth);
        const SSnapshot before(b);
        EXPECT_FALSE(b.ConvertFormat(depth, 2, 1, planar)) << r.layout << " " << r.depth << " to " << depth << " " << planar;
        EXPECT_TRUE(before.Same(b)) << r.layout << " " << r.depth << " to " << depth;
        EXPECT_EQ(b.IsPlanar(), r.planar);
      }
  Buffer hue(6, 3, true, kFloat, 7, 25, false, false);
  ASSERT_TRUE(hue.Allocate());
  Scribble(hue, 1);
  ASSERT_TRUE(hue.ConvertFormat(kFloat, 2, 1, false));
  EXPECT_EQ(hue.GetLayout(), 2u);
  EXPECT_FALSE(hue.IsPlanar());
}

// A depth change that keeps the sample size runs in place; when the layout
// step after it fails the caller's samples must not have changed.
TEST(ConvertFormat, AnInPlaceDepthStepBeforeAFailingLayoutStepChangesNothing) {
  Buffer b(6, 3, false, kHalf, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  for (u32 y = 0; y < 3; ++y)
    for (u32 i = 0; i < 24; ++i) Put(b, i, y, float(i + y) / 32.0f);
  const SSnapshot before(b);
  EXPECT_FALSE(b.ConvertFormat(4, 11, 31, true));
  EXPECT_TRUE(before.Same(b));
}

namespace {

// The hue, lightness and saturation of the hue-model kernels, with exact
// divisions.
void HueLightSat(const double in[3], double out[3]) {
  const double r = float(in[0]), g = float(in[1]), b = float(in[2]);
  const double mx = std::clamp(std::max({r, g, b}), 0.0, 1.0), mn = std::clamp(std::min({r, g, b}), 0.0, 1.0);
  const double sum = mx + mn, diff = mx - mn;
  const double s = sum > 1.0 ? diff / (2.0000010 - sum) : diff > 1e-10 ? diff / sum : 0.0;
  const double k = 1.0 / (6.0 * diff);
  double hue = mx == r ? (g - b) * k : mx == g ? (b - r) * k + 1.0 / 3 : (r - g) * k + 2.0 / 3;
  hue = s > 0 ? hue - std::floor(hue) : 0.0;
  out[0] = hue;
  out[1] = sum * 0.5;
  out[2] = s;
}

}  // namespace

// Packed RGBA and Y Cb Cr A of every depth, orders 1 and 6, into float
// planes of layouts 7, 8, 11 and 12, against a per-pixel reference; the
// planes are found by channel bit.
TEST(ExportIntoFloatPlanes, EveryAcceptedPairMatchesAPerPixelReference) {
  const double encode[12] = {0.299, 0.587, 0.114, 0, -0.168736, -0.331264, 0.5, 0.5, 0.5, -0.418688, -0.081312, 0.5};
  u32 seed = 21;
  for (u32 from : {1u, 3u})
    for (u32 order : {1u, 6u})
      for (u32 depth : {1u, kFloat, kHalf, 4u, 9u})
        for (u32 to : {7u, 8u, 11u, 12u})
          for (bool turn : {false, true}) {
            SCOPED_TRACE(testing::Message() << "layout " << from << " order " << order << " depth " << depth << " into "
                                            << to << (turn ? " turned" : ""));
            const u32 w = 13, h = 3;
            Buffer s(w, h, false, depth, from, order, false, false);
            ASSERT_TRUE(s.Allocate());
            for (u32 y = 0; y < h; ++y)
              for (u32 i = 0; i < 4 * w; ++i) Put(s, i, y, float(Lcg(seed) % 1000) / 999.0f);
            s.SetMatrix(kDecode709, true);
            const u32 outOrder = to == 7 || to == 8 ? 25 : 31;
            Buffer d(w, h, true, kFloat, to, outOrder, turn, false);
            d.SetMatrix(encode, false);
            ASSERT_TRUE(s.ExportInto(&d, false, false));
            ASSERT_TRUE(d.IsAllocated());
            EXPECT_TRUE(d.IsBottomUp() == turn);
            EXPECT_EQ(d.GetLayout(), to);
            u32 lanes[4];
            Buffer::GetOrderLanes(order, lanes);
            const u32 bits[13][3] = {{}, {}, {}, {}, {}, {}, {}, {8, 16, 32}, {64, 128, 256}, {}, {}, {8, 0, 32}, {0, 128, 256}};
            u32 bad = 0;
            for (u32 y = 0; y < h; ++y)
              for (u32 x = 0; x < w; ++x) {
                double in[3], rgb[3], out[3];
                for (u32 c = 0; c < 3; ++c) in[c] = Get(s, 0, 4 * x + lanes[c], y);
                if (from == 3)
                  Apply(kDecode709, in, rgb);
                else
                  std::copy(in, in + 3, rgb);
                if (to == 7 || to == 11)
                  HueLightSat(rgb, out);
                else
                  Apply(encode, rgb, out);
                const u32 row = turn ? h - 1 - y : y;
                for (u32 k = 0; k < 3; ++k) {
                  if (!bits[to][k]) continue;
                  float got;
                  std::memcpy(&got, d.GetPlaneDataByChannel(bits[to][k]) + u64(row) * d.GetLineStride() + 4 * x, 4);
                  double diff = std::fabs(got - out[k]);
                  if (k == 0 && (to == 7 || to == 11)) diff = std::min(diff, 1.0 - diff);  // hue wraps
                  if (diff > 2e-5 && bad++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": " << got << " want " << out[k];
                }
              }
          }
}

TEST(ExportIntoFloatPlanes, RefusalsLeaveTheDestinationDescribed) {
  struct SCase {
    bool planar;
    u32 depth, layout, order;
    bool dPlanar;
    u32 dDepth, dLayout, dOrder, dWidth;
    bool dMirrored;
  } cases[] = {
      {false, 1, 2, 1, true, kFloat, 7, 25, 8, false},       // packed hue source
      {false, 1, 1, 2, true, kFloat, 7, 25, 8, false},       // order 2
      {false, 1, 1, 24, true, kFloat, 8, 25, 8, false},      // alpha first
      {true, 1, 1, 1, true, kFloat, 8, 25, 8, false},        // planar source
      {false, 1, 1, 1, true, 1, 8, 25, 8, false},            // 8-bit planes
      {false, 1, 1, 1, true, kHalf, 7, 25, 8, false},        // half planes
      {false, 1, 1, 1, true, kFloat, 6, 25, 8, false},       // RGB planes
      {false, 1, 1, 1, true, kFloat, 9, 25, 8, false},       // 4:2:2 planes
      {false, 1, 1, 1, true, kFloat, 7, 26, 8, false},       // another order
      {false, 1, 1, 1, true, kFloat, 12, 32, 8, false},      // another order
      {false, 1, 1, 1, true, kFloat, 8, 25, 9, false},       // another size
      {false, 1, 1, 1, true, kFloat, 8, 25, 8, true},        // mirrored
      {false, 1, 4, 1, true, kFloat, 8, 25, 8, false},       // 4:2:2 source
  };
  for (const auto& c : cases) {
    Buffer s(8, 2, c.planar, c.depth, c.layout, c.order, false, false);
    ASSERT_TRUE(s.Allocate());
    Scribble(s, 4);
    Buffer d(c.dWidth, 2, c.dPlanar, c.dDepth, c.dLayout, c.dOrder, false, c.dMirrored);
    ASSERT_EQ(d.GetState(), u32(Buffer::kDescribed)) << c.dLayout << " " << c.dOrder;
    EXPECT_FALSE(s.ExportInto(&d, false, false)) << c.layout << " " << c.order << " into " << c.dLayout << " " << c.dOrder;
    EXPECT_EQ(d.GetState(), u32(Buffer::kDescribed));
  }
  Buffer s(8, 2, false, 1, 1, 1, false, false);
  ASSERT_TRUE(s.Allocate());
  Buffer taken(8, 2, true, kFloat, 8, 25, false, false);
  ASSERT_TRUE(taken.Allocate());
  EXPECT_FALSE(s.ExportInto(&taken, false, false));
}

// toggleRowOrderOnly keeps the stored rows: the destination's flag alone
// turns the picture.
TEST(ExportIntoFloatPlanes, TogglingTheRowOrderOnlyKeepsStoredRows) {
  Buffer s(8, 3, false, kFloat, 1, 1, false, false);
  ASSERT_TRUE(s.Allocate());
  for (u32 y = 0; y < 3; ++y)
    for (u32 i = 0; i < 32; ++i) Put(s, i, y, float(y + 1) / 4.0f);
  Buffer turned(8, 3, true, kFloat, 8, 25, true, false), kept(8, 3, true, kFloat, 8, 25, true, false);
  ASSERT_TRUE(s.ExportInto(&turned, false, false));
  ASSERT_TRUE(s.ExportInto(&kept, false, true));
  for (u32 y = 0; y < 3; ++y) {
    EXPECT_FLOAT_EQ(Get(turned, 0, 0, y), float(3 - y) / 4.0f);
    EXPECT_FLOAT_EQ(Get(kept, 0, 0, y), float(y + 1) / 4.0f);
  }
}

namespace {

std::unique_ptr<Buffer> Patterned(u32 w, u32 h, u32 depth, u32 layout) {
  auto b = std::make_unique<Buffer>(w, h, false, depth, layout, 1, false, false);
  if (!b->Allocate()) return nullptr;
  for (u32 y = 0; y < h; ++y)
    for (u32 i = 0; i < 4 * w; ++i)
      Put(*b, i, y, float(0.5 + 0.4 * std::sin(0.37 * i + 0.91 * y) * std::cos(0.13 * i - 0.29 * y)));
  return b;
}

}  // namespace

// Resized exports that change depth: into float planes of another colour
// family (exported at this size, then resized there), and half into float
// (resized here in float, then exported).
TEST(ExportResized, ChangesDepthIntoFloatPlanesAndFromHalfIntoFloat) {
  const double encode[12] = {0.299, 0.587, 0.114, 0, -0.168736, -0.331264, 0.5, 0.5, 0.5, -0.418688, -0.081312, 0.5};
  struct {
    u32 depth, layout, w, h, reduce, enlarge, outLayout, outW, outH;
    bool outPlanar;
  } cases[] = {
      {1, 1, 16, 8, 2, 2, 8, 4, 2, true},        // 8-bit into float Y Cb Cr planes, box
      {4, 1, 16, 8, 4, 4, 7, 16, 5, true},       // 16-bit into hue planes, rows only
      {kHalf, 3, 16, 8, 2, 2, 12, 8, 4, true},   // half Y Cb Cr into chroma planes, box
      {kHalf, 1, 16, 8, 4, 4, 1, 7, 5, false},   // half into float RGBA, linear
      {kHalf, 1, 6, 4, 3, 3, 1, 13, 9, false},   // half into float RGBA, nearest
      {kHalf, 1, 16, 8, 5, 4, 8, 6, 3, true},    // half into float planes, pyramid
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << " layout " << c.layout << " into " << c.outLayout << " " << c.outW
                                    << "x" << c.outH);
    const auto source = Patterned(c.w, c.h, c.depth, c.layout);
    ASSERT_TRUE(source);
    source->SetMatrix(kDecode709, true);
    const u32 outOrder = !c.outPlanar ? 1 : c.outLayout == 7 || c.outLayout == 8 ? 25 : 31;
    Buffer out(c.outW, c.outH, c.outPlanar, kFloat, c.outLayout, outOrder, false, false);
    out.SetMatrix(encode, false);
    // The expected result by the same steps on copies.
    std::unique_ptr<Buffer> want;
    if (c.depth == kHalf) {
      std::unique_ptr<Buffer> resized(source->Clone(1));
      ASSERT_TRUE(resized && resized->ConvertDepth(kFloat) && resized->Resize(c.outW, c.outH, c.reduce, c.enlarge, false));
      want.reset(out.Clone(0));
      ASSERT_TRUE(resized->ExportInto(want.get(), true, false));
    } else {
      want = std::make_unique<Buffer>(c.w, c.h, true, kFloat, c.outLayout, outOrder, false, false);
      want->SetMatrix(encode, false);
      ASSERT_TRUE(source->ExportInto(want.get(), true, false));
      ASSERT_TRUE(want->Resize(c.outW, c.outH, c.reduce, c.enlarge, false));
    }
    ASSERT_TRUE(source->ExportResized(c.reduce, c.enlarge, &out, false, false));
    EXPECT_EQ(out.GetWidth(), c.outW);
    EXPECT_EQ(out.GetHeight(), c.outH);
    EXPECT_EQ(out.GetDepth(), kFloat);
    EXPECT_EQ(out.GetLayout(), c.outLayout);
    EXPECT_TRUE(SameRows(out, *want));
    // Float planes are encoded with the destination's own matrix; a float
    // copy of the same format takes the source's attributes.
    if (c.outPlanar) {
      EXPECT_EQ(std::memcmp(out.GetEncodeMatrix(), encode, sizeof encode), 0);
    }
  }
}

// Planar float rows have no horizontal resampling: such a resized export
// fails, and the destination keeps its size, format and matrices.
TEST(ExportResized, AFailedResizeKeepsTheDestinationAsDescribed) {
  const double encode[12] = {0.25, 0.5, 0.25, 0, -0.1, -0.4, 0.5, 0.5, 0.5, -0.4, -0.1, 0.5};
  const auto source = Patterned(16, 8, 1, 1);
  ASSERT_TRUE(source);
  Buffer out(6, 3, true, kFloat, 8, 25, false, false);
  out.SetMatrix(encode, false);
  EXPECT_FALSE(source->ExportResized(4, 4, &out, false, false));
  EXPECT_EQ(out.GetState(), u32(Buffer::kDescribed));
  EXPECT_EQ(out.GetWidth(), 6u);
  EXPECT_EQ(out.GetHeight(), 3u);
  EXPECT_EQ(out.GetLayout(), 8u);
  EXPECT_EQ(std::memcmp(out.GetEncodeMatrix(), encode, sizeof encode), 0);
}
