/*
 * Checks constant fills, plane clears, row copies and sample inversion against values worked out
 * in the tests. Most buffer tests allocate, preset every byte to a marker, run one call and read
 * memory back, so a lane that was missed and a lane wrongly touched both show. The kernel tests
 * skip the buffer: they build a recipe, call Apply with a count of 16-byte units and compare the
 * output. Recipes come back as owning raw pointers, so each is held in a unique_ptr or deleted by
 * hand. A buffer must be allocated before a fill with a nonzero mask can succeed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "fastfb_test_util.h"
#include "tinctor/framebuffer/HalfFloat.h"
#include "tinctor/framebuffer/RecipeBuilders.h"

using Buffer = CMvFastFrameBuffer;
using fastfb_test::Row;

namespace {
// Zero-extends a sample of 1, 2 or 4 bytes, so every depth compares as one u32. The bytes land in
// the low end of v on a little-endian machine; more than 4 would overrun it.
u32 Load(const u8* p, u32 bytes) {
  u32 v = 0;
  std::memcpy(&v, p, bytes);
  return v;
}
// Float samples are compared by bit pattern, which demands an exact result instead of a close one.
u32 FloatBits(float f) {
  u32 b;
  std::memcpy(&b, &f, 4);
  return b;
}
}  // namespace

// Mask 8 is bit 3, the alpha channel, which order 6 keeps in byte 3 of each pixel. 0.5 * 255 =
// 127.5 is truncated to 127, not rounded to 128. The loop runs over the whole stride, so the
// padding must show the same pattern.
TEST(Fill, AlphaOfPackedBgra8) {
  Buffer b(7, 3, false, 1, 1, 6, false, false);
  ASSERT_TRUE(b.Allocate());
  for (u32 y = 0; y < 3; ++y) std::memset(Row(b, 0, y), 9, b.GetLineStride());
  ASSERT_TRUE(b.FillChannels(8, 0, 0, 0, 0.5f));
  for (u32 y = 0; y < 3; ++y)
    for (u32 i = 0; i < b.GetLineStride(); ++i) ASSERT_EQ(Row(b, 0, y)[i], i % 4 == 3 ? 127 : 9) << i;
}

TEST(Fill, ChannelsLandInTheirLanesAtEveryDepth) {
  // 1.5 and -1.0 lie outside 0 to 1 on purpose: integer depths clamp them to the largest value and
  // 0, while depths 2 and 3 store them as they are.
  const float values[4] = {0.25f, 0.5f, 1.5f, -1.0f};
  struct {
    u32 depth, order, mask;
  } cases[] = {
      {1, 1, 15}, {1, 6, 5},  {1, 24, 2}, {2, 1, 15}, {2, 10, 9}, {3, 6, 15},
      {3, 1, 6},  {4, 6, 15}, {10, 1, 3}, {11, 19, 12},
  };
  for (const auto& c : cases) {
    for (bool planar : {false, true}) {
      Buffer b(9, 2, planar, c.depth, 1, c.order, false, false);
      ASSERT_TRUE(b.Allocate());
      for (u32 p = 0; p < b.GetPlaneCount(); ++p) std::memset(b.GetPlaneData(p), 0x5A, b.GetPlaneBytes());
      ASSERT_TRUE(b.FillChannels(c.mask, values[0], values[1], values[2], values[3]));
      u32 lanes[4];
      // lanes[k] is the position of canonical channel k within a packed pixel. The mask and the
      // values are in canonical order whatever the buffer's order is.
      Buffer::GetOrderLanes(c.order, lanes);
      const u32 bytes = b.GetBytesPerSample();
      const u32 filler = bytes == 1 ? 0x5A : bytes == 2 ? 0x5A5A : 0x5A5A5A5A;
      for (u32 k = 0; k < 4; ++k) {
        const float v = values[k];
        const float clamped = v > 0 ? (v < 1 ? v : 1) : 0;
        // Integer samples are the clamped value times the depth's maximum, truncated: 0.25 at
        // depth 1 is 63.75, stored as 63.
        u32 expected = c.depth == 2   ? FloatBits(v)
                       : c.depth == 3 ? fastfb::FloatToHalfFlushed(v)
                                      : u32(double(clamped) * Buffer::MaxSampleValue(c.depth));
        // A channel left out of the mask must still hold the 0x5A preset, repeated over the
        // sample's width.
        if (!(c.mask & (1u << k))) expected = filler;
        // Planar: plane k holds canonical channel k; packed: its lane.
        for (u32 y = 0; y < 2; ++y)
          for (u32 x = 0; x < 9; ++x) {
            const u8* at = planar ? Row(b, k, y) + x * bytes : Row(b, 0, y) + (4 * x + lanes[k]) * bytes;
            ASSERT_EQ(Load(at, bytes), expected) << c.depth << " order " << c.order << " planar " << planar << " k "
                                                 << k << " x " << x;
          }
      }
    }
  }
}

TEST(Fill, PackedFillsTheWholePlaneIncludingPadding) {
  Buffer b(5, 2, false, 1, 1, 1, false, false);  // 20 of 64 bytes used
  ASSERT_TRUE(b.Allocate());
  ASSERT_TRUE(b.FillChannels(15, 1, 0, 0, 1));
  for (u32 i = 0; i < b.GetPlaneBytes(); ++i) EXPECT_EQ(b.GetPlaneData(0)[i], i % 4 == 0 || i % 4 == 3 ? 255 : 0);
}

// An empty mask succeeds even without storage because there is nothing to write; any selected
// channel needs allocated planes.
TEST(Fill, NothingSelectedOrNothingAllocated) {
  Buffer described(4, 4, false, 1, 1, 1, false, false);
  EXPECT_TRUE(described.FillChannels(0, 1, 1, 1, 1));
  EXPECT_FALSE(described.FillChannels(1, 1, 1, 1, 1));
  EXPECT_FALSE(described.ClearToDefault());
}

// Deferral applies to the packed fill only: it adds one recipe and leaves the pixels at 7. The
// planar fill runs at once and creates no recipe list, so its first sample is already 255.
TEST(Fill, DeferredPackedRecordsPlanarFills) {
  Buffer packed(4, 4, false, 1, 1, 1, false, false);
  ASSERT_TRUE(packed.Allocate());
  std::memset(packed.GetPlaneData(0), 7, packed.GetPlaneBytes());
  packed.SetDeferred(true, nullptr);
  ASSERT_TRUE(packed.FillChannels(1, 1, 0, 0, 0));
  ASSERT_TRUE(packed.GetRecipes());
  EXPECT_EQ(packed.GetRecipes()->GetCount(), 1u);
  EXPECT_EQ(packed.GetPlaneData(0)[0], 7);  // recorded, not run

  Buffer planar(4, 4, true, 1, 1, 1, false, false);
  ASSERT_TRUE(planar.Allocate());
  planar.SetDeferred(true, nullptr);
  ASSERT_TRUE(planar.FillChannels(1, 1, 0, 0, 0));
  EXPECT_EQ(planar.GetRecipes(), nullptr);
  EXPECT_EQ(planar.GetPlaneData(0)[0], 255);
}

// The default depends on the layout: layout 1 clears to opaque black, layout 13 sets its second
// channel to 255 and layout 17 its first. Only the first GetChannelCount() entries of expected are
// read.
TEST(Fill, ClearToDefault) {
  struct {
    u32 layout, order;
    bool planar;
    u32 expected[4];
  } cases[] = {
      {1, 1, false, {0, 0, 0, 255}}, {6, 25, true, {0, 0, 0, 0}}, {13, 31, true, {0, 255, 0, 0}},
      {15, 33, true, {0, 0, 0, 0}},  {17, 33, true, {255, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Buffer b(4, 2, c.planar, 1, c.layout, c.order, false, false);
    ASSERT_TRUE(b.Allocate());
    for (u32 p = 0; p < b.GetPlaneCount(); ++p) std::memset(b.GetPlaneData(p), 0x33, b.GetPlaneBytes());
    ASSERT_TRUE(b.ClearToDefault());
    for (u32 k = 0; k < b.GetChannelCount(); ++k) {
      const u8* at = c.planar ? b.GetPlaneData(k) : b.GetPlaneData(0) + k;
      EXPECT_EQ(*at, c.expected[k]) << c.layout << " " << k;
    }
  }
}

TEST(Fill, BuildFillRecipesGivesOnePerSelectedPlane) {
  Buffer planar(4, 4, true, 2, 1, 1, false, false);
  CMvOpRecipe* recipes[4];
  // Mask 10 is binary 1010, so planes 1 and 3 get a recipe. The array starts uninitialised, and
  // the call must write null for the planes left out, or the delete loop below would free garbage.
  planar.BuildFillRecipes(recipes, 10, 0, 0.5f, 0, 1);
  EXPECT_EQ(recipes[0], nullptr);
  EXPECT_EQ(recipes[2], nullptr);
  ASSERT_NE(recipes[1], nullptr);
  ASSERT_NE(recipes[3], nullptr);
  EXPECT_TRUE(recipes[1]->inPlace);
  float v[4];
  std::memcpy(v, recipes[3]->parameters->slot[0], 16);
  for (float x : v) EXPECT_EQ(x, 1.0f);
  for (auto* r : recipes) delete r;

  Buffer packed(4, 4, false, 1, 1, 1, false, false);
  packed.BuildFillRecipes(recipes, 15, 0, 0, 0, 0);
  ASSERT_NE(recipes[0], nullptr);
  EXPECT_TRUE(recipes[0]->inPlace);  // all four channels: the plain fill
  delete recipes[0];
  // Mask 7 leaves alpha alone, so the recipe has to read the old pixels. Slot 0 then holds the
  // keep mask, 0xFF on each alpha byte, where the plain fill above holds the value pattern itself.
  packed.BuildFillRecipes(recipes, 7, 0, 0, 0, 0);
  ASSERT_NE(recipes[0], nullptr);
  EXPECT_FALSE(recipes[0]->inPlace);  // masked set
  u8 keep[16];
  std::memcpy(keep, recipes[0]->parameters->slot[0], 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(keep[i], i % 4 == 3 ? 0xFF : 0x00);
  delete recipes[0];
}

// A nonzero tail selects an unaligned form even when both pointers are aligned, as in the third
// case. The second case has count 0 and copies its 5 tail bytes alone.
TEST(CopyKernels, TailsAndForms) {
  struct {
    bool srcAligned, dstAligned;
    u32 tail, count;
    bool unalignedIn, unalignedOut;
  } cases[] = {
      {true, true, 0, 8, false, false}, {false, true, 5, 0, true, false},  {true, true, 3, 8, true, false},
      {true, false, 3, 8, false, true}, {true, false, 0, 4, false, true},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CMvOpRecipe> r(fastfb::BuildCopyRecipe(c.srcAligned, c.dstAligned, c.tail));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->isCopy);
    EXPECT_EQ(bool(r->unalignedInput), c.unalignedIn);
    EXPECT_EQ(bool(r->unalignedOutput), c.unalignedOut);
    alignas(64) u8 src[256], dst[256];
    // Starting at 1 keeps the byte just past each copied range nonzero, so copying one byte too
    // many would break the d[n] == 0 check.
    for (int i = 0; i < 256; ++i) src[i] = u8(i + 1);
    std::memset(dst, 0, sizeof dst);
    const u32 offset = c.srcAligned ? 0 : 3;
    r->Apply(dst + (c.dstAligned ? 0 : 5), src + offset, c.count);
    const u32 n = c.count * 16 + (c.unalignedIn || c.unalignedOut ? c.tail : 0);
    u8* d = dst + (c.dstAligned ? 0 : 5);
    EXPECT_EQ(std::memcmp(d, src + offset, n), 0);
    EXPECT_EQ(d[n], 0) << "copies " << n << " bytes exactly";
  }
  // Source and destination may be the same row; the copy must leave it unchanged.
  std::unique_ptr<CMvOpRecipe> same(fastfb::BuildCopyRecipe(true, true, 0));
  alignas(64) u8 row[64];
  for (int i = 0; i < 64; ++i) row[i] = u8(i);
  same->Apply(row, row, 4);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(row[i], i);
}

TEST(CopyKernels, DuplicateWritesBothRows) {
  std::unique_ptr<CMvOpRecipe> r(fastfb::BuildDuplicateRecipe());
  alignas(64) u8 src[64], a[64], b[64];
  for (int i = 0; i < 64; ++i) src[i] = u8(200 - i);
  // The duplicate recipe takes an array of two row pointers as its destination, not pixel memory.
  void* rows[2] = {a, b};
  r->Apply(rows, src, 4);
  EXPECT_EQ(std::memcmp(a, src, 64), 0);
  EXPECT_EQ(std::memcmp(b, src, 64), 0);
  EXPECT_EQ(src[0], 200);
}

TEST(FillKernels, FillMaskedSetAndInvert) {
  // Pattern of two floats 1.0 and two zeros, repeated.
  const float pattern[4] = {1, 1, 0, 0};
  // Null values select the plain fill, which reads no source, so Apply can take a null input.
  std::unique_ptr<CMvOpRecipe> fill(fastfb::BuildFillRecipe(reinterpret_cast<const u8*>(pattern), nullptr));
  alignas(64) float row[32];
  fill->Apply(row, nullptr, 8);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(row[i], pattern[i % 4]);

  u8 keep[16], values[16] = {};
  for (int i = 0; i < 16; ++i) keep[i] = i % 4 == 3 ? 0 : 0xFF;
  for (int i = 3; i < 16; i += 4) values[i] = 0xFF;
  // The masked set gives (source & keep) | values per byte: every fourth byte becomes 255 and the
  // others pass through.
  std::unique_ptr<CMvOpRecipe> set(fastfb::BuildFillRecipe(keep, values));
  alignas(64) u8 px[64], out[64];
  for (int i = 0; i < 64; ++i) px[i] = u8(i * 3);
  set->Apply(out, px, 4);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i], i % 4 == 3 ? 255 : u8(i * 3));

  struct {
    u32 depth;
    u32 in, out;
  } inverts[] = {{1, 0, 255}, {1, 200, 55}, {10, 0, 1023}, {10, 1000, 23}, {4, 1, 65534},
                 {2, FloatBits(0.25f), FloatBits(0.75f)}, {2, FloatBits(1.5f), FloatBits(-0.5f)}};
  // Integers invert as maximum minus value, so 1000 at depth 10 gives 1023 - 1000 = 23. Floats
  // invert as 1 - v without clamping, so 1.5 gives -0.5.
  for (const auto& c : inverts) {
    const u32 bytes = Buffer::BytesPerSample(c.depth);
    u8 mask[16];
    // Every other sample inverted; the rest pass bit for bit.
    for (u32 i = 0; i < 16; ++i) mask[i] = (i / bytes) % 2 == 0 ? 0xFF : 0;
    std::unique_ptr<CMvOpRecipe> inv(fastfb::BuildInvertRecipe(c.depth, mask));
    alignas(64) u8 src[128], dst[128];
    for (u32 i = 0; i < 128; i += bytes) std::memcpy(src + i, &c.in, bytes);
    // One round of inputUnits is the smallest count the kernel takes, and it must fit the 128-byte
    // arrays, which hold eight units.
    inv->Apply(dst, src, inv->inputUnits);
    for (u32 i = 0; i < inv->inputUnits * 16; i += bytes)
      EXPECT_EQ(Load(dst + i, bytes), (i / bytes) % 2 == 0 ? c.out : c.in) << c.depth << " " << c.in;
  }
}

TEST(Fill, FillU32AnyCount) {
  // Counts on both sides of 32 exercise a remainder after whole blocks, and 0 must write nothing.
  // The guard words at each end catch a write outside the range.
  for (u64 count : {0u, 1u, 31u, 32u, 33u, 100u}) {
    std::vector<u32> v(count + 2, 7);
    Buffer::FillU32(v.data() + 1, 0xDEADBEEF, count);
    EXPECT_EQ(v[0], 7u);
    EXPECT_EQ(v[count + 1], 7u);
    for (u64 i = 1; i <= count; ++i) ASSERT_EQ(v[i], 0xDEADBEEFu);
  }
}
