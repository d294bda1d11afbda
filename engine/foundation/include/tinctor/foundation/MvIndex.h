// CMvIndex: values found by name, sorted by the CRC-32 register of the key.
// N = 0 compares keys without ASCII case (hash of the upper-cased key),
// N = 1 exactly. The index owns copies of its keys, never its values.
#pragma once

#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"

template <int N>
class CMvIndexCore {
 public:
  struct SEntry {
    CMvString* key;
    void* value;
    u32 hash;
  };

  // growBy 0 takes the initial capacity as the step.
  explicit CMvIndexCore(u32 initialCapacity = 128, u32 growBy = 0);
  virtual ~CMvIndexCore();
  CMvIndexCore(const CMvIndexCore&) = delete;
  CMvIndexCore& operator=(const CMvIndexCore&) = delete;

  // Deletes the key copies and the entry array; values are untouched.
  void Clear();
  // As Clear, but keeps the entry array for the entries that follow.
  void RemoveAll();
  // Inserts, replaces (the old value is not deleted) or, for null, removes.
  // False only when the array cannot grow.
  bool Set(const CMvString& key, void* value);
  void* Find(const CMvString& key) const;
  const CMvString* KeyAt(u32 i) const { return i < m_count ? m_entries[i].key : nullptr; }
  void* ValueAt(u32 i) const { return i < m_count ? m_entries[i].value : nullptr; }
  u32 GetCount() const { return m_count; }
  u32 GetCapacity() const { return m_capacity; }
  u32 GetGrowBy() const { return m_growBy; }
  u32 IndexOfValue(const void* value) const;
  bool Grow();
  // Makes room for capacity entries at once (the growth step stays for later
  // inserts); false when the array cannot be had.
  bool Reserve(u32 capacity);
  // Bulk building: adds a key that is not in the index and whose hash
  // (HashKey of it) is not below the last entry's, without a search; false
  // when that does not hold or the array cannot grow.
  bool AppendInOrder(const char* key, u32 length, u32 hash, void* value);

  static u32 HashKey(const CMvString& key);
  // Modes: 0 equal, 1 first greater, 2 first greater or equal, 3 last
  // smaller, 4 last smaller or equal. kMvNotFound when none qualifies.
  static u32 BinarySearchHash(const u32& hash, const SEntry* entries, u32 count, i32 mode);

 protected:
  // Index of the first entry of the run whose key equals key, or kMvNotFound;
  // runStart receives the start of the hash run (or kMvNotFound).
  u32 Locate(const CMvString& key, u32 hash, u32& runStart) const;
  void FreeKeys();

  SEntry* m_entries;
  u32 m_count;
  u32 m_capacity;
  u32 m_growBy;
};

extern template class CMvIndexCore<0>;
extern template class CMvIndexCore<1>;

template <class T, int N = 0>
class CMvIndex : public CMvIndexCore<N> {
  using Base = CMvIndexCore<N>;

 public:
  explicit CMvIndex(u32 initialCapacity = 128, u32 growBy = 0) : Base(initialCapacity, growBy) {}

  bool Set(const CMvString& key, T* value) {
    return Base::Set(key, const_cast<void*>(static_cast<const void*>(value)));
  }
  bool Insert(const CMvString& key, T* value) { return Set(key, value); }
  T* Find(const CMvString& key) const { return static_cast<T*>(Base::Find(key)); }
  const T* FindConst(const CMvString& key) const { return static_cast<const T*>(Base::Find(key)); }
  T* ValueAt(u32 i) const { return static_cast<T*>(Base::ValueAt(i)); }
  T* GetAt(u32 i) const { return ValueAt(i); }
};

// Owns its values: DeleteAll and the destructor delete them.
template <class T, int N = 0>
class CMvDeletingIndex : public CMvIndex<T, N> {
 public:
  using CMvIndex<T, N>::CMvIndex;
  ~CMvDeletingIndex() override { DeleteAll(); }

  void DeleteAll() {
    for (u32 i = 0; i < this->m_count; ++i) delete static_cast<T*>(this->m_entries[i].value);
    this->Clear();
  }
};
