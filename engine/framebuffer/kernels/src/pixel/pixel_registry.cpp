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

// The float interpolation of the pixel families' AVX2 set fuses its
// multiply-adds, so it needs FMA too.
u32 FeaturesOfSuffix(const char* name) { return FeaturesOfVariantSuffix(name, u32(1) << kCpuFMA); }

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
