// The converter base, the list, and the scalar, fallback and optimized converters.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "PixelLayout.h"
#include "tinctor/foundation/MvHeapBuffer.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvFrameBufferConverter.h"
#include "tinctor/kernels/convert.h"

using namespace mvpix;
using Tinctor::CMvComplexFrameBuffer;

namespace {

struct OptimizedConverterTag {};
using Kernels = Tinctor::ResolveFrameBufferConversion<OptimizedConverterTag>;

// Bits a pixel as stored (the packed 10-bit stream has 40 for RGBA).
u32 StoredBitsPerPixel(const SFrameBufferFormat& f) {
  u32 bpp = f.GetBytesPerPixel();
  if (bpp) return bpp * 8;
  i32 c = f.GetChannelCount();
  return c > 0 ? u32(c) * 10 : 0;
}

// Bytes [first, end) of pixel x in a row; the 10-bit stream packs three
// samples to a word, so a pixel spans every word holding one of its samples.
void PixelBytes(const SFrameBufferFormat& f, u64 x, u64& first, u64& end) {
  if (const u32 bpp = f.GetBytesPerPixel()) {
    first = x * bpp;
    end = first + bpp;
    return;
  }
  const u64 n = u64(std::max(f.GetChannelCount(), 1));
  first = n * x / 3 * 4;
  end = ((n * x + n - 1) / 3 + 1) * 4;
}

// Pixels are read and written first to last: writing pixel x must leave the
// bytes of pixel x + 1 alone. Both layouts repeat every three pixels and the
// destination is no wider, so the first three pixels show the worst case.
// Stream to stream keeps its words where they are (swapped or whole rows).
bool WriterStaysBehindReader(const SFrameBufferFormat& s, const SFrameBufferFormat& d, u32 width) {
  if (!s.GetBytesPerPixel() && !d.GetBytesPerPixel()) return true;
  for (u64 x = 0; x + 1 < width && x < 3; ++x) {
    u64 dFirst, dEnd, sFirst, sEnd;
    PixelBytes(d, x, dFirst, dEnd);
    PixelBytes(s, x + 1, sFirst, sEnd);
    if (dEnd > sFirst) return false;
  }
  return true;
}

// Whether every row of the buffer can be read or written `reach` bytes from
// its start without leaving the buffer's block.
bool RowsReachInside(const CMvComplexFrameBuffer& b, u64 reach) {
  const Tinctor::CMvSharedBuffer* m = b.GetMemory();
  if (!m || !b.GetHeight()) return m != nullptr;
  const u64 end = b.GetDataOffset() + u64(b.GetLineStride()) * (b.GetHeight() - 1) + reach;
  return end <= m->GetRoomAfterData();
}

}  // namespace

bool CMvFrameBufferConverter::CanConvertInPlace(const SFrameBufferFormat& source, const SFrameBufferFormat& destination,
                                                u32 width) const {
  const u32 s = source.GetLineStride(width), d = destination.GetLineStride(width);
  if (s < d) return false;
  if (u64(double(s) / 1.3) > d) return false;
  if (source.topToBottom != destination.topToBottom) return false;
  // Pixels are written first to last over the pixels still to be read: a
  // wider destination pixel would overwrite source samples not yet read.
  if (StoredBitsPerPixel(destination) > StoredBitsPerPixel(source)) return false;
  if (!WriterStaysBehindReader(source, destination, width)) return false;
  // Rows are walked from the top of the picture; stored bottom to top that is
  // from the end of memory, where a tighter pitch writes over rows not yet read.
  if (!source.topToBottom && d != s) return false;
  return CanConvert(source, destination);
}

bool CMvFrameBufferConverter::TryConvert(CMvComplexFrameBuffer& source, CMvComplexFrameBuffer& destination) const {
  if (!CanConvert(source.GetFormat(), destination.GetFormat())) return false;
  return Convert(source, destination);
}

bool CMvFrameBufferConverter::TryConvertInPlace(CMvComplexFrameBuffer& buffer, const SFrameBufferFormat& target) const {
  if (!CanConvertInPlace(buffer.format, target, buffer.width)) return false;
  if (!buffer.memory) return false;
  // A view needing more room would move the block under the buffer's rows.
  if (buffer.memory->GetRoomAfterData() < buffer.dataOffset + target.GetImageSize64(buffer.width, buffer.height))
    return false;
  std::unique_ptr<CMvComplexFrameBuffer> temp(new (std::nothrow) CMvComplexFrameBuffer(buffer, target));
  if (!temp || temp->memory != buffer.memory) return false;
  // The view's reference is not counted while it is written, so no copy is made
  // unless others share the block (then the view gets a copy of its own).
  ReleaseSharedBlock(temp->memory);
  bool ok = TryConvert(buffer, *temp);
  std::swap(buffer.memory, temp->memory);
  std::swap(buffer.dataOffset, temp->dataOffset);
  temp->memory->AddReference();
  return ok;
}

