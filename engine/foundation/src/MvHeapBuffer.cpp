#include "tinctor/foundation/MvHeapBuffer.h"

#include <cstring>

#include "tinctor/foundation/MvFile.h"

namespace Tinctor {

namespace {
constexpr u64 kMaxSinkEnd = 0x7FFFFFFF;
constexpr u64 kGrowStep = 0x100000;

u8* RoundUp(u8* p, u64 alignment) {
  uintptr_t v = reinterpret_cast<uintptr_t>(p);
  uintptr_t a = static_cast<uintptr_t>(alignment);
  return reinterpret_cast<u8*>((v + a - 1) / a * a);
}
}  // namespace

CMvHeapBuffer::CMvHeapBuffer(void* memory, u64 capacity, u64 used, bool own)
    : data(static_cast<u8*>(memory)),
      block(static_cast<u8*>(memory)),
      capacity(memory ? capacity : 0),
      used(memory ? used : 0),
      owned(own),
      position(0) {
  AddTypeId(ClassTypeId());
}

CMvHeapBuffer::CMvHeapBuffer(void* memory, u64 capacity, u64 used)
    : CMvHeapBuffer(memory, capacity, used, false) {}

CMvHeapBuffer::CMvHeapBuffer(u64 size) : CMvHeapBuffer(nullptr, 0, 0, true) {
  if (size > 0) {
    if (void* p = AlignedAlloc(size)) {
      data = block = static_cast<u8*>(p);
      capacity = size;
    }
  }
}

CMvHeapBuffer::~CMvHeapBuffer() {
  if (owned) AlignedFree(block);
}

u64 CMvHeapBuffer::Write(const void* bytes, u64 count) {
  if (count > kMaxSinkEnd || position > kMaxSinkEnd - count) return 0;
  u64 end = position + count;
  if (end > GetRoomAfterData()) {
    u64 want = CMvFile::RoundUpToMultiple(GetDataOffset() + end, kGrowStep);
    if (!Resize(want, true)) return 0;
  }
  if (count) std::memcpy(data + position, bytes, count);
  position = end;
  if (used < position) used = position;
  return count;
}

u64 CMvHeapBuffer::Seek(u64 offset, u32 origin) {
  u64 target;
  switch (origin) {
    case 0: target = offset; break;
    case 1: target = position + offset; break;
    case 2: target = used + offset; break;
    default: return position;
  }
  position = target < kMaxSinkEnd ? target : kMaxSinkEnd;
  return position;
}

bool CMvHeapBuffer::Resize(u64 newCapacity, bool /*keepContents*/) {
  if (!owned) return false;
  u8* fresh = static_cast<u8*>(AlignedAlloc(newCapacity));
  if (!fresh) return false;
  u64 keep = capacity < newCapacity ? capacity : newCapacity;
  if (keep && block) std::memcpy(fresh, block, keep);
  u64 offset = GetDataOffset();
  if (offset > newCapacity) offset = newCapacity;
  AlignedFree(block);
  block = fresh;
  data = fresh + offset;
  capacity = newCapacity;
  // The content never reaches past the memory.
  if (used > capacity - offset) used = capacity - offset;
  return true;
}

void CMvHeapBuffer::AlignData(u32 alignment) {
  if (alignment == 0 || !block) return;
  MoveDataStart(static_cast<u64>(RoundUp(block, alignment) - block));
}

void CMvHeapBuffer::AlignForFile(const CMvFile* file) {
  if (file && file->IsUnbuffered())
    AlignData(file->GetSectorSize());
  else
    MoveDataStart(0);
}

void CMvHeapBuffer::MoveDataStart(u64 n) {
  if (n > capacity) n = capacity;
  u64 end = GetDataOffset() + used;
  used = end > n ? end - n : 0;
  data = block + n;
}

bool CMvHeapBuffer::ReadFromFile(CMvFile* file, u64 offset, u64 length, u64 spare, u64 limit) {
  if (!file || !file->IsOpen()) return false;
  if (length == kWholeFile) {
    // To the end of the file, from the offset.
    u64 size = file->GetSize();
    length = size > offset ? size - offset : 0;
  }
  if (length > limit) return false;
  // A failure keeps the content size, within the memory the buffer now has.
  const u64 oldUsed = used;
  auto fail = [&] {
    u64 room = GetRoomAfterData();
    used = oldUsed < room ? oldUsed : room;
    return false;
  };
  if (file->IsUnbuffered()) {
    u64 sector = file->GetSectorSize();
    u64 head = offset % sector;
    if (file->Seek(offset - head, 0) != offset - head) return fail();
    if (!Resize(spare + 2 * sector + head + length, false)) return fail();
    AlignForFile(file);
    u64 want = CMvFile::RoundUpToMultiple(head + length, sector);
    u64 got = file->Read(data, want);
    if (got < head + length) return fail();
    data += head;
    used = length;
    return true;
  }
  if (!Resize(length + spare, false)) return fail();
  MoveDataStart(0);
  if (file->Seek(offset, 0) != offset) return fail();
  if (file->Read(data, length) < length) return fail();
  used = length;
  return true;
}

CMvSharedBuffer::CMvSharedBuffer(void* memory, u64 capacity, u64 used)
    : CMvHeapBuffer(memory, capacity, used, false) {
  AddTypeId(ClassTypeId());
}

CMvSharedBuffer::CMvSharedBuffer(u64 size) : CMvHeapBuffer(size) { AddTypeId(ClassTypeId()); }

CMvSharedBuffer::CMvSharedBuffer(void* memory, u64 bytes, EMvOwnership ownership)
    : CMvHeapBuffer(memory, bytes, bytes, ownership == EMvOwnership::kOwned) {
  AddTypeId(ClassTypeId());
}

}  // namespace Tinctor
