// Shared helpers of the fast-frame-buffer tests.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tinctor/foundation/MvHeap.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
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

// A top-to-bottom complex buffer whose every byte follows one pattern.
inline std::unique_ptr<Tinctor::CMvComplexFrameBuffer> MakeComplex(u32 w, u32 h, u32 type, u32 precision, u32 order,
                                                                   bool bigEndian = false, bool ttb = true) {
  SFrameBufferFormat f(type, precision, order, bigEndian, ttb, 0, 0);
  std::unique_ptr<Tinctor::CMvComplexFrameBuffer> c(Tinctor::CMvComplexFrameBuffer::Create(w, h, f));
  if (c) {
    u8* d = c->GetData();
    for (u64 i = 0; i < u64(c->GetLineStride()) * h; ++i) d[i] = u8(i * 7 + 3);
  }
  return c;
}

}  // namespace fastfb_test
