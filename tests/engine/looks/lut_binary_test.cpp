// The LUT reader's binary forms: the engine's "MVTX", "VLX2" and "VLX3" and
// the packed "3LUT", as a table of small images.
#include <stdio.h>

#include <functional>

#include "lut_test_support.h"
#include "tinctor/foundation/MvCipher.h"
#include "tinctor/looks/Mv3DLUTFormats.h"
#include "tinctor/settings/MvGlobalSettings.h"
#include "tinctor/storage/MvStorageViews.h"

using Tinctor::CMv3DLUT;
using luttest::PutF32;
using luttest::PutU32;

namespace {

// Builds an engine image: the magic, three 32-bit words and, when asked for, 24 bytes of domain,
// then the entries. The header alone is 16 bytes, or 40 with the domain. The declared size n and
// the number of triples written are independent, so a case can promise more entries than it holds.
// The magic must supply at least four characters.
std::vector<uint8_t> EngineImage(const char* magic, uint32_t n, uint32_t dim, uint32_t enc,
                                 uint32_t triples, bool withDomain) {
  std::vector<uint8_t> v(magic, magic + 4);
  PutU32(v, n);
  PutU32(v, dim);
  PutU32(v, enc);
  if (withDomain) {
    // Three minima come first, then three maxima. The channels differ, so a reader that swaps
    // channels or mixes up the two groups gives visibly wrong domains.
    for (float f : {-0.5f, 0.0f, 0.25f}) PutF32(v, f);
    for (float f : {1.5f, 2.0f, 1.0f}) PutF32(v, f);
  }
  // The values repeat 0/8 to 6/8, which floats hold exactly. Triple 0 is 0, 1/8, 2/8 and triple 1
  // is 3/8, 4/8, 5/8.
  for (uint32_t i = 0; i < triples * 3; ++i) PutF32(v, float(i % 7) / 8.0f);
  return v;
}

// A "3LUT" image of 2^bits + 1 nodes per axis, every word w.
std::vector<uint8_t> ThreeLut(bool bigEndian, uint16_t bits, uint32_t w, uint32_t offset = 812,
                              int64_t words = -1) {
  // A lattice has one node more than a power of two: bits 1 gives 3 nodes, 4 gives 17, and 8 gives
  // 257.
  const uint64_t n = (1u << bits) + 1;
  // A negative count means the full lattice. Zero or more overrides it, which is how a case gets
  // an image with too few words or none.
  const uint64_t count = words >= 0 ? uint64_t(words) : n * n * n;
  std::vector<uint8_t> v(812 + count * 4, 0);
  auto put32 = [&](size_t at, uint32_t x) {
    // Writes x in the byte order of the file, whatever the host. For 812 (0x032C) the big-endian
    // bytes are 00 00 03 2C and the little-endian ones 2C 03 00 00.
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(bigEndian ? x >> (24 - 8 * i) : x >> (8 * i));
  };
  std::memcpy(v.data(), bigEndian ? "3LUT" : "TUL3", 4);
  put32(4, offset);
  // The marker at 660 reads the same in both byte orders. Clearing one of its bytes makes the
  // reader refuse the image.
  put32(660, 0xFFFFFFFFu);
  // The bit count is a 16-bit field, so it needs its own two-byte swap and cannot go through
  // put32.
  v[768] = uint8_t(bigEndian ? bits >> 8 : bits);
  v[769] = uint8_t(bigEndian ? bits : bits >> 8);
  // The words are placed at 812 even when the header states another offset, so a case with an odd
  // offset differs from a good image in that field alone.
  for (uint64_t k = 0; k < count; ++k) put32(812 + k * 4, w);
  return v;
}

// One row of the table. In required, 0 accepts either kind, 1 demands a table and 2 a cube. The
// size is what the LUT must report after the call, also when it fails, while cube is compared only
// on success.
struct Case {
  const char* name;
  std::function<std::vector<uint8_t>()> image;
  bool upsample;
  uint32_t required;
  bool ok;
  uint32_t size;
  bool cube;
};

// Each row builds its image through a lambda, so an image exists only while its row runs. In the
// wrapping row, 27 words take 108 bytes, and 0xFFFFFFF0 + 108 comes to 92 in 32 bits. That is
// below the image's 920 bytes, so a bounds check done in 32 bits would let it through.
TEST(LutBinary, Table) {
  const Case cases[] = {
      {"MVTX of 16 bytes is no binary form", [] { return EngineImage("MVTX", 2, 1, 0, 0, false); }, false, 0, false, 0, false},
      {"MVTX table of two", [] { return EngineImage("MVTX", 2, 1, 0, 2, false); }, false, 0, true, 2, false},
      {"MVTX of one node cannot be sampled", [] { return EngineImage("MVTX", 1, 1, 0, 1, false); }, false, 0, false, 0, false},
      {"MVTX empty", [] { return EngineImage("MVTX", 0, 3, 0, 1, false); }, false, 0, false, 0, false},
      {"VLX2 cube of 257", [] { return EngineImage("VLX2", 257, 3, 0, 0, true); }, false, 0, false, 0, false},
      {"VLX2 table of 257", [] { return EngineImage("VLX2", 257, 1, 0, 257, true); }, false, 0, true, 257, false},
      {"VLX2 of dimension 2", [] { return EngineImage("VLX2", 2, 2, 0, 4, true); }, false, 0, false, 0, false},
      {"VLX2 enciphered", [] { return EngineImage("VLX2", 2, 1, 1, 2, true); }, false, 0, false, 0, false},
      {"VLX3 plain", [] { return EngineImage("VLX3", 2, 3, 0, 8, true); }, false, 0, true, 2, true},
      {"VLX3 enciphered, not whole blocks", [] { return EngineImage("VLX3", 2, 1, 1, 2, true); }, false, 0, false, 0, false},
      {"cube shorter than its block", [] { return EngineImage("VLX2", 3, 3, 0, 26, true); }, false, 0, false, 0, false},
      {"table where a cube is required", [] { return EngineImage("VLX2", 4, 1, 0, 4, true); }, false, 2, false, 0, false},
      {"cube where a table is required", [] { return EngineImage("MVTX", 2, 3, 0, 8, false); }, false, 1, false, 0, false},
      {"3LUT bits 4", [] { return ThreeLut(true, 4, 0); }, false, 0, true, 17, true},
      {"3LUT bits 4 upsampled", [] { return ThreeLut(false, 4, 0); }, true, 0, true, 32, true},
      {"3LUT bits 8", [] { return ThreeLut(true, 8, 0, 812, 0); }, false, 0, false, 0, false},
      {"3LUT where a table is required", [] { return ThreeLut(true, 1, 0); }, false, 1, false, 0, false},
      {"3LUT of 808 bytes", [] { auto v = ThreeLut(true, 1, 0); v.resize(808); return v; }, false, 0, false, 0, false},
      {"3LUT without its marker", [] { auto v = ThreeLut(true, 1, 0); v[661] = 0; return v; }, false, 0, false, 0, false},
      {"3LUT short of words", [] { return ThreeLut(true, 1, 0, 812, 26); }, false, 0, false, 0, false},
      // offset + count * 4 wraps in 32 bits: must fail, not read before the image.
      {"3LUT offset wrapping", [] { return ThreeLut(false, 1, 0, 0xFFFFFFF0u); }, false, 0, false, 0, false},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = c.image();
    // A new LUT for each row, so a size of 0 after a failed parse shows that the refusal left
    // nothing half built.
    CMv3DLUT lut;
    EXPECT_EQ(lut.Parse(bytes.data(), uint32_t(bytes.size()), c.upsample, c.required, false), c.ok) << c.name;
    EXPECT_EQ(lut.size, c.size) << c.name;
    if (c.ok) {
      EXPECT_EQ(bool(lut.is3D), c.cube) << c.name;
    }
  }
}

TEST(LutBinary, EngineDomainsAndEntries) {
  auto plain = EngineImage("MVTX", 2, 1, 0, 2, false);
  CMv3DLUT lut;
  ASSERT_TRUE(lut.Parse(plain.data(), uint32_t(plain.size()), false, 0, false));
  // "MVTX" carries no domain, so all four channels get the default range 0 to 1.
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(lut.domainMin[c], 0.0f);
    EXPECT_EQ(lut.domainMax[c], 1.0f);
  }
  // Each stored triple becomes four floats with an alpha of 1, so the second triple starts at
  // index 4 and not at 3.
  const float expect[8] = {0, 1 / 8.f, 2 / 8.f, 1, 3 / 8.f, 4 / 8.f, 5 / 8.f, 1};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(lut.data[i], expect[i]);

