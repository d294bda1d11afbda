// Aligned allocation, heap buffers, shared buffers and the caching heap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "os/os_testing.h"
#include "tinctor/foundation/MvFile.h"
#include "tinctor/foundation/MvHeap.h"
#include "tinctor/foundation/MvHeapBuffer.h"
#include "tinctor/foundation/MvSystemMemory.h"
#include "test_folder.h"

using Tinctor::CMvHeap;
using Tinctor::CMvHeapBuffer;
using Tinctor::CMvSharedBuffer;
using Tinctor::EMvOwnership;

namespace {

// Counting allocator hooks; failAfter < 0 never fails.
struct HookCounts {
  // A positive failAfter is the number of allocations still allowed: with 2, two calls succeed and
  // the third returns null. Once it reaches 0 it stays there, so later allocations also fail until
  // a test sets it to -1 again.
  int allocs = 0;
  int frees = 0;
  int failAfter = -1;
  void* lastRaw = nullptr;
  u64 lastSize = 0;
} g_counts;

void* CountingAlloc(u64 n) {
  // A refused call returns before the counters, so allocs counts successes and lastRaw and
  // lastSize still describe the last block handed out.
  if (g_counts.failAfter == 0) return nullptr;
  if (g_counts.failAfter > 0) --g_counts.failAfter;
  ++g_counts.allocs;
  g_counts.lastSize = n;
  return g_counts.lastRaw = std::malloc(n);
}
void CountingFree(void* p) {
  ++g_counts.frees;
  std::free(p);
}

class CountingHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counts are cleared before the hooks go in, so a test starts from zero with failAfter at
    // -1.
    g_counts = HookCounts{};
    SetAllocatorHooks(CountingAlloc, CountingFree);
  }
  // Runs after the test body's local buffers and heaps are destroyed, so their frees still reach
  // CountingFree.
  void TearDown() override { SetAllocatorHooks(nullptr, nullptr); }
};

// The low six bits of a multiple of 64 are zero.
bool Aligned64(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 63) == 0; }

}  // namespace

TEST_F(CountingHooks, AlignedBlocksLeaveRoomBeforeAndAfterTheirStart) {
  // The sizes include zero, which still has to give a real block, and the values on both sides of
  // one 64-byte step.
  for (u64 size : {0ull, 1ull, 63ull, 64ull, 65ull, 1000ull, 8192ull}) {
    void* p = AlignedAlloc(size);
    ASSERT_NE(p, nullptr) << size;
    EXPECT_TRUE(Aligned64(p)) << size;
    // The 72 extra bytes are 64 for moving the start up to a multiple of 64 and 8 that stay free
    // in front of it. If malloc returns an address that is 16 past such a multiple, the start lies
    // 48 bytes in; at 60 past, the next multiple is only 4 away, so it lies 68 bytes in.
    EXPECT_EQ(g_counts.lastSize, size + 72) << size;
    u8* raw = static_cast<u8*>(g_counts.lastRaw);
    u64 before = static_cast<u64>(static_cast<u8*>(p) - raw);
    EXPECT_GE(before, 8u) << size;
    EXPECT_LE(before, 71u) << size;
    // With the largest gap of 71 bytes, one byte is still left behind the caller's size.
    EXPECT_GE(size + 72 - before, size + 1) << size;
    std::memset(p, 0xAB, size);  // the whole size is usable (ASan checks)
    AlignedFree(p);
  }
  EXPECT_EQ(g_counts.allocs, g_counts.frees);
}

TEST_F(CountingHooks, FreeOfNullAndReallocToZero) {
  AlignedFree(nullptr);
  EXPECT_EQ(g_counts.frees, 0);
  void* p = AlignedAlloc(10);
  // Resizing to zero frees the block, so p must not be freed again; a null return here does not
  // mean a failure.
  EXPECT_EQ(AlignedRealloc(p, 0), nullptr);
  EXPECT_EQ(g_counts.frees, 1);
  // With no old block a resize is a plain allocation, and its result is freed like one.
  void* q = AlignedRealloc(nullptr, 100);
  ASSERT_NE(q, nullptr);
  AlignedFree(q);
  g_counts.failAfter = 0;
  EXPECT_EQ(AlignedAlloc(5), nullptr);
}

