// A lazy kernel pointer: starts at its stub; the first call chooses a variant
// from the kernel feature set, stores it and forwards the call. No lock:
// racing stubs read the same bytes and store the same value.
#pragma once

#include <atomic>
#include <cstdint>

#include "tinctor/kernels/cpu_features.h"

namespace Tinctor {

template <class Fn>
struct LazyKernelStub;

template <class... A>
struct LazyKernelStub<void (*)(A...)> {
  template <class Owner>
  static void Stub(A... a) {
    Owner::Bind()(a...);
  }
};

// Tag makes each user's copy of a group its own set of pointers.
template <class Tag, class Fn, Fn (*Select)(const std::uint8_t*)>
struct LazyKernel {
  static constexpr Fn kStub = &LazyKernelStub<Fn>::template Stub<LazyKernel>;
  static inline std::atomic<Fn> pointer{kStub};

  static Fn Get() { return pointer.load(std::memory_order_relaxed); }

  // The bound variant, binding it now when still unresolved. Callers that
  // test alignment against the variant use this, never the current features.
  static Fn Bind() {
    Fn f = Get();
    if (f != kStub) return f;
    f = Select(GetCpuState().effectiveFeatures[0]);
    pointer.store(f, std::memory_order_relaxed);
    return f;
  }

  template <class... A>
  static void Call(A... a) {
    Get()(a...);
  }
};

}  // namespace Tinctor
