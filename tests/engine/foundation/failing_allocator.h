// Allocation failures on demand, for the tests of what a failed allocation
// leaves behind. failing_allocator.cpp replaces the global operator new and
// delete of the test program that lists it among its sources; the library
// itself is unchanged.
#pragma once

namespace foundation_test {

// While one is alive, the calling thread's allocations through operator new
// succeed `successes` more times and then fail: the throwing forms throw
// std::bad_alloc, the nothrow forms return null. Other threads are untouched.
class ScopedAllocationFailure {
 public:
  explicit ScopedAllocationFailure(unsigned successes = 0);
  ~ScopedAllocationFailure();
  ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
  ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;

  // Allocations refused so far in this scope.
  unsigned Refused() const;
};

}  // namespace foundation_test
