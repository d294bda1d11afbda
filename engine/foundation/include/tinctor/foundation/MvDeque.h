// CMvDeque: item slots addressed by absolute index; the window grows at
// either end by whole growth steps and never shrinks. Items are not owned,
// except by the string stack CMvDeque<CMvString>.
#pragma once

#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"

class CMvDequeCore {
 public:
  explicit CMvDequeCore(u32 n = 128);
  virtual ~CMvDequeCore();
  CMvDequeCore(const CMvDequeCore&) = delete;
  CMvDequeCore& operator=(const CMvDequeCore&) = delete;

  // highestUsed - lowestUsed + 1 once something was stored, else 0.
  u32 GetCount() const { return m_first == kMvNotFound ? 0 : m_highestUsed - m_lowestUsed + 1; }
  u32 GetSize() const { return m_size; }
  u32 GetFirst() const { return m_first; }
  u32 GetLast() const { return m_last; }
  u32 GetLowestUsed() const { return m_lowestUsed; }
  u32 GetHighestUsed() const { return m_highestUsed; }

 protected:
  // False when the window cannot grow that far (nothing changed).
  bool SetAtCore(u32 index, void* item);
  void* GetAtCore(u32 index) const {
    return (m_first != kMvNotFound && index >= m_first && index <= m_last) ? m_slots[index - m_first]
                                                                          : nullptr;
  }
  u32 AddTailCore(void* item);
  void ResetWindow();

  void** m_slots;
  u32 m_size;
  u32 m_first;
  u32 m_last;
  u32 m_lowestUsed;
  u32 m_highestUsed;
  u32 m_growBy;
};

template <class T>
class CMvDeque : public CMvDequeCore {
 public:
  explicit CMvDeque(u32 n = 128) : CMvDequeCore(n) {}
  bool SetAt(u32 index, T* item) {
    return SetAtCore(index, const_cast<void*>(static_cast<const void*>(item)));
  }
  // Stores at highestUsed + 1 (0 when empty); returns the new highestUsed.
  u32 AddTail(T* item) { return AddTailCore(const_cast<void*>(static_cast<const void*>(item))); }
  T* GetAt(u32 index) const { return static_cast<T*>(GetAtCore(index)); }
};

// The string deque doubles as a stack of owned strings.
template <>
class CMvDeque<CMvString> : public CMvDequeCore {
 public:
  explicit CMvDeque(u32 n = 128) : CMvDequeCore(n), m_top(0) {}
  bool SetAt(u32 index, CMvString* item) { return SetAtCore(index, item); }
  u32 AddTail(CMvString* item) { return AddTailCore(item); }
  CMvString* GetAt(u32 index) const { return static_cast<CMvString*>(GetAtCore(index)); }

  void PushBack(const CMvString& s);
  void PopBack();
  // A copy of the top string; empty when the stack is empty.
  CMvString Back() const;
  u32 GetTop() const { return m_top; }
  // Deletes every stored string and resets the window. The destructor frees
  // only the slots, so owners call this first.
  void Clear();

 private:
  u32 m_top;
};
