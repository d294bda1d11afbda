#include "tinctor/foundation/MvHeap.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "os/os_memory.h"

namespace {

// Both hooks change together; a reader takes one consistent pair.
struct HookPair {
  MvAllocateFn allocate;
  MvFreeFn free;
};
std::atomic<const HookPair*> g_hooks{nullptr};
HookPair g_hookSlots[2];
std::atomic<u32> g_hookSlot{0};

void* RawAlloc(u64 n) {
  const HookPair* h = g_hooks.load(std::memory_order_acquire);
  if (h) return h->allocate(n);
  if (n > static_cast<u64>(SIZE_MAX)) return nullptr;
  return std::malloc(static_cast<std::size_t>(n));
}

void RawFree(void* p) {
  const HookPair* h = g_hooks.load(std::memory_order_acquire);
  if (h)
    h->free(p);
  else
    std::free(p);
}

// The room every aligned block carries: 8 bytes for the stored pointer and
// up to 63 for the rounding, plus one.
constexpr u64 kAlignedExtra = 72;

u8* AlignedStart(void* raw) {
  return reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(raw) + 71) & ~uintptr_t{63});
}

}  // namespace

void SetAllocatorHooks(MvAllocateFn allocate, MvFreeFn free) {
  if (allocate && free) {
    u32 slot = g_hookSlot.fetch_add(1) & 1;
    g_hookSlots[slot] = HookPair{allocate, free};
    g_hooks.store(&g_hookSlots[slot], std::memory_order_release);
  } else {
    g_hooks.store(nullptr, std::memory_order_release);
  }
}

void* AlignedAlloc(u64 size) {
  if (size > ~0ull - kAlignedExtra) return nullptr;
  void* raw = RawAlloc(size + kAlignedExtra);
  if (!raw) return nullptr;
  u8* p = AlignedStart(raw);
  std::memcpy(p - 8, &raw, sizeof raw);
  return p;
}

void AlignedFree(void* p) {
  if (!p) return;
  void* raw;
  std::memcpy(&raw, static_cast<u8*>(p) - 8, sizeof raw);
  RawFree(raw);
}

void* AlignedRealloc(void* old, u64 size) {
  AlignedFree(old);
  return size == 0 ? nullptr : AlignedAlloc(size);
}

u64 GetProcessWorkingSetSize() { return mvos::ProcessWorkingSetBytes(); }

