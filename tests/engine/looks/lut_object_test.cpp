// The LUT object: allocation limits, domain scales, sampling, resampling,
// curve extraction, digests and copies.
#include <cmath>
#include <limits>
#include <memory>

#include "lut_test_support.h"

using Tinctor::CMv3DLUT;

namespace {

// An n-node cube holding f(x, y, z) at the nodes (domain 0..1).
template <class Fn>
void FillCube(CMv3DLUT& lut, uint32_t n, Fn f) {
  // A failed ASSERT returns from this helper only. The calling test goes on, with an empty LUT. At
  // least two nodes are needed, as the coordinates divide by n - 1.
  ASSERT_TRUE(lut.Allocate(n, true));
  for (uint32_t b = 0; b < n; ++b)
    for (uint32_t g = 0; g < n; ++g)
      for (uint32_t r = 0; r < n; ++r) {
        // Red runs fastest, then green, then blue, with four floats per node. The other index sums
        // in these tests rely on this order.
        float* e = lut.data + (r + g * n + b * n * n) * 4;
        f(float(r) / float(n - 1), float(g) / float(n - 1), float(b) / float(n - 1), e);
        e[3] = 1.0f;
      }
}

void Identity(float x, float y, float z, float* e) {
  e[0] = x;
  e[1] = y;
  e[2] = z;
}

TEST(LutObject, AllocateLimits) {
  struct Case {
    uint32_t size;
    bool cube;
    bool ok;
    uint32_t bytes;
  };
  // The limits are 256 nodes per axis for a cube and 65536 for a table, and one more is refused.
  // At 16 bytes a node the largest cube takes 256 * 256 * 256 * 16 = 268435456 bytes.
  const Case cases[] = {
      {257, true, false, 0}, {65537, false, false, 0}, {256, true, true, 268435456u},
      {65536, false, true, 1048576u}, {33, true, true, 33 * 33 * 33 * 16},
  };
  for (const Case& c : cases) {
    CMv3DLUT lut;
    EXPECT_EQ(lut.Allocate(c.size, c.cube), c.ok) << c.size;
    if (c.ok) {
      EXPECT_EQ(lut.GetDataSize(), c.bytes);
      EXPECT_TRUE(Tinctor::IsAligned16(lut.data));
      // The stride counts floats, not bytes, and is 0 for a table, which has no rows.
      EXPECT_EQ(lut.rowStride, c.cube ? c.size * 4 : 0);
    } else {
      EXPECT_EQ(lut.size, 0u);
    }
  }
}

TEST(LutObject, FreshLutIsEmptyAndLeavesColours) {
  CMv3DLUT lut;
  EXPECT_EQ(lut.size, 0u);
  EXPECT_EQ(lut.GetDigest(), nullptr);
  float rgb[3] = {0.3f, 0.4f, 0.5f};
  lut.Apply(rgb);
  EXPECT_FLOAT_EQ(rgb[0], 0.3f);
  // One node cannot be sampled: the colour stays.
  ASSERT_TRUE(lut.Allocate(1, true));
  // A value far from the colour, so any use of the single node would show.
  lut.data[0] = 9.0f;
  lut.Apply(rgb);
  EXPECT_FLOAT_EQ(rgb[0], 0.3f);
}

TEST(LutObject, DomainScales) {
  CMv3DLUT lut;
  ASSERT_TRUE(lut.Allocate(33, true));
  lut.SetDomain(0.0f, 1.0f);
  // 33 nodes have 32 steps, so a domain of width 1 is scaled by 32.
  EXPECT_FLOAT_EQ(lut.indexScale[0], 32.0f);
  // Scale and offset aim at texel centres: 0 maps to 0.5/33 and 1 to 32.5/33, so filtering at the
  // ends never blends past the edge.
  EXPECT_NEAR(lut.textureScale[1], 32.0 / 33.0, 1e-6);
  EXPECT_NEAR(lut.textureOffset[2], 0.5 / 33.0, 1e-7);
  const float mn[4] = {0.5f, 0, 0, 0}, mx[4] = {0.50005f, 2, 1, 1};
  lut.SetDomain(mn, mx);
  // The domain is only 0.00005 wide, which would give 640000. The width is held to at least
  // 0.0001, hence 32 / 0.0001 = 320000, and a domain of zero width cannot divide by zero.
  EXPECT_FLOAT_EQ(lut.indexScale[0], 320000.0f);
  EXPECT_FLOAT_EQ(lut.indexScale[1], 16.0f);
}

TEST(LutObject, SampleClampsAndExtrapolates) {
  CMv3DLUT lut;
  // Red stores 2x + 1 on nodes 0.25 apart, so the expected red for an input x inside the domain is
  // 2x + 1. At 0.5 that is 2.
  FillCube(lut, 5, [](float x, float y, float z, float* e) { Identity(2 * x + 1, y, z, e); });
  struct Case {
    float in, out;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {0.5f, 2.0f},    {1.5f, 3.0f},  // above the maximum: the last node
      {-3.0f, 1.0f},                   // far below: the first node
      {-0.125f, 0.75f},                // half a step below: extrapolated
      {-0.25f, 1.0f},                  // a whole step below: clamped
      {1e30f, 3.0f},   {-1e30f, 1.0f}, {inf, 3.0f}, {-inf, 1.0f}, {nan, 1.0f},
  };
  for (const Case& c : cases) {
    // Green and blue sit on nodes 1 and 3. They must come through unchanged, however far out red
    // is.
    float rgb[3] = {c.in, 0.25f, 0.75f};
    lut.Sample(rgb);
    EXPECT_FLOAT_EQ(rgb[0], c.out) << c.in;
    EXPECT_FLOAT_EQ(rgb[1], 0.25f);
    EXPECT_FLOAT_EQ(rgb[2], 0.75f);
  }
}

TEST(LutObject, TableMapsEachChannelThroughItsColumn) {
  CMv3DLUT lut;
  ASSERT_TRUE(lut.Allocate(3, false));
  // Each column is one channel's curve. Red at 0.25 lies halfway between nodes 0 and 1 and gives
  // 0.5, green at 0.5 hits node 1 and gives 11, and blue at 1 hits the last node and gives 22.
  const float cols[3][4] = {{0, 10, 20, 1}, {1, 11, 21, 1}, {2, 12, 22, 1}};
  std::memcpy(lut.data, cols, sizeof cols);
  float rgb[3] = {0.25f, 0.5f, 1.0f};
  lut.Apply(rgb);
  EXPECT_FLOAT_EQ(rgb[0], 0.5f);
  EXPECT_FLOAT_EQ(rgb[1], 11.0f);
  EXPECT_FLOAT_EQ(rgb[2], 22.0f);
}

TEST(LutObject, SubLutRunsFirst) {
  CMv3DLUT lut;
  FillCube(lut, 3, Identity);
  auto* shaper = new CMv3DLUT;
  ASSERT_TRUE(shaper->Allocate(2, false));
  const float e[2][4] = {{0.5f, 0, 0, 1}, {1, 0.5f, 1, 1}};
  std::memcpy(shaper->data, e, sizeof e);
  // The LUT takes over the shaper made with new, so the test does not delete it.
  ASSERT_TRUE(lut.SetSubLUT(shaper));
  float rgb[3] = {0.0f, 1.0f, 0.5f};
  lut.Apply(rgb);
  EXPECT_FLOAT_EQ(rgb[0], 0.5f);
  EXPECT_FLOAT_EQ(rgb[1], 0.5f);
  EXPECT_FLOAT_EQ(rgb[2], 0.5f);
}

TEST(LutObject, UpsampleToPowerOfTwo) {
  CMv3DLUT lut;
  FillCube(lut, 64, Identity);
  const float* before = lut.data;
  // 64 is a power of two already, so the call succeeds without touching the data. The unchanged
  // pointer shows that nothing was allocated again.
  EXPECT_TRUE(lut.UpsampleToPowerOfTwo(128));
  EXPECT_EQ(lut.size, 64u);
  EXPECT_EQ(lut.data, before);

  CMv3DLUT big;
  FillCube(big, 129, Identity);
  // The next power above 129 is 256, over the limit of 128, so the cube is resampled down to the
  // limit.
  EXPECT_TRUE(big.UpsampleToPowerOfTwo(128));
  EXPECT_EQ(big.size, 128u);
  EXPECT_EQ(big.rowStride, 128u * 4);
}

TEST(LutObject, ResampleKeepsSmoothCubesAndStoresAlphaOne) {
  CMv3DLUT lut;
  // Each channel is linear in one axis, so interpolation loses nothing and the new nodes can be
  // checked directly, although 16 nodes do not line up with 9.
  FillCube(lut, 9, [](float x, float y, float z, float* e) { Identity(x, 0.5f * y, 1 - z, e); });
  ASSERT_TRUE(lut.Resample(16));
  EXPECT_EQ(lut.size, 16u);
  for (uint32_t i = 0; i < 16 * 16 * 16; ++i) {
    const float x = float(i % 16) / 15, y = float(i / 16 % 16) / 15, z = float(i / 256) / 15;
    const float* e = lut.data + i * 4;
    ASSERT_NEAR(e[0], x, 1e-5);
    ASSERT_NEAR(e[1], 0.5f * y, 1e-5);
    ASSERT_NEAR(e[2], 1 - z, 1e-5);
    ASSERT_EQ(e[3], 1.0f);
  }
  // A size of 0 is refused and the cube keeps the 16 nodes it had.
  EXPECT_FALSE(lut.Resample(0));
  EXPECT_EQ(lut.size, 16u);
}

TEST(LutObject, ResampleOfATable) {
  CMv3DLUT lut;
  ASSERT_TRUE(lut.Allocate(3, false));
  // The alpha column also runs 0, 0.5, 1, so the alpha of 1 expected below must be set by the
  // resampling and not interpolated.
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 4; ++c) lut.data[k * 4 + c] = float(k) / 2.0f;
  ASSERT_TRUE(lut.Resample(5));
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(lut.data[k * 4], float(k) / 4.0f, 1e-6);
    EXPECT_EQ(lut.data[k * 4 + 3], 1.0f);
  }
}

