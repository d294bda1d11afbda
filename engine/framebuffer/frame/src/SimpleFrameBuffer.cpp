// CMvSimpleFrameBuffer: storage, rows and the interface slots.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "tinctor/foundation/MvFile.h"
#include "PixelLayout.h"
#include "tinctor/frame/MvFrameBufferConverter.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"

namespace {
// Rows are padded to whole 32-bit words; reckoned in 64 bits, so that a
// pitch past 32 bits is seen and refused rather than wrapped.
u64 StrideOf64(u32 width, u32 bpp) { return (u64(width) * bpp + 3) & ~u64(3); }
bool StrideFits(u32 width, u32 bpp) { return StrideOf64(width, bpp) <= 0xFFFFFFFFull; }
// Returns 0 for a pitch that does not fit. Five pixels of 3 bytes take 15 bytes and are padded to
// 16.
u32 StrideOf(u32 width, u32 bpp) { return StrideFits(width, bpp) ? u32(StrideOf64(width, bpp)) : 0; }

// Row by row: a cropped buffer keeps its parent's pitch, the copy has its own.
void CopyPixelRows(u8* const* dst, u8* const* src, u32 height, u64 rowBytes) {
  for (u32 y = 0; y < height; ++y) CopyRowBytes(dst[y], src[y], rowBytes);
}
}  // namespace

// Starts with an empty block of its own. That allocation may fail and leave memory null, so
// Allocate tries again.
CMvSimpleFrameBuffer::CMvSimpleFrameBuffer(bool doubled)
    : width(0),
      height(0),
      bytesPerPixel(0),
      rows(nullptr),
      rowCount(0),
      lineStride(0),
      memory(new (std::nothrow) Tinctor::CMvSharedBuffer(u64(0))),
      dataOffset(0),
      doubledResolution(doubled) {
  AddTypeId(ClassTypeId());
}

// Shares the given block by adding a reference, so the caller keeps its own. A block too small for
// the image leaves a buffer of size 0 x 0 that still holds the reference until destruction. The
// pitch needs its own test because StrideOf gives 0 for one that is too wide, and 0 bytes would
// fit any block.
CMvSimpleFrameBuffer::CMvSimpleFrameBuffer(Tinctor::CMvSharedBuffer* block, u32 w, u32 h, u32 bpp, bool ttb)
    : width(w),
      height(h),
      bytesPerPixel(bpp),
      rows(nullptr),
      rowCount(0),
      lineStride(StrideOf(w, bpp)),
      memory(block),
      dataOffset(0),
      doubledResolution(0) {
  AddTypeId(ClassTypeId());
  topToBottom = ttb;
  if (memory) memory->AddReference();
  // The image must lie inside the block it is given.
  if (!memory || !StrideFits(w, bpp) || memory->GetRoomAfterData() < u64(lineStride) * h) width = height = 0;
  RebuildRows();
}

// Drops this buffer's reference; the pixels live on while another holder has one.
CMvSimpleFrameBuffer::~CMvSimpleFrameBuffer() {
  if (memory) ReleaseSharedBlock(memory);
  delete[] rows;
}

// rows[0] is the top of the picture in either row order. With 3 rows, a pitch of 16 and bottom-up
// storage, the entries are base + 32, + 16 and + 0. The entries are absolute addresses, so this
// must run after any change to the height, pitch, offset, row order or block.
bool CMvSimpleFrameBuffer::RebuildRows() {
  if (rowCount != height || (!rows && height)) {
    delete[] rows;
    rows = height ? new (std::nothrow) u8*[height] : nullptr;
    rowCount = rows ? height : 0;
    if (!rows && height) return false;
  }
  u8* base = DataStart();
  for (u32 i = 0; i < height; ++i)
    rows[i] = base ? base + u64(topToBottom ? i : height - 1 - i) * lineStride : nullptr;
  return true;
}