TEST_F(CountingHooks, HooksAreInstalledOnlyInPairs) {
  SetAllocatorHooks(CountingAlloc, nullptr);  // resets to malloc/free
  void* p = AlignedAlloc(16);
  AlignedFree(p);
  // The counters stay at zero because neither half of an incomplete pair was used, although
  // CountingAlloc itself was passed.
  EXPECT_EQ(g_counts.allocs, 0);
  EXPECT_EQ(g_counts.frees, 0);
}

TEST(HeapBuffer, BorrowedMemoryCannotGrow) {
  u8 memory[100];
  // The arguments are the memory, its capacity and the bytes already in use, so writing starts in
  // an empty buffer.
  CMvHeapBuffer b(memory, 100, 0);
  EXPECT_TRUE(b.IsForeign());
  u8 bytes[100];
  for (int i = 0; i < 100; ++i) bytes[i] = static_cast<u8>(i);
  EXPECT_EQ(b.Write(bytes, 100), 100u);
  // The position is at 100, so one more byte would need a capacity of 101. The write is refused as
  // a whole and leaves used and the position as they were.
  EXPECT_EQ(b.Write(bytes, 1), 0u);
  EXPECT_EQ(b.used, 100u);
  EXPECT_EQ(b.Tell(), 100u);
  EXPECT_EQ(std::memcmp(memory, bytes, 100), 0);
  EXPECT_FALSE(b.Resize(200));
  EXPECT_EQ(b.data, memory);
  EXPECT_EQ(b.capacity, 100u);
}

TEST(HeapBuffer, OwnedBufferGrowsInMegabyteStepsKeepingItsBytes) {
  CMvHeapBuffer b(10);
  ASSERT_NE(b.data, nullptr);
  EXPECT_TRUE(Aligned64(b.data));
  EXPECT_EQ(b.capacity, 10u);
  EXPECT_EQ(b.Write("0123456789", 10), 10u);
  EXPECT_EQ(b.capacity, 10u);
  // 10 + 3 bytes pass the capacity of 10, and the new capacity is a full step of 0x100000 rather
  // than 13. The write before it ended exactly at the capacity and caused no growth.
  EXPECT_EQ(b.Write("abc", 3), 3u);
  EXPECT_EQ(b.capacity, 0x100000u);
  EXPECT_EQ(std::memcmp(b.data, "0123456789abc", 13), 0);
  // The position may go far beyond used, which is 13 here. Two bytes from 0xFFFFF end at 0x100001,
  // one past the first step, so a second step is added and used becomes the end of the write.
  b.Seek(0x100000 - 1, 0);
  EXPECT_EQ(b.Write("xy", 2), 2u);
  EXPECT_EQ(b.capacity, 0x200000u);
  EXPECT_EQ(b.used, 0x100001u);
  EXPECT_EQ(std::memcmp(b.data, "0123456789abc", 13), 0);
}

TEST(HeapBuffer, SizeZeroHasNoMemoryUntilWritten) {
  CMvHeapBuffer b;
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.capacity, 0u);
  EXPECT_FALSE(b.IsForeign());
  // The first write allocates a whole step even for a single byte.
  EXPECT_EQ(b.Write("a", 1), 1u);
  EXPECT_EQ(b.capacity, 0x100000u);
}

TEST(HeapBuffer, SinkPositionsAreCappedBelowTwoGigabytes) {
  CMvHeapBuffer b(16);
  struct Case {
    u64 offset;
    u32 origin;
    u64 expect;
  };
  b.Write("12345678", 8);
  // The rows depend on their order, since they run on one buffer and a relative seek starts where
  // the row before it ended: 3, then 3 + 2 = 5. In the fourth row ~0ull - 1 is -2 as an unsigned
  // number, so adding it to the 8 used bytes wraps round to 6.
  const Case cases[] = {
      {0xFFFFFFFF, 0, 0x7FFFFFFF},       // capped
      {3, 0, 3},
      {2, 1, 5},                         // from the position
      {~0ull - 1, 2, 6},                 // used (8) - 2
      {0, 3, 6},                         // unknown origin: unchanged
      {100, 7, 6},
  };
  for (const Case& c : cases) EXPECT_EQ(b.Seek(c.offset, c.origin), c.expect) << c.offset;
  EXPECT_EQ(b.Tell(), 6u);
  // Two bytes from 0x7FFFFFFE would end at 0x80000000, one past the limit. The seek alone leaves
  // used at 8, and so does the refused write.
  b.Seek(0x7FFFFFFF - 1, 0);
  EXPECT_EQ(b.Write("ab", 2), 0u);  // the end would pass 0x7FFFFFFF
  EXPECT_EQ(b.used, 8u);
  EXPECT_EQ(b.GetSize(), 8u);
}

