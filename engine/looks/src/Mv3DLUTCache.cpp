// The process-wide LUT cache: entries keyed by file path (or digest text),
// a byte budget and least-recently-used eviction, and the LUT operations
// that share or release cached data.
#include <cstring>
#include <filesystem>
#include <list>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "tinctor/foundation/MvFile.h"
#include "tinctor/foundation/MvHeap.h"
#include "tinctor/foundation/MvMutex.h"
#include "tinctor/foundation/MvPathText.h"
#include "tinctor/looks/Mv3DLUT.h"
#include "tinctor/settings/MvGlobalSettings.h"

namespace Tinctor {

// What a cached file looked like when it was read; a path hit needs the same.
struct SMvLUTFileState {
  u64 bytes = 0;
  i64 modifiedNs = 0;
  bool operator==(const SMvLUTFileState&) const = default;
};

// The mutex guards all the fields. Find, Remove, Evict and EntryOf take no lock themselves, so the
// caller must hold it. The index owns the entries, recency points at the same ones, and total is
// the sum of their GetDataSize(); an entry must enter or leave all three together.
struct SMvLUTCache {
  struct SEntry {
    std::string key;
    CMv3DLUT lut;  // owns a reference to the data; lut.useCount counts sharers
    SMvLUTFileState file;
    bool upsampled = false;
    // Own place in recency. List iterators stay valid when other nodes move, so a hit can splice
    // and Remove can erase without a search.
    std::list<SEntry*>::iterator node;
  };

  CMvMutex mutex;
  std::unordered_map<std::string, std::unique_ptr<SEntry>> index;
  std::list<SEntry*> recency;  // front = most recently used
  u64 budget = 0;
  u64 total = 0;

  static SMvLUTCache& Get() {
    static SMvLUTCache cache;
    return cache;
  }

  SEntry* Find(const CMvString& key) {
    auto it = index.find(std::string(key.GetText(), key.GetLength()));
    return it == index.end() ? nullptr : it->second.get();
  }

  // Size and list node are read from e before the index erase, which destroys it; the pointer is
  // dead afterwards.
  void Remove(SEntry* e) {
    total -= e->lut.GetDataSize();
    recency.erase(e->node);
    index.erase(e->key);  // destroys e
  }

  // Walks from the least recently used end and skips entries that still have sharers, so total can
  // stay above the budget. With a budget of 100 and, oldest first, 40 unused, 60 shared and 50
  // unused, the total falls from 150 to 110 and then to 60.
  void Evict() {
    for (auto it = recency.end(); it != recency.begin() && total > budget;) {
      --it;
      SEntry* e = *it;
      if (e->lut.useCount == 0) {
        // Taken before Remove invalidates it; the --it at the top of the loop then reaches the
        // entry in front of the removed one.
        auto next = it;
        ++next;
        Remove(e);
        it = next;
      }
    }
  }

  // A sharing LUT's entry: by the key it was entered with.
  SEntry* EntryOf(const CMv3DLUT& lut) { return Find(lut.GetCacheKey()); }
};

namespace {

// Uses the error_code overloads, so a missing file gives false, not an exception. out is written
// only after both queries succeed.
bool StatFile(const CMvString& path, SMvLUTFileState& out) {
  std::error_code ec;
  const std::filesystem::path p(path.GetText());
  const auto bytes = std::filesystem::file_size(p, ec);
  if (ec) return false;
  const auto when = std::filesystem::last_write_time(p, ec);
  if (ec) return false;
  out.bytes = bytes;
  out.modifiedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
  return true;
}

// Whether an entry may serve a load with these arguments.
bool Serves(const SMvLUTCache::SEntry& e, bool upsample, u32 requiredDimension, bool allowScript,
            bool madeByScript) {
  // 1 demands a 1-D table and 2 a cube; other values take either.
  if (requiredDimension == 1 && e.lut.is3D) return false;
  if (requiredDimension == 2 && !e.lut.is3D) return false;
  // The key is the path alone, so the entry must say which form of the data it holds.
  if (e.upsampled != upsample) return false;
  if (madeByScript && !allowScript) return false;
  return true;
}

}  // namespace

// A shared source adds one more user to its entry and goes on with the fields CopyFields took
// over; a source with its own data is copied in depth. A constructor cannot return failure, so a
// failed allocation leaves size at 0, which callers must test.
CMv3DLUT::CMv3DLUT(const CMv3DLUT& other) : timeStamp(CMvDateTime::Now()) {
  for (int c = 0; c < 4; ++c) {
    domainMin[c] = 0.0f;
    domainMax[c] = 1.0f;
  }
  CopyFields(other);
  if (other.shared) {
    SMvLUTCache& cache = SMvLUTCache::Get();
    CMvMutexLocker lock(&cache.mutex);
    if (SMvLUTCache::SEntry* e = cache.EntryOf(other)) {
      ++e->lut.useCount;
      shared = 1;
      m_cacheKey = other.m_cacheKey;
      return;
    }
  }
  if (!other.m_block) return;
  // Own data: a deep copy of the entries and of the sub-LUT.
  std::shared_ptr<SMvLUTBlock> block(new (std::nothrow) SMvLUTBlock);
  const u32 bytes = other.GetDataSize();
  if (block) block->allocation = AlignedAlloc(u64(bytes) + 16);
  if (!block || !block->allocation) {
    AttachBlock(nullptr);
    size = 0;
    return;
  }
  // Rounds up to a multiple of 16; the 16 spare bytes cover the shift. An allocation at 0x1008
  // gives data at 0x1010.
  block->data = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(block->allocation) + 15) &
                                         ~uintptr_t(15));
  std::memcpy(block->data, other.data, bytes);
  if (other.subLUT) {
    block->subLUT.reset(new (std::nothrow) CMv3DLUT(*other.subLUT));
    if (!block->subLUT || block->subLUT->size != other.subLUT->size) {
      AttachBlock(nullptr);
      size = 0;
      return;
    }
  }
  AttachBlock(std::move(block));
}