  // The same LUT object is parsed into again, so the second image has to replace the first one's
  // domain as well.
  auto vlx = EngineImage("VLX2", 2, 1, 0, 2, true);
  ASSERT_TRUE(lut.Parse(vlx.data(), uint32_t(vlx.size()), false, 0, false));
  EXPECT_EQ(lut.domainMin[0], -0.5f);
  EXPECT_EQ(lut.domainMax[1], 2.0f);
  // The file gives three channels. With a stored domain the fourth slot is 1 at both ends, unlike
  // the 0 to 1 that "MVTX" gets.
  EXPECT_EQ(lut.domainMin[3], 1.0f);
  EXPECT_EQ(lut.domainMax[3], 1.0f);
}

TEST(LutBinary, ThreeLutWordsAndByteOrder) {
  for (bool big : {true, false}) {
    // The first word sets all thirty colour bits, so each channel reads 1023/1023. The second sets
    // only the two bits above red, and the third gives the channels 512, 256 and 1023, so mixed-up
    // fields show.
    for (uint32_t w : {0x3FFFFFFFu, 0xC0000000u, (512u << 20) | (256u << 10) | 1023u}) {
      std::vector<uint8_t> v = ThreeLut(big, 1, w);
      const std::vector<uint8_t> before = v;
      CMv3DLUT lut;
      ASSERT_TRUE(lut.Parse(v.data(), uint32_t(v.size()), false, 0, false));
      EXPECT_EQ(v, before) << "the caller's image is never written";
      // Red is not masked to ten bits: for 0xC0000000 the shift leaves 3072, so red is about 3.003
      // and not 0. Adding a mask to the reader would break this case.
      EXPECT_FLOAT_EQ(lut.data[0], float(w >> 20) / 1023.0f);
      EXPECT_FLOAT_EQ(lut.data[1], float((w >> 10) & 1023) / 1023.0f);
      EXPECT_FLOAT_EQ(lut.data[2], float(w & 1023) / 1023.0f);
      EXPECT_EQ(lut.data[3], 1.0f);
    }
  }
}