TEST_F(CountingHooks, ResizeKeepsTheDataOffsetAndFailsWithNothingChanged) {
  CMvHeapBuffer b(256);
  // Fills the whole block, not just the part from data on, so the later checks also cover the 64
  // bytes in front of the data.
  for (int i = 0; i < 256; ++i) b.block[i] = static_cast<u8>(i);
  b.MoveDataStart(64);
  // Set after the move, because MoveDataStart works out used again from the end of the content.
  b.used = 100;
  ASSERT_TRUE(b.Resize(1000, false));
  EXPECT_EQ(b.GetDataOffset(), 64u);
  EXPECT_EQ(b.used, 100u);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(b.block[i], static_cast<u8>(i));
  // Kept to show that a failed resize leaves the buffer on its old block, with the old capacity of
  // 1000.
  u8* before = b.block;
  g_counts.failAfter = 0;
  EXPECT_FALSE(b.Resize(5000));
  EXPECT_EQ(b.block, before);
  EXPECT_EQ(b.capacity, 1000u);
  g_counts.failAfter = -1;
  // The offset of 64 lies outside a 32-byte block, so it is cut to 32. That is the end of the
  // block and leaves no room for content, so used drops to 0.
  ASSERT_TRUE(b.Resize(32));  // shrinking clamps the content to the memory
  EXPECT_EQ(b.GetDataOffset(), 32u);
  EXPECT_EQ(b.used, 0u);
}

TEST(HeapBuffer, MoveDataStartKeepsTheContentEnd) {
  CMvHeapBuffer b(4096);
  b.used = 1000;  // content ends at 1000
  // The end stays at 1000 while the start moves to 100, which leaves 900 used bytes. Moving back
  // to 0 gives 1000 again.
  b.MoveDataStart(100);
  EXPECT_EQ(b.data, b.block + 100);
  EXPECT_EQ(b.used, 900u);
  // The room is counted from data to the end of the block and includes the content: 4096 - 100 =
  // 3996.
  EXPECT_EQ(b.GetRoomAfterData(), 3996u);
  b.MoveDataStart(0);
  EXPECT_EQ(b.used, 1000u);
  // An odd start set by hand, so that AlignData really has to move it.
  b.data = b.block + 3;
  b.AlignData(512);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data) % 512, 0u);
}

TEST_F(CountingHooks, SharedBuffersCountReferencesAndFreeWhatTheyOwn) {
  // A new buffer starts with one reference, which belongs to its creator. The object must be on
  // the heap, since the last release deletes it.
  auto* owned = new CMvSharedBuffer(100);
  EXPECT_TRUE(owned->IsKindOf(CMvSharedBuffer::ClassTypeId()));
  EXPECT_TRUE(owned->IsKindOf(CMvHeapBuffer::ClassTypeId()));
  EXPECT_TRUE(owned->IsKindOf(CMvByteSink::ClassTypeId()));
  EXPECT_NE(CMvSharedBuffer::ClassTypeId(), CMvHeapBuffer::ClassTypeId());
  EXPECT_EQ(owned->GetReferenceCount(), 1u);
  owned->AddReference();
  owned->ReleaseReference();
  EXPECT_EQ(g_counts.frees, 0);
  owned->ReleaseReference();
  // Just the data block counts here; the object's own memory does not go through the hooks.
  EXPECT_EQ(g_counts.frees, 1);

  u8 memory[64];
  auto* borrowed = new CMvSharedBuffer(memory, 64, 10);
  EXPECT_TRUE(borrowed->IsForeign());
  EXPECT_EQ(borrowed->used, 10u);
  // The memory is an array on the stack, so the last release may delete the object but must not
  // free the data.
  borrowed->ReleaseReference();
  EXPECT_EQ(g_counts.frees, 1);

  void* block = AlignedAlloc(200);
  // Ownership of the block passes to the buffer, which frees it with its last reference; the test
  // must not free it too. This form also takes the whole block as content, so used is 200.
  auto* adopted = new CMvSharedBuffer(block, 200, EMvOwnership::kOwned);
  EXPECT_FALSE(adopted->IsForeign());
  EXPECT_EQ(adopted->used, 200u);
  adopted->ReleaseReference();
  EXPECT_EQ(g_counts.frees, 2);

  auto* wrapped = new CMvSharedBuffer(memory, 64, EMvOwnership::kBorrowed);
  EXPECT_TRUE(wrapped->IsForeign());
  wrapped->ReleaseReference();
  EXPECT_EQ(g_counts.frees, 2);

  // Set after the blocks above have been allocated, so it hits just the next buffer.
  g_counts.failAfter = 0;
  CMvSharedBuffer failed(1000);  // a failed allocation gives null data, no throw
  EXPECT_EQ(failed.data, nullptr);
  EXPECT_EQ(failed.capacity, 0u);
}

