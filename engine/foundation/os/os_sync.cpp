#include "os_sync.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace mvos {

struct Mutex {
  pthread_mutex_t m;
};

Mutex* CreateRecursiveMutex() {
  auto* mx = new (std::nothrow) Mutex;
  if (!mx) return nullptr;
  pthread_mutexattr_t a;
  if (pthread_mutexattr_init(&a) != 0) {
    delete mx;
    return nullptr;
  }
  pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  const int rc = pthread_mutex_init(&mx->m, &a);
  pthread_mutexattr_destroy(&a);
  if (rc != 0) {
    delete mx;
    return nullptr;
  }
  return mx;
}

void DestroyMutex(Mutex* m) {
  if (!m) return;
  pthread_mutex_destroy(&m->m);
  delete m;
}

bool LockMutex(Mutex* m, std::uint32_t timeoutMs) {
  if (!m) return false;
  int rc;
  if (timeoutMs == 0) {
    rc = pthread_mutex_trylock(&m->m);
  } else if (timeoutMs == 0xFFFFFFFFu) {
    rc = pthread_mutex_lock(&m->m);
  } else {
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += timeoutMs / 1000;
    until.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
      until.tv_sec += 1;
      until.tv_nsec -= 1000000000L;
    }
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer intercepts the other lock calls but not this one.
    __tsan_mutex_pre_lock(&m->m, 0);
#endif
    do {
      rc = pthread_mutex_clocklock(&m->m, CLOCK_MONOTONIC, &until);
    } while (rc == EINTR);
#if defined(__SANITIZE_THREAD__)
    __tsan_mutex_post_lock(&m->m, (rc == 0 || rc == EOWNERDEAD) ? 0u : __tsan_mutex_try_lock_failed, 0);
#endif
  }
  if (rc == EOWNERDEAD) {
    // The previous owner ended while holding it: ours now, as on Windows.
    pthread_mutex_consistent(&m->m);
    return true;
  }
  return rc == 0;
}

void UnlockMutex(Mutex* m) {
  if (m) pthread_mutex_unlock(&m->m);
}

struct Thread {
  pthread_t handle;
  ThreadEntry entry;
  void* arg;
};

namespace {
void* Trampoline(void* p) {
  auto* t = static_cast<Thread*>(p);
  t->entry(t->arg);
  return nullptr;
}
}  // namespace

Thread* StartThread(ThreadEntry entry, void* arg) {
  auto* t = new (std::nothrow) Thread{};
  if (!t) return nullptr;
  t->entry = entry;
  t->arg = arg;
  if (pthread_create(&t->handle, nullptr, &Trampoline, t) != 0) {
    delete t;
    return nullptr;
  }
  return t;
}

void JoinThread(Thread* t) {
  if (!t) return;
  pthread_join(t->handle, nullptr);
  delete t;
}

void BindCurrentThreadToProcessor(std::uint32_t processor) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

void NameCurrentThread(const char* name) {
  if (!name) return;
  char cut[16];
  std::strncpy(cut, name, 15);
  cut[15] = 0;
  pthread_setname_np(pthread_self(), cut);
}

std::uint32_t CurrentThreadId() { return static_cast<std::uint32_t>(syscall(SYS_gettid)); }

void SleepMs(std::uint32_t ms) {
  if (ms == 0) {
    sched_yield();
    return;
  }
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
  }
}

void YieldProcessor() { sched_yield(); }

}  // namespace mvos