// Reuses the present block when it is large enough and does not clear the pixels. False means the
// pitch was too wide or memory ran out.
bool CMvSimpleFrameBuffer::Allocate(u32 w, u32 h, u32 bpp, bool ttb, u64 minBytes) {
  if (!StrideFits(w, bpp)) return false;
  try {
    if (!memory) {
      memory = new (std::nothrow) Tinctor::CMvSharedBuffer(u64(0));
      if (!memory) return false;
    }
    // Any earlier alignment shift or crop offset is undone first, so the image starts at the front
    // of the block and can use its full capacity.
    memory->MoveDataStart(0);
    memory->data = memory->GetBlock();
    dataOffset = 0;
    if (minBytes > memory->GetCapacity() || w != width || h != height || bpp != bytesPerPixel) {
      delete[] rows;
      rows = nullptr;
      rowCount = 0;
      lineStride = StrideOf(w, bpp);
      u64 want = std::max(u64(lineStride) * h, minBytes);
      if (memory->GetCapacity() < want) {
        // A foreign block is not resized, so a request beyond its capacity fails.
        if (memory->IsForeign() || !memory->Resize(want)) {
          // The row table is already gone here, so a height of zero keeps row loops from using it.
          width = height = 0;
          return false;
        }
      }
      width = w;
      height = h;
      bytesPerPixel = bpp;
      topToBottom = ttb;
    } else {
      topToBottom = ttb;
    }
    return RebuildRows();
  } catch (...) {
    return false;
  }
}

// The offset is not checked against the block; the caller must keep the whole image inside it.
void CMvSimpleFrameBuffer::SetDataOffset(u64 offset) {
  if (memory && offset != dataOffset) {
    dataOffset = offset;
    RebuildRows();
  }
}

// A deep copy with its own block and its own pitch, even when this buffer is a crop. Returns null
// if memory runs out.
CMvFrameBuffer* CMvSimpleFrameBuffer::Clone() const {
  auto* b = new (std::nothrow) CMvSimpleFrameBuffer(false);
  if (!b || !b->Allocate(width, height, bytesPerPixel, topToBottom, 0)) {
    delete b;
    return nullptr;
  }
  if (DataStart() && b->DataStart() && rows && b->rows)
    CopyPixelRows(b->rows, rows, height, u64(width) * bytesPerPixel);
  b->doubledResolution = doubledResolution;
  b->properties.Merge(properties, true, CMvString(), false);
  return b;
}

// No pixel moves: the start shifts, the size shrinks and the pitch stays. For a 100 x 50 top-down
// image with a pitch of 400 and 4-byte pixels, {10, 5, 30, 25} adds 40 + 2000 bytes and leaves 20
// x 20. Stored bottom-up, the first stored row is 50 - 25 = 25, so it adds 40 + 10000.
void CMvSimpleFrameBuffer::Crop(const i32 rect[4]) {
  i32 l = rect[0], t = rect[1], r = rect[2], b = rect[3];
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const i32 w = i32(width), h = i32(height);
  if (w == 0 || h == 0) return;
  // A rectangle wholly outside is pulled to a one-pixel strip at the edge: 200 to 300 on a width
  // of 100 becomes 99 to 100.
  l = std::clamp(l, 0, w - 1);
  r = std::clamp(r, 1, w);
  t = std::clamp(t, 0, h - 1);
  b = std::clamp(b, 1, h);
  if (l == 0 && t == 0 && r == w && b == h) return;
  // Rows are counted from the top of the picture in either row order.
  const u32 firstStored = topToBottom ? u32(t) : u32(h - b);
  dataOffset += u64(l) * bytesPerPixel + u64(firstStored) * lineStride;
  width = u32(r - l);
  height = u32(b - t);
  RebuildRows();
}

// The bytes stay put; reading them in the opposite row order turns the picture upside down.
void CMvSimpleFrameBuffer::FlipVertically() {
  topToBottom = !topToBottom;
  RebuildRows();
}

// Squares of 32 x 32 from the top-left corner: red falls and green rises
// along a row, blue rises down the rows. Buffers under 32 pixels get one
// square's step, not a division by zero.
void CMvSimpleFrameBuffer::DrawTestPattern() {
  if (!DataStart() || !rows || (bytesPerPixel != 3 && bytesPerPixel != 4)) return;
  // A width of 320 holds 10 squares, so the step is 25 and gx runs from 0 to 225.
  const u32 stepX = 256 / std::max(1u, width / 32), stepY = 256 / std::max(1u, height / 32);
  u32 gy = 0;
  for (u32 top = 0; top < height; top += 32, gy = (gy + stepY) & 255) {
    u32 gx = 0;
    for (u32 left = 0; left < width; left += 32, gx = (gx + stepX) & 255) {
      u32 colour = (255 - gx) | (gx << 8) | (gy << 16) | 0xFF000000u;
      ToNativeColor(*this, colour);
      const u32 right = std::min(width, left + 32), bottom = std::min(height, top + 32);
      for (u32 y = top; y < bottom; ++y)
        for (u32 x = left; x < right; ++x) std::memcpy(rows[y] + u64(x) * bytesPerPixel, &colour, bytesPerPixel);
    }
  }
}