// ---- ReadFromFile -------------------------------------------------------

class HeapBufferFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.Path("data.bin");
    bytes_.resize(10000);
    // i * 7 alone repeats every 256 bytes, so data read from a wrong sector could still match. The
    // i / 256 term shifts each 256-byte stretch by one: byte 0 is 0 and byte 512 is 2.
    for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<u8>(i * 7 + i / 256);
    ASSERT_TRUE(WriteFileBytes(path_, bytes_));
  }
  // Runs even when an ASSERT ends a test early, so a sector size set by one test does not reach
  // the next.
  void TearDown() override { mvos::SetSectorSizeForTesting(0); }
  TestFolder folder_;
  std::string path_;
  std::vector<u8> bytes_;
};

TEST_F(HeapBufferFile, ReadsWholeFilesAndRangesBufferedAndUnbuffered) {
  for (bool unbuffered : {false, true}) {
    CMvFile file;
    ASSERT_TRUE(file.Open(path_.c_str(), 0, 0, unbuffered));
    struct Case {
      u64 offset, length, spare;
    };
    // Besides the whole file, the rows cover starts and lengths off a sector boundary (513, 4000),
    // a range of exactly one 512-byte piece at 4096, the last byte of the file, and spare room
    // behind the data. Unbuffered reads have to hide such offsets from the caller.
    const Case cases[] = {{0, CMvHeapBuffer::kWholeFile, 0}, {0, 10000, 0},     {1, 100, 0},
                          {513, 4000, 7},                    {4096, 512, 0},    {9999, 1, 0},
                          {700, CMvHeapBuffer::kWholeFile, 3}};
    for (const Case& c : cases) {
      CMvHeapBuffer b;
      ASSERT_TRUE(b.ReadFromFile(&file, c.offset, c.length, c.spare)) << c.offset;
      // kWholeFile means everything from the offset to the end: from 700 that is 9300 bytes.
      u64 length = c.length == CMvHeapBuffer::kWholeFile ? 10000 - c.offset : c.length;
      ASSERT_EQ(b.used, length);
      // Room after data includes the content, so the spare bytes come on top of the length.
      EXPECT_GE(b.GetRoomAfterData(), length + c.spare);
      EXPECT_EQ(std::memcmp(b.data, bytes_.data() + c.offset, length), 0)
          << unbuffered << " " << c.offset;
      EXPECT_EQ(b.position, 0u);
    }
  }
}

TEST_F(HeapBufferFile, ARangeBeyondTheLimitOrTheFileFails) {
  CMvFile file;
  ASSERT_TRUE(file.Open(path_.c_str()));
  CMvHeapBuffer b(64);
  b.used = 5;
  // The last argument is the largest length accepted, and the file is one byte longer than 9999.
  EXPECT_FALSE(b.ReadFromFile(&file, 0, CMvHeapBuffer::kWholeFile, 0, 9999));
  EXPECT_EQ(b.capacity, 64u);  // refused before anything was allocated
  EXPECT_EQ(b.used, 5u);
  // 9000 + 2000 is 11000, beyond the file's 10000 bytes. The read fails rather than returning the
  // 1000 bytes that exist, and used keeps its old value.
  EXPECT_FALSE(b.ReadFromFile(&file, 9000, 2000));  // past the end
  EXPECT_EQ(b.used, 5u);
  u8 memory[16];
  CMvHeapBuffer borrowed(memory, 16, 0);
  // Fails although 8 bytes would fit into the 16, because the read does not fall back on borrowed
  // memory.
  EXPECT_FALSE(borrowed.ReadFromFile(&file, 0, 8));  // cannot allocate
  CMvFile closed;
  EXPECT_FALSE(b.ReadFromFile(&closed));
}

