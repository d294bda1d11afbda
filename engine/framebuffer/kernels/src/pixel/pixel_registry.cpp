// The list of the pixel families' variants, with the features each needs
// taken from its name's suffix.
#include <cstring>
#include <vector>

#include "tinctor/framebuffer/PixelKernels.h"
#include "tinctor/kernels/cpu_features.h"

namespace fastfb {
namespace {

using namespace Tinctor;

constexpr u32 Bit(CpuFeature f) { return 1u << f; }

u32 FeaturesOfSuffix(const char* name) {
  struct {
    const char* suffix;
    u32 features;
  } static const kSuffixes[] = {
      {"_SSE2", Bit(kCpuSSE2)},
      {"_SSE3", Bit(kCpuSSE2) | Bit(kCpuSSE3)},
      {"_SSSE3", Bit(kCpuSSE2) | Bit(kCpuSSE3) | Bit(kCpuSSSE3)},
      {"_SSE41", Bit(kCpuSSE2) | Bit(kCpuSSE3) | Bit(kCpuSSSE3) | Bit(kCpuSSE41)},
      {"_AVX", Bit(kCpuAVX)},
      // The float interpolation of this set fuses its multiply-adds.
      {"_AVX2", Bit(kCpuAVX) | Bit(kCpuAVX2) | Bit(kCpuFMA)},
      {"_F16C", Bit(kCpuAVX) | Bit(kCpuF16C)},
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

const std::vector<SRecipeKernelInfo>& List() {
  static const std::vector<SRecipeKernelInfo> list = [] {
    std::vector<SRecipeKernelInfo> v;
#define FASTFB_PIXEL_ENTRY(name) v.push_back({#name, name, FeaturesOfSuffix(#name)});
    FASTFB_PIXEL_VARIANTS(FASTFB_PIXEL_ENTRY)
#undef FASTFB_PIXEL_ENTRY
    return v;
  }();
  return list;
}

}  // namespace

std::span<const SRecipeKernelInfo> PixelKernelList() { return List(); }

const SRecipeKernelInfo* FindPixelKernel(OpKernel kernel) {
  for (const auto& e : List())
    if (e.kernel == kernel) return &e;
  return nullptr;
}

}  // namespace fastfb
