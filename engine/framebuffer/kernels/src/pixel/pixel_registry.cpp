// The list of the pixel families' variants, with the features each needs
// taken from its name's suffix.
#include <cstring>
#include <vector>

#include "tinctor/framebuffer/PixelKernels.h"
#include "tinctor/kernels/cpu_features.h"
#include "../common/variant_features.h"

namespace fastfb {
namespace {

using namespace Tinctor;

// What a variant executes beyond its suffix, read from its disassembly: the
// 256-bit float interpolation fuses its multiply-adds. The other "_AVX2"
// variants execute AVX2 at most.
u32 FeaturesOfSuffix(const char* name) {
  u32 features = FeaturesOfVariantSuffix(name);
  if (std::strcmp(name, "ResampleLinearFloat_AVX2") == 0) features |= u32(1) << kCpuFMA;
  return features;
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
