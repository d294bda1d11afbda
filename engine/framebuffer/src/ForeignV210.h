// The one-pass import of v210 rows into a buffer of their own form.
#pragma once

#include "tinctor/framebuffer/FastFrameBuffer.h"

namespace fastfb {

// Whether the one-pass kernel runs on this processor.
bool V210DirectAvailable();
// Rows firstRow..lastRow of image (kind 27, no byte swap, lookup table or
// levels) into a packed 4:2:2 plane of 10-bit samples in the same channel
// order, reading sourceBytes of each row; false on a null row of the row
// table.
bool ImportV210Direct(const CMvFastFrameBuffer::SForeignImage& image, u8* plane, u32 lineStride, u32 rowBytes,
                      u64 planeBytes, u32 lastRow, u64 sourceBytes);

}  // namespace fastfb
