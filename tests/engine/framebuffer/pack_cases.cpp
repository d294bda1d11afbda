// Export packing: the fourth sample dropped and the two 10-bit word forms,
// which also round-trip through their import unpackers.
#include <gtest/gtest.h>

#include "kernel_harness.h"
#include "tinctor/framebuffer/RecipeBuilders.h"

using namespace kernel_test;

namespace {

// Packs three 10-bit samples with a highest and the low two bits zero. The masks keep b and c out
// of their neighbours' fields; a needs none, since its excess bits shift out of the word.
u32 Word(u32 a, u32 b, u32 c) { return a << 22 | (b & 0x3FF) << 12 | (c & 0x3FF) << 2; }

std::vector<SCase> PackCases() {
  std::vector<SCase> out;
  for (u32 depth : {1u, 4u, 2u}) {
    // The depth is a code, not a width: 1 means 1 byte per sample, 2 means 4 bytes and 4 means 2
    // bytes.
    const u32 size = depth == 1 ? 1 : depth == 2 ? 4 : 2;
    SCase c;
    c.family = "Pack";
    c.name = "drop_fourth_depth" + std::to_string(depth);
    c.build = [depth] { return fastfb::BuildExportPackRecipe(1, depth); };
    c.pixelBytes = 4 * size;
    c.reference = [size](const SRows& r) {
      // The count is in 16-byte units, so one unit holds four pixels at size 1 but a single pixel
      // at size 4.
      for (size_t p = 0; p < size_t(r.count) * 16 / (4 * size); ++p)
        std::memcpy(r.dst[0] + 3 * size * p, r.src[0] + 4 * size * p, 3 * size);
    };
    out.push_back(std::move(c));
  }
  SCase rgb;
  rgb.family = "Pack";
  rgb.name = "rgb10_word";
  rgb.build = [] { return fastfb::BuildExportPackRecipe(3, 10); };
  rgb.pixelBytes = 8;
  rgb.reference = [](const SRows& r) {
    for (size_t p = 0; p < size_t(r.count) * 2; ++p)
      Put<u32>(r.dst[0], p, Word(Get<u16>(r.src[0], 4 * p), Get<u16>(r.src[0], 4 * p + 1), Get<u16>(r.src[0], 4 * p + 2)));
  };
  out.push_back(std::move(rgb));
  SCase triple;
  triple.family = "Pack";
  triple.name = "triple10";
  triple.build = [] { return fastfb::BuildExportPackRecipe(4, 10); };
  triple.reference = [](const SRows& r) {
    // A triple takes 6 bytes and need not end on a unit boundary. The division drops a partial
    // one: 1 unit gives 2 triples, 3 units give exactly 8.
    for (size_t t = 0; t < size_t(r.count) * 16 / 6; ++t)
      Put<u32>(r.dst[0], t,
               Word(Get<u16>(r.src[0], 3 * t), Get<u16>(r.src[0], 3 * t + 1), Get<u16>(r.src[0], 3 * t + 2)));
  };
  out.push_back(std::move(triple));
  return out;
}

const CRegister kPack(PackCases());

// Packs n source units, then unpacks the result with the import kind.
std::vector<u16> RoundTrip(u32 packKind, u32 unpackKind, const std::vector<u16>& samples) {
  // Neither builder result is checked for null, so callers must pass kinds that the builders
  // support.
  std::unique_ptr<CMvOpRecipe> pack(fastfb::BuildExportPackRecipe(packKind, 10));
  std::unique_ptr<CMvOpRecipe> unpack(fastfb::BuildImportUnpackRecipe(unpackKind));
  const u32 count = u32(samples.size() * 2 / 16);
  // The 64 bytes beyond the reported output are slack; the unpack buffer gets the same as 32
  // samples.
  std::vector<u8> packed(pack->InputToOutputUnits(count) * 16 + 64);
  pack->Apply(packed.data(), samples.data(), count);
  const u32 packedUnits = pack->InputToOutputUnits(count);
  std::vector<u16> back(unpack->InputToOutputUnits(packedUnits) * 8 + 32);
  unpack->Apply(back.data(), packed.data(), packedUnits);
  // Cuts the slack off so that callers can compare sizes and contents directly.
  back.resize(unpack->InputToOutputUnits(packedUnits) * 8);
  return back;
}

}  // namespace

