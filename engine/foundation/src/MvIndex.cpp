#include "tinctor/foundation/MvIndex.h"

#include <cstring>
#include <new>

#include "tinctor/foundation/MvCheckSum.h"
#include "SortedSearch.h"

template <int N>
CMvIndexCore<N>::CMvIndexCore(u32 initialCapacity, u32 growBy)
    : m_entries(nullptr), m_count(0), m_capacity(0), m_growBy(growBy ? growBy : initialCapacity) {
  if (m_growBy == 0) m_growBy = 128;
  if (initialCapacity) {
    m_entries = new SEntry[initialCapacity];
    m_capacity = initialCapacity;
  }
}

template <int N>
CMvIndexCore<N>::~CMvIndexCore() {
  Clear();
}

template <int N>
void CMvIndexCore<N>::FreeKeys() {
  for (u32 i = 0; i < m_count; ++i) delete m_entries[i].key;
}

template <int N>
void CMvIndexCore<N>::Clear() {
  FreeKeys();
  delete[] m_entries;
  m_entries = nullptr;
  m_count = m_capacity = 0;
}

template <int N>
void CMvIndexCore<N>::RemoveAll() {
  FreeKeys();
  m_count = 0;
}

template <int N>
u32 CMvIndexCore<N>::HashKey(const CMvString& key) {
  if constexpr (N == 0) {
    return CMvCRC32CheckSum::ComputeUpperCase(key.GetText(), key.GetLength());
  } else {
    return CMvCRC32CheckSum::Compute(key.GetText(), key.GetLength());
  }
}

template <int N>
u32 CMvIndexCore<N>::BinarySearchHash(const u32& hash, const SEntry* entries, u32 count, i32 mode) {
  return SearchSorted(hash, entries, count, mode, [](const SEntry& e) { return e.hash; });
}

template <int N>
u32 CMvIndexCore<N>::Locate(const CMvString& key, u32 hash, u32& runStart) const {
  runStart = kMvNotFound;
  u32 p = BinarySearchHash(hash, m_entries, m_count, 0);
  if (p == kMvNotFound) return kMvNotFound;
  while (p > 0 && m_entries[p - 1].hash == hash) --p;
  runStart = p;
  for (; p < m_count && m_entries[p].hash == hash; ++p) {
    const CMvString& k = *m_entries[p].key;
    bool equal = (N == 0) ? MvStrICmp(k.GetText(), key.GetText()) == 0 : k == key;
    if (equal) return p;
  }
  return kMvNotFound;
}

template <int N>
void* CMvIndexCore<N>::Find(const CMvString& key) const {
  if (m_count == 0) return nullptr;
  u32 run;
  u32 p = Locate(key, HashKey(key), run);
  return p == kMvNotFound ? nullptr : m_entries[p].value;
}

template <int N>
u32 CMvIndexCore<N>::IndexOfValue(const void* value) const {
  for (u32 i = 0; i < m_count; ++i)
    if (m_entries[i].value == value) return i;
  return kMvNotFound;
}

template <int N>
bool CMvIndexCore<N>::Grow() {
  if (u64(m_capacity) + m_growBy > 0xFFFFFFFFull) return false;
  u32 newCapacity = m_capacity + m_growBy;
  SEntry* e = new (std::nothrow) SEntry[newCapacity];
  if (!e) return false;
  if (m_count) std::memcpy(static_cast<void*>(e), m_entries, sizeof(SEntry) * m_count);
  delete[] m_entries;
  m_entries = e;
  m_capacity = newCapacity;
  return true;
}

template <int N>
bool CMvIndexCore<N>::Reserve(u32 capacity) {
  if (capacity <= m_capacity) return true;
  SEntry* e = new (std::nothrow) SEntry[capacity];
  if (!e) return false;
  if (m_count) std::memcpy(static_cast<void*>(e), m_entries, sizeof(SEntry) * m_count);
  delete[] m_entries;
  m_entries = e;
  m_capacity = capacity;
  return true;
}

template <int N>
bool CMvIndexCore<N>::Set(const CMvString& key, void* value) {
  u32 h = HashKey(key);
  u32 run;
  u32 p = Locate(key, h, run);
  if (p != kMvNotFound) {
    if (value) {
      m_entries[p].value = value;
    } else {
      delete m_entries[p].key;
      std::memmove(static_cast<void*>(m_entries + p), m_entries + p + 1,
                   sizeof(SEntry) * (m_count - p - 1));
      --m_count;
    }
    return true;
  }
  if (!value) return true;
  // After the run of equal hashes, else before the first greater hash.
  u32 at;
  if (run != kMvNotFound) {
    at = run;
    while (at < m_count && m_entries[at].hash == h) ++at;
  } else {
    at = BinarySearchHash(h, m_entries, m_count, 1);
    if (at == kMvNotFound) at = m_count;
  }
  if (m_count == m_capacity && !Grow()) return false;
  CMvString* copy = new CMvString(key.GetLength());
  copy->Set(key.GetText(), key.GetLength());
  std::memmove(static_cast<void*>(m_entries + at + 1), m_entries + at, sizeof(SEntry) * (m_count - at));
  m_entries[at] = SEntry{copy, value, h};
  ++m_count;
  return true;
}

template <int N>
bool CMvIndexCore<N>::AppendInOrder(const char* key, u32 length, u32 hash, void* value) {
  if (!value || (m_count && m_entries[m_count - 1].hash > hash)) return false;
  if (m_count == m_capacity && !Grow()) return false;
  CMvString* copy = new CMvString(length);
  copy->Set(key, length);
  m_entries[m_count++] = SEntry{copy, value, hash};
  return true;
}

template class CMvIndexCore<0>;
template class CMvIndexCore<1>;
