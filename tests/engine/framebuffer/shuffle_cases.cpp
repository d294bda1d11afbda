// Swizzles and byte swaps: the permutations of the order table and the byte
// reversals, checked as plain byte moves.
#include "kernel_harness.h"
#include "tinctor/framebuffer/RecipeBuilders.h"

using namespace kernel_test;

namespace {

// The order table's rows for codes 2..24: destination lane j takes source
// lane t_j.
const u32 kLanes[23][4] = {
    {1, 0, 2, 3}, {0, 2, 1, 3}, {2, 0, 1, 3}, {1, 2, 0, 3}, {2, 1, 0, 3}, {0, 1, 3, 2}, {1, 0, 3, 2}, {0, 3, 1, 2},
    {3, 0, 1, 2}, {1, 3, 0, 2}, {3, 1, 0, 2}, {0, 2, 3, 1}, {2, 0, 3, 1}, {0, 3, 2, 1}, {3, 0, 2, 1}, {2, 3, 0, 1},
    {3, 2, 0, 1}, {1, 2, 3, 0}, {2, 1, 3, 0}, {1, 3, 2, 0}, {3, 1, 2, 0}, {2, 3, 1, 0}, {3, 2, 1, 0},
};

// Makes 23 * 4 = 92 cases. Order 1, the identity, has no row in kLanes and no case.
std::vector<SCase> SwizzleCases() {
  std::vector<SCase> out;
  for (u32 order = 2; order <= 24; ++order)
    for (u32 depth : {1u, 4u, 3u, 2u}) {
      // Depths 3 and 4 both have two-byte samples, so a pixel takes 4, 8 or 16 bytes and divides a
      // 16-byte unit evenly.
      const u32 sample = depth == 1 ? 1 : depth == 2 ? 4 : 2;
      SCase c;
      c.family = "Swizzle";
      c.name = "order" + std::to_string(order) + "_depth" + std::to_string(depth);
      c.build = [order, depth] { return fastfb::BuildSwizzleRecipe(order, depth); };
      c.pixelBytes = 4 * sample;
      c.inPlace = true;
      c.reference = [order, sample](const SRows& r) {
        // The table begins at order 2: order 6 reads row 4, lanes 2 1 0 3, and so exchanges the
        // first and third samples. src and dst must not overlap here, or a sample would be
        // overwritten before a later lane reads it.
        const u32* t = kLanes[order - 2];
        for (size_t px = 0; px < size_t(r.count) * 16 / (4 * sample); ++px)
          for (u32 j = 0; j < 4; ++j)
            std::memcpy(r.dst[0] + px * 4 * sample + j * sample, r.src[0] + px * 4 * sample + t[j] * sample, sample);
      };
      out.push_back(std::move(c));
    }
  return out;
}

std::vector<SCase> ByteSwapCases() {
  std::vector<SCase> out;
  for (u32 kind : {2u, 4u, 5u}) {
    // Kinds 2 and 4 equal their width in bytes, but kind 5 reverses eight.
    const u32 width = kind == 5 ? 8 : kind;
    SCase c;
    c.family = "ByteSwap";
    c.name = "kind" + std::to_string(kind);
    c.build = [kind] { return fastfb::BuildByteSwapRecipe(kind); };
    c.inPlace = true;
    c.reference = [width](const SRows& r) {
      for (size_t u = 0; u < size_t(r.count) * 16; u += width)
        for (u32 b = 0; b < width; ++b) r.dst[0][u + b] = r.src[0][u + width - 1 - b];
    };
    out.push_back(std::move(c));
  }
  return out;
}

const CRegister kSwizzles(SwizzleCases());
const CRegister kSwaps(ByteSwapCases());

}  // namespace
