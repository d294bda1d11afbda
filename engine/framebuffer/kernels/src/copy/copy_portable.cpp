// Row copies. Source and destination never overlap except as the same row.
#include <cstring>

#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
namespace {
// Reads the tail length that BuildCopyRecipe stores at the start of slot 0.
u32 TailBytes(const SOpParameterBlock* params) {
  u32 tail;
  std::memcpy(&tail, params->slot[0], 4);
  return tail;
}
}  // namespace

void CopyRow_Portable(void* dst, const void* src, u32 count, const SOpParameterBlock*) {
  // Skipping the same row avoids a memcpy onto itself. The product is taken in 64 bits, as
  // 0x10000000 units would wrap to 0 in 32.
  if (dst != src) std::memcpy(dst, src, u64(count) * 16);
}

void CopyRowUnalignedSource_Portable(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  // The tail follows the whole units: 5 units with a tail of 7 copy 87 bytes.
  if (dst != src) std::memcpy(dst, src, u64(count) * 16 + TailBytes(params));
}

void CopyRowUnalignedDestination_Portable(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  if (dst != src) std::memcpy(dst, src, u64(count) * 16 + TailBytes(params));
}

void DuplicateRow_Portable(void* dst, const void* src, u32 count, const SOpParameterBlock*) {
  // Here dst is an array of two row pointers, not pixels; either may be the source row itself.
  void* const* rows = static_cast<void* const*>(dst);
  for (int i = 0; i < 2; ++i)
    if (rows[i] != src) std::memcpy(rows[i], src, u64(count) * 16);
}

}  // namespace fastfb
