// Scratch and stand-in rows shared by the buffer's operations.
// Internal to the library.
#pragma once

#include <cstring>
#include <memory>

#include "tinctor/foundation/MvHeap.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"

namespace fastfb_rows {

struct SAlignedFree {
  void operator()(u8* p) const { AlignedFree(p); }
};
using RowPtr = std::unique_ptr<u8, SAlignedFree>;

// A row of the depth's opaque value (1.0, or the largest sample).
inline RowPtr OpaqueRow(u32 depth, u32 bytes) {
  RowPtr row(static_cast<u8*>(AlignedAlloc(bytes)));
  if (!row) return row;
  u32 word;
  if (depth == fastfb::kDepthFloat) {
    const float one = 1.0f;
    std::memcpy(&word, &one, 4);
  } else if (depth == fastfb::kDepthHalf) {
    word = 0x3C003C00u;
  } else if (depth >= 5 && depth <= 11) {
    const u32 max = 65535u >> (depth - 4);
    word = max | (max << 16);
  } else {
    word = 0xFFFFFFFFu;
  }
  CMvFastFrameBuffer::FillU32(reinterpret_cast<u32*>(row.get()), word, bytes / 4);
  return row;
}

inline RowPtr ZeroRow(u32 bytes) {
  RowPtr row(static_cast<u8*>(AlignedAlloc(bytes)));
  if (row) std::memset(row.get(), 0, bytes);
  return row;
}

}  // namespace fastfb_rows
