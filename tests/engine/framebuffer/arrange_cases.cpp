// Import arrangement and the 4:2:2 expansion: word and sample movements.
#include <gtest/gtest.h>

#include "kernel_harness.h"
#include "tinctor/framebuffer/RecipeBuilders.h"

using namespace kernel_test;

namespace {

// Fills whole floats with finite values in [-2, 2), so no NaN or infinity pattern reaches a float
// kernel as arbitrary bytes could. Up to three bytes past the last whole float stay as they were.
void FloatBytes(u8* p, size_t n, std::mt19937& rng) {
  std::uniform_real_distribution<float> d(-2.0f, 2.0f);
  for (size_t i = 0; i < n / 4; ++i) Put<float>(p, i, d(rng));
}

// Output word j of every unit from source word map[j] (-1: zero), then ORed.
Reference Words(const int (&map)[8], u16 orWord3, u16 orWord7) {
  // Capturing map by value copies all eight ints into the closure, so the reference does not
  // depend on the caller's array.
  return [map, orWord3, orWord7](const SRows& r) {
    for (size_t u = 0; u < r.count; ++u)
      for (u32 j = 0; j < 8; ++j) {
        // A unit is eight words. With kQuads, output word 0 comes from source word 3 and output
        // word 3 from source word 4. An OR word of 0 keeps the moved value and 0xFFFF forces all
        // ones.
        u16 v = map[j] < 0 ? 0 : Get<u16>(r.src[0], 8 * u + map[j]);
        if (j == 3) v |= orWord3;
        if (j == 7) v |= orWord7;
        Put<u16>(r.dst[0], 8 * u + j, v);
      }
  };
}

std::vector<SCase> ArrangeCases() {
  std::vector<SCase> out;
  // A case that passes no generator leaves c.generate empty. Only the float form supplies one.
  auto add = [&](std::string name, std::function<CMvOpRecipe*()> build, Reference ref, Generator gen = {}) {
    SCase c;
    c.family = "Arrange";
    c.name = std::move(name);
    c.build = std::move(build);
    c.reference = std::move(ref);
    c.generate = std::move(gen);
    out.push_back(std::move(c));
  };
  for (u32 size : {1u, 2u, 4u})
    add(
        "rgb_to_rgba_" + std::to_string(size), [size] { return fastfb::BuildImportArrangeRecipe(2, size); },
        [size](const SRows& r) {
          // Division drops a partial pixel at the end: 4 units of 1-byte samples are 64 bytes,
          // giving 21 whole pixels, and the last source byte is not read.
          const size_t pixels = size_t(r.count) * 16 / (3 * size);
          for (size_t p = 0; p < pixels; ++p) {
            std::memcpy(r.dst[0] + 4 * size * p, r.src[0] + 3 * size * p, 3 * size);
            // Opaque alpha is 1.0 in a float buffer. The all-ones pattern used for the integer
            // sizes would be a NaN there.
            if (size == 4)
              Put<float>(r.dst[0] + 16 * p, 3, 1.0f);
            else
              std::memset(r.dst[0] + 4 * size * p + 3 * size, 0xFF, size);  // all ones, whatever the depth
          }
        },
        size == 4 ? Generator(FloatBytes) : Generator());
  // Each byte is zero-extended to a word, 0xAB to 0x00AB, so the output is twice as long as the
  // input.
  add("widen_kind6", [] { return fastfb::BuildImportArrangeRecipe(6, 1); }, [](const SRows& r) {
    for (size_t i = 0; i < size_t(r.count) * 16; ++i) Put<u16>(r.dst[0], i, r.src[0][i]);
  });
  for (u32 kind : {15u, 17u})
    add("halves_kind" + std::to_string(kind), [kind] { return fastfb::BuildImportArrangeRecipe(kind, 2); },
        [kind](const SRows& r) {
          // One 8-byte half of every 16-byte unit survives, the lower for kind 15 and the upper
          // for kind 17. The halves are packed without gaps, so the destination advances by 8
          // while the source advances by 16.
          for (size_t u = 0; u < r.count; ++u) std::memcpy(r.dst[0] + 8 * u, r.src[0] + 16 * u + (kind == 15 ? 0 : 8), 8);
        });
  static const int kQuads[8] = {3, 0, 1, 4, 7, 2, 5, 6};
  add("quads_kind19", [] { return fastfb::BuildImportArrangeRecipe(19, 2); }, Words(kQuads, 0, 0));
  // The same word order as kind 19, but words 3 and 7 end as 0xFFFF whatever source words 4 and 6
  // held.
  add("quads_kind20", [] { return fastfb::BuildImportArrangeRecipe(20, 2); }, Words(kQuads, 0xFFFF, 0xFFFF));
  // Source words 3 and 7 are dropped and output words 5 and 6 are zero. Source words 10 to 17
  // become 11, 10, 14, 12, 15, 0, 0, 16.
  static const int kPair[8] = {1, 0, 4, 2, 5, -1, -1, 6};
  add("pair_kind29", [] { return fastfb::BuildImportChromaRecipe(29, 4); }, Words(kPair, 0, 0));
  for (u32 depth : {1u, 4u, 10u})
    for (u32 kind : {4u, 25u}) {
      // Kind 25 is registered once, with depth 4, although its alpha is expected at 10-bit full
      // scale. The eff value below carries that difference into the reference.
      if (kind == 25 && depth != 4) continue;
      const u32 eff = kind == 25 ? 10 : depth;
      add(
          "chroma_kind" + std::to_string(kind) + "_depth" + std::to_string(depth),
          [kind, depth] { return fastfb::BuildImportChromaRecipe(kind, depth); },
          [eff](const SRows& r) {
            const u32 size = eff == 1 ? 1 : 2;
            // The shift gives full scale in each word format: 0xFFFFF >> 4 is 65535 and 0xFFFFF >>
            // 10 is 1023.
            const u32 alpha = eff == 1 ? 255 : 0xFFFFFu >> eff;
            const size_t groups = size_t(r.count) * 16 / (4 * size);
            for (size_t g = 0; g < groups; ++g) {
              u32 s[4];
              for (u32 k = 0; k < 4; ++k) {
                // Only size bytes are copied in, so the rest of the u32 must be zero beforehand.
                // Taking the low bytes this way relies on little-endian order.
                s[k] = 0;
                std::memcpy(&s[k], r.src[0] + (4 * g + k) * size, size);
              }
              // Four samples become two four-channel pixels. The first takes s[0] with s[1] and
              // s[3]. The second takes only s[2], and its two middle channels stay zero.
              const u32 px[8] = {s[0], s[1], s[3], alpha, s[2], 0, 0, alpha};
              for (u32 k = 0; k < 8; ++k) std::memcpy(r.dst[0] + (8 * g + k) * size, &px[k], size);
            }
          });
    }
  return out;
}

// Constructed during static initialisation, which hands the cases over before the test bodies run.
const CRegister kArrange(ArrangeCases());

}  // namespace