CMvFrameBuffer* CMvSimpleFrameBuffer::CreateNew(u32 w, u32 h, u32 bpp, bool ttb) const {
  auto* b = new (std::nothrow) CMvSimpleFrameBuffer(false);
  if (b && !b->Allocate(w, h, bpp, ttb, 0)) {
    delete b;
    return nullptr;
  }
  return b;
}

// x and y are not checked and must lie inside the image; y counts from the top. Alpha reads 0
// where there are three bytes per pixel.
void CMvSimpleFrameBuffer::GetPixel8(u32 x, u32 y, u8* r, u8* g, u8* b, u8* a) const {
  if (!DataStart() || !rows) {
    *r = *g = *b = *a = 0;
    return;
  }
  const u8* p = rows[y] + u64(x) * bytesPerPixel;
  const bool rgb = channelOrder == kChannelOrderRGB;
  *r = rgb ? p[0] : p[2];
  *g = p[1];
  *b = rgb ? p[2] : p[0];
  *a = bytesPerPixel == 4 ? p[3] : 0;
}

void CMvSimpleFrameBuffer::ConvertChannelOrder(u32 order) {
  if (order == channelOrder) return;
  if (u8* data = DataStart()) {
    // The 0 and 1 passed below just have to differ for the row routines to swap; the swap is the
    // same in both directions.
    if (bytesPerPixel == 4) {
      // Row by row: a cropped image's rows are not contiguous.
      for (u32 y = 0; y < height; ++y) SwapRedBlueRgba32Row(rows[y], 0, rows[y], 1, width);
    } else if (bytesPerPixel == 3) {
      for (u32 y = 0; y < height; ++y) SwapRedBlueRgb24Row(rows[y], 0, rows[y], 1, width);
    }
    (void)data;
  }
  channelOrder = order;
}

void CMvSimpleFrameBuffer::StripAlpha() {
  if (bytesPerPixel != 4) return;
  const u32 newStride = StrideOf(width, 3);
  if (u8* base = DataStart()) {
    // Works in storage order, not through rows, because a bottom-up table would start at the far
    // end. The new pitch is never larger than the old one, so a packed row cannot run over rows
    // still to be read: at width 5 it goes from at least 20 bytes to 16.
    for (u32 m = 0; m < height; ++m) PackRgbaRowToRgb(base + u64(m) * newStride, base + u64(m) * lineStride, width);
  }
  lineStride = newStride;
  bytesPerPixel = 3;
  RebuildRows();
}

void CMvSimpleFrameBuffer::AlignForFile(CMvFile* file) {
  if (memory) memory->AlignForFile(file);
  // Alignment may shift where the data starts, and the old row addresses would then be stale.
  RebuildRows();
}

// The target is reallocated to this size. alpha is used just for three-byte sources; four-byte
// ones keep their own.
void CMvSimpleFrameBuffer::CopyToRgba(CMvSimpleFrameBuffer& target, u8 alpha) const {
  if (!target.Allocate(width, height, 4, topToBottom, 0)) return;
  if (!DataStart()) return;
  if (bytesPerPixel == 4) {
    CopyPixelRows(target.rows, rows, height, u64(width) * 4);
    return;
  }
  for (u32 y = 0; y < height; ++y) ExpandRgbRowToRgba(reinterpret_cast<u32*>(target.rows[y]), rows[y], width, alpha);
}

void CMvSimpleFrameBuffer::CopyToRgb(CMvSimpleFrameBuffer& target) const {
  if (!target.Allocate(width, height, 3, topToBottom, 0)) return;
  if (!DataStart()) return;
  if (bytesPerPixel == 3) {
    CopyPixelRows(target.rows, rows, height, u64(width) * 3);
    return;
  }
  for (u32 y = 0; y < height; ++y) PackRgbaRowToRgb(target.rows[y], rows[y], width);
}

