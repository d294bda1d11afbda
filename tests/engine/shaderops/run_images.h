// Float RGBA images for the run tests: frame buffers over memory the test
// owns (so padding and alignment are the test's), a variable table, and
// the clamped 9-tap and 3x3 references in double precision.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tinctor/foundation/MvHeapBuffer.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/shaderops/shader_executor.h"
#include "tinctor/shaderops/shader_variable_scope.h"

namespace run_test {

using namespace Tinctor;

// Drops the test's own reference to a block (defined apart, see there).
void Drop(CMvSharedObject* block);

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// An image of float RGBA rows pitchFloats apart, over the test's memory.
struct Image {
  std::uint32_t width = 0, height = 0, pitch = 0;  // pitch in floats
  bool topToBottom = true;
  std::shared_ptr<float> memory;
  std::unique_ptr<CMvComplexFrameBuffer> fb;

  Image(std::uint32_t w, std::uint32_t h, std::uint32_t pitchFloats, bool ttb, float fill = 0.0f,
        std::uint32_t misalignFloats = 0)
      : width(w), height(h), pitch(pitchFloats), topToBottom(ttb) {
    const std::size_t floats = std::size_t{h} * pitchFloats + misalignFloats + 16;
    memory.reset(static_cast<float*>(std::aligned_alloc(64, ((floats * 4 + 63) / 64) * 64)), FreeDeleter{});
    for (std::size_t i = 0; i < floats; ++i) memory.get()[i] = fill;
    View(misalignFloats);
  }
  // Another frame buffer over the same pixels.
  Image(const Image& other, std::uint32_t misalignFloats = 0)
      : width(other.width), height(other.height), pitch(other.pitch), topToBottom(other.topToBottom),
        memory(other.memory) {
    View(misalignFloats);
  }
  void View(std::uint32_t misalignFloats) {
    const u64 bytes = u64{height} * pitch * 4;
    auto* block = new CMvSharedBuffer(memory.get() + misalignFloats, bytes, bytes);
    const SFrameBufferFormat f(kFrameTypeRGBA, kPrecision32Float, kChannelOrderRGB, false, topToBottom, 0, pitch * 4);
    fb = std::make_unique<CMvComplexFrameBuffer>(block, width, height, f, 0);
    Drop(block);
  }
  // Pixel (x, y) of the image (row 0 on top), through the buffer's rows.
  float* At(std::uint32_t x, std::uint32_t y) { return reinterpret_cast<float*>(fb->GetRows()[y]) + 4 * x; }
  // Every float of the memory, padding included.
  std::vector<float> Bytes() const {
    const float* p = memory.get();
    return std::vector<float>(p, p + std::size_t{height} * pitch);
  }
};

inline bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * 4) == 0;
}

class Variables : public CMvShaderVariableScope {
 public:
  void Set(const std::string& name, double v) { values_[name] = v; }
  void Set4(const std::string& name, double x, double y, double z, double w) {
    Set(name + ".x", x), Set(name + ".y", y), Set(name + ".z", z), Set(name + ".w", w);
  }
  double GetVariable(const CMvString& name, double fallback) const override {
    auto it = values_.find(name.GetText());
    return it == values_.end() ? fallback : it->second;
  }

 private:
  std::map<std::string, double> values_;
};

// Normalised 9-tap weights (centre 1) and 3x3 weights.
inline Variables NineTap(double w1, double w2, double w3, double w4) {
  Variables v;
  v.Set4("w1", w1, w1, w1, w1), v.Set4("w2", w2, w2, w2, w2), v.Set4("w3", w3, w3, w3, w3), v.Set4("w4", w4, w4, w4, w4);
  const double s = 1.0 / (1 + 2 * (w1 + w2 + w3 + w4));
  v.Set4("invSum", s, s, s, s);
  return v;
}
inline Variables ThreeByThree(double center, double side, double corner) {
  Variables v;
  v.Set4("center", center, center, center, center), v.Set4("side", side, side, side, side);
  v.Set4("corner", corner, corner, corner, corner);
  const double s = 1.0 / (center + 4 * side + 4 * corner);
  v.Set4("invSum", s, s, s, s);
  return v;
}

// Clamped references over an image given as pixel(x, y, c).
template <class Pixel>
double NineTapAt(const Pixel& p, int w, int h, int x, int y, int c, bool vertical, const double wt[4]) {
  auto at = [&](int dx, int dy) {
    return p(std::clamp(x + dx, 0, w - 1), std::clamp(y + dy, 0, h - 1), c);
  };
  double s = at(0, 0);
  for (int k = 1; k <= 4; ++k) s += wt[k - 1] * (vertical ? at(0, k) + at(0, -k) : at(k, 0) + at(-k, 0));
  return s / (1 + 2 * (wt[0] + wt[1] + wt[2] + wt[3]));
}

}  // namespace run_test
