// Complex-buffer conversions, alpha stripping and adding, blending.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "PixelLayout.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvFrameBufferConverter.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"
#include "tinctor/kernels/memory.h"

using namespace mvpix;

namespace Tinctor {

// The caller owns the result and must delete it, as ConvertInPlace does. Null means that no
// converter takes the format pair, or that allocation or conversion failed; this buffer's format
// stays as it was in each case.
CMvComplexFrameBuffer* CMvComplexFrameBuffer::CopyConverted(const SFrameBufferFormat& target) const {
  if (format == target) return new (std::nothrow) CMvComplexFrameBuffer(*this);
  const CMvFrameBufferConverter* conv = CMvChannelConverterList::GetInstance().FindConverter(format, target);
  if (!conv) return nullptr;
  auto* b = new (std::nothrow) CMvComplexFrameBuffer();
  if (!b) return nullptr;
  // The destination must have its memory and format before TryConvert, which takes the pair of
  // formats from the two buffers rather than as arguments.
  if (!b->Allocate(width, height, target) ||
      !conv->TryConvert(const_cast<CMvComplexFrameBuffer&>(*this), *b)) {
    delete b;
    return nullptr;
  }
  b->CopyAttributesFrom(*this, true);
  b->history.AddText("Copy conversion");
  b->AddFormatStep();
  return b;
}

// The target's own format decides the conversion, and its size must already match, since nothing
// is scaled here. A simple buffer is wrapped so that the rest can work on one type; anything else
// is cast unchecked, so it must be a complex buffer.
bool CMvComplexFrameBuffer::ConvertInto(CMvFrameBuffer& target) const {
  std::unique_ptr<CMvComplexFrameBuffer> wrapper;
  CMvComplexFrameBuffer* work;
  if (target.IsKindOf(CMvSimpleFrameBuffer::ClassTypeId())) {
    wrapper.reset(new (std::nothrow) CMvComplexFrameBuffer(target));
    if (!wrapper) return false;
    work = wrapper.get();
  } else {
    work = static_cast<CMvComplexFrameBuffer*>(&target);
  }
  bool ok = false;
  if (work->width != width || work->height != height) {
    ok = false;
  } else if (work->format == format) {
    ok = true;
    if (work->memory != memory && memory) {
      // With equal formats the target can share this block instead of copying pixels, provided
      // that neither block is foreign. The enclosing test has shown the two blocks to be
      // different, so releasing the old one first does not drop a reference to the one being
      // adopted.
      if (work->memory && !work->memory->IsForeign() && !memory->IsForeign()) {
        ReleaseSharedBlock(work->memory);
        memory->AddReference();
        work->memory = memory;
        // Offset, stride and buffer size describe the layout inside the adopted block, so they
        // move with it and must be set before the row pointers are rebuilt.
        work->dataOffset = dataOffset;
        work->format.lineStride = format.lineStride;
        work->format.bufferSize = format.bufferSize;
        work->RebuildRowPointers();
        work->rowPitch = rowPitch;
      } else if (work->memory) {
        // A foreign block on either side forces a real copy. The target is detached first so that
        // other holders of its block keep their pixels, and the smaller pitch bounds each row:
        // with pitches of 5760 and 5888, 5760 bytes are copied.
        work->MakeUnique();
        u64 bytes = std::min(rowPitch, work->rowPitch);
        for (u32 y = 0; y < height; ++y) CopyRowBytes(work->rows[y], rows[y], bytes);
      } else {
        ok = false;
      }
    }
  } else if (const CMvFrameBufferConverter* conv =
                 CMvChannelConverterList::GetInstance().FindConverter(format, work->format)) {
    work->MakeUnique();
    ok = conv->TryConvert(const_cast<CMvComplexFrameBuffer&>(*this), *work);
  }
  target.CopyAttributesFrom(*this, true);
  return ok;
}

// Tries a converter that can overwrite its own source, and otherwise goes through CopyConverted
// and a swap. If an in-place converter was found but fails, the result is false and the copy route
// is not tried.
bool CMvComplexFrameBuffer::ConvertInPlace(const SFrameBufferFormat& target) {
  if (const CMvFrameBufferConverter* conv =
          CMvChannelConverterList::GetInstance().FindInPlaceConverter(format, target, width)) {
    // The target is passed separately because the buffer still carries the old format here; format
    // changes only once the pixels have.
    if (!conv->TryConvertInPlace(*this, target)) return false;
    format = target;
    RebuildRowPointers();
    history.AddText("In-place conversion");
    AddFormatStep();
    return true;
  }
  CMvComplexFrameBuffer* copy = CopyConverted(target);
  if (!copy) return false;
  // After the swap the temporary holds the old contents, so deleting it frees those and not the
  // converted image.
  Swap(*copy);
  delete copy;
  history.AddText("Copy conversion was invoked from in-place (in-place failed)");
  return true;
}

namespace {

// Rewrites an RGBA memory row into an RGB one; dst may start at src.
void StripRow(u32 precision, bool be, u8* dst, const u8* src, u32 width) {
  switch (precision) {
    case kPrecision8: PackRgbaToRgb8(dst, src, width); break;
    case kPrecision10:
      for (u32 x = 0; x < width; ++x) {
        // All three samples are read before the store, as the store may land on them. The samples
        // 1, 2 and 3 pack to 0x0040200C, with the low two bits left zero.
        u32 f0 = GetStreamSample(src, 4 * x, be), f1 = GetStreamSample(src, 4 * x + 1, be),
            f2 = GetStreamSample(src, 4 * x + 2, be);
        Store32(dst + u64(x) * 4, (f0 << 22) | (f1 << 12) | (f2 << 2), be);
      }
      break;
    case kPrecision16Int:
    case kPrecision16Float:
      // Source and destination can overlap within a pixel, hence memmove: with dst at src, pixel 1
      // moves from bytes 8-13 to bytes 6-11.
      for (u32 x = 0; x < width; ++x) std::memmove(dst + u64(x) * 6, src + u64(x) * 8, 6);
      break;
    case kPrecision32Int:
    case kPrecision32Float: PackRgbaToRgb32(reinterpret_cast<u32*>(dst), reinterpret_cast<const u32*>(src), width); break;
    default: break;
  }
}

}  // namespace

// Returns nothing, so a caller that needs RGB must check the format afterwards: other types,
// unsupported precisions and a failed allocation leave the buffer as it was.
void CMvComplexFrameBuffer::StripAlpha() {
  if (format.type != kFrameTypeRGBA) return;
  const u32 p = format.precision;
  if (p == kPrecision10Plus2 || p > kPrecision32Float) return;
  // Without pixels only the description changes: type, stride and row pointers.
  if (!memory || !memory->GetData()) {
    format.type = kFrameTypeRGB;
    format.AlignLineStride(width);
    RebuildRowPointers();
    history.AddText("Alpha channel stripped");
    return;
  }
  // Must precede the taking of any base pointer, because detaching from a shared block can replace
  // memory.
  MakeUnique();
  const u32 oldPitch = rowPitch;
  SFrameBufferFormat next = format;
  next.type = kFrameTypeRGB;
  next.AlignLineStride(width);
  const u32 newPitch = next.GetLineStride(width);
  const u8* oldBase = memory->GetData() + dataOffset;
  if (newPitch <= oldPitch) {
    // Rows shrink in place, first to last: no write passes a byte still to be read.
    u8* base = memory->GetData() + dataOffset;
    for (u32 m = 0; m < height; ++m) StripRow(p, format.bigEndian, base + u64(m) * newPitch, base + u64(m) * oldPitch, width);
  } else {
    // Narrow images: the aligned RGB pitch is wider than the old one, so the rows go to a new block.
    u64 size = u64(newPitch) * height;
    auto* block = new (std::nothrow) CMvSharedBuffer(size);
    // A block without data is accepted when the size is zero, so an image of no rows is not taken
    // for a failed allocation.
    if (!block || (size && !block->GetData())) {
      if (block) ReleaseSharedBlock(block);
      return;  // nothing changed
    }
    for (u32 m = 0; m < height; ++m)
      StripRow(p, format.bigEndian, block->GetData() + u64(m) * newPitch, oldBase + u64(m) * oldPitch, width);
    block->SetUsed(size);
    // The old block can go only now, since oldBase pointed into it during the copy.
    ReleaseSharedBlock(memory);
    memory = block;
    dataOffset = 0;
  }
  format = next;
  RebuildRowPointers();
  history.AddText("Alpha channel stripped");
}

// Writes into a fresh block and only reads the old one, so no MakeUnique is needed and a failed
// allocation changes nothing. An image that is already RGBA succeeds at once and keeps its own
// alpha, whatever value is given.
bool CMvComplexFrameBuffer::AddAlpha(float value) {
  if (format.type == kFrameTypeRGBA) return true;
  if (format.type != kFrameTypeRGB) return false;
  const u32 p = format.precision;
  if (p == kPrecision10Plus2 || p == kPrecision32Int || p == kPrecision32Float || p > kPrecision32Float) return false;
  // Clamping keeps the scaled alpha within its integer type: 2.0 would become 510, which does not
  // fit in a u8.
  value = Clamp01(value);
  SFrameBufferFormat next = format;
  next.type = kFrameTypeRGBA;
  const u32 pitch = next.GetLineStride(width);
  const u64 size = u64(pitch) * height;
  auto* block = new (std::nothrow) CMvSharedBuffer(size);
  if (!block || (size && !block->GetData())) {
    if (block) ReleaseSharedBlock(block);
    return false;
  }
  const bool be = format.bigEndian;
  u8* base = block->GetData();
  // Zeroes the row padding, which the loops below do not write. Without an old block the loop is
  // skipped and the whole image stays zero.
  if (size) std::memset(base, 0, size);
  const u8* oldBase = memory ? memory->GetData() + dataOffset : nullptr;
  for (u32 m = 0; oldBase && m < height; ++m) {
    const u8* src = oldBase + u64(m) * rowPitch;
    u8* dst = base + u64(m) * pitch;
    switch (p) {
      // The cast truncates: 0.5 gives 127 here, and 511 in the 10-bit case.
      case kPrecision8: ExpandRgbToRgba8(reinterpret_cast<u32*>(dst), src, width, u8(value * 255.0f)); break;
      case kPrecision10: {
        const u32 a = u32(value * 1023.0f);
        for (u32 x = 0; x < width; ++x) {
          u32 w = Load32(src + u64(x) * 4, be);
          for (u32 k = 0; k < 3; ++k) PutStreamSample(dst, 4 * x + k, GetField(w, k), be);
          PutStreamSample(dst, 4 * x + 3, a, be);
        }
        break;
      }
      case kPrecision16Int:
      case kPrecision16Float: {
        const u16 a = p == kPrecision16Int ? u16(value * 65535.0f) : FloatToHalf(value);
        for (u32 x = 0; x < width; ++x) {
          // Colour bytes are copied as they stand and so keep their byte order; only the new alpha
          // has to be stored in the buffer's order.
          std::memcpy(dst + u64(x) * 8, src + u64(x) * 6, 6);
          Store16(dst + u64(x) * 8 + 6, a, be);
        }
        break;
      }
      default: break;
    }
  }
  block->SetUsed(size);
  if (memory) ReleaseSharedBlock(memory);
  memory = block;
  dataOffset = 0;
  format = next;
  format.bufferSize = 0;
  if (rows == nullptr && height) SetRowCount(height);
  RebuildRowPointers();
  history.AddText(CMvString("Alpha channel added, value: ") + CMvString::FromDouble(value, 15));
  return true;
}

// Position is where the source's top left corner falls in this buffer and may be negative. The
// clip rectangle holds left, top, right, bottom, with right and bottom exclusive.
void CMvComplexFrameBuffer::BlendFrom(const CMvComplexFrameBuffer& source, const i32 position[2], const i32* clipRect,
                                      float opacity, const void* reserved) {
  i32 left = 0, top = 0, right = i32(width), bottom = i32(height);
  if (clipRect) {
    left = std::max(left, clipRect[0]);
    top = std::max(top, clipRect[1]);
    right = std::min(right, clipRect[2]);
    bottom = std::min(bottom, clipRect[3]);
    if (left >= right || top >= bottom) return;
  }
  // 64-bit sums keep position plus source size from overflowing. At x = -10 with a source 100 wide
  // and no clip, skipX is 10, x0 is 0 and x1 is 90, so source columns 10 to 99 are drawn, if the
  // target is that wide.
  const i64 x = position[0], y = position[1];
  const i64 skipX = std::max<i64>(0, left - x), skipY = std::max<i64>(0, top - y);
  const i64 x0 = std::max<i64>(x, left), y0 = std::max<i64>(y, top);
  const i64 x1 = std::min<i64>(x + source.width, right), y1 = std::min<i64>(y + source.height, bottom);
  if (x0 >= x1 || y0 >= y1 || reserved) return;
  if (!memory || !source.memory) return;
  MakeUnique();
  const u32 count = u32(x1 - x0);
  const u32 bpp = format.GetBytesPerPixel();
  // Full opacity between equal formats is a plain copy. A format with no whole number of bytes a
  // pixel reports 0 and cannot be addressed by column this way, so it takes the float route.
  if (opacity == 1.0f && format == source.format && bpp != 0) {
    for (i64 r = y0; r < y1; ++r)
      CopyBlockDispatch(rows[r] + u64(x0) * bpp, source.rows[r - y0 + skipY] + u64(skipX) * bpp, u64(count) * bpp);
    return;
  }
  if (format.precision == kPrecision8 && source.format.precision == kPrecision8 &&
      format.GetChannelCount() >= 3 && source.format.GetChannelCount() >= 3) {
    // Opacity becomes a weight out of 256: 0.5 gives 128 and 1.0 gives 256.
    const u16 o = u16(opacity * 256.0f);
    const u32 sbpp = source.format.GetBytesPerPixel();
    for (i64 r = y0; r < y1; ++r) {
      u8* d = rows[r] + u64(x0) * bpp;
      const u8* s = source.rows[r - y0 + skipY] + u64(skipX) * sbpp;
      if (format.type == source.format.type) BlendBytes8(d, s, count * bpp, o);
      else if (format.type == kFrameTypeRGB) BlendRgbaOntoRgb8(d, s, count, o);
      else BlendRgbOntoRgba8(d, s, count, o);
    }
    return;
  }
  // One row of four floats a pixel for each side, reused for every row. If either allocation
  // fails, no pixel is changed.
  std::unique_ptr<float[]> a(new (std::nothrow) float[u64(count) * 4]);
  std::unique_ptr<float[]> b(new (std::nothrow) float[u64(count) * 4]);
  if (!a || !b) return;
  for (i64 r = y0; r < y1; ++r) {
    ReadSpanFloat(u32(r), u32(x0), count, a.get());
    source.ReadSpanFloat(u32(r - y0 + skipY), u32(skipX), count, b.get());
    LerpFloats(a.get(), b.get(), count * 4, opacity);
    WriteSpanFloat(u32(r), u32(x0), count, a.get(), true);
  }
}

}  // namespace Tinctor

