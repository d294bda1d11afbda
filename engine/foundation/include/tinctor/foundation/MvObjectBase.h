// Object bases: run-time class ids, process-unique ids, intrusive reference
// counts and the undo interface.
#pragma once

#include <atomic>

#include "tinctor/foundation/MvTypes.h"

// Sequentially consistent 32-bit counters.
inline u32 AtomicIncrement32(std::atomic<u32>& v) { return v.fetch_add(1) + 1; }
inline u32 AtomicDecrement32(std::atomic<u32>& v) { return v.fetch_sub(1) - 1; }
inline u32 AtomicFetchAdd32(std::atomic<u32>& v, u32 add) { return v.fetch_add(add); }

// Declares the class id accessor of a registering class. Each class's id is
// drawn once, on first use (a guarded static, so two threads meeting the
// class at once still agree).
#define MV_DECLARE_CLASS_TYPE_ID()                                \
  static u32 ClassTypeId() {                                      \
    static const u32 id = ::CMvRunTimeTypeInfo::NewTypeId();      \
    return id;                                                    \
  }

class CMvRunTimeTypeInfo {
 public:
  static constexpr u32 kMaxTypeIds = 8;

  CMvRunTimeTypeInfo() : m_typeIdCount(0) { AddTypeId(ClassTypeId()); }
  CMvRunTimeTypeInfo(const CMvRunTimeTypeInfo&) = default;
  CMvRunTimeTypeInfo& operator=(const CMvRunTimeTypeInfo&) = default;
  virtual ~CMvRunTimeTypeInfo() = default;

  MV_DECLARE_CLASS_TYPE_ID()
  // The next class id from the process-wide counter (1, 2, 3, ...).
  static u32 NewTypeId();

  // Called by each registering constructor after its bases are built. A
  // chain deeper than eight levels is not allowed; extra ids are dropped.
  void AddTypeId(u32 id) {
    if (m_typeIdCount < kMaxTypeIds) m_typeIds[m_typeIdCount++] = id;
  }
  bool IsKindOf(u32 classId) const {
    for (u32 i = m_typeIdCount; i-- > 0;)
      if (m_typeIds[i] == classId) return true;
    return false;
  }
  u32 GetTypeIdCount() const { return m_typeIdCount; }
  u32 GetTypeIdAt(u32 i) const { return i < m_typeIdCount ? m_typeIds[i] : 0; }

 private:
  u32 m_typeIds[kMaxTypeIds];
  u32 m_typeIdCount;
};

class CMvUniqueObject {
 public:
  CMvUniqueObject() : m_uniqueId(NextUniqueId()) {}
  CMvUniqueObject(const CMvUniqueObject&) : m_uniqueId(NextUniqueId()) {}
  CMvUniqueObject& operator=(const CMvUniqueObject&) { return *this; }
  virtual ~CMvUniqueObject() = default;
  virtual void RenewId() { m_uniqueId = NextUniqueId(); }

  u32 GetUniqueId() const { return m_uniqueId; }
  // The next value of the unique-id counter (separate from class ids).
  static u32 NextUniqueId();

 private:
  u32 m_uniqueId;
};

namespace Tinctor {

class CMvSharedObject {
 public:
  CMvSharedObject() : m_refCount(1) {}
  CMvSharedObject(const CMvSharedObject&) : m_refCount(1) {}
  CMvSharedObject& operator=(const CMvSharedObject&) { return *this; }
  virtual ~CMvSharedObject() = default;

  void AddReference() { AtomicIncrement32(m_refCount); }
  // The release that brings the count to 0 deletes the object; the decision
  // comes from the decrement itself.
  void ReleaseReference() {
    if (AtomicDecrement32(m_refCount) == 0) delete this;
  }
  u32 GetReferenceCount() const { return m_refCount.load(); }

 private:
  std::atomic<u32> m_refCount;
};

}  // namespace Tinctor

class CMvUndoData : public CMvRunTimeTypeInfo, public Tinctor::CMvSharedObject {
 public:
  CMvUndoData() { AddTypeId(ClassTypeId()); }
  MV_DECLARE_CLASS_TYPE_ID()
  // Approximate bytes held by the record.
  virtual u32 GetMemorySize() = 0;
};

class CMvUndoableObject {
 public:
  // The current state with one reference added for the caller.
  virtual CMvUndoData* GetUndoData() = 0;
  // Shares record when it is of the object's own data class; ignores others.
  virtual void RestoreUndoData(CMvUndoData* record) = 0;
  // The object's own undo-data part, when it is one; null in the base.
  virtual CMvUndoData* GetOwnUndoData() { return nullptr; }
  virtual ~CMvUndoableObject() = default;

  CMvUndoData* AsUndoData() { return GetOwnUndoData(); }
  bool QueryUndoState() { return GetOwnUndoData() != nullptr; }
};
