// Copies, fills, masked sets and inversions.
#include <gtest/gtest.h>

#include "kernel_harness.h"
#include "tinctor/framebuffer/RecipeBuilders.h"

using namespace kernel_test;

namespace {

// Sixteen different values, so a byte written to the wrong position within a block changes the
// result.
const u8 kPattern[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const u8 kKeepRgb[16] = {255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0};
const u8 kAlpha255[16] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
// Marks are given per byte, but both bytes of each 16-bit pair agree, so one table serves 8-bit
// and 16-bit samples and the reference need only look at a sample's first byte.
const u8 kInvert[16] = {255, 255, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255};
// Whole f32 lanes: lanes 0 and 2.
const u8 kInvertFloat[16] = {255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0};

// n counts bytes, so n / 4 floats are written. Values run from -2 to 2, which takes the inversion
// outside 0..1 as well: -2 becomes 3, with no clamping expected.
void FloatBytes(u8* p, size_t n, std::mt19937& rng) {
  std::uniform_real_distribution<float> d(-2.0f, 2.0f);
  for (size_t i = 0; i < n / 4; ++i) Put<float>(p, i, d(rng));
}

std::vector<SCase> CopyCases() {
  std::vector<SCase> out;
  struct {
    bool srcAligned, dstAligned;
    u32 tail;
    const char* name;
  } forms[] = {{true, true, 0, "aligned"},
               {false, true, 0, "unaligned_source"},
               {true, true, 3, "tail3"},
               {true, false, 5, "unaligned_destination"},
               {false, false, 7, "unaligned_both"}};
  for (const auto& f : forms) {
    SCase c;
    c.family = "Copy";
    c.name = f.name;
    // Captures f by value because the lambda is stored in the returned cases and outlives the
    // local forms table.
    c.build = [f] { return fastfb::BuildCopyRecipe(f.srcAligned, f.dstAligned, f.tail); };
    c.inPlace = f.srcAligned && f.dstAligned && f.tail == 0;
    const u32 tail = f.tail;
    // The row count is in 16-byte blocks and the tail in extra bytes: count 2 with tail 3 moves 35
    // bytes. memmove also allows source and destination to be the same row.
    c.reference = [tail](const SRows& r) { std::memmove(r.dst[0], r.src[0], size_t(r.count) * 16 + tail); };
    out.push_back(std::move(c));
  }
  SCase dup;
  dup.family = "Copy";
  dup.name = "duplicate";
  dup.build = [] { return fastfb::BuildDuplicateRecipe(); };
  dup.dstRows = 2;
  dup.dstArray = true;
  dup.reference = [](const SRows& r) {
    for (int i = 0; i < 2; ++i) std::memcpy(r.dst[i], r.src[0], size_t(r.count) * 16);
  };
  out.push_back(std::move(dup));
  return out;
}

std::vector<SCase> FillCases() {
  std::vector<SCase> out;
  SCase fill;
  fill.family = "Fill";
  fill.name = "pattern";
  fill.build = [] { return fastfb::BuildFillRecipe(kPattern, nullptr); };
  fill.reference = [](const SRows& r) {
    for (size_t i = 0; i < size_t(r.count) * 16; ++i) r.dst[0][i] = kPattern[i % 16];
  };
  out.push_back(std::move(fill));
  SCase set;
  set.family = "Fill";
  set.name = "masked_alpha";
  set.build = [] { return fastfb::BuildFillRecipe(kKeepRgb, kAlpha255); };
  set.inPlace = true;
  set.reference = [](const SRows& r) {
    // Keep mask first, then OR: a source byte of 0x12 stays 0x12 at position 0, but at position 3
    // it is cleared and becomes 255.
    for (size_t i = 0; i < size_t(r.count) * 16; ++i)
      r.dst[0][i] = u8((r.src[0][i] & kKeepRgb[i % 16]) | kAlpha255[i % 16]);
  };
  out.push_back(std::move(set));
  for (u32 depth : {1u, 4u, 10u, 2u}) {
    SCase c;
    c.family = "Invert";
    c.name = "depth" + std::to_string(depth);
    c.build = [depth] { return fastfb::BuildInvertRecipe(depth, depth == 2 ? kInvertFloat : kInvert); };
    c.inPlace = true;
    if (depth == 2) c.generate = FloatBytes;
    c.reference = [depth](const SRows& r) {
      const size_t n = size_t(r.count) * 16;
      if (depth == 2) {
        for (size_t i = 0; i < n / 4; ++i) {
          const bool marked = kInvertFloat[(i * 4) % 16] != 0;
          Put<float>(r.dst[0], i, marked ? 1.0f - Get<float>(r.src[0], i) : Get<float>(r.src[0], i));
        }
        return;
      }
      // Shifting 20 one-bits right by the depth gives 65535 for depth 4 and 1023 for depth 10.
      const u32 max = depth == 1 ? 255 : 0xFFFFFu >> depth;
      const u32 size = depth == 1 ? 1 : 2;
      for (size_t i = 0; i < n / size; ++i) {
        // Cleared first because the copy below fills only one or two of its four bytes.
        u32 x = 0;
        std::memcpy(&x, r.src[0] + i * size, size);
        const bool marked = kInvert[(i * size) % 16] != 0;
        // At depth 10 a sample of 5 becomes 1018. Bits above the maximum pass through unchanged,
        // so 0xFC05 becomes 0xFFFA.
        const u32 y = marked ? x ^ max : x;  // max - x for samples up to max
        std::memcpy(r.dst[0] + i * size, &y, size);
      }
    };
    out.push_back(std::move(c));
  }
  return out;
}

// Namespace-scope objects, so the case lists are built during static initialisation, before main.
const CRegister kCopies(CopyCases());
const CRegister kFills(FillCases());

}  // namespace

// Count 0 is allowed for the unaligned forms: only the tail moves.
TEST(CopyRecipe, CountZeroCopiesTheTailOnly) {
  for (const auto& p : Profiles()) {
    CInjectedFeatures inject(p);
    for (bool dstAligned : {true, false}) {
      std::unique_ptr<CMvOpRecipe> r(fastfb::BuildCopyRecipe(false, dstAligned, 5));
      if (!Runnable(r->kernel)) continue;
      u8 src[32], dst[32];
      // The 0xEE background exposes any write outside the five tail bytes.
      for (int i = 0; i < 32; ++i) src[i] = u8(i + 1), dst[i] = 0xEE;
      r->Apply(dst + 3, src + 1, 0);
      // Bytes 3 to 7 hold the tail: dst[3] comes from src[1], which is 2, hence i - 1.
      for (int i = 0; i < 32; ++i) EXPECT_EQ(dst[i], (i >= 3 && i < 8) ? u8(i - 1) : 0xEE) << i << " " << p.name;
    }
  }
}

// The unaligned-destination form is safe with any source: the recipe says
// so when the source is not aligned.
TEST(CopyRecipe, UnalignedDestinationTakesAnySource) {
  std::unique_ptr<CMvOpRecipe> r(fastfb::BuildCopyRecipe(false, false, 0));
  EXPECT_TRUE(r->unalignedOutput);
  EXPECT_TRUE(r->unalignedInput);
  std::unique_ptr<CMvOpRecipe> aligned(fastfb::BuildCopyRecipe(true, false, 0));
  EXPECT_TRUE(aligned->unalignedOutput);
  EXPECT_FALSE(aligned->unalignedInput);
}