// Red slowest in the file, red fastest in the LUT.
TEST(LutBinary, ThreeLutNodeOrder) {
  std::vector<uint8_t> v = ThreeLut(false, 1, 0);
  const uint32_t n = 3;
  for (uint32_t r = 0; r < n; ++r)
    for (uint32_t g = 0; g < n; ++g)
      for (uint32_t b = 0; b < n; ++b) {
        // Steps of 100 keep the largest value at 200, well inside ten bits, and give every node a
        // colour that names its position.
        const uint32_t w = (r * 100u) << 20 | (g * 100u) << 10 | b * 100u;
        // The word is copied in the host's own byte order, which matches the little-endian image
        // only on a little-endian host.
        std::memcpy(v.data() + 812 + ((r * n + g) * n + b) * 4, &w, 4);
      }
  CMv3DLUT lut;
  ASSERT_TRUE(lut.Parse(v.data(), uint32_t(v.size()), false, 0, false));
  // Node r = 1, g = 2, b = 0 is entry 7 of the LUT, but word (1 * 3 + 2) * 3 + 0 = 15 of the file.
  // Its unequal coordinates expose a reader that keeps the file's order.
  const float* e = lut.data + (1 + 2 * 3 + 0 * 9) * 4;
  EXPECT_FLOAT_EQ(e[0], 100 / 1023.f);
  EXPECT_FLOAT_EQ(e[1], 200 / 1023.f);
  EXPECT_FLOAT_EQ(e[2], 0.0f);
}