TEST(ImportArrange, WorkedValuesAndRefusals) {
  std::unique_ptr<CMvOpRecipe> r(fastfb::BuildImportChromaRecipe(4, 1));
  // The bytes after the first four are zero. Two units cover all 32 source bytes and fill all 64
  // output bytes, though only the first pixel pair is compared.
  alignas(64) u8 src[32] = {16, 128, 235, 120};
  alignas(64) u8 dst[64];
  r->Apply(dst, src, 2);
  EXPECT_EQ(std::vector<u8>(dst, dst + 8), (std::vector<u8>{16, 128, 120, 255, 235, 0, 0, 255}));
  // Kind 26 yields an alpha of 1023 even though the depth argument is 4, as kind 25 does in the
  // table above.
  std::unique_ptr<CMvOpRecipe> ten(fastfb::BuildImportChromaRecipe(26, 4));
  alignas(64) u16 words[16] = {64, 512, 940, 500};
  alignas(64) u16 quads[32];
  ten->Apply(quads, words, 2);
  EXPECT_EQ(std::vector<u16>(quads, quads + 8), (std::vector<u16>{64, 512, 500, 1023, 940, 0, 0, 1023}));
  // An unsupported request yields nullptr. Kind 26 is in this list although the chroma builder
  // accepts it, so the two builders do not take the same kinds.
  for (u32 kind : {0u, 1u, 3u, 5u, 8u, 14u, 26u, 38u}) EXPECT_EQ(fastfb::BuildImportArrangeRecipe(kind, 2), nullptr);
  EXPECT_EQ(fastfb::BuildImportArrangeRecipe(2, 3), nullptr);
  EXPECT_EQ(fastfb::BuildImportChromaRecipe(4, 2), nullptr);
  EXPECT_EQ(fastfb::BuildImportChromaRecipe(4, 3), nullptr);
  EXPECT_EQ(fastfb::BuildImportChromaRecipe(5, 1), nullptr);
}
