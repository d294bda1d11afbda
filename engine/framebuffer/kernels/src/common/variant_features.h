// The processor features a recipe kernel variant needs, read from its name's
// suffix ("_SSE2" .. "_XOP"); a name without a known suffix needs nothing.
#pragma once

#include <cstdint>
#include <cstring>

#include "tinctor/kernels/cpu_features.h"

namespace fastfb {

inline std::uint32_t FeaturesOfVariantSuffix(const char* name) {
  using namespace Tinctor;
  constexpr auto Bit = [](CpuFeature f) { return std::uint32_t(1) << f; };
  struct {
    const char* suffix;
    std::uint32_t features;
  } const kSuffixes[] = {
      {"_SSE2", Bit(kCpuSSE2)},
      {"_SSE3", Bit(kCpuSSE2) | Bit(kCpuSSE3)},
      {"_SSSE3", Bit(kCpuSSE2) | Bit(kCpuSSE3) | Bit(kCpuSSSE3)},
      {"_SSE41", Bit(kCpuSSE2) | Bit(kCpuSSE3) | Bit(kCpuSSSE3) | Bit(kCpuSSE41)},
      {"_AVX", Bit(kCpuAVX)},
      {"_AVX2", Bit(kCpuAVX) | Bit(kCpuAVX2)},
      {"_F16C", Bit(kCpuAVX) | Bit(kCpuF16C)},
      {"_F16CAVX2", Bit(kCpuAVX) | Bit(kCpuAVX2) | Bit(kCpuF16C)},
      {"_FMA3", Bit(kCpuAVX) | Bit(kCpuFMA)},
      {"_FMA4", Bit(kCpuAVX) | Bit(kCpuFMA4)},
      {"_XOP", Bit(kCpuAVX) | Bit(kCpuXOP) | Bit(kCpuFMA4)},
  };
  const char* at = std::strrchr(name, '_');
  if (!at) return 0;
  for (const auto& s : kSuffixes)
    if (std::strcmp(at, s.suffix) == 0) return s.features;
  return 0;
}

}  // namespace fastfb
