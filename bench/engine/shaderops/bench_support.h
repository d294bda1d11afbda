// What the executor benchmarks share: the 4K frame size, a variable table,
// a filled float frame, the injected 128- or 256-bit feature sets and a
// wall-clock timer.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "tinctor/foundation/MvString.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/kernels/cpu_features.h"
#include "tinctor/shaderops/shader_variable_scope.h"

namespace shaderops_bench {

using namespace Tinctor;

constexpr std::uint32_t kW = 4096, kH = 2160;

class Vars : public CMvShaderVariableScope {
 public:
  void Set(const std::string& n, double x) { v_[n] = x; }
  void Set4(const std::string& n, double x, double y, double z, double w) {
    v_[n + ".x"] = x, v_[n + ".y"] = y, v_[n + ".z"] = z, v_[n + ".w"] = w;
  }
  double GetVariable(const CMvString& name, double fallback) const override {
    auto it = v_.find(name.GetText());
    return it == v_.end() ? fallback : it->second;
  }

 private:
  std::map<std::string, double> v_;
};

// A kW x kH float frame, RGBA or a one-channel mosaic, of values in [0, 1).
struct Frame {
  std::unique_ptr<CMvComplexFrameBuffer> fb;
  explicit Frame(bool mosaic = false) {
    const SFrameBufferFormat f(mosaic ? kFrameTypeIntensity : kFrameTypeRGBA, kPrecision32Float, kChannelOrderRGB,
                               false, true, 0, kW * (mosaic ? 4 : 16));
    fb.reset(CMvComplexFrameBuffer::Create(kW, kH, f));
    const std::uint32_t n = mosaic ? kW : kW * 4;
    for (std::uint32_t y = 0; y < kH; ++y) {
      float* row = reinterpret_cast<float*>(fb->GetRows()[y]);
      for (std::uint32_t i = 0; i < n; ++i) row[i] = float((y * 7 + i) % 1021) / 1021.0f;
    }
  }
};

// 0: the 128-bit set (SSE4.1); 1: the 256-bit set (AVX2 with FMA3).
inline SMvCpuState StateFor(int wide) {
  SMvCpuState s{};
  for (CpuFeature f : {kCpuSSE2, kCpuSSE3, kCpuSSSE3, kCpuSSE41}) s.effectiveFeatures[0][f] = s.detectedFeatures[0][f] = 1;
  if (wide)
    for (CpuFeature f : {kCpuAVX, kCpuAVX2, kCpuFMA}) s.effectiveFeatures[0][f] = s.detectedFeatures[0][f] = 1;
  return s;
}

template <class F>
double Seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace shaderops_bench
