// Interleaving planes, deinterleaving packed pixels and extracting one lane.
#include <gtest/gtest.h>

#include "kernel_harness.h"
#include "tinctor/framebuffer/RecipeBuilders.h"

using namespace kernel_test;

namespace {

u32 SizeOf(u32 depth) { return depth == 1 ? 1 : depth == 2 ? 4 : 2; }

std::vector<SCase> PlaneCases() {
  std::vector<SCase> out;
  for (u32 depth : {1u, 4u, 3u, 2u}) {
    const u32 size = SizeOf(depth);
    for (bool fixed : {false, true}) {
      SCase c;
      c.family = "Interleave";
      c.name = "depth" + std::to_string(depth) + (fixed ? "_fixed_fourth" : "");
      c.build = [depth, fixed] { return fastfb::BuildInterleaveRecipe(depth, fixed); };
      c.srcRows = 4;
      c.srcArray = true;
      c.pixelBytes = size;
      c.reference = [size, fixed](const SRows& r) {
        // Counts are in 16-byte units per plane: 8 units of 2-byte samples make n = 64, with
        // perUnit = 8.
        const size_t n = size_t(r.count) * 16 / size, perUnit = 16 / size;
        for (size_t i = 0; i < n; ++i)
          for (u32 k = 0; k < 4; ++k) {
            // A fixed fourth plane is one 16-byte unit used over and over, so with 2-byte samples
            // i = 9 reads sample 1.
            const size_t from = (k == 3 && fixed) ? i % perUnit : i;
            std::memcpy(r.dst[0] + (4 * i + k) * size, r.src[k] + from * size, size);
          }
      };
      out.push_back(std::move(c));
    }
    // With drop the fourth lane is discarded: the reference writes rows 0 to 2 and leaves row 3
    // alone, though four rows are still requested.
    for (bool drop : {false, true}) {
      SCase c;
      c.family = "Deinterleave";
      c.name = "depth" + std::to_string(depth) + (drop ? "_three" : "_four");
      c.build = [depth, drop] { return fastfb::BuildDeinterleaveRecipe(depth, drop); };
      c.dstRows = 4;
      c.dstArray = true;
      c.pixelBytes = 4 * size;
      c.reference = [size, drop](const SRows& r) {
        // Here the count covers packed pixels of four samples each, so 4 units of 2-byte samples
        // hold 8 pixels.
        const size_t n = size_t(r.count) * 16 / (4 * size);
        for (size_t i = 0; i < n; ++i)
          for (u32 k = 0; k < (drop ? 3u : 4u); ++k) std::memcpy(r.dst[k] + i * size, r.src[0] + (4 * i + k) * size, size);
      };
      out.push_back(std::move(c));
    }
    for (u32 channel : {0u, 1u, 2u, 3u, 7u}) {
      // Channel 7 is tried with 4-byte samples alone, where a channel above 3 is expected to give
      // lane 0; the test below has the integer depths refuse such a channel.
      if (channel > 3 && size != 4) continue;
      SCase c;
      c.family = "Extract";
      c.name = "depth" + std::to_string(depth) + "_channel" + std::to_string(channel);
      c.build = [depth, channel] { return fastfb::BuildExtractChannelRecipe(depth, channel); };
      c.pixelBytes = 4 * size;
      const u32 lane = channel > 3 ? 0 : channel;
      c.reference = [size, lane](const SRows& r) {
        const size_t n = size_t(r.count) * 16 / (4 * size);
        for (size_t i = 0; i < n; ++i) std::memcpy(r.dst[0] + i * size, r.src[0] + (4 * i + lane) * size, size);
      };
      out.push_back(std::move(c));
    }
  }
  return out;
}

const CRegister kPlanes(PlaneCases());

}  // namespace

TEST(ExtractChannelRecipe, AnIntegerChannelAboveThreeIsRefused) {
  for (u32 depth : {1u, 4u, 3u}) EXPECT_EQ(fastfb::BuildExtractChannelRecipe(depth, 4), nullptr) << depth;
  // Depth 2 differs: channel 4 yields a recipe, in line with the lane 0 rule of the cases above.
  std::unique_ptr<CMvOpRecipe> f(fastfb::BuildExtractChannelRecipe(2, 4));
  EXPECT_TRUE(f);
}
