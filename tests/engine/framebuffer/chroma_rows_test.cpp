// 4:2:2 and 4:2:0 rows wide enough to be worked in several pieces: every
// pixel, at the pieces' joins above all, against the interpolation and the
// decoding done for the whole frame at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "fastfb_test_util.h"

using Buffer = CMvFastFrameBuffer;
using fastfb_test::Row;

namespace {

constexpr u32 kFloat = 2;
// Three rows of three factors and a constant. Chroma samples are stored around 0.5, and the
// constant removes that bias: -0.7874 is -1.5748 / 2. With all three inputs at 0.5, the first row
// gives 0.5 + 0.7874 - 0.7874 = 0.5.
const double kDecode709[12] = {1, 0, 1.5748, -0.7874, 1, -0.187324, -0.468124, 0.327724, 1, 1.8556, 0, -0.9278};

struct SWideCase {
  u32 layout, depth, width, height, outDepth, outOrder;
};

// Index i counts samples, not pixels, so channel k of pixel x is 4 * x + k. Integer codes are
// divided by their full scale, which lets every depth be compared on one 0 to 1 range.
double Sample(const Buffer& b, u32 i, u32 y) {
  const u8* at = Row(b, 0, y) + u64(i) * b.GetBytesPerSample();
  if (b.GetDepth() == kFloat) {
    float v;
    std::memcpy(&v, at, 4);
    return v;
  }
  if (b.GetDepth() == 1) return *at / 255.0;
  u16 s;
  std::memcpy(&s, at, 2);
  return s / double(Buffer::MaxSampleValue(b.GetDepth()));
}

}  // namespace

// Builds the expected frame in double precision in px, then converts the buffer and compares the
// two, so no reference step depends on how the converter divides a row.
TEST(ChromaToRgbaWideRows, EveryPixelAcrossThePiecesOfARow) {
  // Even widths short of the float stride and odd ones; odd and even heights.
  const SWideCase cases[] = {{4, 1, 1030, 3, kFloat, 1},  {5, 1, 1030, 5, kFloat, 1}, {5, 1, 387, 4, kFloat, 24},
                             {4, 4, 517, 2, 4, 24},       {5, 4, 640, 3, 4, 1},       {4, kFloat, 300, 2, kFloat, 6},
                             {5, 10, 1032, 2, kFloat, 6}};
  // A fixed seed makes every run use the same pixels.
  u32 seed = 7;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "layout " << c.layout << " depth " << c.depth << " " << c.width << "x"
                                    << c.height << " to depth " << c.outDepth << " order " << c.outOrder);
    Buffer b(c.width, c.height, false, c.depth, c.layout, 1, false, false);
    ASSERT_TRUE(b.Allocate());
    std::memset(b.GetPlaneData(0), 0, b.GetPlaneBytes());
    // Zero marks the float case, which has no largest code. Values there are drawn from 0 to 999
    // and divided by 1000.
    const u32 max = c.depth == kFloat ? 0 : c.depth == 1 ? 255 : Buffer::MaxSampleValue(c.depth);
    std::vector<double> px(size_t(c.width) * c.height * 4);
    auto at = [&](u32 x, u32 y, u32 k) -> double& { return px[(size_t(y) * c.width + x) * 4 + k]; };
    for (u32 y = 0; y < c.height; ++y)
      for (u32 x = 0; x < c.width; ++x)
        for (u32 k = 0; k < 4; ++k) {
          // Channels 1 and 2 carry chroma and exist only at even columns, and in layout 5 only on
          // even rows. The other positions are written as 0, so a converter that read them instead
          // of interpolating would miss the expected value.
          const bool kept = k == 0 || k == 3 || (x % 2 == 0 && (c.layout == 4 || y % 2 == 0));
          seed = seed * 1664525u + 1013904223u;
          // The low bits of such a generator repeat after short periods, so the code is taken from
          // higher ones.
          const u32 code = kept ? (seed >> 8) % (max ? max + 1 : 1000) : 0;
          u8* s = Row(b, 0, y) + (u64(x) * 4 + k) * b.GetBytesPerSample();
          if (c.depth == kFloat) {
            const float v = float(code) / 1000.0f;
            std::memcpy(s, &v, 4);
          } else if (c.depth == 1) {
            *s = u8(code);
          } else {
            const u16 v = u16(code);
            std::memcpy(s, &v, 2);
          }
          // Reading the value back from the buffer makes the reference start from what was stored,
          // after any rounding to float.
          at(x, y, k) = Sample(b, 4 * x + k, y);
        }
    ASSERT_TRUE(b.SetMatrix(kDecode709, true));
    // The missing rows are filled first, at even columns only, because the horizontal step below
    // needs those neighbours on every row. An odd last row has nothing beneath it and repeats the
    // row above: at height 4, row 3 equals row 2.
    if (c.layout == 5)
      for (u32 y = 1; y < c.height; y += 2)
        for (u32 x = 0; x < c.width; x += 2)
          for (u32 k = 1; k < 3; ++k) at(x, y, k) = (at(x, y - 1, k) + at(x, y + 1 < c.height ? y + 1 : y - 1, k)) / 2;
    for (u32 y = 0; y < c.height; ++y)
      for (u32 x = 1; x < c.width; x += 2)
        for (u32 k = 1; k < 3; ++k)
          at(x, y, k) = x + 1 < c.width ? (at(x - 1, y, k) + at(x + 1, y, k)) / 2 : at(x - 1, y, k);
    ASSERT_TRUE(b.ConvertFormat(c.outDepth, 1, c.outOrder, false));
    u32 lanes[4];
    // Finds the position of each channel in the output order, since px keeps its own fixed order.
    Buffer::GetOrderLanes(c.outOrder, lanes);
    // Integer output may be off by one code step, which leaves room for rounding.
    const double tolerance = c.outDepth == kFloat ? 4e-6 : 1.0 / Buffer::MaxSampleValue(c.outDepth);
    u32 bad = 0;
    for (u32 y = 0; y < c.height; ++y)
      for (u32 x = 0; x < c.width; ++x)
        for (u32 k = 0; k < 4; ++k) {
          // Channel 3 bypasses the matrix and is expected unchanged.
          double want = at(x, y, 3);
          if (k < 3) {
            const double* m = kDecode709 + 4 * k;
            want = m[0] * at(x, y, 0) + m[1] * at(x, y, 1) + m[2] * at(x, y, 2) + m[3];
          }
          // Decoding can leave the 0 to 1 range. Integer output saturates there, while float
          // output is expected to keep the excess.
          if (c.outDepth != kFloat) want = std::clamp(want, 0.0, 1.0);
          const double got = Sample(b, 4 * x + lanes[k], y);
          // The counter rises only for wrong samples and restarts with each case, so a broken
          // conversion prints at most five messages per case.
          if (std::fabs(got - want) > tolerance && bad++ < 5)
            ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": " << got << " want " << want;
        }
  }
}
