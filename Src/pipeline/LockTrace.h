// The request manager's lock trace: one line per lock, unlock, wait and notify of its
// mutexes and condition variable, for finding a lock-order fault by eye. Off unless a
// sink is set; BRINDLE_LOCK_TRACE=1 in the environment at load sends the lines to
// standard error.
#pragma once

#include <cstddef>

#include <boost/thread/thread.hpp>

enum class LockOperation { lock, unlock, wait, notify };

// Receives one finished line (with its line feed).
using LockTraceSink = void (*)(const char* line);
void SetLockTraceSink(LockTraceSink sink);
LockTraceSink GetLockTraceSink();

// One line into buffer (at most size - 1 characters and the NUL); the length formatted.
// done picks the ending "ed" over "ing"; the thread is shown in hexadecimal, or as
// "{Not-any-thread}".
int FormatLockTrace(char* buffer, size_t size, LockOperation operation, bool done, const char* lockName,
                    boost::thread::id thread, const char* function);

// Formats the line for the calling thread and hands it to the sink, when there is one.
void TraceLock(LockOperation operation, bool done, const char* lockName, const char* function);
