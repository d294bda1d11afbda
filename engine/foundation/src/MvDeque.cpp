/*
 * Maps indices to pointers through a movable window: slot 0 stands for index m_first and the last
 * slot for m_last. Setting an item outside the window enlarges it in whole steps at the side where
 * it is needed. The string version builds a stack on top of this, with m_top as the next free
 * index, and owns heap copies of its strings.
 */
#include "tinctor/foundation/MvDeque.h"

#include <cstring>
#include <new>

CMvDequeCore::CMvDequeCore(u32 n)
    : m_slots(nullptr),
      m_size(n ? n : 1),
      m_first(kMvNotFound),
      m_last(kMvNotFound),
      m_lowestUsed(0),
      m_highestUsed(0),
      m_growBy(n ? n : 1) {
  m_slots = new void*[m_size]();
}

CMvDequeCore::~CMvDequeCore() { delete[] m_slots; }

void CMvDequeCore::ResetWindow() {
  std::memset(m_slots, 0, sizeof(void*) * m_size);
  m_first = m_last = kMvNotFound;
  m_lowestUsed = m_highestUsed = 0;
}

bool CMvDequeCore::SetAtCore(u32 i, void* item) {
  if (m_first == kMvNotFound) {
    // The window must end below kMvNotFound, since that value in m_first means that no window
    // exists yet.
    if (u64(i) + m_size - 1 >= kMvNotFound) return false;
    m_first = i;
    m_last = i + m_size - 1;
    m_lowestUsed = m_highestUsed = i;
  } else if (i < m_first) {
    // The distance rounded up to whole steps.
    u64 k = (u64(m_first - i) + m_growBy - 1) / m_growBy * m_growBy;
    u64 newSize = m_size + k;
    if (newSize > 0xFFFFFFFFull) return false;
    void** slots = new (std::nothrow) void*[newSize]();
    if (!slots) return false;
    // With first 10, size 4 and step 4, setting index 3 is 7 away, so k is 8 and the window
    // becomes 2 to 13. With first 5, setting index 0 also gives k = 8 but only 5 slots fit below,
    // so the window becomes 0 to 11.
    if (m_first >= k) {
      std::memcpy(slots + k, m_slots, sizeof(void*) * m_size);
      m_first -= u32(k);
    } else {
      // The window cannot move below index 0: it grows at the end instead.
      std::memcpy(slots + m_first, m_slots, sizeof(void*) * m_size);
      m_last += u32(k) - m_first;
      m_first = 0;
    }
    delete[] m_slots;
    m_slots = slots;
    m_size = u32(newSize);
  } else if (i > m_last) {
    u64 k = (u64(i - m_last) + m_growBy - 1) / m_growBy * m_growBy;
    u64 newSize = m_size + k;
    if (newSize > 0xFFFFFFFFull || u64(m_last) + k >= kMvNotFound) return false;
    void** slots = new (std::nothrow) void*[newSize]();
    if (!slots) return false;
    std::memcpy(slots, m_slots, sizeof(void*) * m_size);
    delete[] m_slots;
    m_slots = slots;
    m_size = u32(newSize);
    m_last += u32(k);
  }
  if (i < m_lowestUsed) m_lowestUsed = i;
  if (i > m_highestUsed) m_highestUsed = i;
  m_slots[i - m_first] = item;
  return true;
}

// The tail follows the highest index ever set; storing null does not lower it, only ResetWindow
// does.
u32 CMvDequeCore::AddTailCore(void* item) {
  SetAtCore(m_first == kMvNotFound ? 0 : m_highestUsed + 1, item);
  return m_highestUsed;
}

void CMvDeque<CMvString>::PushBack(const CMvString& s) {
  CMvString* copy = new CMvString(s);
  if (!SetAtCore(m_top, copy)) {
    delete copy;
    return;
  }
  ++m_top;
}

void CMvDeque<CMvString>::PopBack() {
  if (m_top == 0) return;
  --m_top;
  delete GetAt(m_top);
  // The slot must be nulled after the delete: Clear walks the whole used range, popped slots
  // included, and would otherwise delete the string twice.
  SetAtCore(m_top, nullptr);
}

CMvString CMvDeque<CMvString>::Back() const {
  if (m_top == 0) return CMvString();
  CMvString* s = GetAt(m_top - 1);
  return s ? CMvString(*s) : CMvString();
}

void CMvDeque<CMvString>::Clear() {
  if (m_first != kMvNotFound)
    for (u32 i = m_lowestUsed; i <= m_highestUsed; ++i) delete GetAt(i);
  ResetWindow();
  m_top = 0;
}
