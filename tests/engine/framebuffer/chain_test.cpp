#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "fastfb_test_util.h"
#include "tinctor/framebuffer/OpChain.h"
#include "tinctor/framebuffer/RecipeBuilders.h"

using fastfb_test::CFailingAllocations;
using fastfb_test::Row;
using Buffer = CMvFastFrameBuffer;
using Chain = CMvFastFrameBuffer::COpChain;

namespace {

struct SCall {
  const void* dst;
  const void* src;
  u32 count;
  const SOpParameterBlock* params;
  const void* dstRows[4];
  const void* srcRows[4];
};
std::vector<SCall> g_calls;

void Record(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  g_calls.push_back({dst, src, count, params, {}, {}});
}
void RecordArrays(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  SCall c{dst, src, count, params, {}, {}};
  std::memcpy(c.dstRows, dst, sizeof c.dstRows);
  std::memcpy(c.srcRows, src, sizeof c.srcRows);
  g_calls.push_back(c);
}

CMvOpRecipe* Fake(u32 in = 4, u32 out = 4, bool arrays = false) {
  auto* r = new CMvOpRecipe;
  r->SetUnits(in, out);
  r->SetKernel(arrays ? RecordArrays : Record);
  r->planeArrays = arrays;
  return r;
}

std::unique_ptr<Buffer> Allocated(u32 width, u32 height, bool planar, u32 depth, u32 layout, u32 order) {
  auto b = std::make_unique<Buffer>(width, height, planar, depth, layout, order, false, false);
  EXPECT_TRUE(b->Allocate());
  return b;
}

class ChainTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
};

}  // namespace

TEST_F(ChainTest, OneCopyStepOfWidth17CallsOncePerRowWithCount8) {
  auto src = Allocated(17, 5, false, 1, 1, 1), dst = Allocated(17, 5, false, 1, 1, 1);
  Chain chain(dst.get(), src.get(), nullptr, 15, true);
  ASSERT_TRUE(chain.AddStep(0, 1, Fake()));
  ASSERT_TRUE(chain.Run(false));
  ASSERT_EQ(g_calls.size(), 5u);
  for (u32 y = 0; y < 5; ++y) {
    EXPECT_EQ(g_calls[y].count, 8u);
    EXPECT_EQ(g_calls[y].dst, Row(*dst, 0, y));
    EXPECT_EQ(g_calls[y].src, Row(*src, 0, y));
  }
}

TEST_F(ChainTest, ScratchCountsFollowTheUnits) {
  // Width 48 at 8 bits: 12 units a row. 3:4 gives 16 units in scratch; the
  // next step takes them rounded up to its own 6 input units.
  auto src = Allocated(48, 3, false, 1, 1, 1), dst = Allocated(48, 3, false, 2, 1, 1);
  Chain chain(dst.get(), src.get(), nullptr, 15, true);
  ASSERT_TRUE(chain.AddStep(4, 1, Fake(3, 4)));
  ASSERT_TRUE(chain.AddStep(5, 4, Fake(6, 6)));
  ASSERT_TRUE(chain.AddStep(0, 5, Fake(2, 8)));
  EXPECT_TRUE(chain.UsesScratchA() && chain.UsesScratchB());
  ASSERT_TRUE(chain.Run(false));
  ASSERT_EQ(g_calls.size(), 9u);
  EXPECT_EQ(g_calls[0].count, 12u);
  EXPECT_EQ(g_calls[1].count, 18u);
  // 18 units would give 72, past the float row of 48: cut to 48 x 2 / 8.
  EXPECT_EQ(g_calls[2].count, 12u);
  for (u32 y = 0; y < 3; ++y) {
    const SCall* c = &g_calls[3 * y];
    EXPECT_EQ(c[1].src, c[0].dst);  // scratch A, the same row every time
    EXPECT_EQ(c[2].src, c[1].dst);  // scratch B
    EXPECT_EQ(c[0].dst, g_calls[0].dst);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c[0].dst) % 64, 0u);
    EXPECT_EQ(c[2].dst, Row(*dst, 0, y));
  }
}

