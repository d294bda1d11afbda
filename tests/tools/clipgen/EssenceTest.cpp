// Sound cadence and signal, the scene, the RAW payload and its packing and checksum.
#include <gtest/gtest.h>

#include <cstring>

#include "clipgen/Essence.h"

using namespace clipgen;

namespace {

// Checks the arithmetic behind sound, picture codes and RAW payloads against worked values, with
// no clip file involved. Most tests walk a table of inputs and expected results. The small steps
// are pinned separately: sample cadence, PCM bytes, 12-bit packing, checksum, rounding, scene and
// colour filter. The main payload test then recomputes each stored sample from SceneCode,
// CfaChannel and StoreSample, so if it fails alone, the assembly of the payload is the likely
// cause.
struct CadenceCase {
  Rate rate;
  std::array<uint32_t, 5> cadence;
};

// Frame i starts at i times the exact frame length, rounded to the nearest sample, and holds the
// samples up to the next start. At 30000/1001 a frame lasts 1601.6 samples, so the starts are 0,
// 1602, 3203, 4805, 6406 and 8008.
TEST(Cadence, SamplesPerFrameFollowTheRoundedRunningSum) {
  const CadenceCase cases[] = {
      {{24000, 1001}, {2002, 2002, 2002, 2002, 2002}},
      {{24, 1}, {2000, 2000, 2000, 2000, 2000}},
      {{25, 1}, {1920, 1920, 1920, 1920, 1920}},
      {{50, 1}, {960, 960, 960, 960, 960}},
      {{30000, 1001}, {1602, 1601, 1602, 1601, 1602}},
      {{60000, 1001}, {801, 801, 800, 801, 801}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate.numerator) + "/" + std::to_string(c.rate.denominator));
    EXPECT_EQ(Cadence(c.rate), c.cadence);
    // The pattern repeats every five frames and never drifts.
    for (uint64_t i = 0; i < 20; ++i) EXPECT_EQ(SamplesInFrame(i, c.rate), c.cadence[i % 5]) << "frame " << i;
    // Five frames hold a whole number of samples at each of these rates, so the division is exact:
    // 1001 * 48000 * 5 / 30000 = 8008.
    const uint64_t per5 = uint64_t(c.rate.denominator) * 48000 * 5 / uint64_t(c.rate.numerator);
    EXPECT_EQ(FirstSampleOfFrame(5, c.rate), per5);
    EXPECT_EQ(FirstSampleOfFrame(1000, c.rate), per5 * 200);
  }
}

TEST(Cadence, SevenFramesAt2997Hold11211Samples) {
  EXPECT_EQ(FirstSampleOfFrame(7, {30000, 1001}), 11211u);
  EXPECT_EQ(FirstSampleOfFrame(6, {30000, 1001}), 9610u);  // sample 9610 starts frame 6
}

struct SampleCase {
  uint64_t t;
  uint32_t channel, bits;
  int32_t expected;
};

// Channel c has the value (t * (c + 1) * 131 + c * 4099) modulo 2^bits, less half the range. For t
// 1000, channel 3 and 16 bits, 524000 + 12297 = 536297 leaves 12009, which gives -20759.
TEST(Signal, SampleValuesWrapAtTheBitDepth) {
  const SampleCase cases[] = {
      {0, 0, 24, -8388608},
      {1, 0, 24, 131 - 8388608},
      {0, 1, 24, 4099 - 8388608},
      {2, 1, 16, (2 * 2 * 131 + 4099) - 32768},
      {64040, 0, 24, int32_t((64040ull * 131) % (1u << 24)) - 8388608},  // wraps once
      {1000, 3, 16, int32_t((1000ull * 4 * 131 + 3 * 4099) % 65536) - 32768},
      {5, 7, 20, int32_t((5ull * 8 * 131 + 7 * 4099) % (1u << 20)) - 524288},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SampleValue(c.t, c.channel, c.bits), c.expected) << "t " << c.t << " ch " << c.channel;
}

TEST(Signal, PcmIsLittleEndianTwosComplement) {
  std::vector<uint8_t> out;
  AppendPcm(out, 0, 2, 0, 24, 3);
  // -8388608 = 0x800000, then 0x800083.
  EXPECT_EQ(out, (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x83, 0x00, 0x80}));
  out.clear();
  AppendPcm(out, 1, 1, 0, 16, 2);  // 131 - 32768 = 0x8083
  EXPECT_EQ(out, (std::vector<uint8_t>{0x83, 0x80}));
}

