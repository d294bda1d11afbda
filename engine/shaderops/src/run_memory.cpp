#include "run_memory.h"

#include <cstdlib>

#include "tinctor/foundation/MvObjectBase.h"

namespace Tinctor {

void* ShaderRunAllocate(std::size_t bytes) {
  const std::size_t rounded = (bytes + 63) & ~std::size_t{63};
  return rounded ? std::aligned_alloc(64, rounded) : nullptr;
}

void ShaderRunFree(void* block) { std::free(block); }

void ReleaseRunBlock(CMvSharedObject* block) { block->ReleaseReference(); }

}  // namespace Tinctor
