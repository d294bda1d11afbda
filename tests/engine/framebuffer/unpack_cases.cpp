// Import unpacking, each packing read back by a plain bit reader that knows
// nothing of the kernels: fields by bit position, little-endian (bit 0 of
// byte 0 first) or big-endian (bit 7 of byte 0 first).
#include <gtest/gtest.h>

#include "kernel_harness.h"
#include "tinctor/framebuffer/RecipeBuilders.h"

using namespace kernel_test;

namespace {

// width bits starting at bit position pos of the stream.
u32 BitsLe(const u8* p, size_t pos, u32 width) {
  // The first bit read is the lowest of the result: bytes 21 43 hex at position 0, width 12, give
  // 321 hex.
  u32 v = 0;
  for (u32 k = 0; k < width; ++k) v |= u32(p[(pos + k) / 8] >> ((pos + k) % 8) & 1) << k;
  return v;
}
u32 BitsBe(const u8* p, size_t pos, u32 width) {
  // The first bit read ends up highest, so the same two bytes give 214 hex.
  u32 v = 0;
  for (u32 k = 0; k < width; ++k) v = v << 1 | (p[(pos + k) / 8] >> (7 - (pos + k) % 8) & 1);
  return v;
}

// Expands a 12-bit code made of a 3-bit exponent e and a 9-bit fraction f. Segments 0 and 1
// advance by 1 per code, and each later segment doubles the step. x must be below 4096.
u32 Decompanded(u32 x) {
  const u32 e = x >> 9, f = x & 0x1FF;
  u32 y;
  if (e == 0)
    y = f;
  else if (e == 1)
    y = f + 512;
  else {
    // m is the segment's step, and m / 2 - 1 puts the result just below the middle of it. For x =
    // 1536, e = 3, f = 0 and m = 4, so y = 2048 + 2 - 1 = 2049 and the result is 1793.
    const u32 m = 1u << (e - 1);
    y = m * f + 512 * m + m / 2 - 1;
  }
  // The offset of 256 comes off last; smaller values become 0 where an unsigned subtraction would
  // wrap.
  return y > 256 ? y - 256 : 0;
}

// Samples of a stream of fixed-width fields.
Reference Stream(u32 width, bool bigEndian) {
  return [width, bigEndian](const SRows& r) {
    // One 16-byte unit gives 12 samples at width 10, and 10 samples at width 12, where two samples
    // fill three bytes.
    const size_t n = size_t(r.count) * 16 * 8 / width / 4 * 4;  // whole groups of four (two for 12-bit)
    const size_t groups = width == 12 ? size_t(r.count) * 16 / 3 * 2 : n;
    for (size_t i = 0; i < groups; ++i)
      Put<u16>(r.dst[0], i, u16(bigEndian ? BitsBe(r.src[0], i * width, width) : BitsLe(r.src[0], i * width, width)));
  };
}

// Three fields per little-endian word at positions a, b, c (first sample
// first).
Reference Triples(u32 a, u32 b, u32 c) {
  return [a, b, c](const SRows& r) {
    for (size_t w = 0; w < size_t(r.count) * 4; ++w) {
      const u32 at[3] = {a, b, c};
      for (u32 k = 0; k < 3; ++k) Put<u16>(r.dst[0], 3 * w + k, u16(BitsLe(r.src[0], w * 32 + at[k], 10)));
    }
  };
}

std::vector<SCase> UnpackCases() {
  std::vector<SCase> out;
  auto add = [&](u32 kind, Reference ref, Generator gen = {}) {
    SCase c;
    c.family = "Unpack";
    c.name = "kind" + std::to_string(kind);
    c.build = [kind] { return fastfb::BuildImportUnpackRecipe(kind); };
    c.reference = std::move(ref);
    c.generate = std::move(gen);
    out.push_back(std::move(c));
  };
  add(8, [](const SRows& r) {
    for (size_t i = 0; i < size_t(r.count) * 8; ++i) {
      const u16 x = Get<u16>(r.src[0], i);
      // 0 stays 0 rather than wrapping to 65535.
      Put<u16>(r.dst[0], i, u16(x ? x - 1 : 0));
    }
  });
  add(9, [](const SRows& r) {
    // (low position, low width, high position); the high part fills the rest
    // of the 12 bits.
    static const u32 kFields[9][3] = {{6, 3, 10},  {35, 6, 0},  {20, 9, 32}, {48, 3, 52}, {77, 6, 42},
                                      {64, 9, 74}, {90, 3, 96}, {119, 6, 84}, {106, 9, 116}};
    // Every 16-byte unit stands alone and gives nine samples, using 108 of its 128 bits. The first
    // takes its low 3 bits from position 6 and its high 9 bits from position 10.
    for (size_t b = 0; b < r.count; ++b)
      for (u32 k = 0; k < 9; ++k) {
        const u8* p = r.src[0] + 16 * b;
        const u32 lo = BitsLe(p, kFields[k][0], kFields[k][1]);
        const u32 hi = BitsLe(p, kFields[k][2], 12 - kFields[k][1]);
        Put<u16>(r.dst[0], 9 * b + k, u16(lo | hi << kFields[k][1]));
      }
  });
  add(10, Stream(12, false));
  add(11, Stream(12, true));
  add(37, Stream(12, true));
  add(12, Stream(14, true));
  add(13, Stream(10, false));
  for (u32 kind : {14u, 20u, 26u}) add(kind, Stream(10, true));
  for (u32 kind : {28u, 32u, 35u}) add(kind, Triples(22, 12, 2));
  // The same fields as the kinds above, but the lowest comes first.
  add(36, Triples(2, 12, 22));
  for (u32 kind : {27u, 33u, 34u}) add(kind, Triples(0, 10, 20));
  for (u32 kind : {29u, 31u})
    add(kind, [](const SRows& r) {
      for (size_t w = 0; w < size_t(r.count) * 4; ++w) {
        Put<u16>(r.dst[0], 4 * w, u16(BitsLe(r.src[0], w * 32 + 22, 10)));
        Put<u16>(r.dst[0], 4 * w + 1, u16(BitsLe(r.src[0], w * 32 + 12, 10)));
        Put<u16>(r.dst[0], 4 * w + 2, u16(BitsLe(r.src[0], w * 32 + 2, 10)));
        // The fourth sample is the full ten-bit value whatever the word's two low bits hold.
        Put<u16>(r.dst[0], 4 * w + 3, 1023);
      }
    });
  add(
      38,
      [](const SRows& r) {
        for (size_t i = 0; i < size_t(r.count) * 8; ++i) Put<u16>(r.dst[0], i, u16(Decompanded(Get<u16>(r.src[0], i))));
      },
      [](u8* p, size_t n, std::mt19937& rng) {
        // n counts bytes. The first 4096 words run through each code once, if there is room, and
        // the rest are random codes; larger words would give exponents above 7.
        for (size_t i = 0; i < n / 2; ++i) Put<u16>(p, i, u16(i < 4096 ? i : rng() % 4096));
      });
  return out;
}

const CRegister kUnpack(UnpackCases());

// Runs one batch of inputUnits units, with zeros filling the input after the given bytes. kind
// must have a recipe, since r is used at once.
std::vector<u16> Unpack(u32 kind, std::vector<u8> bytes) {
  std::unique_ptr<CMvOpRecipe> r(fastfb::BuildImportUnpackRecipe(kind));
  const u32 count = r->inputUnits;
  bytes.resize(count * 16);
  std::vector<u8> out(r->InputToOutputUnits(count) * 16);
  r->Apply(out.data(), bytes.data(), count);
  std::vector<u16> words(out.size() / 2);
  std::memcpy(words.data(), out.data(), out.size());
  return words;
}

}  // namespace

