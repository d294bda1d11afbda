// Flips, powers, clamps, inversion, channel ranges, private planes and the
// replay of recorded recipes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "fastfb_test_util.h"
#include "tinctor/foundation/MvHeap.h"
#include "tinctor/framebuffer/HalfFloat.h"

using Buffer = CMvFastFrameBuffer;
using fastfb_test::Row;

namespace {

// Reads plane 0, so in packed buffers lane c of pixel x is at index 4 * x + c.
float* FloatRow(const Buffer& b, u32 y) { return reinterpret_cast<float*>(Row(b, 0, y)); }
u16* HalfRow(const Buffer& b, u32 y) { return reinterpret_cast<u16*>(Row(b, 0, y)); }

// Every byte of every plane from a seed, so that moved bytes are told apart.
void Scribble(Buffer& b, u32 seed) {
  // The product alone repeats after 256 bytes. The XOR with i >> 7 separates the repeats: with
  // seed 1 in plane 0, byte 0 is 1 and byte 256 is 3.
  for (u32 p = 0; p < b.GetPlaneCount(); ++p)
    for (u64 i = 0; i < b.GetPlaneBytes(); ++i) b.GetPlaneData(p)[i] = u8((i * 131 + p * 7 + seed) ^ (i >> 7));
}

// Returns whole pixels as bytes, so one comparison serves packed and planar buffers at any sample
// size.
std::vector<u8> PixelBytes(const Buffer& b, u32 plane, u32 x, u32 y) {
  const u8* at = Row(b, plane, y) + u64(x) * b.GetPixelBytes();
  return std::vector<u8>(at, at + b.GetPixelBytes());
}

}  // namespace

