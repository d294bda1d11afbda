#include "../common/recipe_common.h"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {

OpKernel ChooseShuffleKernel() {
  const CFeatures f;
  if (f.Xop()) return ShuffleBytes_XOP;
  if (f.Avx2()) return ShuffleBytes_AVX2;
  return ShuffleBytes_SSSE3;
}

bool ShuffleAvailable() { return CFeatures().Ssse3(); }

}  // namespace fastfb
