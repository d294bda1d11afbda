// Mutexes, threads and sleeping over POSIX threads.
#pragma once

#include <cstdint>

namespace mvos {

struct Mutex;

// A recursive, robust mutex; null when it cannot be created.
Mutex* CreateRecursiveMutex();
void DestroyMutex(Mutex* m);

// timeoutMs 0 tries once, 0xFFFFFFFF waits without limit, else waits on the
// monotonic clock. A mutex whose owner died is made consistent and counts as
// acquired. False on time-out, on an unrecoverable mutex and for null.
bool LockMutex(Mutex* m, std::uint32_t timeoutMs);
void UnlockMutex(Mutex* m);

struct Thread;
using ThreadEntry = void (*)(void* arg);

// Starts entry(arg) on a new thread with the default stack; null on failure.
Thread* StartThread(ThreadEntry entry, void* arg);
// Waits for the thread's end and frees it; exactly once per started thread.
void JoinThread(Thread* t);
// Binds the calling thread to one processor (0-based); the result is not
// reported (a processor outside the process's set leaves the binding as it is).
void BindCurrentThreadToProcessor(std::uint32_t processor);
// Names the calling thread (cut to the system's 15 characters).
void NameCurrentThread(const char* name);

std::uint32_t CurrentThreadId();
void SleepMs(std::uint32_t ms);
void YieldProcessor();

}  // namespace mvos
