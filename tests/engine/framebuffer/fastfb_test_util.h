// Shared helpers of the fast-frame-buffer tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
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

// The picture FFmpeg decodes from an image file, as RGBA bytes; empty when
// FFmpeg fails or gives another size.
inline std::vector<u8> DecodeWithFFmpeg(const std::string& file, size_t bytes) {
  const std::string raw = file + ".rgba";
  const std::string cmd = "ffmpeg -v error -y -i '" + file + "' -f rawvideo -pix_fmt rgba '" + raw + "'";
  if (std::system(cmd.c_str()) != 0) return {};
  std::vector<u8> got(bytes + 1);
  std::FILE* f = std::fopen(raw.c_str(), "rb");
  if (!f) return {};
  const size_t n = std::fread(got.data(), 1, got.size(), f);
  std::fclose(f);
  if (n != bytes) return {};
  got.resize(bytes);
  return got;
}

}  // namespace fastfb_test