TEST(Packing, TwelveBitPairsUseTheDocumentedByteOrder) {
  const uint16_t s[2] = {0x123, 0xABC};
  uint8_t b[3];
  Pack12(s, 2, b);
  EXPECT_EQ(b[0], 0x23);
  EXPECT_EQ(b[1], 0xC1);  // high nibble of a, low nibble of b on top
  EXPECT_EQ(b[2], 0xAB);
}

TEST(Packing, TwelveBitRoundTripKeepsEveryValue) {
  std::vector<uint16_t> in(4096 + 2), back(in.size());
  // Multiplying by an odd number permutes the residues modulo 4096, so each 12-bit value appears
  // once here. The two entries added below pair the extremes, 0 and 4095.
  for (size_t i = 0; i < 4096; ++i) in[i] = uint16_t((i * 2654435761u) & 0xFFF);
  in[4096] = 0;
  in[4097] = 4095;
  std::vector<uint8_t> packed(in.size() / 2 * 3);
  Pack12(in.data(), in.size(), packed.data());
  Unpack12(packed.data(), in.size(), back.data());
  EXPECT_EQ(back, in);
}

struct ChecksumCase {
  std::vector<uint8_t> bytes;
  uint32_t sum;
  const char* why;
};

TEST(Checksum, SumsLittleEndianWordsWithTheTailZeroPadded) {
  const ChecksumCase cases[] = {
      {{}, 0, "empty"},
      {{1, 2, 3, 4}, 0x04030201, "one word"},
      {{1, 2, 3, 4, 5}, 0x04030201 + 5, "tail byte is the low byte of a padded word"},
      {{1, 2, 3, 4, 5, 6, 7}, 0x04030201 + 0x070605, "three tail bytes"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}, 1, "wraps mod 2^32"},
  };
  for (const auto& c : cases) EXPECT_EQ(PayloadChecksum(c.bytes.data(), c.bytes.size()), c.sum) << c.why;
}

struct StoreCase {
  uint16_t code, bits, stored;
};

// The 12-bit result is (code + 8) / 16, so 7 falls to 0 and 8 rises to 1. From 65528 up that would
// be 4096, one past the largest 12-bit value, and is held at 4095. Sixteen-bit codes pass
// unchanged.
TEST(Samples, TwelveBitStoresRoundedSixteenthsClamped) {
  const StoreCase cases[] = {{512, 12, 32},   {5472, 12, 342}, {7, 12, 0},        {8, 12, 1},
                             {65535, 12, 4095}, {65528, 12, 4095}, {5472, 16, 5472}, {0, 16, 0}};
  for (const auto& c : cases) EXPECT_EQ(StoreSample(c.code, c.bits), c.stored) << c.code << " at " << c.bits;
}

// At this size the edges are whole numbers: bars of 512 columns, cells of 256, the ramp from row
// 1260 and the cells from row 1800.
PictureFormat Format4k() {
  PictureFormat f;
  f.width = 4096;
  f.height = 2160;
  return f;
}

struct SceneCase {
  uint32_t x, y, channel, frame;
  uint16_t code;
  const char* why;
};

TEST(Scene, BarsRampAndFrameCells) {
  const PictureFormat f = Format4k();
  const uint16_t bar = 512 + 3720;  // B + round(0.75 (5472 - 512))
  // Several cases sit right on region edges. In the ramp, 2048 * 4960 / 4095 truncates to 2480,
  // giving 2992. Frame 0x10001 reduces to 1, which lights cell 15 alone.
  const SceneCase cases[] = {
      {0, 0, 0, 0, bar, "white bar, red"},
      {511, 1259, 2, 0, bar, "white bar, last column and row of the bars"},
      {512, 0, 2, 0, 512, "yellow bar has no blue"},
      {512, 0, 1, 0, bar, "yellow bar, green"},
      {1024, 0, 0, 0, 512, "cyan bar has no red"},
      {2048, 0, 1, 0, 512, "magenta bar has no green"},
      {3584, 100, 1, 0, 512, "black bar"},
      {0, 1260, 0, 0, 512, "ramp starts at black (row 7H/12)"},
      {4095, 1799, 1, 0, 5472, "ramp ends at white"},
      {2048, 1500, 2, 0, uint16_t(512 + 2048u * 4960 / 4095), "ramp, integer division"},
      {0, 1800, 0, 0x8000, 5472, "cell 0 is bit 15 (row 10H/12)"},
      {255, 2159, 1, 0x8000, 5472, "cell 0, last column"},
      {256, 2159, 1, 0x8000, 512, "cell 1 is bit 14"},
      {4095, 1800, 2, 0x10001, 5472, "cell 15 is bit 0, frame taken mod 65536"},
      {3840, 1800, 2, 0x10000, 512, "frame 65536 has no bit set"},
  };
  for (const auto& c : cases) EXPECT_EQ(SceneCode(f, c.x, c.y, c.channel, c.frame), c.code) << c.why;
  // Bar 4 is magenta: red and blue on.
  EXPECT_EQ(SceneCode(f, 2048, 0, 0, 0), bar);
  EXPECT_EQ(SceneCode(f, 2048, 0, 2, 0), bar);
}