namespace {
// The difference is signed, so the shift rounds down: 200 towards 100 at 128 gives 150, but 1
// towards 0 gives 0 while 0 towards 1 stays 0. A weight of 256 yields s exactly.
inline u8 BlendByte(u8 d, u8 s, u16 o) { return u8(d + ((i32(s) - i32(d)) * i32(o) >> 8)); }
}  // namespace

// The source counts as opaque, so alpha moves towards 255: from 0 at weight 128 it becomes 127. A
// weight of 1 is skipped because rounding down would darken by one level wherever the source is
// darker, and never brighten.
void BlendRgbOntoRgba8(u8* dst, const u8* src, u32 count, u16 o) {
  if (o < 2) return;
  for (u32 i = 0; i < count; ++i) {
    for (int k = 0; k < 3; ++k) dst[4 * i + k] = BlendByte(dst[4 * i + k], src[3 * i + k], o);
    dst[4 * i + 3] = BlendByte(dst[4 * i + 3], 255, o);
  }
}

// The source's alpha byte is not read; opacity alone sets the weight.
void BlendRgbaOntoRgb8(u8* dst, const u8* src, u32 count, u16 o) {
  if (o < 2) return;
  for (u32 i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k) dst[3 * i + k] = BlendByte(dst[3 * i + k], src[4 * i + k], o);
}

// Here count is in bytes, not pixels, and alpha is blended like colour.
void BlendBytes8(u8* dst, const u8* src, u32 count, u16 o) {
  if (o < 2) return;
  for (u32 i = 0; i < count; ++i) dst[i] = BlendByte(dst[i], src[i], o);
}

void LerpFloats(float* dst, const float* src, u32 count, float t) { Tinctor::LerpFloatRow(dst, src, count, t); }