TEST_F(ChainTest, DestinationStrideCutsTheCount) {
  // 12 source units into an 8-unit destination row: cut to 8 (a multiple of 4).
  auto src = Allocated(48, 2, false, 1, 1, 1), dst = Allocated(20, 2, false, 1, 1, 1);
  ASSERT_EQ(dst->GetStrideUnits(), 8u);
  Chain chain(dst.get(), src.get(), nullptr, 15, true);
  ASSERT_TRUE(chain.AddStep(0, 1, Fake()));
  ASSERT_TRUE(chain.Run(false));
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].count, 8u);

  // 2:8 from 12 units would write 48: the float destination of width 20 holds
  // 24 units, so the count is cut to OutputToInputUnits(24) = 6.
  g_calls.clear();
  auto wide = Allocated(20, 2, false, 2, 1, 1);
  Chain toFloat(wide.get(), src.get(), nullptr, 15, true);
  ASSERT_TRUE(toFloat.AddStep(0, 1, Fake(2, 8)));
  ASSERT_TRUE(toFloat.Run(false));
  EXPECT_EQ(g_calls[0].count, 6u);
}

TEST_F(ChainTest, BottomUpWritesTheFirstSourceRowLast) {
  auto src = Allocated(16, 4, true, 1, 6, 25), dst = Allocated(16, 4, true, 1, 6, 25);
  Chain chain(dst.get(), src.get(), nullptr, 15, true);
  ASSERT_TRUE(chain.AddStep(0, 1, Fake()));
  ASSERT_TRUE(chain.Run(true));
  ASSERT_EQ(g_calls.size(), 12u);  // plane-major: plane 0 rows, plane 1 rows, ...
  for (u32 p = 0; p < 3; ++p)
    for (u32 y = 0; y < 4; ++y) {
      EXPECT_EQ(g_calls[4 * p + y].src, Row(*src, p, y));
      EXPECT_EQ(g_calls[4 * p + y].dst, Row(*dst, p, 3 - y));
    }
}

TEST_F(ChainTest, PlaneMaskSelectsPlanesOfPlanarDestinations) {
  auto src = Allocated(16, 2, true, 1, 6, 25), dst = Allocated(16, 2, true, 1, 6, 25);
  Chain chain(dst.get(), src.get(), nullptr, 5, true);
  ASSERT_TRUE(chain.AddStep(0, 1, Fake()));
  ASSERT_TRUE(chain.Run(false));
  ASSERT_EQ(g_calls.size(), 4u);
  EXPECT_EQ(g_calls[0].dst, Row(*dst, 0, 0));
  EXPECT_EQ(g_calls[2].dst, Row(*dst, 2, 0));
}

TEST_F(ChainTest, PlaneArraysRunRowMajorWithOneScratchRowPerPlane) {
  auto src = Allocated(16, 2, true, 1, 6, 25), dst = Allocated(16, 2, true, 1, 6, 25);
  Chain chain(dst.get(), src.get(), nullptr, 1, true);
  ASSERT_TRUE(chain.AddStep(4, 1, Fake()));
  ASSERT_TRUE(chain.AddStep(0, 4, Fake(4, 4, true)));
  EXPECT_FALSE(chain.IsPlaneMajor());
  ASSERT_TRUE(chain.Run(false));
  // Per row: three plain calls, then one call with the plane arrays. The
  // plane mask is not consulted.
  ASSERT_EQ(g_calls.size(), 8u);
  for (u32 y = 0; y < 2; ++y) {
    const SCall* c = &g_calls[4 * y];
    for (u32 p = 0; p < 3; ++p) {
      EXPECT_EQ(c[p].src, Row(*src, p, y));
      EXPECT_EQ(c[3].srcRows[p], c[p].dst);
      EXPECT_EQ(c[3].dstRows[p], Row(*dst, p, y));
    }
    EXPECT_NE(c[0].dst, c[1].dst);
    EXPECT_EQ(c[3].dstRows[3], nullptr);
  }
}

TEST_F(ChainTest, OneRowBufferInADestinationSlotGetsEveryRow) {
  auto src = Allocated(16, 3, false, 1, 1, 1), dst = Allocated(16, 3, false, 1, 1, 1);
  auto stats = Allocated(16, 1, false, 1, 1, 1);
  Chain chain(dst.get(), src.get(), nullptr, 15, true);
  ASSERT_TRUE(chain.SetExtraSource(stats.get()));
  ASSERT_TRUE(chain.AddStep(3, 1, Fake()));
  ASSERT_TRUE(chain.Run(false));
  ASSERT_EQ(g_calls.size(), 3u);
  for (const auto& c : g_calls) EXPECT_EQ(c.dst, stats->GetPlaneData(0));
}

