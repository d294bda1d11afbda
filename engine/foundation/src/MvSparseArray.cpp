#include "tinctor/foundation/MvSparseArray.h"

#include <cstring>
#include <new>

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
  if (count == 0) return kMvNotFound;
  if (key < pairs[0].key) return (mode == 1 || mode == 2) ? 0 : kMvNotFound;
  if (key > pairs[count - 1].key) return (mode == 3 || mode == 4) ? count - 1 : kMvNotFound;
  i64 lo = 0, hi = i64(count) - 1, p = 0;
  while (lo <= hi) {
    p = (lo + hi) / 2;
    if (pairs[p].key < key)
      lo = p + 1;
    else if (pairs[p].key > key)
      hi = p - 1;
    else
      break;
  }
  auto ok = [&](i64 i) {
    i64 k = pairs[i].key;
    switch (mode) {
      case 0: return k == key;
      case 1: return k > key;
      case 2: return k >= key;
      case 3: return k < key;
      default: return k <= key;
    }
  };
  if (mode == 0) return ok(p) ? u32(p) : kMvNotFound;
  if (mode == 1 || mode == 2) {
    while (p > 0 && ok(p - 1)) --p;
    while (p < i64(count) && !ok(p)) ++p;
    return p < i64(count) ? u32(p) : kMvNotFound;
  }
  while (p + 1 < i64(count) && ok(p + 1)) ++p;
  while (p >= 0 && !ok(p)) --p;
  return p >= 0 ? u32(p) : kMvNotFound;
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
