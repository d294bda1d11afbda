/*
 * Checks a recipe's own state without running a kernel: its defaults, parameter block, flags and
 * unit ratio, then copying and failed storage. Setters write into 16-byte slots, and the tests
 * read the block back as raw bytes, so written lanes and their untouched neighbours can both be
 * compared. Each test builds its own recipes, so the tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "fastfb_test_util.h"
#include "tinctor/framebuffer/OpRecipe.h"

namespace {
// Word index lies in slot index / 2, so words 8 and 9 are slot 4. memcpy avoids reading through a
// pointer of another type.
u64 Qword(const CMvOpRecipe& r, u32 index) {
  u64 v;
  std::memcpy(&v, reinterpret_cast<const u8*>(r.parameters) + index * 8, 8);
  return v;
}
// Does nothing; its address alone serves to show that a copy keeps the kernel.
void Kernel(void*, const void*, u32, const SOpParameterBlock*) {}
}  // namespace

TEST(Recipe, DefaultsAndAlignedBlock) {
  CMvOpRecipe r;
  ASSERT_TRUE(r.IsUsable());
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r.parameters) % 64, 0u);
  EXPECT_EQ(r.kernel, nullptr);
  EXPECT_EQ(r.inputUnits, 4u);
  EXPECT_EQ(r.outputUnits, 4u);
  EXPECT_FALSE(r.isCopy || r.inPlace || r.takesRowLength || r.planeArrays || r.unalignedInput || r.unalignedOutput);
  EXPECT_EQ(r.countMode, 0u);
}

TEST(Recipe, SlotSettersWriteTheirLanes) {
  CMvOpRecipe r;
  // The 0xAA fill makes a stray write visible in lanes that a setter must leave alone.
  std::memset(r.parameters, 0xAA, sizeof(SOpParameterBlock));
  r.SetQword(9, 0x1122334455667788ull);  // the second word of slot 4
  EXPECT_EQ(Qword(r, 9), 0x1122334455667788ull);
  EXPECT_EQ(Qword(r, 8), 0xAAAAAAAAAAAAAAAAull);
  r.SetQword(17, 7);  // modulo 16: word 1
  EXPECT_EQ(Qword(r, 1), 7u);

  // Slot numbers wrap modulo 16, so 18 becomes 2.
  r.BroadcastU16(18, 0xBEEF);  // slot 2
  for (int i = 0; i < 8; ++i) {
    u16 v;
    std::memcpy(&v, r.parameters->slot[2] + 2 * i, 2);
    EXPECT_EQ(v, 0xBEEF);
  }
  r.BroadcastF32(3, 0.5f);
  for (int i = 0; i < 4; ++i) {
    float v;
    std::memcpy(&v, r.parameters->slot[3] + 4 * i, 4);
    EXPECT_EQ(v, 0.5f);
  }
  r.BroadcastU64(5, 42);
  EXPECT_EQ(Qword(r, 10), 42u);
  EXPECT_EQ(Qword(r, 11), 42u);
  r.SetFirstU32(6, 9);
  u32 lanes[4];
  std::memcpy(lanes, r.parameters->slot[6], 16);
  EXPECT_EQ(lanes[0], 9u);
  EXPECT_EQ(lanes[1], 0xAAAAAAAAu);
  r.SetFirstU64(7, 3);
  EXPECT_EQ(Qword(r, 14), 3u);
  EXPECT_EQ(Qword(r, 15), 0xAAAAAAAAAAAAAAAAull);

  u8 bytes[32];
  for (int i = 0; i < 32; ++i) bytes[i] = u8(i);
  r.SetBytes32(15, bytes);  // slot 15 and, wrapping, slot 0
  EXPECT_EQ(std::memcmp(r.parameters->slot[15], bytes, 16), 0);
  EXPECT_EQ(std::memcmp(r.parameters->slot[0], bytes + 16, 16), 0);
}

// Each flag setter stores its byte, as given, into its own flag and no other.
TEST(Recipe, FlagSettersWriteOnlyTheirFlag) {
  struct SFlag {
    void (CMvOpRecipe::*set)(u8);
    u8 CMvOpRecipe::*field;
  };
  const SFlag flags[] = {
      {&CMvOpRecipe::SetIsCopy, &CMvOpRecipe::isCopy},
      {&CMvOpRecipe::SetInPlace, &CMvOpRecipe::inPlace},
      {&CMvOpRecipe::SetTakesRowLength, &CMvOpRecipe::takesRowLength},
      {&CMvOpRecipe::SetPlaneArrays, &CMvOpRecipe::planeArrays},
      {&CMvOpRecipe::SetUnalignedInput, &CMvOpRecipe::unalignedInput},
      {&CMvOpRecipe::SetUnalignedOutput, &CMvOpRecipe::unalignedOutput},
  };
  for (size_t i = 0; i < std::size(flags); ++i) {
    CMvOpRecipe r;
    (r.*flags[i].set)(0x5C);
    // A value of 0x5C instead of 1 exposes a setter that would reduce its argument to 0 or 1.
    for (size_t j = 0; j < std::size(flags); ++j) EXPECT_EQ(r.*flags[j].field, i == j ? 0x5C : 0) << "setter " << i << ", flag " << j;
    (r.*flags[i].set)(0);
    EXPECT_EQ(r.*flags[i].field, 0) << "setter " << i;
    EXPECT_EQ(r.inputUnits, 4u);
    EXPECT_EQ(r.countMode, 0u);
  }
}

TEST(Recipe, UnitConversionsTruncate) {
  CMvOpRecipe r;
  r.SetUnits(3, 4);
  EXPECT_EQ(r.InputToOutputUnits(12), 16u);
  EXPECT_EQ(r.InputToOutputUnits(13), 17u);  // 17.33
  EXPECT_EQ(r.OutputToInputUnits(17), 12u);  // 12.75
  // The product 0xFFFFFFF8 x 2 needs 33 bits, so it has to be formed in a wider type before the
  // division by 8.
  r.SetUnits(8, 2);
  EXPECT_EQ(r.InputToOutputUnits(0xFFFFFFF8u), 0x3FFFFFFEu);  // no 32-bit overflow
}

TEST(Recipe, CopyDuplicatesFieldsAndBlock) {
  CMvOpRecipe r;
  r.SetKernel(Kernel);
  r.SetUnits(5, 8);
  r.unalignedInput = 1;
  r.SetCountMode(2);
  r.BroadcastU32(12, 0xCAFEF00D);
  std::unique_ptr<CMvOpRecipe> c(CMvOpRecipe::Copy(r));
  ASSERT_TRUE(c);
  // The copy has a block of its own, so writing to one recipe's parameters leaves the other's as
  // they were.
  EXPECT_NE(c->parameters, r.parameters);
  EXPECT_EQ(c->kernel, &Kernel);
  EXPECT_EQ(c->inputUnits, 5u);
  EXPECT_EQ(c->outputUnits, 8u);
  EXPECT_TRUE(c->unalignedInput);
  EXPECT_EQ(c->countMode, 2u);
  EXPECT_EQ(std::memcmp(c->parameters, r.parameters, sizeof(SOpParameterBlock)), 0);
}

TEST(Recipe, FailedStorageMakesAnUnusableRecipe) {
  std::unique_ptr<CMvOpRecipe> r;
  {
    // The failing scope covers just the construction and ends before the expectations run; r is
    // declared outside so that it can be examined afterwards.
    fastfb_test::CFailingAllocations failing;
    r.reset(new CMvOpRecipe);
  }
  EXPECT_FALSE(r->IsUsable());
  r->BroadcastU32(0, 1);  // ignored, no crash
  CMvOpRecipe good;
  std::unique_ptr<CMvOpRecipe> copy;
  {
    fastfb_test::CFailingAllocations failing;
    copy.reset(CMvOpRecipe::Copy(good));
  }
  // Copy reports failed storage by returning null and not an unusable recipe, so callers must test
  // the pointer.
  EXPECT_EQ(copy, nullptr);
}