namespace Tinctor {

CMvChannelConverterList::CMvChannelConverterList() {
  AddTail(new CMvDefaultChannelConverter);
  AddTail(new CMvScalarFrameBufferConverter);
  AddTail(new CMvFallbackFrameBufferConverter);
}

CMvChannelConverterList::~CMvChannelConverterList() {
  for (CMvListNode* n = GetHeadPosition(); n; n = n->next) delete ItemOf(n);
  Clear();
}

namespace {
// Built during static initialisation, before any other engine code runs.
CMvChannelConverterList g_converters;
}  // namespace

CMvChannelConverterList& CMvChannelConverterList::GetInstance() { return g_converters; }

const CMvFrameBufferConverter* CMvChannelConverterList::FindConverter(const SFrameBufferFormat& s,
                                                                      const SFrameBufferFormat& d) const {
  for (CMvListNode* n = GetHeadPosition(); n; n = n->next)
    if (ItemOf(n)->CanConvert(s, d)) return ItemOf(n);
  return nullptr;
}

const CMvFrameBufferConverter* CMvChannelConverterList::FindInPlaceConverter(const SFrameBufferFormat& s,
                                                                             const SFrameBufferFormat& d,
                                                                             u32 width) const {
  for (CMvListNode* n = GetHeadPosition(); n; n = n->next)
    if (ItemOf(n)->CanConvertInPlace(s, d, width)) return ItemOf(n);
  return nullptr;
}

}  // namespace Tinctor

// ---- Scalar: 16-bit Intensity to 8 bits.

bool CMvScalarFrameBufferConverter::CanConvert(const SFrameBufferFormat& s, const SFrameBufferFormat& d) const {
  return s.GetChannelCount() == 1 && d.GetChannelCount() == 1 && s.type == d.type && s.precision == kPrecision16Int &&
         !s.bigEndian && d.precision == kPrecision8;
}

bool CMvScalarFrameBufferConverter::Convert(CMvFrameBuffer& source, CMvFrameBuffer& destination) const {
  auto& src = static_cast<CMvComplexFrameBuffer&>(source);
  auto& dst = static_cast<CMvComplexFrameBuffer&>(destination);
  if (!CanConvert(src.GetFormat(), dst.GetFormat())) return false;
  // Through the row tables, so that the picture stays upright whatever the row orders.
  const u32 w = src.GetWidth(), h = src.GetHeight();
  u8* const* drows = dst.GetRows();
  u8* const* srows = src.GetConstRows();
  bool fenced = false;
  for (u32 y = 0; y < h; ++y) {
    const u16* s = reinterpret_cast<const u16*>(srows[y]);
    u8* d = drows[y];
    if (w && w % 32 == 0 && (reinterpret_cast<uintptr_t>(d) & 15) == 0) {
      Tinctor::Narrow16To8Mono_SSE2(d, s, w);
      fenced = true;
      continue;
    }
    for (u32 x = 0; x < w; ++x) d[x] = u8(Load16(srows[y] + u64(x) * 2, false) >> 8);
  }
  if (fenced) _mm_sfence();
  return true;
}

// ---- Optimized: aligned RGBA rows of two common pairs.