// Direction 0 turns source column i, read from the top, into stored row i. Direction 1 starts at
// the last column and reads from the bottom. A 3 x 2 image becomes 2 x 3 either way. Other pixel
// sizes and directions are left alone.
void CMvSimpleFrameBuffer::Transpose(u32 direction) {
  if (bytesPerPixel != 4 || direction > 1 || !DataStart()) return;
  const u64 size = std::max(memory->GetCapacity(), u64(width) * height * 4);
  auto* block = new (std::nothrow) Tinctor::CMvSharedBuffer(size);
  if (!block || (size && !block->GetData())) {
    if (block) ReleaseSharedBlock(block);
    return;
  }
  const u32 nw = height, nh = width;
  u32* out = reinterpret_cast<u32*>(block->GetData());
  for (u32 i = 0; i < nh; ++i) {
    const u32 col = direction == 0 ? i : width - 1 - i;
    for (u32 k = 0; k < nw; ++k) {
      const u32 y = direction == 0 ? k : height - 1 - k;
      std::memcpy(out + u64(i) * nw + k, rows[y] + u64(col) * 4, 4);
    }
  }
  // The old block is released only after the copy, since rows points into it; an earlier failure
  // returns with the image intact.
  ReleaseSharedBlock(memory);
  memory = block;
  width = nw;
  height = nh;
  // Four-byte pixels fill whole words, so the new rows need no padding.
  lineStride = bytesPerPixel * nw;
  dataOffset = 0;
  delete[] rows;
  rows = nullptr;
  rowCount = 0;
  RebuildRows();
}

void CMvSimpleFrameBuffer::SetAlpha(u8 alpha) {
  if (bytesPerPixel != 4 || !DataStart()) return;
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x) rows[y][u64(x) * 4 + 3] = alpha;
}

void CMvSimpleFrameBuffer::MultiplyByColor(u32 colour) {
  if (!DataStart() || bytesPerPixel < 3) return;
  u32 c = colour;
  if (channelOrder != kChannelOrderRGB) c = (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
  // Adding 1 lets the shift by 8 stand in for a division by 255: a factor of 255 leaves a sample
  // unchanged and 0 clears it, while 200 times 128 gives 200 * 129 >> 8 = 100. Alpha is not
  // touched.
  const u32 m[3] = {(c & 0xFF) + 1, ((c >> 8) & 0xFF) + 1, ((c >> 16) & 0xFF) + 1};
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x) {
      u8* p = rows[y] + u64(x) * bytesPerPixel;
      for (int k = 0; k < 3; ++k) p[k] = u8((p[k] * m[k]) >> 8);
    }
}

// The row tables travel with their blocks, so their addresses stay valid and need no rebuild.
// SwapBase must carry topToBottom along to match them.
void CMvSimpleFrameBuffer::SwapContents(CMvSimpleFrameBuffer& o) {
  std::swap(width, o.width);
  std::swap(height, o.height);
  std::swap(bytesPerPixel, o.bytesPerPixel);
  std::swap(rows, o.rows);
  std::swap(rowCount, o.rowCount);
  std::swap(lineStride, o.lineStride);
  std::swap(memory, o.memory);
  std::swap(dataOffset, o.dataOffset);
  std::swap(doubledResolution, o.doubledResolution);
  SwapBase(o);
}

// Both the size and the reported pitch are 0 when the pitch does not fit 32 bits.
u64 CMvSimpleFrameBuffer::ComputeImageSize(u32 w, u32 h, u32 bpp, u32* outStride) {
  if (outStride) *outStride = StrideOf(w, bpp);
  return StrideFits(w, bpp) ? StrideOf64(w, bpp) * h : 0;
}

// The low byte comes first: 0xFF0000FF gives {1, 0, 0, 1}.
void ColorToFloat(float out[4], u32 colour) {
  for (int i = 0; i < 4; ++i) out[i] = ((colour >> (8 * i)) & 0xFF) / 255.0f;
}

u32 FloatToColor(const float v[4]) {
  u32 c = 0;
  for (int i = 0; i < 4; ++i) {
    float f = v[i] > 0.0f ? (v[i] < 1.0f ? v[i] : 1.0f) : 0.0f;
    // Adding 0.5 rounds to the nearest step: 0.5 becomes 128. NaN has already become 0 in the
    // clamp above.
    c |= u32(f * 255.0f + 0.5f) << (8 * i);
  }
  return c;
}

// Exchanges the lowest and third bytes when the buffer is not in RGB order: 0xFF112233 becomes
// 0xFF332211. A second call restores the value.
void ToNativeColor(const CMvFrameBuffer& buffer, u32& colour) {
  if (buffer.GetChannelOrder() != kChannelOrderRGB)
    colour = (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
}
