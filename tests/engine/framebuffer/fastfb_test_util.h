// Shared helpers of the fast-frame-buffer tests.
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tinctor/foundation/MvHeap.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"

namespace fastfb_test {

// Makes every aligned allocation fail while in scope.
class CFailingAllocations {
 public:
  CFailingAllocations() {
    SetAllocatorHooks([](u64) -> void* { return nullptr; }, [](void* p) { std::free(p); });
  }
  ~CFailingAllocations() { SetAllocatorHooks(nullptr, nullptr); }
};

inline u8* Row(const CMvFastFrameBuffer& b, u32 plane, u32 y) {
  return b.GetPlaneData(plane) + u64(y) * b.GetLineStride();
}

}  // namespace fastfb_test