bool CMvOptimizedFrameBufferConverter::Convert(CMvFrameBuffer& source, CMvFrameBuffer& destination) const {
  auto& src = static_cast<CMvComplexFrameBuffer&>(source);
  auto& dst = static_cast<CMvComplexFrameBuffer&>(destination);
  const SFrameBufferFormat& sf = src.GetFormat();
  const SFrameBufferFormat& df = dst.GetFormat();
  const u8* s = src.GetConstData();
  if (!s || ((reinterpret_cast<uintptr_t>(s) | reinterpret_cast<uintptr_t>(dst.GetConstData())) & 15)) return false;
  const u32 w = src.GetWidth(), h = src.GetHeight();
  const u32 ss = src.GetLineStride(), ds = dst.GetLineStride();
  const bool swap = (sf.channelOrder == 0) != (df.channelOrder == 0);
  if (sf.type != kFrameTypeRGBA || w == 0) return false;

  Tinctor::ConvertFloatRowFn rowFloat = nullptr;
  u32 step = 0, stepBytes = 0;
  u64 readBytes = 0, writeBytes = 0;  // a row's reach, past its last pixel to a whole step
  if (sf.precision == kPrecision16Int) {
    if (sf.bigEndian || df.type != kFrameTypeRGBA || df.precision != kPrecision8) return false;
    const u32 n = (w + 15) / 16 * 16;
    readBytes = u64(n) * 8;
    writeBytes = u64(n) * 4;
    if (ss % 16 || u64(ss) < readBytes || ds % 16 || u64(ds) < writeBytes) return false;
  } else if (sf.precision == kPrecision32Float && !sf.bigEndian) {
    if (df.precision == kPrecision8 && df.type == kFrameTypeRGBA) {
      rowFloat = Kernels::FloatToRgba8::Bind(); step = 4; stepBytes = 16;
    } else if (df.precision == kPrecision8 && df.type == kFrameTypeRGB) {
      rowFloat = Kernels::FloatToRgb8::Bind(); step = 4; stepBytes = 12;
    } else if (df.precision == kPrecision10 && df.type == kFrameTypeRGB) {
      rowFloat = df.bigEndian ? Kernels::FloatToRgbWord10BE::Bind() : &Tinctor::ConvertFloatToRgbWord10_SSE2;
      step = 4; stepBytes = 16;
    } else if (df.precision == kPrecision10 && df.type == kFrameTypeRGBA) {
      rowFloat = df.bigEndian ? Kernels::FloatToRgbaStream10BE::Bind() : Kernels::FloatToRgbaStream10::Bind();
      step = 3; stepBytes = 16;
    } else {
      return false;
    }
    const u64 steps = (w + step - 1) / step;
    readBytes = steps * step * 16;
    writeBytes = steps * stepBytes;
    if (swap) readBytes = std::max(readBytes, u64((w + 3) / 4) * 64);
    if (ss % 16 || u64(ss) < readBytes || ds % 16 || u64(ds) < writeBytes) return false;
  } else {
    return false;
  }
  // The last row's reach must lie inside both blocks: a cropped buffer's
  // last row ends before its pitch does.
  if (!RowsReachInside(src, readBytes) || !RowsReachInside(dst, writeBytes)) return false;

  // Rows of another channel order go through a small scratch block, a chunk
  // at a time, so that the exchanged floats stay in the first-level cache.
  // Chunks are whole steps of both kernels (12 pixels); the scratch holds a
  // chunk and the read-ahead of a last partial step.
  constexpr u32 kChunk = 240;
  std::unique_ptr<Tinctor::CMvHeapBuffer> scratch;
  if (rowFloat && swap) {
    scratch.reset(new (std::nothrow) Tinctor::CMvHeapBuffer(u64(kChunk + 16) * 16));
    if (!scratch || !scratch->GetData()) return false;
    std::memset(scratch->GetData(), 0, scratch->GetCapacity());
  }
  u8* d = dst.GetData();
  i64 dstep = ds;
  if (sf.topToBottom != df.topToBottom) {
    d += u64(ds) * (h ? h - 1 : 0);
    dstep = -i64(ds);
  }
  for (u32 y = 0; y < h; ++y, s += ss, d += dstep) {
    if (!rowFloat) {
      const u32 n = (w + 15) / 16 * 16;
      (swap ? Tinctor::Narrow16To8Swap_SSE2 : Tinctor::Narrow16To8_SSE2)(d, reinterpret_cast<const u16*>(s), n);
      continue;
    }
    const float* row = reinterpret_cast<const float*>(s);
    if (!scratch) {
      const u32 steps = (w + step - 1) / step;
      rowFloat(d, row, steps * step);
      continue;
    }
    float* t = reinterpret_cast<float*>(scratch->GetData());
    for (u32 x = 0; x < w; x += kChunk) {
      const u32 n = std::min(kChunk, w - x);
      Tinctor::SwapRbFloat4_SSE2(t, row + u64(x) * 4, (n + 3) / 4 * 4);
      const u32 steps = (n + step - 1) / step;
      rowFloat(d + u64(x) / step * stepBytes, t, steps * step);
    }
  }
  _mm_sfence();
  return true;
}

// ---- Fallback: every pair of three- or four-channel formats, and equal types.

