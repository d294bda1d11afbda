// Aligned blocks and shared buffers, until the foundation provides them.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tinctor/foundation/MvTypes.h"

inline void* AlignedAlloc(u64 size) {
  // Larger sizes would wrap around when 72 is added.
  if (size > ~u64{0} - 72) return nullptr;
  u8* raw = static_cast<u8*>(std::malloc(size + 72));
  if (!raw) return nullptr;
  // Leaves at least 8 bytes before the aligned address and at most 71. A raw address of 1008 gives
  // 1079, rounded down to 1024.
  u8* data = reinterpret_cast<u8*>((reinterpret_cast<std::uintptr_t>(raw) + 71) & ~std::uintptr_t{63});
  // Keeps the malloc pointer just below the data, where AlignedFree looks for it.
  std::memcpy(data - 8, &raw, sizeof raw);
  return data;
}

// Takes only pointers from AlignedAlloc, or null, because it reads the 8 bytes before p.
inline void AlignedFree(void* p) {
  if (!p) return;
  void* raw;
  std::memcpy(&raw, static_cast<u8*>(p) - 8, sizeof raw);
  std::free(raw);
}

namespace Tinctor {

class CMvHeapBuffer {
 public:
  // Wraps memory that belongs to someone else; the destructor leaves it alone.
  CMvHeapBuffer(u8* memory, u64 capacity, u64 used)
      : m_data(memory), m_block(memory), m_capacity(capacity), m_used(used), m_owned(false) {}
  // Size 0 and a failed allocation both end with null data and capacity 0, so callers test
  // GetData.
  explicit CMvHeapBuffer(u64 size = 0) : m_data(nullptr), m_block(nullptr), m_capacity(0), m_used(0), m_owned(true) {
    if (size > 0) {
      m_block = m_data = static_cast<u8*>(AlignedAlloc(size));
      if (m_block) m_capacity = size;
    }
  }
  virtual ~CMvHeapBuffer() {
    // Frees the block, not m_data, which MoveDataStart may have moved.
    if (m_owned) AlignedFree(m_block);
  }
  CMvHeapBuffer(const CMvHeapBuffer&) = delete;
  CMvHeapBuffer& operator=(const CMvHeapBuffer&) = delete;

  u8* GetData() const { return m_data; }
  u8* GetBlock() const { return m_block; }
  u64 GetCapacity() const { return m_capacity; }
  u64 GetUsed() const { return m_used; }
  // A capacity of 1000 with the data start moved by 64 leaves 936.
  u64 GetRoomAfterData() const { return m_block ? m_capacity - u64(m_data - m_block) : 0; }
  u64 GetDataOffset() const { return u64(m_data - m_block); }
  bool IsForeign() const { return !m_owned; }
  // n counts from the start of the block, not from the present data start, and must stay within
  // the capacity.
  void MoveDataStart(u64 n) { m_data = m_block + n; }

 private:
  u8* m_data;
  u8* m_block;
  u64 m_capacity;
  u64 m_used;
  bool m_owned;
};

// Starts with one reference, which belongs to the creator.
class CMvSharedBuffer : public CMvHeapBuffer {
 public:
  CMvSharedBuffer(u8* memory, u64 capacity, u64 used) : CMvHeapBuffer(memory, capacity, used), m_refCount(1) {}
  explicit CMvSharedBuffer(u64 size = 0) : CMvHeapBuffer(size), m_refCount(1) {}
  void AddReference() { m_refCount.fetch_add(1); }
  void ReleaseReference() {
    // fetch_sub returns the count before the decrement, so 1 means the last reference has gone.
    // The object must therefore live on the heap.
    if (m_refCount.fetch_sub(1) == 1) delete this;
  }
  u32 GetReferenceCount() const { return m_refCount.load(); }

 private:
  std::atomic<u32> m_refCount;
};

}  // namespace Tinctor
