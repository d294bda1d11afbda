// 64-byte aligned allocation with process-wide allocator hooks, and
// Tinctor::CMvHeap, the caching allocator of large aligned blocks.
#pragma once

#include "tinctor/foundation/MvMutex.h"
#include "tinctor/foundation/MvTypes.h"

using MvAllocateFn = void* (*)(u64 size);
using MvFreeFn = void (*)(void* p);

// A 64-byte aligned block of at least size bytes (size 0 included) through the
// allocate hook; null when the allocation fails.
void* AlignedAlloc(u64 size);
// Frees a block of AlignedAlloc through the free hook; null does nothing.
void AlignedFree(void* p);
// Frees old (may be null), then AlignedAlloc(size); null for size 0. The
// contents are not kept.
void* AlignedRealloc(void* old, u64 size);
// Installs both hooks when both are given, else restores malloc and free.
void SetAllocatorHooks(MvAllocateFn allocate, MvFreeFn free);
// Resident bytes of the process.
u64 GetProcessWorkingSetSize();

namespace Tinctor {

class CMvHeap {
 public:
  // A block as the heap hands it out: size is the request + 72; a pointer to
  // the record sits in the 8 bytes before data.
  struct CBlock {
    u64 size = 0;
    void* raw = nullptr;
    u8* data = nullptr;
    bool inUse = false;
    CBlock* prev = nullptr;  // links in the in-use list or its size-class list
    CBlock* next = nullptr;
  };

  // Holders of heap memory that can give some back when the budget is hit.
  class CLargeAllocator {
   public:
    explicit CLargeAllocator(i32 priority = 0) : priority(priority) {}
    virtual ~CLargeAllocator() = default;
    virtual u64 GetAllocatedBytes() = 0;
    virtual void ReleaseBytes(u64 bytesWanted) = 0;
    i32 priority;
  };

  // Raised by every trim to the working set less the large allocators' bytes.
  struct CProbe {
    u64 peak = 0;
  };

  CMvHeap();
  ~CMvHeap();
  CMvHeap(const CMvHeap&) = delete;
  CMvHeap& operator=(const CMvHeap&) = delete;

  static CMvHeap& GetInstance();

  // A 64-byte aligned block of at least size bytes, reusing a cached block of
  // the same 8 KiB size class first; null for size 0 (old is given back) or
  // when memory runs out (an old block kept for its contents stays valid).
  void* Reallocate(void* old, u64 size, bool keepContents);
  void Free(void* p) { Reallocate(p, 0, false); }

  void SetBudget(u64 bytes);
  void AddLargeAllocator(CLargeAllocator* allocator);
  void RemoveLargeAllocator(CLargeAllocator* allocator);
  void AddProbe(CProbe* probe);
  void RemoveProbe(CProbe* probe);
  // Gives cached blocks back (and asks large allocators to release memory)
  // until needed more bytes fit the budget; true when a large allocator gave
  // memory back.
  bool Trim(u64 needed, bool updateBudget);

  u64 GetUsedBytes();
  u64 GetCachedBytes();
  u64 GetBudget();
  u64 GetPeakOtherBytes();
  u32 GetSizeClassCount();

  static u64 SizeClassOf(u64 blockSize) { return blockSize - (blockSize % 8192); }

 private:
  struct CBlockList;
  struct BlockChain {
    CBlock* head = nullptr;
    CBlock* tail = nullptr;
    void Append(CBlock* b);
    void Unlink(CBlock* b);
  };

  void GiveBack(CBlock* block);
  CBlock* AllocateBlock(u64 need);
  void FreeBlock(CBlock* block);
  void* RawAllocate(u64 n);
  u32 FindList(u64 sizeClass, bool& found);
  void DeleteListAt(u32 index);

  u64 m_budget = 0;
  u64 m_bytesInUse = 0;
  u64 m_peakOtherBytes = 0;
  u64 m_bytesCached = 0;
  CMvMutex m_lock;
  bool m_trimOnRelease = true;
  BlockChain m_inUse;
  CBlockList** m_lists = nullptr;  // sorted by size class
  u32 m_listCount = 0;
  u32 m_listCapacity = 0;
  CLargeAllocator** m_large = nullptr;  // by priority, highest first
  u32 m_largeCount = 0;
  u32 m_largeCapacity = 0;
  CProbe** m_probes = nullptr;
  u32 m_probeCount = 0;
  u32 m_probeCapacity = 0;
  CMvMutex m_probeLock;
};

}  // namespace Tinctor
