/*
 * Checks how a frame buffer moves between three states: 0 with no geometry, 1 described, and 2
 * with planes in place. Describe validates a geometry and derives strides, plane sizes and channel
 * masks from it; Allocate or AttachBuffers then supplies the memory. The tests also follow what
 * cloning, redescribing and swapping do to planes, recipes and attributes. Several force an
 * allocation failure and check that the earlier description, and any planes already held, survive
 * it. Reference counts show who holds a shared buffer, so a test must reset its frame buffers
 * before it deletes a lent one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <array>
#include <memory>

#include "fastfb_test_util.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"

using fastfb_test::CFailingAllocations;
using Buffer = CMvFastFrameBuffer;

namespace {
struct SGeometry {
  u32 width, height;
  bool planar;
  u32 depth, layout, order;
};

// The last two arguments are the bottom-up and mirrored flags, which play no part in the geometry
// checks here.
bool Describe(Buffer& b, const SGeometry& g) {
  return b.Describe(g.width, g.height, g.planar, g.depth, g.layout, g.order, false, false);
}

// A shared buffer over caller memory, so tests choose its capacity and alignment.
struct SLentMemory {
  // The 64 extra bytes leave slack behind the requested size. The lent buffers only borrow this
  // block, so the object must outlive them.
  explicit SLentMemory(u64 bytes) : block(static_cast<u8*>(AlignedAlloc(bytes + 64))) {}
  ~SLentMemory() { AlignedFree(block); }
  Tinctor::CMvSharedBuffer* Lend(u64 offset, u64 capacity) {
    return new Tinctor::CMvSharedBuffer(block + offset, capacity, capacity);
  }
  u8* block;
};
// The last reference. (Released through its second base right after the
// new, the compiler takes the deletion for a free at an offset.)
void Release(Tinctor::CMvSharedBuffer* b) {
  // In a void helper a failed ASSERT returns from the helper alone. With a wrong count the buffer
  // is then left undeleted instead of being freed while something still refers to it.
  ASSERT_EQ(b->GetReferenceCount(), 1u);
  delete b;
}
}  // namespace

// Both dimensions must be above 0 and below 0xFFFFF, and the depth must be 1 to 11. Layout and
// order must also suit each other and the packed or planar form. A refused description leaves a
// new buffer in state 0.
TEST(Description, AcceptsAndRefuses) {
  struct {
    SGeometry g;
    bool ok;
    const char* why;
  } cases[] = {
      {{0xFFFFE, 1, false, 1, 1, 1}, true, "largest width"},
      {{0xFFFFF, 1, false, 1, 1, 1}, false, "width too large"},
      {{1, 0xFFFFF, false, 1, 1, 1}, false, "height too large"},
      {{0, 1, false, 1, 1, 1}, false, "no width"},
      {{1, 0, false, 1, 1, 1}, false, "no height"},
      {{4, 4, false, 0, 1, 1}, false, "no depth"},
      {{4, 4, false, 12, 1, 1}, false, "unknown depth"},
      {{4, 4, false, 1, 6, 25}, false, "packed three-channel layout"},
      {{4, 4, true, 1, 6, 25}, true, "planar three-channel layout"},
      {{4, 4, false, 1, 1, 25}, false, "layout 1 with a three-channel order"},
      {{4, 4, true, 1, 15, 33}, true, "mosaic"},
      {{4, 4, true, 1, 0, 33}, false, "no layout"},
      {{4, 4, true, 1, 15, 0}, false, "no order"},
  };
  for (const auto& c : cases) {
    Buffer b;
    EXPECT_EQ(Describe(b, c.g), c.ok) << c.why;
    EXPECT_EQ(b.GetState(), c.ok ? 1u : 0u) << c.why;
  }
}

// The line stride is the row bytes rounded up to alignUnits * 16. For 17 packed float pixels, 17 *
// 16 = 272 bytes go up to 384 with 8 units (128 bytes); for 17 packed 8-bit pixels, 68 go up to
// 128 with 4 units. A packed buffer has one mask that combines its channels, while a planar one
// has a mask per plane.
TEST(Description, DerivedFields) {
  struct {
    SGeometry g;
    u32 rowBytes, lineStride, planeCount, alignUnits, channelCount;
    u32 masks[4];
  } cases[] = {
      {{17, 3, false, 1, 1, 1}, 68, 128, 1, 4, 4, {1 | 2 | 4 | 1024, 0, 0, 0}},
      {{17, 3, false, 2, 1, 6}, 272, 384, 1, 8, 4, {1 | 2 | 4 | 1024, 0, 0, 0}},
      {{17, 3, false, 3, 2, 1}, 136, 192, 1, 4, 4, {8 | 16 | 32 | 1024, 0, 0, 0}},
      {{17, 3, true, 10, 8, 25}, 34, 64, 3, 4, 3, {64, 128, 256, 0}},
      {{100, 3, true, 2, 13, 31}, 400, 512, 2, 8, 2, {512, 1024, 0, 0}},
      {{64, 2, true, 1, 17, 33}, 64, 64, 1, 4, 1, {1024, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Buffer b;
    ASSERT_TRUE(Describe(b, c.g));
    EXPECT_EQ(b.GetRowBytes(), c.rowBytes);
    EXPECT_EQ(b.GetLineStride(), c.lineStride);
    EXPECT_EQ(b.GetStrideUnits(), c.lineStride / 16);
    EXPECT_EQ(b.GetPlaneUnits(), c.lineStride / 16 * c.g.height);
    EXPECT_EQ(b.GetPlaneBytes(), u64(c.lineStride) * c.g.height);
    EXPECT_EQ(b.GetPlaneCount(), c.planeCount);
    EXPECT_EQ(b.GetAlignUnits(), c.alignUnits);
    EXPECT_EQ(b.GetChannelCount(), c.channelCount);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(b.GetChannelMask(i), c.masks[i]) << i;
  }
}

TEST(Description, SizesAreReckonedIn64Bits) {
  Buffer b;
  // 65536-byte rows times 65537 rows pass 2^32: the plane size must not wrap.
  ASSERT_TRUE(b.Describe(16384, 65537, false, 1, 1, 1, false, false));
  // The product is 2^32 + 65536, so 32-bit arithmetic would report a plane of just 65536 bytes.
  // The count of 16-byte units still fits in 32 bits.
  EXPECT_EQ(b.GetPlaneBytes(), 65536ull * 65537);
  EXPECT_EQ(b.GetPlaneUnits(), 4096u * 65537);
  // Past 32 GiB: refused, even where a 32-bit product would look small.
  Buffer huge;
  EXPECT_FALSE(huge.Describe(0xFFFFE, 0xFFFFE, false, 2, 1, 1, false, false));
  EXPECT_EQ(huge.GetState(), 0u);
  // The limit applies to all planes together. With 0x20000 rows four planes would make exactly 32
  // GiB; the one extra row goes past it.
  EXPECT_FALSE(huge.Describe(16384, 0x20001, true, 2, 1, 1, false, false));  // 4 planes of 8 GiB
  EXPECT_TRUE(huge.Describe(16384, 0x20000, false, 1, 1, 1, false, false));  // exactly 8 GiB, one plane
}

// A result of 0 means the size was refused, and the stride pointer may be null. The limit is
// inclusive: 8192 float pixels take 2^17 bytes, and 2^18 such rows make 2^35, which is accepted;
// one row more is not.
TEST(Description, PlaneSizeFor) {
  u32 stride = 0;
  EXPECT_EQ(Buffer::PlaneSizeFor(17, 3, 2, false, &stride), 384u * 3);
  EXPECT_EQ(stride, 384u);
  EXPECT_EQ(Buffer::PlaneSizeFor(17, 3, 1, true, nullptr), 64u * 3);
  EXPECT_EQ(Buffer::PlaneSizeFor(0xFFFFF, 1, 1, false, &stride), 0u);
  EXPECT_EQ(Buffer::PlaneSizeFor(0xFFFFE, 0xFFFFE, 2, false, &stride), 0u);
  EXPECT_EQ(Buffer::PlaneSizeFor(8192, 0x40000, 2, false, nullptr), 0x800000000ull);  // 32 GiB exactly
  EXPECT_EQ(Buffer::PlaneSizeFor(8192, 0x40001, 2, false, nullptr), 0u);
}

TEST(Description, AllocateGivesAlignedPlanes) {
  Buffer b(33, 5, true, 2, 1, 1, false, false);
  // Attaching nothing is refused and leaves the buffer described, so the allocation that follows
  // still works.
  EXPECT_FALSE(b.AttachBuffers(nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(b.Allocate());
  EXPECT_EQ(b.GetState(), 2u);
  for (u32 p = 0; p < 4; ++p) {
    ASSERT_NE(b.GetPlaneData(p), nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.GetPlaneData(p)) % 32, 0u);
  }
  // Planes are found by channel mask as well as by index. In this layout masks 1, 2, 4 and 1024
  // belong to planes 0 to 3; 64 belongs to none of them, so the lookup gives null.
  EXPECT_EQ(b.GetPlaneDataByChannel(4), b.GetPlaneData(2));
  EXPECT_EQ(b.GetPlaneDataByChannel(1024), b.GetPlaneData(3));
  EXPECT_EQ(b.GetPlaneDataByChannel(64), nullptr);
  EXPECT_FALSE(b.Allocate());  // only once described
  b.ReleasePlanes();
  // Releasing the planes keeps the description, so the buffer falls back to state 1 and not to 0.
  EXPECT_EQ(b.GetState(), 1u);
  EXPECT_EQ(b.GetPlaneData(0), nullptr);
}

TEST(Description, FailedAllocationIsAFailureNotACrash) {
  Buffer b(33, 5, true, 2, 1, 1, false, false);
  {
    CFailingAllocations failing;
    EXPECT_FALSE(b.Allocate());
  }
  EXPECT_EQ(b.GetState(), 1u);
  // A failure must not leave some planes behind: all four are empty, and the later Allocate starts
  // from a plain described buffer.
  for (u32 p = 0; p < 4; ++p) EXPECT_EQ(b.GetPlane(p), nullptr);
  ASSERT_TRUE(b.Allocate());
  {
    CFailingAllocations failing;
    // A copying clone that cannot get its memory yields null, not a clone without pixels.
    EXPECT_EQ(b.Clone(1), nullptr);
    std::unique_ptr<Buffer> shared(b.Clone(2));  // sharing needs no pixel memory
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->GetPlaneData(1), b.GetPlaneData(1));
  }
}

// Mask 1024 asks for a plane filled with the depth's value for 1.0, and mask 0 for zeros. The
// patterns are that value repeated over 8 bytes: two floats 0x3F800000, four halves 0x3C00, or
// four words of 1023 for the 10-bit depth.
TEST(Description, AllocatePlaneFillsAlphaWithTheDepthsOne) {
  struct {
    u32 depth;
    u64 pattern;
  } cases[] = {
      {1, 0xFFFFFFFFFFFFFFFFull},
      {2, 0x3F8000003F800000ull},
      {3, 0x3C003C003C003C00ull},
      {4, 0xFFFFFFFFFFFFFFFFull},
      {10, 0x03FF03FF03FF03FFull},  // 1023, not bits the depth does not hold
  };
  for (const auto& c : cases) {
    Buffer b(9, 3, true, c.depth, 1, 1, false, false);
    ASSERT_TRUE(b.AllocatePlane(3, 1024, true));
    ASSERT_TRUE(b.AllocatePlane(0, 0, true));
    EXPECT_EQ(b.GetChannelMask(3), 1024u);
    // Runs over stride times height, so the padding at the end of the rows has to carry the fill
    // too.
    for (u64 i = 0; i < b.GetPlaneBytes(); i += 8) {
      u64 alpha, zero;
      std::memcpy(&alpha, b.GetPlaneData(3) + i, 8);
      std::memcpy(&zero, b.GetPlaneData(0) + i, 8);
      ASSERT_EQ(alpha, c.pattern) << c.depth << " at " << i;
      ASSERT_EQ(zero, 0u);
    }
  }
}

// A buffer is accepted when its data is 32-byte aligned, holds at least one plane from the data
// start, and is not far larger than needed: 320 bytes pass for a 256-byte plane, 384 do not.
TEST(Description, AttachBuffersChecksEachBuffer) {
  Buffer probe(16, 4, false, 1, 1, 1, false, false);
  const u64 P = probe.GetPlaneBytes();  // 256
  struct {
    u64 offset, capacity;
    bool ok;
    const char* why;
  } cases[] = {
      {0, P, true, "exact"},
      {0, P + P / 4, true, "a quarter more"},
      {0, P + P / 2, false, "capacity 1.5 x plane"},
      {16, P + 16, false, "16-byte but not 32-byte aligned"},
      {32, P, false, "too little room after the data"},
      {32, P + 32, true, "32-byte aligned data"},
  };
  // Covers the largest capacity in the table, 1.5 * P, and is lent again for each case, since the
  // previous buffer is deleted first.
  SLentMemory memory(2 * P);
  for (const auto& c : cases) {
    Buffer b(16, 4, false, 1, 1, 1, false, false);
    Tinctor::CMvSharedBuffer* lent = c.offset == 0 ? memory.Lend(0, c.capacity) : nullptr;
    if (c.offset) {
      // Borrowed memory starting at the block, its data moved by the offset.
      lent = memory.Lend(0, c.capacity);
      // Moving the start uses up capacity: with P bytes and an offset of 32 only 224 remain for a
      // 256-byte plane, whereas P + 32 leaves exactly enough.
      lent->MoveDataStart(c.offset);
    }
    EXPECT_EQ(b.AttachBuffers(lent, nullptr, nullptr, nullptr), c.ok) << c.why;
    EXPECT_EQ(b.GetState(), c.ok ? 2u : 1u) << c.why;
    // Success adds one reference for the plane. A refusal must leave the count at the caller's own
    // 1.
    EXPECT_EQ(lent->GetReferenceCount(), c.ok ? 2u : 1u) << c.why;
    // Drops the frame buffer's reference first, because Release requires that the caller's is the
    // last.
    b.Reset();
    Release(lent);
  }
  Buffer planar(16, 4, true, 1, 6, 25, false, false);
  auto* a = memory.Lend(0, planar.GetPlaneBytes());
  EXPECT_FALSE(planar.AttachBuffers(a, a, nullptr, nullptr));  // three planes, two given
  EXPECT_FALSE(planar.AttachBuffers(a, a, a, a));              // a fourth too many
  EXPECT_TRUE(planar.AttachBuffers(a, a, a, nullptr));
  // One shared buffer may serve several planes, and each plane holds its own reference: three
  // planes plus the caller make 4. The two refused calls before it left none behind.
  EXPECT_EQ(a->GetReferenceCount(), 4u);
  planar.Reset();
  EXPECT_EQ(a->GetReferenceCount(), 1u);
  Release(a);
}

// Whether the attributes outlast a new Describe depends on the attached flag at that moment. If
// set, the pattern, matrix, deferral and recipes stay; if not, they return to their defaults, such
// as an identity matrix with 1 in front. In both passes the planes go and the flag itself is
// cleared.
TEST(Description, DescribeOfAnAttachedBufferKeepsItsAttributes) {
  const double m[12] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 1};
  CMvOpRecipe recipe;
  for (bool attached : {true, false}) {
    Buffer b(8, 8, true, 1, 15, 33, false, false);
    ASSERT_TRUE(b.Allocate());
    ASSERT_TRUE(b.SetBayerPattern(3));
    ASSERT_TRUE(b.SetMatrix(m, true));
    ASSERT_TRUE(b.AppendRecipe(&recipe));
    // Hands the buffer its own list, and the attached pass must still find exactly one recipe in
    // it afterwards.
    b.SetDeferred(true, b.GetRecipes());
    b.SetAttached(attached);
    ASSERT_TRUE(b.Describe(4, 4, true, 1, 15, 33, false, false));
    EXPECT_EQ(b.GetState(), 1u);
    EXPECT_FALSE(b.IsAttached());
    EXPECT_EQ(b.GetPlane(0), nullptr);
    EXPECT_EQ(b.GetWidth(), 4u);
    EXPECT_EQ(b.GetBayerPattern(), attached ? 3u : 0u);
    EXPECT_EQ(b.GetDecodeMatrix()[0], attached ? 2.0 : 1.0);
    EXPECT_EQ(b.IsDeferred(), attached);
    EXPECT_EQ(b.GetRecipes() != nullptr && b.GetRecipes()->GetCount() == 1, attached);
  }
}

TEST(Description, Attributes) {
  Buffer rgba(4, 4, false, 1, 1, 1, false, false);
  EXPECT_FALSE(rgba.SetBayerPattern(2));
  EXPECT_FALSE(rgba.SetMatrix(nullptr, false));
  EXPECT_TRUE(rgba.SelectChannel(4));
  EXPECT_EQ(rgba.SelectedPlaneIndex(), 0u);
  // This layout has no channel 64. The refusal keeps the earlier selection of 4.
  EXPECT_FALSE(rgba.SelectChannel(64));
  EXPECT_EQ(rgba.GetSelectedChannel(), 4u);

  Buffer ycc(4, 4, true, 1, 8, 25, false, false);
  EXPECT_TRUE(ycc.SelectChannel(256));
  // Channels 64, 128 and 256 sit in planes 0 to 2 here, so 256 selects the third. In the packed
  // buffer above, the selected channel lies in plane 0.
  EXPECT_EQ(ycc.SelectedPlaneIndex(), 2u);
  const double m[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_TRUE(ycc.SetMatrix(m, false));
  std::unique_ptr<double[]> copy(ycc.GetMatrixCopy(false));
  EXPECT_EQ(std::memcmp(copy.get(), m, sizeof m), 0);
  std::unique_ptr<double[]> decode(ycc.GetMatrixCopy(true));
  // Setting one matrix leaves the other at identity. Rows have four entries, so the diagonal falls
  // on 0, 5 and 10, and index 4 is 0. The caller owns the copies and frees them as arrays.
  EXPECT_EQ(decode[5], 1.0);
  EXPECT_EQ(decode[4], 0.0);

  Buffer mosaic(4, 4, true, 4, 13, 31, false, false);
  EXPECT_TRUE(mosaic.SetBayerPattern(4));
}

// Mode 0 clones the description alone, 1 copies the pixels and 2 shares the planes; the unknown
// mode 7 acts like 0. The flags, the deferral and the recipes come along in all four.
TEST(Description, CloneModes) {
  Buffer b(20, 6, false, 2, 1, 6, true, true);
  ASSERT_TRUE(b.Allocate());
  ASSERT_TRUE(b.FillChannels(15, 0.25f, 0.5f, 0.75f, 1.0f));
  b.SetDeferred(true, nullptr);
  CMvOpRecipe recipe;
  ASSERT_TRUE(b.AppendRecipe(&recipe));
  struct {
    u32 mode;
    u32 state;
    bool shares;
  } cases[] = {{0, 1, false}, {1, 2, false}, {2, 2, true}, {7, 1, false}};
  for (const auto& c : cases) {
    std::unique_ptr<Buffer> clone(b.Clone(c.mode));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetState(), c.state) << c.mode;
    EXPECT_EQ(clone->GetLineStride(), b.GetLineStride());
    EXPECT_TRUE(clone->IsBottomUp() && clone->IsMirrored());
    EXPECT_EQ(clone->GetChannelOrder(), 6u);
    EXPECT_TRUE(clone->IsDeferred());
    ASSERT_TRUE(clone->GetRecipes());
    EXPECT_EQ(clone->GetRecipes()->GetCount(), 1u);
    // Different head pointers show that the clone has its own recipe objects, even when it shares
    // the pixels.
    EXPECT_NE(clone->GetRecipes()->GetHead(), b.GetRecipes()->GetHead());
    if (c.state == 2) {
      EXPECT_EQ(clone->GetPlaneData(0) == b.GetPlaneData(0), c.shares);
      EXPECT_EQ(std::memcmp(clone->GetPlaneData(0), b.GetPlaneData(0), b.GetPlaneBytes()), 0);
    }
    if (c.shares) {
      clone->GetPlaneData(0)[5] ^= 0xFF;  // seen through the source
      EXPECT_EQ(clone->GetPlaneData(0)[5], b.GetPlaneData(0)[5]);
      // A second XOR with the same value restores the byte, so the source is unchanged for the
      // next case.
      clone->GetPlaneData(0)[5] ^= 0xFF;
    }
  }
  Buffer unset;
  std::unique_ptr<Buffer> empty(unset.Clone(1));
  ASSERT_TRUE(empty);
  // Cloning a buffer without a geometry succeeds even in copying mode and gives another one in
  // state 0.
  EXPECT_EQ(empty->GetState(), 0u);
}

// On success the old planes move into a returned buffer that the caller owns, while the original
// gets the new geometry and fresh planes and keeps its matrix.
TEST(Description, RedescribeHandsBackThePreviousContents) {
  Buffer b(8, 4, false, 1, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  b.GetPlaneData(0)[0] = 77;
  // The temporary array dies at the end of this statement, so the later checks for 3.0 rely on the
  // buffer holding its own values.
  ASSERT_TRUE(b.SetMatrix(std::array<double, 12>{3}.data(), true));
  u8* const oldPlane = b.GetPlaneData(0);
  std::unique_ptr<Buffer> previous(b.Redescribe(16, 4, false, 2, 1, 1, false, false, true));
  ASSERT_TRUE(previous);
  // The pointer is the same as before, so the contents were handed over and not copied; the marker
  // 77 is still in place.
  EXPECT_EQ(previous->GetPlaneData(0), oldPlane);
  EXPECT_EQ(previous->GetPlaneData(0)[0], 77);
  EXPECT_EQ(b.GetDepth(), 2u);
  EXPECT_EQ(b.GetWidth(), 16u);
  EXPECT_EQ(b.GetState(), 2u);
  EXPECT_NE(b.GetPlaneData(0), oldPlane);
  EXPECT_EQ(b.GetDecodeMatrix()[0], 3.0);

  // A failed allocation puts the old geometry back over the old planes.
  u8* const current = b.GetPlaneData(0);
  {
    CFailingAllocations failing;
    EXPECT_EQ(b.Redescribe(32, 4, false, 1, 1, 1, false, false, true), nullptr);
  }
  EXPECT_EQ(b.GetWidth(), 16u);
  EXPECT_EQ(b.GetDepth(), 2u);
  EXPECT_EQ(b.GetState(), 2u);
  EXPECT_EQ(b.GetPlaneData(0), current);
  EXPECT_EQ(b.GetDecodeMatrix()[0], 3.0);
  // A refused geometry leaves everything as it was.
  EXPECT_EQ(b.Redescribe(0, 4, false, 1, 1, 1, false, false, true), nullptr);
  EXPECT_EQ(b.GetPlaneData(0), current);
  EXPECT_EQ(b.GetState(), 2u);
}

// The buffers differ in state, layout and orientation, so a field left out of the swap would show.
// The planes change hands by pointer, and the described buffer's lack of planes moves across as
// state 1.
TEST(Description, SwapExchangesEverything) {
  Buffer a(8, 4, false, 1, 1, 1, false, false), b(2, 2, true, 2, 6, 25, true, false);
  ASSERT_TRUE(a.Allocate());
  u8* plane = a.GetPlaneData(0);
  a.Swap(b);
  EXPECT_EQ(a.GetState(), 1u);
  EXPECT_EQ(a.GetLayout(), 6u);
  EXPECT_TRUE(a.IsBottomUp());
  EXPECT_EQ(b.GetPlaneData(0), plane);
  EXPECT_EQ(b.GetWidth(), 8u);
}