void CMv3DLUT::ReleaseData() {
  if (shared) {
    SMvLUTCache& cache = SMvLUTCache::Get();
    CMvMutexLocker lock(&cache.mutex);
    if (SMvLUTCache::SEntry* e = cache.EntryOf(*this)) {
      if (e->lut.useCount > 0) --e->lut.useCount;
      // The last user's entry stays for later hits while the cache is within budget, and goes at
      // once when it is over.
      if (e->lut.useCount == 0 && cache.total > cache.budget) cache.Remove(e);
    }
  }
  shared = 0;
  m_cacheKey.Empty();
  AttachBlock(nullptr);
}

void CMv3DLUT::SetFileName(const CMvString& name) {
  if (shared && !(name == fileName)) {
    // End the share; the data stays valid through the block's count, but
    // gets a private copy so that later writes never reach the cache.
    std::shared_ptr<SMvLUTBlock> keep = m_block;
    {
      SMvLUTCache& cache = SMvLUTCache::Get();
      CMvMutexLocker lock(&cache.mutex);
      if (SMvLUTCache::SEntry* e = cache.EntryOf(*this))
        if (e->lut.useCount > 0) --e->lut.useCount;
    }
    shared = 0;
    m_cacheKey.Empty();
    const u32 bytes = GetDataSize();
    std::shared_ptr<SMvLUTBlock> copy(new (std::nothrow) SMvLUTBlock);
    if (copy) copy->allocation = AlignedAlloc(u64(bytes) + 16);
    if (copy && copy->allocation) {
      copy->data = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(copy->allocation) + 15) &
                                            ~uintptr_t(15));
      std::memcpy(copy->data, keep->data, bytes);
      copy->subLUT = keep->subLUT;
      AttachBlock(std::move(copy));
    }
  }
  fileName = name;
}

