/*
 * Wraps a standard recursive mutex under the standard lock names, so std::lock_guard accepts it;
 * the owning thread may lock again.
 */
#pragma once

#include <mutex>

#include "zelcore/Export.h"

namespace zelcore {

class ZEL_EXPORT RecursiveMutex {
public:
    RecursiveMutex();
    ~RecursiveMutex();
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

private:
    std::recursive_mutex mMutex;
};

}  // namespace zelcore