namespace Tinctor {

// The blocks of one size class, given back earliest at the head.
struct CMvHeap::CBlockList {
  explicit CBlockList(u64 c) : sizeClass(c) {}
  ~CBlockList() {
    while (CBlock* b = chain.head) {
      chain.Unlink(b);
      RawFree(b->raw);
      delete b;
    }
  }
  u64 sizeClass;
  BlockChain chain;
};

void CMvHeap::BlockChain::Append(CBlock* b) {
  b->next = nullptr;
  b->prev = tail;
  if (tail)
    tail->next = b;
  else
    head = b;
  tail = b;
}

void CMvHeap::BlockChain::Unlink(CBlock* b) {
  if (b->prev)
    b->prev->next = b->next;
  else
    head = b->next;
  if (b->next)
    b->next->prev = b->prev;
  else
    tail = b->prev;
  b->prev = b->next = nullptr;
}

namespace {

// Grows an array of pointers by steps of 128; false when that fails.
template <class T>
bool GrowArray(T**& items, u32 count, u32& capacity) {
  if (count < capacity) return true;
  u32 next = capacity + 128;
  T** grown = static_cast<T**>(std::realloc(items, sizeof(T*) * next));
  if (!grown) return false;
  items = grown;
  capacity = next;
  return true;
}

// Built at start-up; the guarded static also serves callers from other
// static constructors.
[[maybe_unused]] CMvHeap& g_startupHeap = CMvHeap::GetInstance();

}  // namespace

CMvHeap::CMvHeap() = default;

CMvHeap::~CMvHeap() {
  // Blocks still handed out are no longer tracked; their memory stays valid.
  while (CBlock* b = m_inUse.head) {
    m_inUse.Unlink(b);
    b->inUse = false;
  }
  for (u32 i = 0; i < m_listCount; ++i) delete m_lists[i];
  std::free(m_lists);
  std::free(m_large);
  std::free(m_probes);
}

CMvHeap& CMvHeap::GetInstance() {
  static CMvHeap heap;
  return heap;
}

u32 CMvHeap::FindList(u64 sizeClass, bool& found) {
  u32 lo = 0, hi = m_listCount;
  while (lo < hi) {
    u32 mid = lo + (hi - lo) / 2;
    if (m_lists[mid]->sizeClass < sizeClass)
      lo = mid + 1;
    else
      hi = mid;
  }
  found = lo < m_listCount && m_lists[lo]->sizeClass == sizeClass;
  return lo;
}

void CMvHeap::DeleteListAt(u32 index) {
  delete m_lists[index];
  std::memmove(m_lists + index, m_lists + index + 1, sizeof(CBlockList*) * (m_listCount - index - 1));
  --m_listCount;
}

void CMvHeap::FreeBlock(CBlock* block) {
  RawFree(block->raw);
  delete block;
}

void* CMvHeap::RawAllocate(u64 n) {
  for (;;) {
    if (void* p = RawAlloc(n)) return p;
    if (!Trim(n, true)) return nullptr;
  }
}

CMvHeap::CBlock* CMvHeap::AllocateBlock(u64 need) {
  Trim(need, false);
  void* raw = RawAllocate(need);
  if (!raw) return nullptr;
  CBlock* b = new (std::nothrow) CBlock;
  if (!b) {
    RawFree(raw);
    return nullptr;
  }
  b->size = need;
  b->raw = raw;
  b->data = AlignedStart(raw);
  std::memcpy(b->data - 8, &b, sizeof b);
  return b;
}

void CMvHeap::GiveBack(CBlock* block) {
  if (!block->inUse) {
    FreeBlock(block);
    return;
  }
  m_inUse.Unlink(block);
  block->inUse = false;
  m_bytesInUse -= block->size;
  u64 sizeClass = SizeClassOf(block->size);
  bool found;
  u32 at = FindList(sizeClass, found);
  if (!found) {
    CBlockList* list = GrowArray(m_lists, m_listCount, m_listCapacity)
                           ? new (std::nothrow) CBlockList(sizeClass)
                           : nullptr;
    if (!list) {
      FreeBlock(block);
      return;
    }
    std::memmove(m_lists + at + 1, m_lists + at, sizeof(CBlockList*) * (m_listCount - at));
    m_lists[at] = list;
    ++m_listCount;
  }
  m_lists[at]->chain.Append(block);
  m_bytesCached += block->size;
  if (m_trimOnRelease) Trim(0, false);
}

void* CMvHeap::Reallocate(void* old, u64 size, bool keepContents) {
  CMvMutexLocker locker(&m_lock);
  CBlock* oldBlock = nullptr;
  if (old) std::memcpy(&oldBlock, static_cast<u8*>(old) - 8, sizeof oldBlock);
  if (size == 0) {
    if (oldBlock) GiveBack(oldBlock);
    return nullptr;
  }
  if (oldBlock && !keepContents) {
    GiveBack(oldBlock);
    oldBlock = nullptr;
  }
  if (size > ~0ull - kAlignedExtra) return nullptr;
  u64 need = size + kAlignedExtra;
  CBlock* block = nullptr;
  bool found;
  u32 at = FindList(SizeClassOf(need), found);
  if (found) {
    CBlockList* list = m_lists[at];
    if (!list->chain.head) {
      DeleteListAt(at);
    } else {
      for (CBlock* b = list->chain.head; b; b = b->next) {
        if (b->size >= need) {
          list->chain.Unlink(b);
          m_bytesCached -= b->size;
          block = b;
          break;
        }
      }
    }
  }
  if (!block) block = AllocateBlock(need);
  if (!block) return nullptr;
  m_inUse.Append(block);
  block->inUse = true;
  m_bytesInUse += block->size;
  if (oldBlock) {
    u64 keep = oldBlock->size - kAlignedExtra;
    std::memcpy(block->data, oldBlock->data, keep < size ? keep : size);
    GiveBack(oldBlock);
  }
  return block->data;
}

void CMvHeap::SetBudget(u64 bytes) {
  CMvMutexLocker locker(&m_lock);
  if (bytes == m_budget) return;
  bool lower = bytes < m_budget;
  m_budget = bytes;
  if (lower) Trim(0, false);
}

void CMvHeap::AddLargeAllocator(CLargeAllocator* allocator) {
  if (!allocator) return;
  CMvMutexLocker locker(&m_lock);
  if (!GrowArray(m_large, m_largeCount, m_largeCapacity)) return;
  // Insertion keeps the order by priority, highest first; equal priorities
  // stay in the order they came.
  u32 at = m_largeCount;
  while (at > 0 && m_large[at - 1]->priority < allocator->priority) {
    m_large[at] = m_large[at - 1];
    --at;
  }
  m_large[at] = allocator;
  ++m_largeCount;
}

void CMvHeap::RemoveLargeAllocator(CLargeAllocator* allocator) {
  CMvMutexLocker locker(&m_lock);
  for (u32 i = 0; i < m_largeCount; ++i) {
    if (m_large[i] == allocator) {
      std::memmove(m_large + i, m_large + i + 1, sizeof(CLargeAllocator*) * (m_largeCount - i - 1));
      --m_largeCount;
      return;
    }
  }
}

void CMvHeap::AddProbe(CProbe* probe) {
  if (!probe) return;
  CMvMutexLocker locker(&m_lock);
  CMvMutexLocker probes(&m_probeLock);
  if (GrowArray(m_probes, m_probeCount, m_probeCapacity)) m_probes[m_probeCount++] = probe;
}

void CMvHeap::RemoveProbe(CProbe* probe) {
  CMvMutexLocker locker(&m_lock);
  CMvMutexLocker probes(&m_probeLock);
  for (u32 i = 0; i < m_probeCount; ++i) {
    if (m_probes[i] == probe) {
      std::memmove(m_probes + i, m_probes + i + 1, sizeof(CProbe*) * (m_probeCount - i - 1));
      --m_probeCount;
      return;
    }
  }
}

bool CMvHeap::Trim(u64 needed, bool updateBudget) {
  CMvMutexLocker locker(&m_lock);
  u64 held = m_bytesCached + m_bytesInUse;
  u64 ws = GetProcessWorkingSetSize();
  if (ws < held) ws = held;
  if (updateBudget) m_budget = ws;
  u64 other = ws - held;
  if (other > m_peakOtherBytes) m_peakOtherBytes = other;
  if (m_probeCount > 0) {
    u64 large = 0;
    for (u32 i = 0; i < m_largeCount; ++i) large += m_large[i]->GetAllocatedBytes();
    u64 value = ws > large ? ws - large : 0;
    CMvMutexLocker probes(&m_probeLock);
    for (u32 i = 0; i < m_probeCount; ++i)
      if (m_probes[i]->peak < value) m_probes[i]->peak = value;
  }
  bool released = false;
  if (needed > 0 && m_peakOtherBytes + m_bytesInUse + needed > m_budget) {
    u64 excess = m_peakOtherBytes + m_bytesInUse + needed - m_budget;
    m_trimOnRelease = false;
    for (u32 i = 0; i < m_largeCount; ++i) {
      u64 before = m_bytesInUse;
      m_large[i]->ReleaseBytes(excess);
      u64 drop = before > m_bytesInUse ? before - m_bytesInUse : 0;
      if (drop > 0) released = true;
      if (drop >= excess) break;
      excess -= drop;
    }
    m_trimOnRelease = true;
  }
  u64 total = m_peakOtherBytes + m_bytesCached + m_bytesInUse + needed;
  if (total > m_budget) {
    u64 excess = total - m_budget;
    u32 i = 0;
    while (excess > 0 && i < m_listCount) {
      CBlockList* list = m_lists[i];
      while (excess > 0 && list->chain.head) {
        CBlock* b = list->chain.head;
        list->chain.Unlink(b);
        m_bytesCached -= b->size;
        excess -= excess < b->size ? excess : b->size;
        FreeBlock(b);
      }
      if (!list->chain.head)
        DeleteListAt(i);
      else
        ++i;
    }
  }
  return released;
}

u64 CMvHeap::GetUsedBytes() {
  CMvMutexLocker locker(&m_lock);
  return m_bytesInUse;
}
u64 CMvHeap::GetCachedBytes() {
  CMvMutexLocker locker(&m_lock);
  return m_bytesCached;
}
u64 CMvHeap::GetBudget() {
  CMvMutexLocker locker(&m_lock);
  return m_budget;
}
u64 CMvHeap::GetPeakOtherBytes() {
  CMvMutexLocker locker(&m_lock);
  return m_peakOtherBytes;
}
u32 CMvHeap::GetSizeClassCount() {
  CMvMutexLocker locker(&m_lock);
  return m_listCount;
}

}  // namespace Tinctor
