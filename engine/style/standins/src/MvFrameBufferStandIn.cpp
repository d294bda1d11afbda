/*
 * Keeps an image as one block of pixels plus a table of row pointers into it, so code that goes
 * through the rows works alike for bottom-up and top-down images.
 */
#include <new>

#include "tinctor/standins/MvFrameBuffer.h"

CMvSimpleFrameBuffer::CMvSimpleFrameBuffer(bool doubledResolution) : m_doubledResolution(doubledResolution) {}

CMvSimpleFrameBuffer::~CMvSimpleFrameBuffer() {
  delete[] m_rows;
  delete[] m_data;
}

bool CMvSimpleFrameBuffer::Allocate(u32 width, u32 height, u32 channels, bool topToBottom, u64 minimumBytes) {
  const u64 stride = (u64(width) * channels + 3) & ~u64(3);
  u64 bytes = stride * height;
  if (bytes < minimumBytes) bytes = minimumBytes;
  u8* data = new (std::nothrow) u8[bytes ? bytes : 1];
  u8** rows = new (std::nothrow) u8*[height ? height : 1];
  // The old image is released only once both new blocks exist, so a failed call leaves it usable.
  if (!data || !rows || stride > 0xFFFFFFFFu) {
    delete[] data;
    delete[] rows;
    return false;
  }
  // With height 3, a bottom-up image has row 0 at 2 x stride and row 2 at 0.
  for (u32 r = 0; r < height; ++r) rows[r] = data + stride * (topToBottom ? r : height - 1 - r);
  delete[] m_data;
  delete[] m_rows;
  m_data = data;
  m_rows = rows;
  m_width = width;
  m_height = height;
  m_channels = channels;
  m_stride = u32(stride);
  return true;
}

void CMvSimpleFrameBuffer::ConvertToRGBOrder() {
  if (m_channelOrder != 0) return;
  if (m_channels >= 3)
    for (u32 r = 0; r < m_height; ++r)
      for (u32 x = 0; x < m_width; ++x) {
        u8* p = m_rows[r] + u64(x) * m_channels;
        const u8 t = p[0];
        p[0] = p[2];
        p[2] = t;
      }
  m_channelOrder = 1;
}
