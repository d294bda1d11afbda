/*
 * Provides zero-filled heap blocks, or null on failure, and frees them.
 */
#include <cstdlib>

#include "tinctor/templates/MvShaderLookupTable.h"

u8* MvAllocateLookupStore(size_t bytes) { return static_cast<u8*>(std::calloc(bytes, 1)); }

void MvFreeLookupStore(u8* block) { std::free(block); }
