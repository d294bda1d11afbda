// CMvCompactArray: growable array of item pointers; capacities are
// multiples of the growth step. Items are owned only by the deleting form.
#pragma once

#include "tinctor/foundation/MvTypes.h"

class CMvCompactArrayCore {
 public:
  // growBy 0 takes n as the step (a step of at least 1 is kept).
  explicit CMvCompactArrayCore(u32 n = 128, u32 growBy = 0);
  virtual ~CMvCompactArrayCore();
  CMvCompactArrayCore(const CMvCompactArrayCore&) = delete;
  CMvCompactArrayCore& operator=(const CMvCompactArrayCore&) = delete;

  // Rounds size up to the step; false when the allocation fails.
  bool Reserve(u32 size);
  u32 GetCount() const { return m_count; }
  u32 GetCapacity() const { return m_capacity; }
  u32 GetGrowBy() const { return m_growBy; }
  bool IsEmpty() const { return m_count == 0; }

 protected:
  u32 AddCore(void* item);
  bool InsertAtCore(u32 i, void* item);
  void* RemoveAtCore(u32 i);
  void* GetAtCore(u32 i) const { return i < m_count ? m_items[i] : nullptr; }
  u32 IndexOfCore(const void* item) const;
  // Replaces below count (old item returned in old), appends at count.
  bool SetAtCore(u32 i, void* item, void*& old);

  u32 m_count;
  u32 m_capacity;
  u32 m_growBy;
  void** m_items;
};

template <class T>
class CMvCompactArray : public CMvCompactArrayCore {
 protected:
  static void* Untyped(T* p) { return const_cast<void*>(static_cast<const void*>(p)); }

 public:
  explicit CMvCompactArray(u32 n = 128, u32 growBy = 0) : CMvCompactArrayCore(n, growBy) {}

  // Index of the new item, 0xFFFFFFFF when the array cannot grow.
  u32 Add(T* item) { return AddCore(Untyped(item)); }
  bool InsertAt(u32 i, T* item) { return InsertAtCore(i, Untyped(item)); }
  // The removed item, null when i is out of range.
  T* RemoveAt(u32 i) { return static_cast<T*>(RemoveAtCore(i)); }
  T* GetAt(u32 i) const { return static_cast<T*>(GetAtCore(i)); }
  T* operator[](u32 i) const { return GetAt(i); }
  u32 IndexOf(const T* item) const { return IndexOfCore(item); }
  bool SetAt(u32 i, T* item) {
    void* old;
    return SetAtCore(i, Untyped(item), old);
  }
  // Count 0; the array is kept.
  void Clear() { m_count = 0; }
};

// Owns its items: Clear, destruction and a replacing SetAt delete them.
template <class T>
class CMvDeletingCompactArray : public CMvCompactArray<T> {
 public:
  using CMvCompactArray<T>::CMvCompactArray;
  ~CMvDeletingCompactArray() override { Clear(); }

  void Clear() {
    for (u32 i = 0; i < this->m_count; ++i) delete static_cast<T*>(this->m_items[i]);
    this->m_count = 0;
  }
  bool SetAt(u32 i, T* item) {
    void* old = nullptr;
    if (!this->SetAtCore(i, this->Untyped(item), old)) return false;
    if (old != this->Untyped(item)) delete static_cast<T*>(old);
    return true;
  }
};