TEST_F(ChainTest, InvalidChainsTouchNothing) {
  auto a = Allocated(16, 3, false, 1, 1, 1), shorter = Allocated(16, 2, false, 1, 1, 1);
  auto planar = Allocated(16, 3, true, 1, 1, 1);
  Buffer described(16, 3, false, 1, 1, 1, false, false);
  struct {
    Buffer *dst, *src, *second;
    const char* why;
  } cases[] = {
      {a.get(), shorter.get(), nullptr, "heights differ"},
      {a.get(), planar.get(), nullptr, "packed and planar"},
      {a.get(), &described, nullptr, "source not allocated"},
      {a.get(), a.get(), shorter.get(), "second source of another height"},
      {a.get(), nullptr, nullptr, "no source"},
  };
  for (const auto& c : cases) {
    Chain chain(c.dst, c.src, c.second, 15, true);
    EXPECT_FALSE(chain.AddStep(0, 1, Fake())) << c.why;
    EXPECT_FALSE(chain.Run(false)) << c.why;
  }
  Chain extra(a.get(), a.get(), nullptr, 15, true);
  EXPECT_FALSE(extra.SetExtraSource(&described));
  EXPECT_FALSE(extra.Run(false));

  Chain full(a.get(), a.get(), nullptr, 15, true);
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(full.AddStep(0, 1, Fake()));
  EXPECT_FALSE(full.AddStep(0, 1, Fake()));  // the seventeenth; freed by the owning chain
  EXPECT_FALSE(full.Run(false));
  EXPECT_FALSE(full.RemoveStep(16));

  Chain badSlot(a.get(), a.get(), nullptr, 15, true);
  EXPECT_FALSE(badSlot.AddStep(6, 1, Fake()));
  Chain missing(a.get(), a.get(), nullptr, 15, true);
  ASSERT_TRUE(missing.AddStep(0, 2, Fake()));  // slot 2 was never given
  EXPECT_FALSE(missing.Run(false));
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(ChainTest, RemoveStepRewiresItsNeighbours) {
  auto a = Allocated(16, 1, false, 1, 1, 1);
  Chain chain(a.get(), a.get(), nullptr, 15, true);
  ASSERT_TRUE(chain.AddStep(4, 1, Fake()));
  ASSERT_TRUE(chain.AddStep(5, 4, Fake()));
  ASSERT_TRUE(chain.AddStep(0, 5, Fake()));
  ASSERT_TRUE(chain.RemoveStep(1));  // the reader of slot 5 now reads slot 4
  ASSERT_EQ(chain.GetStepCount(), 2u);
  EXPECT_EQ(chain.GetStep(1).srcSlot, 4);
  EXPECT_EQ(chain.GetStep(1).dstSlot, 0);
  ASSERT_TRUE(chain.RemoveStep(1));  // the last: the step before now writes slot 0
  ASSERT_EQ(chain.GetStepCount(), 1u);
  EXPECT_EQ(chain.GetStep(0).dstSlot, 0);
  EXPECT_EQ(chain.GetStep(0).srcSlot, 1);

  // An in-place step writes the slot anew: it reads the removed step's
  // source, and the steps after it still read its own output.
  Chain inPlace(a.get(), a.get(), nullptr, 15, true);
  ASSERT_TRUE(inPlace.AddStep(4, 1, Fake()));
  ASSERT_TRUE(inPlace.AddStep(4, 4, Fake()));
  ASSERT_TRUE(inPlace.AddStep(5, 4, Fake()));
  ASSERT_TRUE(inPlace.RemoveStep(0));
  EXPECT_EQ(inPlace.GetStep(0).srcSlot, 1);
  EXPECT_EQ(inPlace.GetStep(0).dstSlot, 4);
  EXPECT_EQ(inPlace.GetStep(1).srcSlot, 4);
}

TEST_F(ChainTest, FailedScratchAllocationFailsTheRun) {
  auto a = Allocated(16, 2, false, 1, 1, 1), b = Allocated(16, 2, false, 1, 1, 1);
  Chain chain(b.get(), a.get(), nullptr, 15, true);
  ASSERT_TRUE(chain.AddStep(4, 1, Fake()));
  ASSERT_TRUE(chain.AddStep(0, 4, Fake()));
  CFailingAllocations failing;
  EXPECT_FALSE(chain.Run(false));
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(ChainTest, MemoryDestinationPlaceholderBecomesACopy) {
  // Width 17 RGBA8 into rows of 68 bytes at an unaligned address: the
  // placeholder becomes the unaligned-destination copy, which needs no
  // final step. The row's 4 whole units and its 4 bytes of tail all arrive
  // (a tail taken from the source's misalignment, 0, would lose them).
  auto src = Allocated(17, 3, false, 1, 1, 1);
  for (u32 y = 0; y < 3; ++y)
    for (u32 i = 0; i < src->GetLineStride(); ++i) Row(*src, 0, y)[i] = u8(y * 100 + i);
  std::vector<u8> memory(3 * 68 + 64 + 16, 0xEE);
  u8* out = memory.data() + (64 - reinterpret_cast<std::uintptr_t>(memory.data()) % 64) + 4;
  Chain chain(out, src.get(), 68, true);
  ASSERT_TRUE(chain.AddStep(0, 1, nullptr));
  ASSERT_TRUE(chain.FinishForOutput());
  ASSERT_EQ(chain.GetStepCount(), 1u);
  const CMvOpRecipe* copy = chain.GetStep(0).recipe;
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->isCopy);
  EXPECT_TRUE(copy->unalignedOutput);
  ASSERT_TRUE(chain.Run(false));
  for (u32 y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(out + 68 * y, Row(*src, 0, y), 68), 0) << y;
  EXPECT_EQ(out[3 * 68], 0xEE);

  // Placeholders that write elsewhere or read scratch are dropped.
  Chain drops(out, src.get(), 68, true);
  ASSERT_TRUE(drops.AddStep(5, 1, nullptr));
  ASSERT_TRUE(drops.AddStep(0, 1, nullptr));
  ASSERT_TRUE(drops.AddStep(0, 3, nullptr));
  ASSERT_TRUE(drops.FinishForOutput());
  ASSERT_EQ(drops.GetStepCount(), 1u);
  EXPECT_EQ(drops.GetStep(0).srcSlot, 1);
  ASSERT_NE(drops.GetStep(0).recipe, nullptr);
}

TEST_F(ChainTest, UnalignedMemoryDestinationGetsAFinalCopyThroughScratch) {
  // 8-bit to float into memory rows of 276 bytes at an unaligned address;
  // the conversion cannot write there, so it writes scratch slot 4 and a
  // copy carries the row out.
  auto src = Allocated(17, 4, false, 1, 1, 1);
  for (u32 y = 0; y < 4; ++y)
    for (u32 i = 0; i < 68; ++i) Row(*src, 0, y)[i] = u8(3 * i + y);
  const i32 stride = 276;
  std::vector<u8> memory(4 * stride + 128, 0xEE);
  u8* out = memory.data() + (64 - reinterpret_cast<std::uintptr_t>(memory.data()) % 64) + 8;
  Chain chain(out, src.get(), stride, true);
  ASSERT_TRUE(chain.AddStep(0, 1, fastfb::BuildConvertDepthRecipe(1, 2, nullptr)));
  ASSERT_TRUE(chain.FinishForOutput());
  ASSERT_EQ(chain.GetStepCount(), 2u);
  EXPECT_EQ(chain.GetStep(0).dstSlot, 4);
  EXPECT_EQ(chain.GetStep(1).dstSlot, 0);
  EXPECT_EQ(chain.GetStep(1).srcSlot, 4);
  EXPECT_TRUE(chain.GetStep(1).recipe->isCopy);
  ASSERT_TRUE(chain.Run(false));
  const float f = float(1.0 / 255.0);
  for (u32 y = 0; y < 4; ++y)
    for (u32 i = 0; i < 68; ++i) {
      float v;
      std::memcpy(&v, out + y * stride + 4 * i, 4);
      ASSERT_EQ(v, float(Row(*src, 0, y)[i]) * f) << y << " " << i;
    }
  EXPECT_EQ(out[4 * stride], 0xEE);  // nothing past the last row
}

TEST_F(ChainTest, AlignedMemoryRowsThatHoldTheOutputNeedNoFinalCopy) {
  auto src = Allocated(16, 2, false, 1, 1, 1);  // 4 units a row
  alignas(64) static u8 memory[2 * 256];
  Chain chain(memory, src.get(), 256, true);
  ASSERT_TRUE(chain.AddStep(0, 1, fastfb::BuildConvertDepthRecipe(1, 2, nullptr)));  // 16 units out
  ASSERT_TRUE(chain.FinishForOutput());
  EXPECT_EQ(chain.GetStepCount(), 1u);
  EXPECT_FALSE(chain.UsesScratchA());
  for (u32 i = 0; i < 64; ++i) Row(*src, 0, 1)[i] = u8(i);
  ASSERT_TRUE(chain.Run(true));  // bottom up: source row 1 lands in memory row 0
  float v;
  std::memcpy(&v, memory + 4 * 10, 4);
  EXPECT_EQ(v, 10.0f * float(1.0 / 255.0));
}
