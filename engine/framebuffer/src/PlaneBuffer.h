// Plane memory of the fast frame buffer.
#pragma once

#include "tinctor/foundation/MvHeapBuffer.h"

namespace fastfb {

// A new plane block of bytes bytes at a 32-byte aligned address, or null when
// memory runs out.
Tinctor::CMvSharedBuffer* NewPlaneBuffer(u64 bytes);

}  // namespace fastfb
