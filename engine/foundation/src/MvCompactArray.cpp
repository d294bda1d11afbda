/*
 * Keeps untyped pointers in one contiguous block that grows in steps and closes gaps on removal.
 * Adding and inserting go through Reserve when the block is full, which copies the pointers to a
 * larger block. Only the block belongs to this class: the items it points at are not deleted here,
 * so removal and replacement hand the old pointer back to the caller.
 */
#include "tinctor/foundation/MvCompactArray.h"

#include <cstring>
#include <new>

CMvCompactArrayCore::CMvCompactArrayCore(u32 n, u32 growBy)
    : m_count(0), m_capacity(0), m_growBy(growBy ? growBy : n), m_items(nullptr) {
  if (m_growBy == 0) m_growBy = 1;  // the growth divides by the step
  if (n) {
    m_items = new void*[n];
    m_capacity = n;
  }
}

CMvCompactArrayCore::~CMvCompactArrayCore() {
  delete[] m_items;
  m_items = nullptr;
  m_count = m_capacity = 0;
}

bool CMvCompactArrayCore::Reserve(u32 size) {
  // Capacity comes in whole steps: with a step of 8, a request for 9 gives (9 + 7) / 8 * 8 = 16.
  // The sum is 64-bit so that it cannot wrap before the range check.
  u64 rounded = (u64(size) + m_growBy - 1) / m_growBy * m_growBy;
  if (rounded <= m_capacity) return true;
  if (rounded > 0xFFFFFFFFull) return false;
  void** items = new (std::nothrow) void*[rounded];
  if (!items) return false;
  if (m_count) std::memcpy(items, m_items, sizeof(void*) * m_count);
  delete[] m_items;
  m_items = items;
  m_capacity = u32(rounded);
  return true;
}

u32 CMvCompactArrayCore::AddCore(void* item) {
  if (m_count == m_capacity && !Reserve(m_capacity + m_growBy)) return kMvNotFound;
  m_items[m_count] = item;
  return m_count++;
}

bool CMvCompactArrayCore::InsertAtCore(u32 i, void* item) {
  if (i > m_count) return false;
  if (m_count == m_capacity && !Reserve(m_capacity + m_growBy)) return false;
  // The ranges overlap, hence memmove. With i == m_count nothing moves and the insert is an
  // append.
  std::memmove(m_items + i + 1, m_items + i, sizeof(void*) * (m_count - i));
  m_items[i] = item;
  ++m_count;
  return true;
}

void* CMvCompactArrayCore::RemoveAtCore(u32 i) {
  if (i >= m_count) return nullptr;
  void* item = m_items[i];
  if (i + 1 < m_count) std::memmove(m_items + i, m_items + i + 1, sizeof(void*) * (m_count - i - 1));
  --m_count;
  return item;
}

u32 CMvCompactArrayCore::IndexOfCore(const void* item) const {
  for (u32 i = 0; i < m_count; ++i)
    if (m_items[i] == item) return i;
  return kMvNotFound;
}

bool CMvCompactArrayCore::SetAtCore(u32 i, void* item, void*& old) {
  old = nullptr;
  if (i < m_count) {
    old = m_items[i];
    m_items[i] = item;
    return true;
  }
  // The index just past the end appends; old stays null because nothing was replaced.
  if (i == m_count) return AddCore(item) != kMvNotFound;
  return false;
}
