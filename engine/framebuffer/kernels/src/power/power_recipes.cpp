#include <algorithm>
#include <cstring>

#include "../common/recipe_common.h"
#include "../pixel/pixel_lanes.h"
#include "tinctor/framebuffer/PixelKernels.h"
#include "tinctor/framebuffer/PixelRecipeBuilders.h"

namespace fastfb {

CMvOpRecipe* BuildPowerRecipe(u32 order, float p0, float p1, float p2, u32 p3Bits) {
  u32 lanes[4];
  if (!ChannelLanes(order, lanes)) return nullptr;
  CMvOpRecipe* r = NewRecipe();
  if (!r) return nullptr;
  const CFeatures f;
  u32 bits[4];
  std::memcpy(&bits[lanes[0]], &p0, 4);
  std::memcpy(&bits[lanes[1]], &p1, 4);
  std::memcpy(&bits[lanes[2]], &p2, 4);
  bits[lanes[3]] = p3Bits;
  r->SetBytes16(0, reinterpret_cast<const u8*>(bits));
  r->SetUnits(8, 8);
  r->SetKernel(f.Fma4() ? PowerF32_FMA4 : f.Avx() ? PowerF32_AVX : PowerF32_SSE2);
  return r;
}

}  // namespace fastfb
