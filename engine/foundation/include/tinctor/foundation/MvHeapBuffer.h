// Tinctor::CMvHeapBuffer, a block of aligned memory (owned or lent) that is
// also a byte sink, and Tinctor::CMvSharedBuffer, its reference-counted form.
#pragma once

#include "tinctor/foundation/MvByteSink.h"
#include "tinctor/foundation/MvHeap.h"

class CMvFile;

namespace Tinctor {

enum class EMvOwnership { kBorrowed, kOwned };

class CMvHeapBuffer : public CMvByteSink {
 public:
  MV_DECLARE_CLASS_TYPE_ID()
  static constexpr u64 kWholeFile = ~0ull;
  static constexpr u64 kDefaultReadLimit = 0xC800000;  // 200 MiB

  // Over caller memory, which is never freed or grown.
  CMvHeapBuffer(void* memory, u64 capacity, u64 used);
  // Owned: an aligned block of size bytes (none for 0); null data when the
  // allocation fails.
  explicit CMvHeapBuffer(u64 size = 0);
  ~CMvHeapBuffer() override;
  CMvHeapBuffer(const CMvHeapBuffer&) = delete;
  CMvHeapBuffer& operator=(const CMvHeapBuffer&) = delete;

  // Appends at the position, growing an owned buffer in 1 MiB steps; 0 when
  // the end would pass 0x7FFFFFFF or the buffer cannot grow.
  u64 Write(const void* bytes, u64 count) override;
  // The position is capped at 0x7FFFFFFF; an unknown origin changes nothing.
  u64 Seek(u64 offset, u32 origin) override;
  u64 Tell() override { return position; }
  u64 GetSize() override { return used; }
  CMvString GetName() override { return name; }

  // Owned memory only: a new block of newCapacity bytes holding the first
  // min(old, new) bytes, with data at the same offset. False, with nothing
  // changed, for borrowed memory or a failed allocation. The flag is kept
  // for callers; the bytes are kept either way.
  bool Resize(u64 newCapacity, bool keepContents = true);
  // data = block rounded up to the file's sector size when it reads
  // unbuffered, else block.
  void AlignForFile(const CMvFile* file);
  // data = block rounded up to alignment (not 0).
  void AlignData(u32 alignment);
  // data = block + n; the content keeps its end.
  void MoveDataStart(u64 n);
  // Reads [offset, offset + length) of file into the buffer (length all ones:
  // to the end), with spare bytes of room after it; false when length passes
  // limit or the read fails. The position is not changed.
  bool ReadFromFile(CMvFile* file, u64 offset = 0, u64 length = kWholeFile, u64 spare = 0,
                    u64 limit = kDefaultReadLimit);

  u8* GetData() const { return data; }
  u8* GetBlock() const { return block; }
  u64 GetCapacity() const { return capacity; }
  u64 GetUsed() const { return used; }
  u64 GetDataOffset() const { return static_cast<u64>(data - block); }
  u64 GetRoomAfterData() const { return capacity - GetDataOffset(); }
  bool IsForeign() const { return !owned; }
  void SetUsed(u64 n) { used = n; }

  // Read directly by callers.
  u8* data;
  u8* block;
  u64 capacity;
  u64 used;
  bool owned;
  u64 position;
  CMvString name;

 protected:
  CMvHeapBuffer(void* memory, u64 capacity, u64 used, bool own);
};

class CMvSharedBuffer : public CMvHeapBuffer, public CMvSharedObject {
 public:
  MV_DECLARE_CLASS_TYPE_ID()
  // Borrowed caller memory.
  CMvSharedBuffer(void* memory, u64 capacity, u64 used);
  // Owned, of size bytes; null data when the allocation fails (nothing is
  // thrown).
  explicit CMvSharedBuffer(u64 size = 0);
  // memory of bytes bytes, all in use; when owned it comes from AlignedAlloc
  // and is freed with the buffer.
  CMvSharedBuffer(void* memory, u64 bytes, EMvOwnership ownership);
  ~CMvSharedBuffer() override = default;
};

}  // namespace Tinctor
