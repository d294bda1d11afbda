// What the two halves of the variant list (registry.cpp, pixel_registry.cpp)
// write their entries with: one set of requirement masks for both.
#pragma once

#include "tinctor/kernels/registry.h"

namespace Tinctor::registry_entries {

template <class F>
void (*Erase(F f))() {
  return reinterpret_cast<void (*)()>(f);
}

inline constexpr std::uint32_t kSse2 = FeatureBit(kCpuSSE2);
inline constexpr std::uint32_t kSsse3 = FeatureBit(kCpuSSSE3);
inline constexpr std::uint32_t kSse41 = FeatureBit(kCpuSSE41);
inline constexpr std::uint32_t kAvx = FeatureBit(kCpuAVX);
inline constexpr std::uint32_t kAvx2 = FeatureBit(kCpuAVX2) | kAvx;
inline constexpr std::uint32_t kAvx2Fma = kAvx2 | FeatureBit(kCpuFMA);
inline constexpr std::uint32_t kFma = FeatureBit(kCpuFMA) | kAvx;
inline constexpr std::uint32_t kFma4 = FeatureBit(kCpuFMA4) | kAvx;
inline constexpr std::uint32_t kXop = FeatureBit(kCpuXOP) | kAvx;

}  // namespace Tinctor::registry_entries
