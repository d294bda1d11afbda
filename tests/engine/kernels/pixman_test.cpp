// Premultiplied OVER and OVER through an 8-bit mask against pixman.
//
// The kernels shift by 8 where pixman divides by 255 and rounds. OVER:
// D (256 - Sa) / 256 exceeds D (255 - Sa) / 255 by D Sa / 65280, in
// [0, 0.996]; the shift then drops less than 1 and pixman rounds by at most
// 0.5, so the two differ by less than 1.5: at most 1 per byte. Through a
// mask, (c + 1) / 256 for c / 255 adds up to 0.996 to the colour term, the
// truncated effective alpha moves the destination term by -1.0 to +2.0, and
// the final shift drops less than 1; pixman rounds three times (0.5 each):
// at most 4 per byte.
#include <gtest/gtest.h>
#include <pixman.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tinctor/kernels/blend_bgra8.h"

using namespace Tinctor;

namespace {

std::uint32_t gSeed = 99;
std::uint32_t Next() {
  gSeed = gSeed * 1664525u + 1013904223u;
  return gSeed >> 8;
}

// A premultiplied pixel, with the extremes often.
std::uint32_t Premultiplied() {
  const std::uint32_t r = Next();
  const std::uint32_t a = r % 5 == 0 ? 255 : r % 7 == 0 ? 0 : Next() % 256;
  std::uint32_t px = a << 24;
  for (int k = 0; k < 3; ++k) px |= (a ? Next() % (a + 1) : 0) << (8 * k);
  return px;
}

int MaxByteDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int k = 0; k < 4; ++k) {
      const int d = std::abs(static_cast<int>((a[i] >> (8 * k)) & 0xFF) - static_cast<int>((b[i] >> (8 * k)) & 0xFF));
      worst = d > worst ? d : worst;
    }
  return worst;
}

constexpr int kWidth = 257, kRows = 64;
constexpr int kMaskStride = 260;  // pixman wants whole words a row

TEST(Pixman, OverPremultipliedWithinOne) {
  std::vector<std::uint32_t> src(kWidth * kRows), ours(src.size()), theirs(src.size());
  for (std::size_t i = 0; i < src.size(); ++i) {
    src[i] = Premultiplied();
    ours[i] = theirs[i] = Premultiplied();
  }
  for (int r = 0; r < kRows; ++r)
    OverPremultipliedRow(reinterpret_cast<std::uint8_t*>(&ours[r * kWidth]),
                         reinterpret_cast<const std::uint8_t*>(&src[r * kWidth]), kWidth);
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kRows, src.data(), kWidth * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kRows, theirs.data(), kWidth * 4);
  pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kWidth, kRows);
  pixman_image_unref(s);
  pixman_image_unref(d);
  const int worst = MaxByteDifference(ours, theirs);
  EXPECT_LE(worst, 1);
  RecordProperty("max_difference", worst);
}

TEST(Pixman, OverThroughCoverageMaskWithinFour) {
  for (std::uint32_t colour : {0xFF3080F0u, 0x80402010u, 0xFEFEFEFEu, 0x40404040u, 0x10000810u}) {
    std::vector<std::uint32_t> ours(kWidth * kRows), theirs(ours.size());
    std::vector<std::uint8_t> mask(kMaskStride * kRows);
    for (std::size_t i = 0; i < ours.size(); ++i) ours[i] = theirs[i] = Premultiplied();
    for (auto& m : mask) {
      const std::uint32_t r = Next() % 6;
      m = static_cast<std::uint8_t>(r == 0 ? 0 : r == 1 ? 255 : Next() % 256);
    }
    SCoverageDrawParams p{kRows, colour, kWidth * 4, kMaskStride};
    DrawCoverageMaskRows(reinterpret_cast<std::uint8_t*>(ours.data()), mask.data(), kWidth, p);

    pixman_color_t c;
    c.alpha = static_cast<std::uint16_t>((colour >> 24) * 257);
    c.red = static_cast<std::uint16_t>(((colour >> 16) & 0xFF) * 257);
    c.green = static_cast<std::uint16_t>(((colour >> 8) & 0xFF) * 257);
    c.blue = static_cast<std::uint16_t>((colour & 0xFF) * 257);
    pixman_image_t* s = pixman_image_create_solid_fill(&c);
    pixman_image_t* m = pixman_image_create_bits(PIXMAN_a8, kWidth, kRows, reinterpret_cast<std::uint32_t*>(mask.data()), kMaskStride);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kRows, theirs.data(), kWidth * 4);
    pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, kWidth, kRows);
    pixman_image_unref(s);
    pixman_image_unref(m);
    pixman_image_unref(d);
    const int worst = MaxByteDifference(ours, theirs);
    EXPECT_LE(worst, 4) << std::hex << colour;
    std::printf("coverage colour %08x: largest byte difference from pixman %d\n", colour, worst);
  }
}

TEST(Pixman, OverConstantColorWithinOne) {
  // The same shift as OVER with a constant source.
  for (std::uint32_t colour : {0x80402010u, 0xC0C08000u, 0x01000001u}) {
    std::vector<std::uint32_t> ours(kWidth * kRows), theirs(ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i) ours[i] = theirs[i] = Premultiplied();
    for (int r = 0; r < kRows; ++r) OverConstantColorRow(reinterpret_cast<std::uint8_t*>(&ours[r * kWidth]), colour, kWidth);
    pixman_color_t c{static_cast<std::uint16_t>(((colour >> 16) & 0xFF) * 257), static_cast<std::uint16_t>(((colour >> 8) & 0xFF) * 257),
                     static_cast<std::uint16_t>((colour & 0xFF) * 257), static_cast<std::uint16_t>((colour >> 24) * 257)};
    pixman_image_t* s = pixman_image_create_solid_fill(&c);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kRows, theirs.data(), kWidth * 4);
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kWidth, kRows);
    pixman_image_unref(s);
    pixman_image_unref(d);
    EXPECT_LE(MaxByteDifference(ours, theirs), 1) << std::hex << colour;
  }
}

}  // namespace