TEST(LutObject, ExtractCurves) {
  CMv3DLUT lut;
  FillCube(lut, 5, [](float x, float y, float z, float* e) { Identity(x * x, 2 * y, z + 1, e); });
  EXPECT_EQ(CMv3DLUT().ExtractCurves(4), nullptr);
  // The curves are a new LUT that belongs to the caller, so a unique_ptr takes it. An empty LUT
  // yields null.
  std::unique_ptr<CMv3DLUT> curves(lut.ExtractCurves(9));
  ASSERT_NE(curves, nullptr);
  EXPECT_FALSE(curves->is3D);
  EXPECT_EQ(curves->size, 9u);
  for (int k = 0; k < 9; ++k) {
    const float t = float(k) / 8;
    // Red is compared with Apply and not with t * t, because the cube interpolates between its
    // nodes. At t = 1/8 the chord gives 0.03125, while the square is 0.015625.
    float rgb[3] = {t, 0, 0};
    lut.Apply(rgb);
    EXPECT_FLOAT_EQ(curves->data[k * 4 + 0], rgb[0]);
    EXPECT_FLOAT_EQ(curves->data[k * 4 + 1], 2 * t);
    EXPECT_FLOAT_EQ(curves->data[k * 4 + 2], t + 1);
    EXPECT_EQ(curves->data[k * 4 + 3], 1.0f);
  }
}