TEST_F(HeapBufferFile, AlignForFileFollowsTheSectorSizeOfUnbufferedFiles) {
  mvos::SetSectorSizeForTesting(4096);
  CMvFile unbuffered, buffered;
  ASSERT_TRUE(unbuffered.Open(path_.c_str(), 0, 0, true));
  ASSERT_TRUE(buffered.Open(path_.c_str(), 0, 0, false));
  // Three sectors leave room to move the start up to the next 4096 boundary, as the block itself
  // is just known to be 64-byte aligned.
  CMvHeapBuffer b(3 * 4096);
  b.AlignForFile(&unbuffered);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data) % 4096, 0u);
  // A buffered file needs no sector alignment, so the start goes back to the beginning of the
  // block.
  b.AlignForFile(&buffered);
  EXPECT_EQ(b.data, b.block);
}

// ---- The caching heap ---------------------------------------------------

namespace {
// Stands in for the process's real working set, so the budget and peak figures in these tests are
// exact numbers.
u64 g_fakeWorkingSet = 0;
u64 FakeWorkingSet() { return g_fakeWorkingSet; }

class HeapTest : public CountingHooks {
 protected:
  void SetUp() override {
    CountingHooks::SetUp();
    g_fakeWorkingSet = 0;
    mvos::SetWorkingSetHookForTesting(FakeWorkingSet);
  }
  void TearDown() override {
    mvos::SetWorkingSetHookForTesting(nullptr);
    CountingHooks::TearDown();
  }
};

// Gives back the blocks it holds through the heap when asked.
class HoldingAllocator : public CMvHeap::CLargeAllocator {
 public:
  // Keeps a reference to the heap and frees through it on destruction, so it must be declared
  // after the heap.
  HoldingAllocator(CMvHeap& heap, i32 priority) : CLargeAllocator(priority), heap_(heap) {}
  ~HoldingAllocator() override {
    for (void* p : blocks_) heap_.Free(p);
  }
  void Hold(u64 size) { blocks_.push_back(heap_.Reallocate(nullptr, size, false)); }
  // Reports 1000 bytes for each block whatever its real size, so tests can tell this figure from
  // the heap's own count.
  u64 GetAllocatedBytes() override { return held_ = blocks_.size() * 1000; }
  // Ignores the amount asked for and gives up one block per call. It calls back into the heap
  // during a trim, so Free has to work there.
  void ReleaseBytes(u64) override {
    // Counted even when nothing is left to give, so asked_ is the number of requests, not of
    // blocks released.
    ++asked_;
    if (!blocks_.empty()) {
      heap_.Free(blocks_.back());
      blocks_.pop_back();
    }
  }
  CMvHeap& heap_;
  std::vector<void*> blocks_;
  u64 held_ = 0;
  int asked_ = 0;
};
}  // namespace

TEST_F(HeapTest, WithBudgetZeroEveryBlockGoesBackToTheSystem) {
  CMvHeap heap;
  EXPECT_EQ(heap.Reallocate(nullptr, 0, false), nullptr);
  void* p = heap.Reallocate(nullptr, 100000, false);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(Aligned64(p));
  // Used bytes count whole blocks, with the 72 extra bytes: 100000 + 72.
  EXPECT_EQ(heap.GetUsedBytes(), 100072u);
  EXPECT_EQ(heap.Reallocate(p, 0, false), nullptr);
  EXPECT_EQ(heap.GetUsedBytes(), 0u);
  EXPECT_EQ(heap.GetCachedBytes(), 0u);
  EXPECT_EQ(g_counts.allocs, g_counts.frees);
}

