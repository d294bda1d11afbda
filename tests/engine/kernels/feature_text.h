// Feature sets written as names, so test tables read like the feature list.
#pragma once

#include <array>
#include <cstdint>
#include <sstream>
#include <string>

#include "tinctor/kernels/cpu_features.h"

namespace kernels_test {

using FeatureSet = std::array<std::uint8_t, Tinctor::kCpuFeatureCount>;

inline FeatureSet Features(const std::string& names) {
  FeatureSet set{};
  std::istringstream in(names);
  std::string word;
  while (in >> word) {
    bool found = false;
    for (std::uint32_t i = 0; i < Tinctor::kCpuFeatureCount; ++i)
      if (word == Tinctor::CpuFeatureName(i)) set[i] = 1, found = true;
    if (!found) throw std::invalid_argument("unknown feature " + word);
  }
  return set;
}

inline std::string Names(const std::uint8_t* set) {
  std::string out;
  for (std::uint32_t i = 0; i < Tinctor::kCpuFeatureCount; ++i)
    if (set[i]) out += (out.empty() ? "" : " ") + std::string(Tinctor::CpuFeatureName(i));
  return out;
}

// Restores the process-wide effective sets when a test narrowed them.
class ScopedEffectiveFeatures {
 public:
  ScopedEffectiveFeatures() : state_(Tinctor::GetCpuState()) {
    for (int s = 0; s < 2; ++s)
      for (std::uint32_t i = 0; i < Tinctor::kCpuFeatureCount; ++i) saved_[s][i] = state_.effectiveFeatures[s][i];
  }
  ~ScopedEffectiveFeatures() {
    for (int s = 0; s < 2; ++s)
      for (std::uint32_t i = 0; i < Tinctor::kCpuFeatureCount; ++i) state_.effectiveFeatures[s][i] = saved_[s][i];
  }
  // Keeps only the named features (of those detected) in both sets.
  void Restrict(const std::string& names) {
    const FeatureSet keepSet = Features(names);
    bool keep[Tinctor::kCpuFeatureCount];
    for (std::uint32_t i = 0; i < Tinctor::kCpuFeatureCount; ++i) keep[i] = keepSet[i] != 0;
    Tinctor::RestrictFeatureSet(state_, 0, keep);
    Tinctor::RestrictFeatureSet(state_, 1, keep);
  }

 private:
  Tinctor::SMvCpuState& state_;
  std::uint8_t saved_[2][Tinctor::kCpuFeatureCount];
};

}  // namespace kernels_test
