// The one list of recipe kernel variants, with the features each needs taken
// from its name's suffix.
#include <cstring>
#include <vector>

#include "tinctor/framebuffer/RecipeKernels.h"
#include "tinctor/kernels/cpu_features.h"
#include "common/variant_features.h"

namespace fastfb {
namespace {

using namespace Tinctor;

u32 FeaturesOfSuffix(const char* name) { return FeaturesOfVariantSuffix(name); }

const std::vector<SRecipeKernelInfo>& List() {
  static const std::vector<SRecipeKernelInfo> list = [] {
    std::vector<SRecipeKernelInfo> v;
#define FASTFB_ENTRY(name) v.push_back({#name, name, FeaturesOfSuffix(#name)});
    FASTFB_VARIANTS(FASTFB_ENTRY)
#undef FASTFB_ENTRY
    for (OpKernel k : kSwizzleFloat_SSE2) v.push_back({"SwizzleFloat_SSE2", k, FeaturesOfSuffix("_SSE2")});
    return v;
  }();
  return list;
}

}  // namespace

std::span<const SRecipeKernelInfo> RecipeKernelList() { return List(); }

const SRecipeKernelInfo* FindRecipeKernel(OpKernel kernel) {
  for (const auto& e : List())
    if (e.kernel == kernel) return &e;
  return nullptr;
}

}  // namespace fastfb
