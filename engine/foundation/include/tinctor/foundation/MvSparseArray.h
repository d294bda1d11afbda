// CMvSparseArray: key/value pairs sorted by signed 64-bit key.
#pragma once

#include "tinctor/foundation/MvTypes.h"

class CMvSparseArrayCore {
 public:
  struct SPair {
    i64 key;
    void* value;
  };

  explicit CMvSparseArrayCore(u32 n = 128, u32 growBy = 0);
  virtual ~CMvSparseArrayCore();
  CMvSparseArrayCore(const CMvSparseArrayCore&) = delete;
  CMvSparseArrayCore& operator=(const CMvSparseArrayCore&) = delete;

  u32 GetCount() const { return m_count; }
  u32 GetCapacity() const { return m_capacity; }
  i64 KeyAt(u32 i) const { return i < m_count ? m_pairs[i].key : 0; }
  // The modes of CMvIndex::BinarySearchHash over the keys.
  static u32 Search(const i64& key, const SPair* pairs, u32 count, i32 mode);
  // The same over this array's pairs.
  u32 Search(const i64& key, i32 mode = 0) const { return Search(key, m_pairs, m_count, mode); }

 protected:
  bool SetCore(i64 key, void* value);
  void* GetCore(i64 key) const;
  void* ValueAtCore(u32 i) const { return i < m_count ? m_pairs[i].value : nullptr; }

  SPair* m_pairs;
  u32 m_count;
  u32 m_capacity;
  u32 m_growBy;
};

template <class T>
class CMvSparseArray : public CMvSparseArrayCore {
 public:
  explicit CMvSparseArray(u32 n = 128, u32 growBy = 0) : CMvSparseArrayCore(n, growBy) {}
  // Replaces, removes (null) or inserts in key order; false only when the
  // array cannot grow.
  bool Set(i64 key, T* value) { return SetCore(key, const_cast<void*>(static_cast<const void*>(value))); }
  T* Get(i64 key) const { return static_cast<T*>(GetCore(key)); }
  T* ValueAt(u32 i) const { return static_cast<T*>(ValueAtCore(i)); }
};
