// CMvMutex: recursive mutex with a millisecond timeout; CMvMutexLocker: its
// scoped holder.
#pragma once

#include "tinctor/foundation/MvTypes.h"

namespace mvos {
struct Mutex;
}

inline constexpr u32 kMvInfinite = 0xFFFFFFFFu;

class CMvMutex {
 public:
  CMvMutex();
  virtual ~CMvMutex();
  CMvMutex(const CMvMutex&) = delete;
  CMvMutex& operator=(const CMvMutex&) = delete;

  // True when acquired, also when the previous owner ended without unlocking;
  // false on time-out, on failure and when creation failed. The owner may
  // lock again and unlocks as often.
  bool Lock(u32 timeoutMs = kMvInfinite);
  void Unlock();

 private:
  mvos::Mutex* m_handle;
};

struct CMvMutexLocker {
  struct Deferred {};

  explicit CMvMutexLocker(CMvMutex* m) : mutex(m), locked(m ? m->Lock(kMvInfinite) : false) {}
  CMvMutexLocker(CMvMutex* m, Deferred) : mutex(m), locked(false) {}
  ~CMvMutexLocker() { Unlock(); }
  CMvMutexLocker(const CMvMutexLocker&) = delete;
  CMvMutexLocker& operator=(const CMvMutexLocker&) = delete;

  bool Relock(u32 timeoutMs) {
    if (mutex) locked = mutex->Lock(timeoutMs);
    return locked;
  }
  void Unlock() {
    if (locked) {
      mutex->Unlock();
      locked = false;
    }
  }

  CMvMutex* mutex;
  bool locked;
};
