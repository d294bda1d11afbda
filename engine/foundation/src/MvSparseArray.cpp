#include "tinctor/foundation/MvSparseArray.h"

#include <cstring>
#include <new>

#include "SortedSearch.h"

CMvSparseArrayCore::CMvSparseArrayCore(u32 n, u32 growBy)
    : m_pairs(nullptr), m_count(0), m_capacity(0), m_growBy(growBy ? growBy : n) {
  if (m_growBy == 0) m_growBy = 128;
  if (n) {
    m_pairs = new SPair[n];
    m_capacity = n;
  }
}

CMvSparseArrayCore::~CMvSparseArrayCore() {
  delete[] m_pairs;
  m_pairs = nullptr;
  m_count = m_capacity = 0;
}

u32 CMvSparseArrayCore::Search(const i64& key, const SPair* pairs, u32 count, i32 mode) {
  return SearchSorted(key, pairs, count, mode, [](const SPair& e) { return e.key; });
}

void* CMvSparseArrayCore::GetCore(i64 key) const {
  u32 p = Search(key, m_pairs, m_count, 0);
  return p == kMvNotFound ? nullptr : m_pairs[p].value;
}

bool CMvSparseArrayCore::SetCore(i64 key, void* value) {
  u32 p = Search(key, m_pairs, m_count, 0);
  if (p != kMvNotFound) {
    if (value) {
      m_pairs[p].value = value;
    } else {
      std::memmove(static_cast<void*>(m_pairs + p), m_pairs + p + 1, sizeof(SPair) * (m_count - p - 1));
      --m_count;
    }
    return true;
  }
  if (!value) return true;
  u32 at = Search(key, m_pairs, m_count, 1);
  if (at == kMvNotFound) at = m_count;
  if (m_count == m_capacity) {
    if (u64(m_capacity) + m_growBy > 0xFFFFFFFFull) return false;
    SPair* pairs = new (std::nothrow) SPair[m_capacity + m_growBy];
    if (!pairs) return false;
    if (m_count) std::memcpy(static_cast<void*>(pairs), m_pairs, sizeof(SPair) * m_count);
    delete[] m_pairs;
    m_pairs = pairs;
    m_capacity += m_growBy;
  }
  std::memmove(static_cast<void*>(m_pairs + at + 1), m_pairs + at, sizeof(SPair) * (m_count - at));
  m_pairs[at] = SPair{key, value};
  ++m_count;
  return true;
}
