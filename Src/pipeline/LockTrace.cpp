/*
 * Turns each mutex or condition variable step into one line of text and passes it to a single
 * process-wide sink. TraceLock asks GetLockTraceSink first and formats nothing when there is no
 * sink. The sink comes from SetLockTraceSink or, failing that, from the environment on first use.
 * Sink and chosen flag are atomics, so tracing takes no mutex of its own.
 */
#include "LockTrace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

void ToStandardError(const char* line) { std::fputs(line, stderr); }

LockTraceSink InitialSink() {
    const char* on = std::getenv("BRINDLE_LOCK_TRACE");
    return on != nullptr && std::strcmp(on, "1") == 0 ? &ToStandardError : nullptr;
}

// Constant-initialised; the environment is looked at on first use.
std::atomic<LockTraceSink> gSink{nullptr};
std::atomic<bool> gSinkChosen{false};

const char* OperationWord(LockOperation operation) {
    switch (operation) {
        case LockOperation::lock: return "lock";
        case LockOperation::unlock: return "unlock";
        case LockOperation::wait: return "wait";
        case LockOperation::notify: return "notify";
    }
    return "";
}

}  // namespace

void SetLockTraceSink(LockTraceSink sink) {
    gSink.store(sink);
    gSinkChosen.store(true);
}

LockTraceSink GetLockTraceSink() {
    if (!gSinkChosen.load(std::memory_order_acquire)) {
        LockTraceSink expected = nullptr;
        // Replaces only a null sink, so one that another thread has just set is kept.
        gSink.compare_exchange_strong(expected, InitialSink());
        gSinkChosen.store(true, std::memory_order_release);
    }
    return gSink.load(std::memory_order_acquire);
}

int FormatLockTrace(char* buffer, size_t size, LockOperation operation, bool done, const char* lockName,
                    boost::thread::id thread, const char* function) {
    // "unlocking" is the longest word: the names after it line up.
    const std::string word = std::string(OperationWord(operation)) + (done ? "ed" : "ing");
    // "locked" has 6 letters and gets 3 spaces; "unlocking" has 9 and gets none.
    const int pad = word.size() < 9 ? int(9 - word.size()) : 0;
    std::ostringstream id;
    id << thread;  // hexadecimal, or "{Not-any-thread}" for no thread
    return std::snprintf(buffer, size, "------------------------------------------------%s%*s %-11s - thread ID = %-12s, %s().\n",
                         word.c_str(), pad, "", lockName, id.str().c_str(), function);
}

void TraceLock(LockOperation operation, bool done, const char* lockName, const char* function) {
    const LockTraceSink sink = GetLockTraceSink();
    if (sink == nullptr) return;
    char line[500];
    // A line too long for the buffer is cut and loses its line feed.
    FormatLockTrace(line, sizeof line, operation, done, lockName, boost::this_thread::get_id(), function);
    sink(line);
}