bool CMvFallbackFrameBufferConverter::CanConvert(const SFrameBufferFormat& s, const SFrameBufferFormat& d) const {
  return (s.GetChannelCount() >= 3 && d.GetChannelCount() >= 3) || s.type == d.type;
}

bool CMvFallbackFrameBufferConverter::Convert(CMvFrameBuffer& source, CMvFrameBuffer& destination) const {
  auto& src = static_cast<CMvComplexFrameBuffer&>(source);
  auto& dst = static_cast<CMvComplexFrameBuffer&>(destination);
  const SFrameBufferFormat& sf = src.GetFormat();
  const SFrameBufferFormat& df = dst.GetFormat();
  if (!CanConvert(sf, df)) return false;
  const u32 w = src.GetWidth(), h = src.GetHeight();
  const bool wide = sf.GetBitsPerSample() != 8;
  const bool ordersDiffer = (sf.channelOrder == 0) != (df.channelOrder == 0) && sf.GetChannelCount() != 1;
  bool simple = sf.precision == df.precision;
  if (simple && sf.type != df.type && sf.precision != kPrecision8) simple = false;
  if (simple && sf.bigEndian != df.bigEndian && wide && ordersDiffer) simple = false;
  if (simple && ordersDiffer && sf.precision != kPrecision8) simple = false;

  if (!simple) {
    if (sf.type == kFrameTypeRGBA &&
        (sf.precision == kPrecision32Float || (sf.precision == kPrecision16Int && df.precision == kPrecision8))) {
      CMvOptimizedFrameBufferConverter optimized;
      if (optimized.Convert(src, dst)) return true;
    }
    std::unique_ptr<float[]> row(new (std::nothrow) float[u64(w) * 4 + 4]);
    if (!row) return false;
    dst.GetRows();  // unique before the writes
    for (u32 y = 0; y < h; ++y) {
      src.ReadSpanFloat(y, 0, w, row.get());
      dst.WriteSpanFloat(y, 0, w, row.get(), true);
    }
    return true;
  }

  const u32 bpp = df.GetBytesPerPixel();
  if (sf.type == df.type && !ordersDiffer && !(sf.bigEndian != df.bigEndian && wide) &&
      sf.topToBottom == df.topToBottom && src.GetLineStride() == dst.GetLineStride() &&
      src.GetConstData() == dst.GetConstData())
    return true;  // one memory, one layout: nothing to do
  u8* const* drows = dst.GetRows();
  u8* const* srows = src.GetConstRows();
  if (sf.type != df.type) {
    for (u32 y = 0; y < h; ++y) {
      if (sf.type == kFrameTypeRGBA && df.type == kFrameTypeRGB)
        (ordersDiffer ? PackRgbaRowToRgbReversed : PackRgbaRowToRgb)(drows[y], srows[y], w);
      else if (sf.type == kFrameTypeRGB && df.type == kFrameTypeRGBA)
        (ordersDiffer ? ExpandRgbRowToRgbaReversed : ExpandRgbRowToRgba)(reinterpret_cast<u32*>(drows[y]), srows[y], w,
                                                                         255);
    }
    return true;
  }
  if (sf.bigEndian != df.bigEndian && wide) {
    const u32 bits = sf.GetBitsPerSample();
    for (u32 y = 0; y < h; ++y) {
      if (bits == 16) {
        SwapBytes16Row(reinterpret_cast<u16*>(drows[y]), reinterpret_cast<const u16*>(srows[y]), bpp * w / 2);
      } else {
        u32 words = bpp * w / 4;
        if (words < 4 || bpp == 0) words = std::min(src.GetLineStride(), dst.GetLineStride()) / 4;
        SwapBytes32Row(reinterpret_cast<u32*>(drows[y]), reinterpret_cast<const u32*>(srows[y]), words);
      }
    }
    return true;
  }
  if (!ordersDiffer) {
    const u64 bytes = bpp ? u64(bpp) * w : std::min(src.GetLineStride(), dst.GetLineStride());
    for (u32 y = 0; y < h; ++y)
      if (drows[y] != srows[y]) CopyRowBytes(drows[y], srows[y], bytes);
    return true;
  }
  for (u32 y = 0; y < h; ++y) {
    if (sf.GetChannelCount() == 3) SwapRedBlueRgb24Row(drows[y], df.channelOrder, srows[y], sf.channelOrder, w);
    else if (sf.GetChannelCount() == 4) SwapRedBlueRgba32Row(drows[y], df.channelOrder, srows[y], sf.channelOrder, w);
  }
  return true;
}