TEST(Scene, ColourFilterPatterns) {
  // Colours at (0,0), (1,0), (0,1), (1,1).
  const uint32_t expect[4][4] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}};
  // Bit 0 of i is the column and bit 1 the row, matching the order of the table. Colours 0, 1 and
  // 2 are red, green and blue.
  for (uint8_t cfa = 0; cfa < 4; ++cfa)
    for (uint32_t i = 0; i < 4; ++i)
      EXPECT_EQ(CfaChannel(cfa, i & 1, i >> 1), expect[cfa][i]) << "pattern " << int(cfa) << " site " << i;
  EXPECT_EQ(CfaChannel(0, 7, 9), 2u);  // odd x, odd y
}

// The top byte is widened to unsigned first, since as a promoted int its shift by 24 could reach
// the sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

TEST(Payload, HeaderAndEverySampleMatchTheMosaickedScene) {
  struct Case {
    uint32_t bits;
    bool packed;
    uint8_t cfa;
  };
  // The four cases go through the four filter patterns and three storage forms: 16-bit samples,
  // 12-bit samples in two bytes each, and packed 12-bit pairs.
  const Case cases[] = {{16, false, 0}, {12, false, 1}, {12, true, 2}, {12, true, 3}};
  for (const auto& c : cases) {
    PictureFormat f;
    f.width = 64;
    f.height = 36;
    f.bits = c.bits;
    f.packed = c.packed;
    f.cfa = c.cfa;
    const uint32_t frame = 0xA5C3;
    std::vector<uint8_t> p;
    BuildPayload(f, frame, p);
    SCOPED_TRACE("bits " + std::to_string(c.bits) + (c.packed ? " packed" : "") + " cfa " + std::to_string(c.cfa));
    ASSERT_EQ(p.size(), 32 + (c.packed ? 64 * 36 * 3 / 2 : 64 * 36 * 2));
    EXPECT_EQ(std::memcmp(p.data(), "MOSA", 4), 0);
    EXPECT_EQ(p[4] | p[5] << 8, 1);
    EXPECT_EQ(p[6] | p[7] << 8, 32);
    EXPECT_EQ(Le32(&p[8]), 64u);
    EXPECT_EQ(Le32(&p[12]), 36u);
    EXPECT_EQ(p[16], c.bits);
    EXPECT_EQ(p[17], c.cfa);
    EXPECT_EQ(p[18], c.packed ? 1 : 0);
    EXPECT_EQ(p[19], 0);
    EXPECT_EQ(Le32(&p[20]), frame);
    EXPECT_EQ(Le32(&p[24]), 64u * 36);
    EXPECT_EQ(Le32(&p[28]), PayloadChecksum(p.data() + 32, p.size() - 32));
    std::vector<uint16_t> s(64 * 36);
    if (c.packed) {
      Unpack12(p.data() + 32, s.size(), s.data());
    } else {
      for (size_t i = 0; i < s.size(); ++i) s[i] = uint16_t(p[32 + 2 * i] | p[33 + 2 * i] << 8);
    }
    for (uint32_t y = 0; y < 36; ++y)
      for (uint32_t x = 0; x < 64; ++x)
        ASSERT_EQ(s[y * 64 + x], StoreSample(SceneCode(f, x, y, CfaChannel(c.cfa, x, y), frame), c.bits))
            << "at " << x << "," << y;
  }
}

TEST(Payload, BlackAndWhiteStayExactAtTwelveBits) {
  PictureFormat f;
  f.width = 32;
  f.height = 12;
  f.bits = 12;
  std::vector<uint8_t> p;
  BuildPayload(f, 0xFFFF, p);  // every cell white in the last rows
  // Row 11 lies in the cell area, which starts at row 10 * 12 / 12 = 10. A row takes 32 two-byte
  // samples, so this one begins at 32 + 704 = 736.
  const uint8_t* last = p.data() + 32 + 2 * 32 * 11;
  EXPECT_EQ(last[0] | last[1] << 8, 5472 / 16);
  BuildPayload(f, 0, p);
  EXPECT_EQ(last[0] | last[1] << 8, 512 / 16);
}

}  // namespace