TEST(ExportPack, WorkedValues) {
  std::unique_ptr<CMvOpRecipe> drop(fastfb::BuildExportPackRecipe(1, 1));
  alignas(64) u8 px[64], out[64] = {};
  for (int i = 0; i < 64; ++i) px[i] = u8(i + 1);
  drop->Apply(out, px, 4);
  EXPECT_EQ(std::vector<u8>(out, out + 12), (std::vector<u8>{1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15}));
  EXPECT_EQ(Word(1023, 0, 1023), 0xFFC00FFCu);
  std::unique_ptr<CMvOpRecipe> rgb(fastfb::BuildExportPackRecipe(3, 10));
  // The 500 is a fourth sample and must not reach the word. The second pixel gives 1 << 22 | 2 <<
  // 12 | 3 << 2, which is 0x0040200C.
  alignas(64) u16 pixels[32] = {1023, 0, 1023, 500, 1, 2, 3, 0, 1024, 1024, 1024, 0};
  alignas(64) u32 words[16];
  rgb->Apply(words, pixels, 4);
  EXPECT_EQ(words[0], 0xFFC00FFCu);
  EXPECT_EQ(words[1], 0x0040200Cu);
  EXPECT_EQ(words[2], 0u) << "1024 keeps its low 10 bits";
  std::unique_ptr<CMvOpRecipe> triple(fastfb::BuildExportPackRecipe(4, 10));
  // These 96 bytes are 6 units, or 16 triples, which exactly fill words.
  alignas(64) u16 samples[48] = {1023, 1023, 1023};
  triple->Apply(words, samples, 6);
  EXPECT_EQ(words[0], 0xFFFFFFFCu);
  for (u32 kind : {0u, 2u, 5u}) EXPECT_EQ(fastfb::BuildExportPackRecipe(kind, 10), nullptr);
}

// Kinds 3 and 4 are the inverses of the one-pixel-per-word and the
// first-sample-highest unpackers, under every feature profile.
TEST(ExportPack, RoundTripsThroughTheUnpackers) {
  std::mt19937 rng(7);
  // 192 samples divide evenly into pixels of four and into triples, and both packed forms fill
  // whole units (12 and 16), so no tail is lost on the way back.
  std::vector<u16> pixels(8 * 24), stream(8 * 24);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = u16(rng() % 1024);
  for (size_t i = 0; i < stream.size(); ++i) stream[i] = u16(rng() % 1024);
  for (const auto& p : Profiles()) {
    // Must come before the builders and outlive both RoundTrip calls, which build their recipes
    // again.
    CInjectedFeatures inject(p);
    std::unique_ptr<CMvOpRecipe> a(fastfb::BuildExportPackRecipe(3, 10)), b(fastfb::BuildImportUnpackRecipe(29));
    std::unique_ptr<CMvOpRecipe> c(fastfb::BuildExportPackRecipe(4, 10)), d(fastfb::BuildImportUnpackRecipe(28));
    if (!Runnable(a->kernel) || !Runnable(b->kernel) || !Runnable(c->kernel) || !Runnable(d->kernel)) continue;
    const auto back = RoundTrip(3, 29, pixels);
    ASSERT_EQ(back.size(), pixels.size());
    // The packed word has no room for the fourth sample, so the unpacker returns it as 1023.
    for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(back[i], i % 4 == 3 ? 1023 : pixels[i]) << i << " " << p.name;
    const auto triples = RoundTrip(4, 28, stream);
    ASSERT_EQ(triples.size(), stream.size());
    EXPECT_EQ(triples, stream) << p.name;
  }
}