TEST(LutObject, DigestCoversTheSubLutAndIsKeptUntilClear) {
  CMv3DLUT a, b;
  FillCube(a, 3, Identity);
  FillCube(b, 3, Identity);
  ASSERT_NE(a.GetDigest(), nullptr);
  EXPECT_EQ(0, std::memcmp(a.GetDigest(), b.GetDigest(), 16));
  EXPECT_EQ(a.GetDigestText().GetLength(), 32u);
  auto* shaper = new CMv3DLUT;
  ASSERT_TRUE(shaper->Allocate(2, false));
  ASSERT_TRUE(b.SetSubLUT(shaper));
  // The digest of b was already taken above, so attaching a sub-LUT must make it be worked out
  // again.
  EXPECT_NE(0, std::memcmp(a.GetDigest(), b.GetDigest(), 16));
  a.Clear();
  EXPECT_EQ(a.GetDigest(), nullptr);
}

TEST(LutObject, CopyOwnsItsDataAndSubLut) {
  auto src = std::make_unique<CMv3DLUT>();
  FillCube(*src, 3, Identity);
  auto* shaper = new CMv3DLUT;
  ASSERT_TRUE(shaper->Allocate(2, false));
  shaper->data[4] = 0.5f;
  ASSERT_TRUE(src->SetSubLUT(shaper));
  CMv3DLUT copy(*src);
  ASSERT_NE(copy.data, src->data);
  ASSERT_NE(copy.subLUT, nullptr);
  EXPECT_NE(copy.subLUT, src->subLUT);
  // The source is destroyed before the copy is read, so any pointer still shared with it would now
  // dangle.
  src.reset();
  EXPECT_FLOAT_EQ(copy.subLUT->data[4], 0.5f);
  EXPECT_FLOAT_EQ(copy.data[(2 + 2 * 3 + 2 * 9) * 4], 1.0f);
}

TEST(LutObject, Utilities) {
  // Zero counts as a power of two here, so a caller that needs a usable size has to test for 0
  // itself.
  EXPECT_TRUE(Tinctor::IsPowerOfTwo(0));
  EXPECT_TRUE(Tinctor::IsPowerOfTwo(64));
  EXPECT_FALSE(Tinctor::IsPowerOfTwo(65));
  // Doubles the second argument until it reaches the first: 4, 8, 16, 32, 64. In the next case 8
  // already covers 4 and stays as it is.
  EXPECT_EQ(Tinctor::RoundUpByDoubling(33, 4), 64u);
  EXPECT_EQ(Tinctor::RoundUpByDoubling(4, 8), 8u);
  EXPECT_EQ(Tinctor::RoundUpToMultiple(17, 16), 32u);
  EXPECT_EQ(Tinctor::ByteSwap32(0x11223344u), 0x44332211u);
  EXPECT_EQ(Tinctor::ByteSwap16(0x1122), 0x2211);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new luttest::FolderCleanup);
  return RUN_ALL_TESTS();
}
