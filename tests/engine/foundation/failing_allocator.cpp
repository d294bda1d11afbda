// Global operator new and delete over malloc and free, with a per-thread
// budget after which allocations fail. Only the aligned forms are left to the
// library: they pair with their own deletes.
#include "failing_allocator.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool t_armed = false;
thread_local unsigned t_successes = 0;
thread_local unsigned t_refused = 0;

bool Refuse() {
  if (!t_armed) return false;
  if (t_successes) {
    --t_successes;
    return false;
  }
  ++t_refused;
  return true;
}

void* Allocate(std::size_t n) { return std::malloc(n ? n : 1); }

void* AllocateOrThrow(std::size_t n) {
  if (Refuse()) throw std::bad_alloc();
  if (void* p = Allocate(n)) return p;
  throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t n) noexcept { return Refuse() ? nullptr : Allocate(n); }

}  // namespace

namespace foundation_test {

ScopedAllocationFailure::ScopedAllocationFailure(unsigned successes) {
  t_successes = successes;
  t_refused = 0;
  t_armed = true;
}

ScopedAllocationFailure::~ScopedAllocationFailure() { t_armed = false; }

unsigned ScopedAllocationFailure::Refused() const { return t_refused; }

}  // namespace foundation_test

void* operator new(std::size_t n) { return AllocateOrThrow(n); }
void* operator new[](std::size_t n) { return AllocateOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return AllocateOrNull(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return AllocateOrNull(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