TEST(ImportUnpack, WorkedValues) {
  auto w = Unpack(10, {0x21, 0x43, 0x65});
  EXPECT_EQ(w[0], 0x321);
  EXPECT_EQ(w[1], 0x654);
  w = Unpack(11, {0x21, 0x43, 0x65});
  EXPECT_EQ(w[0], 0x214);
  EXPECT_EQ(w[1], 0x365);
  w = Unpack(13, {0xFF, 0x03, 0, 0, 0});
  EXPECT_EQ(std::vector<u16>(w.begin(), w.begin() + 4), (std::vector<u16>{1023, 0, 0, 0}));
  // Bits are taken from the top of each byte: 11111111 00 is 1020, then 000011 0000 is 48.
  w = Unpack(14, {0xFF, 0x03, 0, 0, 0});
  EXPECT_EQ(std::vector<u16>(w.begin(), w.begin() + 4), (std::vector<u16>{1020, 48, 0, 0}));
  w = Unpack(29, {0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0, 0, 0});
  EXPECT_EQ(std::vector<u16>(w.begin(), w.begin() + 8), (std::vector<u16>{1023, 1023, 1023, 1023, 0, 0, 0, 1023}));
  std::vector<u8> companded;
  for (u16 x : {0, 256, 511, 512, 1024, 1536, 2048, 4095}) {
    companded.push_back(u8(x));
    companded.push_back(u8(x >> 8));
  }
  w = Unpack(38, companded);
  EXPECT_EQ(std::vector<u16>(w.begin(), w.begin() + 8), (std::vector<u16>{0, 0, 255, 256, 768, 1793, 3843, 65247}));
  w = Unpack(8, {0, 0, 1, 0, 0xFF, 0xFF});
  EXPECT_EQ(std::vector<u16>(w.begin(), w.begin() + 3), (std::vector<u16>{0, 0, 65534}));
}

// The builder returns null for these kinds, so a caller must test the pointer.
TEST(ImportUnpack, KindsWithoutUnpackingGetNoRecipe) {
  for (u32 kind : {0u, 1u, 7u, 39u, 1000u}) EXPECT_EQ(fastfb::BuildImportUnpackRecipe(kind), nullptr) << kind;
}
