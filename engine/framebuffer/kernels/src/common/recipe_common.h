// What every builder shares: a usable new recipe, the kernel feature set it
// chooses by, and the variant-naming helper of the instruction-set files.
#pragma once

#include <new>

#include "tinctor/foundation/MvCPUInfo.h"
#include "tinctor/framebuffer/OpRecipe.h"
#include "tinctor/framebuffer/RecipeBuilders.h"
#include "tinctor/kernels/cpu_features.h"

namespace fastfb {

inline CMvOpRecipe* NewRecipe() {
  auto* r = new (std::nothrow) CMvOpRecipe;
  if (r && !r->IsUsable()) {
    delete r;
    r = nullptr;
  }
  return r;
}

// The kernel feature set, read afresh at every build so that a narrowing
// applies to the recipes built after it.
class CFeatures {
 public:
  CFeatures() : m_set(CMvCPUInfo::GetInstance().effectiveFeatures[0]) {}
  bool Has(Tinctor::CpuFeature f) const { return m_set[f] != 0; }
  bool Sse3() const { return Has(Tinctor::kCpuSSE3); }
  bool Ssse3() const { return Has(Tinctor::kCpuSSSE3); }
  bool Sse41() const { return Has(Tinctor::kCpuSSE41); }
  bool Avx() const { return Has(Tinctor::kCpuAVX); }
  bool Avx2() const { return Has(Tinctor::kCpuAVX2); }
  bool Fma() const { return Has(Tinctor::kCpuFMA); }
  bool Fma4() const { return Has(Tinctor::kCpuFMA4); }
  bool Xop() const { return Has(Tinctor::kCpuXOP); }
  bool F16c() const { return Has(Tinctor::kCpuF16C); }

 private:
  const u8* m_set;
};

}  // namespace fastfb

namespace fastfb {
// The generic byte shuffle for the current features ("XOP", else "AVX2",
// else "SSSE3"); callers first ask whether "SSSE3" is there at all.
OpKernel ChooseShuffleKernel();
bool ShuffleAvailable();
// The decompanding kernel of 12-bit values for the current features.
OpKernel ChooseDecompandKernel();
// The forms behind ChooseV210PixelKernel; the AVX one streams 32 bytes a
// store (dst then 32-byte aligned).
V210PixelsFn V210PixelKernel_SSSE3(bool streaming);
V210PixelsFn V210PixelKernel_AVX(bool streaming);
}  // namespace fastfb