TEST_F(HeapTest, BlocksOfOneSizeClassAreReusedWithinTheBudget) {
  CMvHeap heap;
  // A budget of 1 TiB is never reached here, so freed blocks stay in the cache.
  heap.SetBudget(1ull << 40);
  // The blocks need 50172 and 50072 bytes. Both lie between 6 * 8192 = 49152 and 7 * 8192 = 57344,
  // so they share a class, and the first block is large enough for the second request.
  void* p = heap.Reallocate(nullptr, 50100, false);
  void* q = heap.Reallocate(p, 50000, false);  // same 8 KiB class: p itself
  EXPECT_EQ(q, p);
  EXPECT_EQ(g_counts.allocs, 1);
  heap.Free(q);
  // The cache counts the real size of the block, 50172, not the 50072 that the last request
  // needed.
  EXPECT_EQ(heap.GetCachedBytes(), 50172u);
  void* r = heap.Reallocate(nullptr, 50000, false);
  EXPECT_EQ(r, p);
  EXPECT_EQ(heap.GetCachedBytes(), 0u);
  // A bigger need of the same class does not fit the cached block.
  heap.Free(r);
  // Needs 50173 bytes, one more than the cached block has, so the system is asked a second time.
  void* s = heap.Reallocate(nullptr, 50101, false);
  EXPECT_NE(s, nullptr);
  EXPECT_EQ(g_counts.allocs, 2);
  heap.Free(s);
  // Two blocks are cached now, but both belong to the same class.
  EXPECT_EQ(heap.GetSizeClassCount(), 1u);
  heap.SetBudget(0);  // lower: trims everything
  EXPECT_EQ(heap.GetCachedBytes(), 0u);
  EXPECT_EQ(heap.GetSizeClassCount(), 0u);
  EXPECT_EQ(g_counts.allocs, g_counts.frees);
}

TEST_F(HeapTest, ABlockIsCachedInTheClassOfItsBlockSize) {
  CMvHeap heap;
  heap.SetBudget(1ull << 40);
  void* p = heap.Reallocate(nullptr, 8120, false);  // block 8192: class 8192
  heap.Free(p);
  void* q = heap.Reallocate(nullptr, 8100, false);  // need 8172: class 0
  // The cached block would be large enough, but the search looks in class 0 and the block is in
  // the next one.
  EXPECT_NE(q, p);
  EXPECT_EQ(heap.GetCachedBytes(), 8192u);
  EXPECT_EQ(heap.GetSizeClassCount(), 1u);
  heap.Free(q);
  EXPECT_EQ(heap.GetSizeClassCount(), 2u);
}

TEST_F(HeapTest, KeepingContentsCopiesAndAFailureKeepsTheOldBlock) {
  CMvHeap heap;
  u8* p = static_cast<u8*>(heap.Reallocate(nullptr, 1000, false));
  for (int i = 0; i < 1000; ++i) p[i] = static_cast<u8>(i);
  u8* q = static_cast<u8*>(heap.Reallocate(p, 100000, true));
  ASSERT_NE(q, nullptr);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(q[i], static_cast<u8>(i));
  // Shrinking copies just the 10 bytes that fit into the new size.
  u8* r = static_cast<u8*>(heap.Reallocate(q, 10, true));
  for (int i = 0; i < 10; ++i) ASSERT_EQ(r[i], static_cast<u8>(i));
  g_counts.failAfter = 0;
  // After a failure the caller still owns r, with its contents, and has to free it.
  EXPECT_EQ(heap.Reallocate(r, 1 << 20, true), nullptr);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(r[i], static_cast<u8>(i));
  // Only the old block counts, 10 + 72 bytes; the failed request left no trace in the figure.
  EXPECT_EQ(heap.GetUsedBytes(), 82u);
  g_counts.failAfter = -1;
  heap.Free(r);
  EXPECT_EQ(heap.GetUsedBytes(), 0u);
}