// Runs in three stages: a try for a hit under the lock, reading and parsing without it, and entry
// under the lock again. Other threads can use the cache during a slow parse, so the index must be
// looked up afresh afterwards.
bool CMv3DLUT::LoadFile(const CMvString& name, bool upsample, u32 requiredDimension, bool allowScript) {
  const CMvString path =
      IsAbsolutePath(name) ? name : CMvGlobalSettings::GetInstance().FindLUTFile(name, CMvString());
  if (path.IsEmpty()) return false;
  CMvFile file;
  if (!file.Open(path, 0, 0, true) && !file.Open(path, 0, 0, false)) return false;
  // Taken before the bytes are read. If the file is rewritten in between, the entry carries the
  // older state, and the next load sees a mismatch and refreshes it.
  SMvLUTFileState state;
  if (!StatFile(path, state)) return false;
  const std::string key(path.GetText(), path.GetLength());
  SMvLUTCache& cache = SMvLUTCache::Get();
  CMvDateTime modified;
  {
    // The local-time conversion behind it is not safe to run on several
    // threads at once; the cache mutex serialises the LUT loads' calls.
    CMvMutexLocker lock(&cache.mutex);
    file.UpdateTimes();
    modified = file.GetModificationTime();
  }
  {
    CMvMutexLocker lock(&cache.mutex);
    auto it = cache.index.find(key);
    if (it != cache.index.end()) {
      SMvLUTCache::SEntry* e = it->second.get();
      if (e->file == state && Serves(*e, upsample, requiredDimension, allowScript, e->lut.m_madeByScript)) {
        Clear();
        CopyFields(e->lut);
        shared = 1;
        m_cacheKey = path;
        timeStamp = e->lut.timeStamp;
        ++e->lut.useCount;
        cache.recency.splice(cache.recency.begin(), cache.recency, e->node);
        return true;
      }
    }
  }

  const u64 length = file.GetSize();
  if (length > kMaxFileBytes) return false;
  std::vector<u8> bytes;
  try {
    bytes.resize(length);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (length && !file.ReadAll(bytes.data(), length)) return false;
  file.Close();
  if (!Parse(bytes.data(), u32(length), upsample, requiredDimension, allowScript)) return false;
  fileName = path;

  CMvMutexLocker lock(&cache.mutex);
  auto it = cache.index.find(key);
  if (it != cache.index.end()) {
    SMvLUTCache::SEntry* e = it->second.get();
    // Also reached when the entry is current but Serves refused it. This LUT then keeps the data
    // it parsed and is not counted as a user.
    if (e->file == state) return true;  // made meanwhile by another thread
    // The file changed: refresh the entry. Earlier sharers keep the old
    // block through its count.
    if (e->upsampled != upsample) return true;
    cache.total -= e->lut.GetDataSize();
    // The earlier users still count, since they release by the same key; this LUT adds one.
    const u32 users = e->lut.useCount;
    e->lut.CopyFields(*this);
    e->lut.useCount = users + 1;
    e->lut.timeStamp = modified;
    e->file = state;
    cache.total += e->lut.GetDataSize();
    shared = 1;
    m_cacheKey = path;
    cache.recency.splice(cache.recency.begin(), cache.recency, e->node);
    return true;
  }
  // Nothing is evicted to make room: the load succeeds uncached. With a budget of 1000 and a total
  // of 900, 100 bytes still fit and 101 do not. The budget starts at 0, so SetCacheBudget must
  // come first.
  if (cache.total + GetDataSize() > cache.budget) return true;
  auto entry = std::make_unique<SMvLUTCache::SEntry>();
  entry->key = key;
  entry->lut.CopyFields(*this);
  entry->lut.useCount = 1;
  entry->lut.timeStamp = modified;
  entry->file = state;
  entry->upsampled = upsample;
  cache.total += GetDataSize();
  shared = 1;
  m_cacheKey = path;
  cache.recency.push_front(entry.get());
  entry->node = cache.recency.begin();
  cache.index.emplace(key, std::move(entry));
  return true;
}

CMv3DLUT* CMv3DLUT::ShareCachedDigest(const CMvString& digestText, bool cube, u32 n, u32 subSize) {
  SMvLUTCache& cache = SMvLUTCache::Get();
  CMvMutexLocker lock(&cache.mutex);
  SMvLUTCache::SEntry* e = cache.Find(digestText);
  // The digest has no length field: only an entry of the same shape counts.
  if (!e || bool(e->lut.is3D) != cube || e->lut.size != n ||
      (e->lut.subLUT ? e->lut.subLUT->size : 0) != subSize)
    return nullptr;
  CMv3DLUT* lut = new CMv3DLUT;
  lut->CopyFields(e->lut);
  lut->shared = 1;
  lut->m_cacheKey = digestText;
  ++e->lut.useCount;
  cache.recency.splice(cache.recency.begin(), cache.recency, e->node);
  return lut;
}

// Does nothing for an empty digest, a LUT that is already shared, a key already present or too
// little room; the LUT then stays as it was. The entry keeps the default file state, since digest
// lookups do not compare it.
void CMv3DLUT::EnterCacheByDigest() {
  const CMvString text = GetDigestText();
  if (text.IsEmpty() || shared) return;
  SMvLUTCache& cache = SMvLUTCache::Get();
  CMvMutexLocker lock(&cache.mutex);
  if (cache.Find(text) || cache.total + GetDataSize() > cache.budget) return;
  auto entry = std::make_unique<SMvLUTCache::SEntry>();
  entry->key.assign(text.GetText(), text.GetLength());
  entry->lut.CopyFields(*this);
  entry->lut.useCount = 1;
  cache.total += GetDataSize();
  shared = 1;
  m_cacheKey = text;
  cache.recency.push_front(entry.get());
  entry->node = cache.recency.begin();
  std::string key = entry->key;
  cache.index.emplace(std::move(key), std::move(entry));
}

void CMv3DLUT::SetCacheBudget(u64 bytes) {
  SMvLUTCache& cache = SMvLUTCache::Get();
  CMvMutexLocker lock(&cache.mutex);
  cache.budget = bytes;
  cache.Evict();
}

// A budget of 0 lets Evict take the unused entries. The old value is put back under the same lock,
// so no other thread sees the 0. Shared entries stay.
void CMv3DLUT::PurgeCache() {
  SMvLUTCache& cache = SMvLUTCache::Get();
  CMvMutexLocker lock(&cache.mutex);
  const u64 keep = cache.budget;
  cache.budget = 0;
  cache.Evict();
  cache.budget = keep;
}

u32 CMv3DLUT::GetCacheEntryCount() {
  SMvLUTCache& cache = SMvLUTCache::Get();
  CMvMutexLocker lock(&cache.mutex);
  return u32(cache.index.size());
}

u64 CMv3DLUT::GetCacheByteTotal() {
  SMvLUTCache& cache = SMvLUTCache::Get();
  CMvMutexLocker lock(&cache.mutex);
  return cache.total;
}

// -1 means no entry; 0 means an entry kept with no current users.
i32 CMv3DLUT::GetCacheUseCount(const CMvString& key) {
  SMvLUTCache& cache = SMvLUTCache::Get();
  CMvMutexLocker lock(&cache.mutex);
  SMvLUTCache::SEntry* e = cache.Find(key);
  return e ? i32(e->lut.useCount) : -1;
}

}  // namespace Tinctor