TEST(LutBinary, ExpandAndSwap) {
  float block[8] = {1, 2, 3, 4, 5, 6, 0, 0};
  // Source and destination are the same block. Storing the first entry's alpha at index 3 before
  // the 4 there has been read would lose the second triple's red, so the expansion has to cope
  // with overlap.
  Tinctor::ExpandRGBToRGBA(block, block, 2, 0.5f);
  const float want[8] = {1, 2, 3, 0.5f, 4, 5, 6, 0.5f};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(block[i], want[i]);
  // The counts cover nothing at all, both sides of 16, and 40, which is two runs of 16 with 8 left
  // over.
  for (uint32_t count : {0u, 1u, 15u, 16u, 17u, 40u}) {
    std::vector<uint32_t> words(count + 1);
    for (uint32_t i = 0; i < count + 1; ++i) words[i] = 0x01020304u + i;
    Tinctor::SwapWords32(words.data() + 1, count);  // unaligned to 32 bytes too
    // Word 0 stands in front of the range and must keep its value, even when the count is 0.
    EXPECT_EQ(words[0], 0x01020304u);
    for (uint32_t i = 1; i <= count; ++i) EXPECT_EQ(words[i], Tinctor::ByteSwap32(0x01020304u + i)) << count;
  }
}

// The setting upsamples every read that allows it.
TEST(LutBinary, AlwaysUpsampleSetting) {
  CMvStorageValidated* settings = Tinctor::CMvGlobalSettings::GetInstance().GetStorage();
  ASSERT_NE(settings, nullptr);
  const std::vector<uint8_t> v = ThreeLut(true, 4, 0);
  CMv3DLUT lut;
  // The call itself passes false for upsampling, so the growth from 17 to 32 nodes comes from the
  // setting alone.
  settings->SetBool("ColorTransforms.AlwaysUpsampleToPoT", true);
  EXPECT_TRUE(lut.Parse(v.data(), uint32_t(v.size()), false, 0, false));
  // The setting is global to the process, so it is switched back before the sizes are compared.
  // The parse above uses EXPECT and not ASSERT, so this line is reached even if that parse fails.
  settings->SetBool("ColorTransforms.AlwaysUpsampleToPoT", false);
  EXPECT_EQ(lut.size, 32u);
  EXPECT_TRUE(lut.Parse(v.data(), uint32_t(v.size()), false, 0, false));
  EXPECT_EQ(lut.size, 17u);
}

// "VLX3" enciphered by openssl under the default key.
TEST(LutBinary, Vlx3EncipheredByOpenssl) {
  std::vector<uint8_t> plain;
  // 24 floats make 96 bytes, six whole 16-byte AES blocks. The cipher runs without padding, so a
  // length that is no multiple of 16 could not be enciphered.
  for (uint32_t i = 0; i < 8 * 3; ++i) PutF32(plain, float(i) / 32.0f);
  u8 key[32];
  // The reader is handed no key, so this seed and generator must yield the same 32 bytes as its
  // default. If that default changes, this test has to change with it.
  CMvMersenneTwister(981229201u).GenerateBytes(key, sizeof key);
  char hex[65];
  // Each call writes two digits and a terminator, and the next call overwrites that terminator.
  // The last one lands in hex[64], which is why the array holds 65.
  for (int i = 0; i < 32; ++i) snprintf(hex + 2 * i, 3, "%02x", key[i]);
  const std::string in = luttest::WriteFile("vlx3.plain", plain);
  const std::string out = in + ".enc";
  const std::string cmd = "openssl enc -aes-256-ecb -nopad -K " + std::string(hex) + " -in " + in + " -out " + out;
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "openssl is not available";
  std::ifstream f(out, std::ios::binary);
  std::vector<uint8_t> cipher((std::istreambuf_iterator<char>(f)), {});
  ASSERT_EQ(cipher.size(), plain.size());
  // Only the entries are enciphered. The header and domain stay plain, so they are built without
  // triples and the cipher text is appended after them.
  std::vector<uint8_t> image = EngineImage("VLX3", 2, 3, 1, 0, true);
  image.insert(image.end(), cipher.begin(), cipher.end());
  CMv3DLUT lut;
  ASSERT_TRUE(lut.Parse(image.data(), uint32_t(image.size()), false, 2, false));
  for (uint32_t i = 0; i < 8; ++i) {
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(lut.data[i * 4 + c], float(i * 3 + c) / 32.0f);
    EXPECT_EQ(lut.data[i * 4 + 3], 1.0f);
  }
  EXPECT_EQ(lut.domainMin[0], -0.5f);
}

}  // namespace

// GoogleTest takes ownership of the environment object and runs its teardown after all the tests
// of the program, so it must not be deleted here.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new luttest::FolderCleanup);
  return RUN_ALL_TESTS();
}