TEST_F(HeapTest, TrimsAskLargeAllocatorsByPriorityThenFreeCachedBlocks) {
  CMvHeap heap;
  HoldingAllocator low(heap, 1), high(heap, 5);
  low.Hold(1000);
  high.Hold(1000);
  heap.AddLargeAllocator(&low);
  heap.AddLargeAllocator(&high);
  g_fakeWorkingSet = 0;
  heap.SetBudget(3000);  // the two held blocks (1072 each) fit
  // Two blocks of 1072 make 2144, and 100 more is 2244, still within 3000. Nothing is released and
  // no allocator is asked.
  EXPECT_FALSE(heap.Trim(100, false));
  EXPECT_EQ(high.asked_, 0);
  // Needing 1500 more passes the budget: the higher priority goes first and
  // its block covers the excess.
  EXPECT_TRUE(heap.Trim(1500, false));
  EXPECT_EQ(high.asked_, 1);
  EXPECT_EQ(low.asked_, 0);
  EXPECT_EQ(heap.GetUsedBytes(), 1072u);
  // Its released block went to the cache without a nested trim, and the
  // trim's last step freed it.
  EXPECT_EQ(heap.GetCachedBytes(), 0u);
  heap.RemoveLargeAllocator(&high);
  heap.RemoveLargeAllocator(&high);  // not registered: nothing changes
  // 1072 + 5000 is far over the budget. The remaining allocator is asked once and gives its single
  // block, and the trim reports true although 5000 bytes cannot fit into 3000.
  EXPECT_TRUE(heap.Trim(5000, false));
  EXPECT_EQ(low.asked_, 1);
  heap.RemoveLargeAllocator(&low);
}

TEST_F(HeapTest, ARefusedAllocationTrimsAndRetries) {
  CMvHeap heap;
  HoldingAllocator holder(heap, 0);
  holder.Hold(4000);
  holder.Hold(4000);
  heap.AddLargeAllocator(&holder);
  // Set after the holder has its blocks, as those need working allocations.
  g_counts.failAfter = 0;  // every allocation fails from here
  EXPECT_EQ(heap.Reallocate(nullptr, 100, false), nullptr);
  // Each failed try set the budget to the working set (here what the heap
  // holds) and asked the holder for memory until it had none left.
  EXPECT_EQ(holder.blocks_.size(), 0u);
  EXPECT_EQ(heap.GetUsedBytes(), 0u);
  g_counts.failAfter = -1;
  heap.RemoveLargeAllocator(&holder);
}

TEST_F(HeapTest, ProbesAndThePeakOfOtherMemoryFollowTheWorkingSet) {
  CMvHeap heap;
  CMvHeap::CProbe probe;
  heap.AddProbe(&probe);
  HoldingAllocator holder(heap, 0);
  holder.Hold(100);
  heap.AddLargeAllocator(&holder);
  g_fakeWorkingSet = 50000;
  // The two peaks subtract different things: the probe takes off the 1000 bytes the allocator
  // reports, the other figure the 172 bytes (100 + 72) the heap counts itself.
  heap.Trim(0, false);
  EXPECT_EQ(probe.peak, 50000u - 1000u);  // less the large allocators' bytes
  EXPECT_EQ(heap.GetPeakOtherBytes(), 50000u - 172u);
  g_fakeWorkingSet = 10;  // below what the heap holds: raised to it
  // With true the trim also sets the budget to the working set, here raised from 10 to the 172
  // bytes held.
  heap.Trim(0, true);
  EXPECT_EQ(heap.GetBudget(), 172u);
  // A peak does not fall when the working set gets smaller.
  EXPECT_EQ(probe.peak, 49000u);
  heap.RemoveProbe(&probe);
  heap.RemoveLargeAllocator(&holder);
}

TEST(SystemMemory, FiguresAgreeWithEachOther) {
  u64 installed = GetInstalledMemoryBytes();
  u64 available = GetAvailableMemoryBytes();
  u64 resident = GetProcessWorkingSetSize();
  EXPECT_GT(installed, 0u);
  EXPECT_GT(available, 0u);
  EXPECT_LE(available, installed);
  EXPECT_GT(resident, 0u);
  EXPECT_LT(resident, installed);
  // Touching 64 MiB raises the working set by about as much.
  std::vector<u8> block(64u << 20, 1);
  // Allows 8 MiB of drift in the rest of the process. The margin is added on the left, so no
  // unsigned subtraction can wrap.
  EXPECT_GE(GetProcessWorkingSetSize() + (8u << 20), resident + (64u << 20));
  // Reads the block after the measurement, so it is still in use while the working set is taken.
  EXPECT_EQ(block[12345], 1);
}