TEST(Flip, FlagModesOnlyToggle) {
  Buffer b(5, 4, false, 1, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  Scribble(b, 1);
  std::vector<u8> before(b.GetPlaneData(0), b.GetPlaneData(0) + b.GetPlaneBytes());
  // The first argument acts on rows, the second on columns. Mode 1 changes just the flag, which is
  // why the bytes still match at the end.
  ASSERT_TRUE(b.Flip(1, 0));
  EXPECT_TRUE(b.IsBottomUp());
  EXPECT_FALSE(b.IsMirrored());
  ASSERT_TRUE(b.Flip(0, 1));
  EXPECT_TRUE(b.IsMirrored());
  EXPECT_EQ(0, std::memcmp(before.data(), b.GetPlaneData(0), before.size()));
  EXPECT_TRUE(b.Flip(0, 0));
  // 0 is a valid request to do nothing, while 4 is out of range.
  EXPECT_FALSE(b.Flip(4, 0));
  Buffer unset;
  EXPECT_FALSE(unset.Flip(1, 0));
  Buffer described(5, 4, false, 1, 1, 1, false, false);
  // A flag can be toggled on a buffer that is described but has no planes. Mode 2 has to move
  // bytes and fails there.
  EXPECT_TRUE(described.Flip(1, 1));
  EXPECT_FALSE(described.Flip(2, 0));
}

TEST(Flip, MovesMatchAMirrorOfEveryRowAndPlane) {
  // Covers single pixels, odd heights with a middle row that stays put, and widths on and beside
  // multiples of 16.
  struct {
    u32 width, height, depth;
    bool planar;
  } cases[] = {{3, 2, 1, false},  {16, 3, 1, false}, {17, 5, 1, false}, {3, 3, 2, false}, {9, 4, 3, false},
               {33, 3, 4, false}, {5, 5, 1, true},   {70, 2, 2, true},  {1, 1, 1, false}, {64, 4, 1, true}};
  for (const auto& c : cases) {
    // Mode 2 moves the bytes, and 3 moves them and sets the flag as well. Bit 0 is therefore
    // checked against the flags and bit 1 against the pixels.
    for (u32 v : {0u, 2u, 3u}) {
      for (u32 h : {0u, 2u, 3u}) {
        if (v == 0 && h == 0) continue;
        Buffer b(c.width, c.height, c.planar, c.depth, 1, 1, false, false);
        ASSERT_TRUE(b.Allocate());
        Scribble(b, v * 4 + h);
        std::unique_ptr<Buffer> ref(b.Clone(1));
        ASSERT_TRUE(b.Flip(v, h));
        EXPECT_EQ(b.IsBottomUp(), (v & 1) != 0);
        EXPECT_EQ(b.IsMirrored(), (h & 1) != 0);
        for (u32 p = 0; p < b.GetPlaneCount(); ++p)
          for (u32 y = 0; y < c.height; ++y)
            for (u32 x = 0; x < c.width; ++x) {
              // Mirroring swaps whole pixels and keeps the lanes inside them in order. In a row of
              // 17, pixel 2 must come from pixel 14.
              const u32 sx = h & 2 ? c.width - 1 - x : x, sy = v & 2 ? c.height - 1 - y : y;
              ASSERT_EQ(PixelBytes(b, p, x, y), PixelBytes(*ref, p, sx, sy))
                  << c.width << "x" << c.height << " depth " << c.depth << " v" << v << " h" << h << " at " << x
                  << "," << y;
            }
      }
    }
  }
}

TEST(Powers, KeepSignsAndTakeTheFourthLaneBits) {
  Buffer b(9, 2, false, 2, 1, 6, false, false);
  ASSERT_TRUE(b.Allocate());
  // Signs alternate from sample to sample, so every lane pair mixes positive and negative input
  // with magnitudes from 0.1 up.
  for (u32 y = 0; y < 2; ++y)
    for (u32 i = 0; i < 36; ++i) FloatRow(b, y)[i] = (i % 2 ? -1.0f : 1.0f) * (0.1f + 0.05f * float(i));
  std::unique_ptr<Buffer> ref(b.Clone(1));
  float p3 = 3.0f;
  u32 bits;
  // The fourth power travels as a u32 that carries the bits of a float, hence the memcpy rather
  // than a conversion.
  std::memcpy(&bits, &p3, 4);
  ASSERT_TRUE(b.ApplyPowers(2.0f, 0.5f, 1.0f, bits));
  // Order 6: lanes B G R A hold canonical channels 2 1 0 3.
  const float power[4] = {1.0f, 0.5f, 2.0f, 3.0f};
  for (u32 y = 0; y < 2; ++y)
    for (u32 i = 0; i < 36; ++i) {
      const float x = FloatRow(*ref, y)[i];
      // The kernels' power goes through the ~12-bit approximate reciprocal.
      const float want = std::copysign(std::pow(std::fabs(x), power[i % 4]), x);
      EXPECT_NEAR(FloatRow(b, y)[i], want, 1e-3f * std::fabs(want)) << i;
    }
  Buffer eight(4, 1, false, 1, 1, 1, false, false);
  ASSERT_TRUE(eight.Allocate());
  // Powers are refused on 8-bit samples.
  EXPECT_FALSE(eight.ApplyPowers(2, 2, 2, bits));
}

TEST(Clamp, FullRangeIntegerDoesNothingFloatAndHalfClamp) {
  Buffer eight(6, 2, false, 1, 1, 1, false, false);
  ASSERT_TRUE(eight.Allocate());
  Scribble(eight, 3);
  std::vector<u8> before(eight.GetPlaneData(0), eight.GetPlaneData(0) + eight.GetPlaneBytes());
  // In deferred mode work would be recorded as a recipe, so a null list shows that a full-range
  // clamp on 8 bits creates none.
  eight.SetDeferred(true, nullptr);
  ASSERT_TRUE(eight.ClampChannels(0, 1, 0, 1, 0, 1, 0, 1));
  EXPECT_EQ(eight.GetRecipes(), nullptr);
  eight.SetDeferred(false, nullptr);
  EXPECT_EQ(0, std::memcmp(before.data(), eight.GetPlaneData(0), before.size()));
  ASSERT_TRUE(eight.ClampChannels(0.25f, 0.75f, 0, 1, 0, 1, 0, 1));
  for (u32 x = 0; x < 6; ++x) {
    const u8 v = before[x * 4];
    // Bounds are cut down to whole codes: 0.25 * 255 = 63.75 becomes 63 and 0.75 * 255 = 191.25
    // becomes 191. The second channel has bounds 0..1 and must stay as it was.
    EXPECT_EQ(Row(eight, 0, 0)[x * 4], v < 63 ? 63 : v > 191 ? 191 : v);
    EXPECT_EQ(Row(eight, 0, 0)[x * 4 + 1], before[x * 4 + 1]);
  }

  Buffer f(3, 1, false, 2, 1, 1, false, false);
  ASSERT_TRUE(f.Allocate());
  const float in[12] = {-1, 0.5f, 2, 7, 0.2f, -0.1f, 1.1f, 0.9f, 1, 1, 1, -5};
  std::memcpy(FloatRow(f, 0), in, sizeof in);
  // The same 0..1 bounds do real work on floats, which can lie outside them: 7 becomes 1 and -5
  // becomes 0.
  ASSERT_TRUE(f.ClampChannels(0, 1, 0, 1, 0, 1, 0, 1));
  for (u32 i = 0; i < 12; ++i) EXPECT_EQ(FloatRow(f, 0)[i], std::fmin(std::fmax(in[i], 0.0f), 1.0f)) << i;

  Buffer h(3, 1, false, 3, 1, 1, false, false);
  ASSERT_TRUE(h.Allocate());
  for (u32 i = 0; i < 12; ++i) HalfRow(h, 0)[i] = fastfb::FloatToHalfFlushed(in[i]);
  ASSERT_TRUE(h.ClampChannels(0, 0.5f, 0, 1, 0, 1, 0, 1));
  for (u32 i = 0; i < 12; ++i) {
    // Channel 0 has the lower ceiling, so in[8] = 1 ends as 0.5 while in[9] = 1 stays.
    const float hi = i % 4 == 0 ? 0.5f : 1.0f;
    EXPECT_EQ(HalfRow(h, 0)[i], fastfb::FloatToHalfFlushed(std::fmin(std::fmax(in[i], 0.0f), hi))) << i;
  }
}

TEST(Clamp, CopySharesWhenNothingToDoAndLeavesTheSourceOtherwise) {
  Buffer b(4, 2, false, 1, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  Scribble(b, 5);
  std::unique_ptr<Buffer> shared(b.ClampedCopy(0, 1, 0, 1, 0, 1, 0, 1));
  ASSERT_TRUE(shared);
  // With nothing to clamp, the copy shares the source plane, so writing to one would show in the
  // other.
  EXPECT_EQ(shared->GetPlaneData(0), b.GetPlaneData(0));
  std::vector<u8> before(b.GetPlaneData(0), b.GetPlaneData(0) + b.GetPlaneBytes());
  std::unique_ptr<Buffer> clamped(b.ClampedCopy(0, 0.5f, 0, 1, 0, 1, 0, 1));
  ASSERT_TRUE(clamped);
  EXPECT_NE(clamped->GetPlaneData(0), b.GetPlaneData(0));
  EXPECT_EQ(0, std::memcmp(before.data(), b.GetPlaneData(0), before.size()));
  // 0.5 * 255 = 127.5 is cut to 127. The source is unchanged, so it can serve as the expected
  // input.
  for (u32 x = 0; x < 4; ++x) EXPECT_EQ(Row(*clamped, 0, 1)[4 * x], std::min<u8>(Row(b, 0, 1)[4 * x], 127));
}

TEST(Invert, SelectedChannelsAtEachDepthAndStorage) {
  // Canonical channels 0 and 3 (R, alpha) of BGRA.
  {
    Buffer b(5, 2, false, 1, 1, 6, false, false);
    ASSERT_TRUE(b.Allocate());
    Scribble(b, 9);
    std::unique_ptr<Buffer> ref(b.Clone(1));
    // The mask names canonical channels, not lanes: bits 0 and 3 are R and alpha, which order 6
    // keeps in lanes 2 and 3.
    ASSERT_TRUE(b.InvertChannels(1 | 8));
    for (u32 i = 0; i < 20; ++i) {
      const u8 v = Row(*ref, 0, 1)[i];
      EXPECT_EQ(Row(b, 0, 1)[i], (i % 4 == 2 || i % 4 == 3) ? u8(255 - v) : v) << i;
    }
  }
  {
    Buffer b(5, 2, false, 3, 1, 1, false, false);
    ASSERT_TRUE(b.Allocate());
    // Multiples of 0.125 up to 0.875 are exact as halves, and so is 1 minus them, which allows an
    // exact comparison.
    for (u32 i = 0; i < 20; ++i) HalfRow(b, 1)[i] = fastfb::FloatToHalfFlushed(0.125f * float(i % 8));
    ASSERT_TRUE(b.InvertChannels(2));
    for (u32 i = 0; i < 20; ++i) {
      const float v = 0.125f * float(i % 8);
      EXPECT_EQ(HalfRow(b, 1)[i], fastfb::FloatToHalfFlushed(i % 4 == 1 ? 1.0f - v : v)) << i;
    }
  }
  {
    Buffer b(5, 2, true, 4, 1, 1, false, false);
    ASSERT_TRUE(b.Allocate());
    Scribble(b, 2);
    std::unique_ptr<Buffer> ref(b.Clone(1));
    ASSERT_TRUE(b.InvertChannels(4));
    for (u32 p = 0; p < 4; ++p)
      for (u32 x = 0; x < 5; ++x) {
        u16 got, was;
        std::memcpy(&got, Row(b, p, 1) + 2 * x, 2);
        std::memcpy(&was, Row(*ref, p, 1) + 2 * x, 2);
        // For 16-bit codes, flipping the bits equals 65535 minus the value. Mask 4 is bit 2, which
        // in order 1 is plane 2.
        EXPECT_EQ(got, p == 2 ? u16(~was) : was);
      }
  }
}

TEST(ChannelRange, FirstRowSkipsInfinitiesAndFullScansFoldEveryLane) {
  Buffer b(3, 2, false, 2, 1, 6, false, false);
  ASSERT_TRUE(b.Allocate());
  const float r0[12] = {0.5f, 0.2f, INFINITY, 1, -0.5f, 0.3f, 0.1f, 1, 0.25f, 0.9f, 0.7f, 1};
  const float r1[12] = {3, -2, 5, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::memcpy(FloatRow(b, 0), r0, sizeof r0);
  std::memcpy(FloatRow(b, 1), r1, sizeof r1);
  float mn[3], mx[3];
  // The last argument limits the scan to the first row and leaves infinities out. Results come
  // back as R, G, B whatever the lane order.
  ASSERT_TRUE(b.GetChannelRange(&mn[0], &mx[0], &mn[1], &mx[1], &mn[2], &mx[2], true));
  // BGRA: lane 2 is R.
  EXPECT_EQ(mn[0], 0.1f);
  EXPECT_EQ(mx[0], 0.7f);
  EXPECT_EQ(mn[1], 0.2f);
  EXPECT_EQ(mx[1], 0.9f);
  EXPECT_EQ(mn[2], -0.5f);
  EXPECT_EQ(mx[2], 0.5f);
  // The full scan adds row 1 and keeps infinities, so R now reaches from 0 to infinity and B's
  // maximum rises to the 3 of row 1.
  ASSERT_TRUE(b.GetChannelRange(&mn[0], &mx[0], &mn[1], &mx[1], &mn[2], &mx[2], false));
  EXPECT_EQ(mn[0], 0.0f);
  EXPECT_EQ(mx[0], INFINITY);
  EXPECT_EQ(mn[1], -2.0f);
  EXPECT_EQ(mx[2], 3.0f);
}

TEST(ChannelRange, WideRowsAndHalfSamplesAgreeWithAPlainScan) {
  for (u32 depth : {2u, 3u}) {
    for (u32 width : {7u, 8u, 9u, 32u, 41u}) {
      Buffer b(width, 3, false, depth, 1, 1, false, false);
      ASSERT_TRUE(b.Allocate());
      float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
      for (u32 y = 0; y < 3; ++y)
        for (u32 i = 0; i < 4 * width; ++i) {
          // Sixteenths from -2.5 to 3.75 are exact as halves too, so both depths can be compared
          // without a tolerance.
          float v = float(int((i * 37 + y * 11) % 101) - 40) / 16.0f;
          if (depth == 3) {
            HalfRow(b, y)[i] = fastfb::FloatToHalfFlushed(v);
          } else {
            FloatRow(b, y)[i] = v;
          }
          // The fourth lane is left out, since the range query reports three channels.
          if (i % 4 < 3) lo[i % 4] = std::fmin(lo[i % 4], v), hi[i % 4] = std::fmax(hi[i % 4], v);
        }
      float mn[3], mx[3];
      ASSERT_TRUE(b.GetChannelRange(&mn[0], &mx[0], &mn[1], &mx[1], &mn[2], &mx[2], false));
      for (u32 c = 0; c < 3; ++c) {
        EXPECT_EQ(mn[c], lo[c]) << depth << " " << width << " " << c;
        EXPECT_EQ(mx[c], hi[c]) << depth << " " << width << " " << c;
      }
    }
  }
  Buffer eight(4, 1, false, 1, 1, 1, false, false);
  ASSERT_TRUE(eight.Allocate());
  float v;
  EXPECT_FALSE(eight.GetChannelRange(&v, &v, &v, &v, &v, &v, false));
}

TEST(MakeUnique, SeparatesSharedPlanesOnly) {
  Buffer b(4, 2, true, 1, 6, 25, false, false);
  ASSERT_TRUE(b.Allocate());
  Scribble(b, 4);
  // Clone(2) shares the planes with b, which is the state MakeUnique has to undo.
  std::unique_ptr<Buffer> shared(b.Clone(2));
  u8* own = b.GetPlaneData(0);
  ASSERT_TRUE(shared->MakeUnique());
  EXPECT_NE(shared->GetPlaneData(0), own);
  EXPECT_EQ(0, std::memcmp(shared->GetPlaneData(1), b.GetPlaneData(1), b.GetPlaneBytes()));
  // Writing through one buffer and looking through the other proves separate storage, beyond the
  // differing pointer.
  shared->GetPlaneData(1)[0] ^= 0xFF;
  EXPECT_NE(shared->GetPlaneData(1)[0], b.GetPlaneData(1)[0]);
  // b is now the sole holder of its planes, so the call succeeds and keeps them in place.
  ASSERT_TRUE(b.MakeUnique());
  EXPECT_EQ(b.GetPlaneData(0), own);
}

TEST(RunRecipes, ARecordedListReplayedEqualsTheDirectRun) {
  // Direct: swizzle, clamp, invert on a float buffer.
  Buffer direct(13, 3, false, 2, 1, 1, false, false);
  ASSERT_TRUE(direct.Allocate());
  for (u32 y = 0; y < 3; ++y)
    for (u32 i = 0; i < 52; ++i) FloatRow(direct, y)[i] = float(int(i * 7 + y) % 23 - 6) / 10.0f;
  // Taken before the first operation, so it still has the untouched input that the replay starts
  // from.
  std::unique_ptr<Buffer> source(direct.Clone(1));
  // Clone(0) takes the description without sharing pixels. The recorder then gets planes of its
  // own, whose contents play no part in the comparison.
  std::unique_ptr<Buffer> recorder(direct.Clone(0));
  ASSERT_TRUE(recorder->Allocate());
  ASSERT_TRUE(direct.SetChannelOrder(6, false));
  ASSERT_TRUE(direct.ClampChannels(0, 1, 0.1f, 0.9f, 0, 1, 0, 1));
  ASSERT_TRUE(direct.InvertChannels(1));

  recorder->SetDeferred(true, nullptr);
  ASSERT_TRUE(recorder->SetChannelOrder(6, false));
  // The order of calls matters: the clamp and the inversion are recorded for the lanes as they
  // stand after the swizzle, and the replay must keep that sequence.
  ASSERT_TRUE(recorder->ClampChannels(0, 1, 0.1f, 0.9f, 0, 1, 0, 1));
  ASSERT_TRUE(recorder->InvertChannels(1));
  ASSERT_TRUE(recorder->GetRecipes());
  ASSERT_EQ(recorder->GetRecipes()->GetCount(), 3u);

  // The target already carries order 6, the one the recorded list ends in.
  Buffer out(13, 3, false, 2, 1, 6, false, false);
  ASSERT_TRUE(out.Allocate());
  ASSERT_TRUE(Buffer::RunRecipes(source.get(), &out, recorder->GetRecipes(), nullptr));
  // 13 pixels of four 4-byte floats are 208 bytes, so padding after the row is not compared.
  for (u32 y = 0; y < 3; ++y) EXPECT_EQ(0, std::memcmp(FloatRow(out, y), FloatRow(direct, y), 13 * 16)) << y;

  // One recipe goes straight from source to destination.
  Buffer one(13, 3, false, 2, 1, 1, false, false);
  ASSERT_TRUE(one.Allocate());
  CMvFastFrameBuffer::CRecipeList list;
  // The list gets its own copy of the recipe, because DeleteItems() below frees it while the
  // recorder still holds the original.
  list.AddTail(CMvFastFrameBuffer::COpRecipe::Copy(*recorder->GetRecipes()->GetAt(0)));
  ASSERT_TRUE(Buffer::RunRecipes(source.get(), &one, &list, nullptr));
  for (u32 x = 0; x < 13; ++x) {
    // The first recorded step is the swizzle to order 6, so lanes 0 and 2 trade places.
    EXPECT_EQ(FloatRow(one, 1)[4 * x], FloatRow(*source, 1)[4 * x + 2]);
    EXPECT_EQ(FloatRow(one, 1)[4 * x + 2], FloatRow(*source, 1)[4 * x]);
  }
  list.DeleteItems();
  // A null list counts as nothing to do and succeeds.
  EXPECT_TRUE(Buffer::RunRecipes(source.get(), &one, nullptr, nullptr));
  Buffer planar(13, 3, true, 2, 1, 1, false, false);
  ASSERT_TRUE(planar.Allocate());
  // A packed source with a planar target is refused.
  EXPECT_FALSE(Buffer::RunRecipes(source.get(), &planar, recorder->GetRecipes(), nullptr));
}

TEST(RunRecipes, StatisticsRecipeFillsTheGivenBuffer) {
  Buffer b(8, 2, false, 2, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  for (u32 y = 0; y < 2; ++y)
    for (u32 i = 0; i < 32; ++i) FloatRow(b, y)[i] = float(i + 32 * y);
  b.SetDeferred(true, nullptr);
  float v[6];
  ASSERT_TRUE(b.GetChannelRange(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], false));
  // Deferred, the query only records its recipe. The minimum comes back as FLT_MAX, the start
  // value of a fold that hasn't run.
  EXPECT_EQ(v[0], FLT_MAX);
  ASSERT_EQ(b.GetRecipes()->GetCount(), 1u);
  Buffer out(8, 2, false, 2, 1, 1, false, false);
  ASSERT_TRUE(out.Allocate());
  // A recipe that gathers statistics needs somewhere to put them, so the run fails without a
  // fourth argument.
  EXPECT_FALSE(Buffer::RunRecipes(&b, &out, b.GetRecipes(), nullptr));
  Buffer stats;
  ASSERT_TRUE(Buffer::RunRecipes(&b, &out, b.GetRecipes(), &stats));
  ASSERT_TRUE(stats.IsAllocated());
  // The run describes and allocates the empty buffer itself: 20 pixels of four floats are 80
  // values, 40 minima followed by 40 maxima.
  EXPECT_EQ(stats.GetWidth(), 20u);
  const float* s = reinterpret_cast<const float*>(stats.GetPlaneData(0));
  // Folded over every accumulator unit, red spans the whole plane.
  float lowestRed = FLT_MAX, highestRed = -FLT_MAX;
  // Both halves consist of 10 groups of four lanes, with red first, hence the step of 4. The
  // reader must fold the groups to get the final range.
  for (u32 k = 0; k < 40; k += 4) lowestRed = std::fmin(lowestRed, s[k]), highestRed = std::fmax(highestRed, s[40 + k]);
  EXPECT_EQ(lowestRed, 0.0f);
  // Red is sample 0, 4, ... 28 of a row, and row 1 adds 32, so the largest is 28 + 32 = 60.
  EXPECT_EQ(highestRed, 60.0f);
  Buffer again;
  ASSERT_TRUE(again.Describe(20, 1, false, 2, 1, 1, false, false));
  // A statistics buffer that is already described is refused, even at the width the run would
  // choose.
  EXPECT_FALSE(Buffer::RunRecipes(&b, &out, b.GetRecipes(), &again));
}
