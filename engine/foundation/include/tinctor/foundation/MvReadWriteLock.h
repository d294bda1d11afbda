// CMvReadWriteLock: many readers or one writer, per-thread shared counts.
#pragma once

#include "tinctor/foundation/MvMutex.h"
#include "tinctor/foundation/MvTypes.h"

class CMvReadWriteLock {
 public:
  CMvReadWriteLock();
  ~CMvReadWriteLock();
  CMvReadWriteLock(const CMvReadWriteLock&) = delete;
  CMvReadWriteLock& operator=(const CMvReadWriteLock&) = delete;

  // False on time-out, and when the count table cannot grow: a reader that
  // is not counted must not be let in, or a writer could enter beside it.
  bool LockShared(u32 timeoutMs = kMvInfinite);
  void UnlockShared();
  // A thread holding the only shared lock may upgrade; the writer may lock
  // again, shared or exclusive.
  bool LockExclusive(u32 timeoutMs = kMvInfinite);
  void UnlockExclusive();

  // The calling thread's shared count.
  u64 GetSharedCount() const;

 private:
  struct SCount {
    i64 thread;
    u64 count;
  };
  u32 Find(i64 thread) const;  // index, or kMvNotFound
  bool SetCount(i64 thread, u64 count);

  CMvMutex m_guard;
  CMvMutex m_gate;
  SCount* m_pairs;
  u32 m_count;
  u32 m_capacity;
};

struct CMvReadWriteLocker {
  CMvReadWriteLocker(CMvReadWriteLock* l, bool excl) : lock(l), exclusive(excl), locked(false) {
    if (lock) locked = exclusive ? lock->LockExclusive(kMvInfinite) : lock->LockShared(kMvInfinite);
  }
  ~CMvReadWriteLocker() {
    if (!locked) return;
    if (exclusive) lock->UnlockExclusive();
    else lock->UnlockShared();
  }
  CMvReadWriteLocker(const CMvReadWriteLocker&) = delete;
  CMvReadWriteLocker& operator=(const CMvReadWriteLocker&) = delete;

  CMvReadWriteLock* lock;
  bool exclusive;
  bool locked;  // the lock can refuse even an infinite wait (table growth)
};
