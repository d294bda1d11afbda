/*
 * Forwards each call to the standard recursive mutex, keeping the definitions out of the header.
 */
#include "zelcore/RecursiveMutex.h"

namespace zelcore {

RecursiveMutex::RecursiveMutex() = default;
RecursiveMutex::~RecursiveMutex() = default;
void RecursiveMutex::lock() { mMutex.lock(); }
bool RecursiveMutex::try_lock() { return mMutex.try_lock(); }
void RecursiveMutex::unlock() { mMutex.unlock(); }

}  // namespace zelcore
