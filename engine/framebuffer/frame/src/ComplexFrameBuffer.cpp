// Tinctor::CMvComplexFrameBuffer: construction, memory, geometry.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>

#include "GLFormatChoice.h"
#include "PixelLayout.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvFrameBufferConverter.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"
#include "tinctor/kernels/memory.h"

namespace {

// Holds an image as a view onto a reference-counted block: size, pitch, format, offset of the
// first byte and a table of row pointers. Several images may share one block, so GetData and
// GetRows call MakeUnique first, which copies a shared block before the caller writes. The row
// table belongs to its image alone and is derived from the other fields, so a new height needs
// SetRowCount, and then RebuildRowPointers or a copy of a matching table. Constructors and
// Allocate also record their work in a history. GetGLTextureFormat asks an installed callback
// about extensions and keeps the answers.
std::atomic<MvGLExtensionQueryFn> g_glQuery{nullptr};

bool HasGLExtension(const char* name) {
  MvGLExtensionQueryFn q = g_glQuery.load();
  return q && q(name);
}

}  // namespace

namespace Tinctor::glformat {
// Here and in halfPixels, -1 means not asked yet, 0 unsupported and 1 supported.
std::atomic<int> floatTextures{-1};
std::atomic<int> halfPixels{-1};
}  // namespace Tinctor::glformat

// Install the query before the first GetGLTextureFormat call: a missing query reads as
// "unsupported", and that answer is then kept in the two flags above.
void SetGLExtensionQuery(MvGLExtensionQueryFn query) { g_glQuery.store(query); }

namespace Tinctor {

CMvComplexFrameBuffer::CMvComplexFrameBuffer()
    : width(0),
      height(0),
      rowPitch(0),
      format(kFrameTypeRGB, kPrecision8, 0, false, false, 0, 0),
      memory(nullptr),
      dataOffset(0),
      rows(nullptr),
      rowCount(0) {
  AddTypeId(ClassTypeId());
  history.AddText("Constructed empty");
}

CMvComplexFrameBuffer::CMvComplexFrameBuffer(const CMvComplexFrameBuffer& other) : CMvComplexFrameBuffer() {
  AssignFrom(other);
  history.AddText("Constructed as a copy (see pipeline above)");
}

// A const source selects this overload, which yields an independent image in the target format; a
// non-const source selects the next one, which converts nothing. If the formats already match and
// the block is not foreign, the block is shared instead of converted.
CMvComplexFrameBuffer::CMvComplexFrameBuffer(const CMvComplexFrameBuffer& other, const SFrameBufferFormat& target)
    : CMvComplexFrameBuffer() {
  // Drops the "Constructed empty" entry left by the delegated constructor, so that the source's
  // history can stand first.
  history.Clear();
  width = other.width;
  height = other.height;
  if (other.memory && !other.memory->IsForeign() && other.format == target) {
    other.memory->AddReference();
    memory = other.memory;
    rowPitch = other.rowPitch;
    format = other.format;
    dataOffset = other.dataOffset;
    SetRowCount(height);
    if (rows) std::copy(other.rows, other.rows + height, rows);
  } else if (CMvComplexFrameBuffer* c = other.CopyConverted(target)) {
    // The reference must be taken before c is deleted, because its destructor releases its own and
    // would otherwise free the block just adopted.
    c->memory->AddReference();
    memory = c->memory;
    rowPitch = c->rowPitch;
    format = c->format;
    dataOffset = c->dataOffset;
    SetRowCount(height);
    if (rows) std::copy(c->rows, c->rows + height, rows);
    delete c;
  } else {
    width = height = 0;
  }
  history.PrependCopies(other.history);
  history.AddText("Constructed as a copy (see pipeline above) with format conversion");
  AddFormatStep();
}

// Lays the target format over the source's own block without touching a pixel. Both images then
// describe the same bytes, and the caller has to do the conversion, as TryConvertInPlace does.
CMvComplexFrameBuffer::CMvComplexFrameBuffer(CMvComplexFrameBuffer& other, const SFrameBufferFormat& target)
    : CMvComplexFrameBuffer() {
  history.Clear();
  history.PrependCopies(other.history);
  format = target;
  width = other.width;
  height = other.height;
  dataOffset = other.dataOffset;
  bool resized = false;
  u64 needed = dataOffset + target.GetImageSize64(width, height);
  // On failure the image becomes 0 x 0 with no block, so callers can tell by checking memory or
  // the size.
  if (!target.IsLineStrideRepresentable(width) || !TakeBlock(other.memory, needed, resized))
    width = height = dataOffset = 0;
  // Growing moved the block: the source's rows must follow it.
  if (resized) other.RebuildRowPointers();
  history.AddText(resized ? "Constructed in-place with resizing (see pipeline above)"
                          : "Constructed in-place (see pipeline above)");
  AddFormatStep();
}

CMvComplexFrameBuffer::CMvComplexFrameBuffer(CMvSharedBuffer* block, u32 w, u32 h, const SFrameBufferFormat& f,
                                             u32 offset)
    : CMvComplexFrameBuffer() {
  history.Clear();
  format = f;
  width = w;
  height = h;
  dataOffset = offset;
  bool resized = false;
  u64 needed = f.GetImageSize64(w, h) + offset;
  if (!f.IsLineStrideRepresentable(w) || !TakeBlock(block, needed, resized)) width = height = dataOffset = 0;
  history.AddText(resized ? "Constructed from a shared buffer with resizing" : "Constructed from a shared buffer");
  AddSizeStep();
  AddFormatStep();
}

CMvComplexFrameBuffer::CMvComplexFrameBuffer(CMvFrameBuffer& other) : CMvComplexFrameBuffer() {
  history.Clear();
  history.PrependCopies(other.GetHistory());
  width = other.GetWidth();
  height = other.GetHeight();
  rowPitch = other.GetLineStride();
  dataOffset = other.GetDataOffset();
  format = SFrameBufferFormat(other.GetBytesPerPixel() == 3 ? kFrameTypeRGB : kFrameTypeRGBA, kPrecision8,
                              other.GetChannelOrder(), false, other.IsTopToBottom(), 0, 0);
  // RebuildRowPointers recomputes rowPitch from the format, so a padded pitch has to be stored in
  // the format or it would be lost at the next rebuild.
  if (format.GetLineStride(width) != rowPitch) format.lineStride = rowPitch;
  const u8* data = other.GetConstData();
  if (data) {
    // GetConstData adds dataOffset again, so the block has to begin that many bytes before the
    // first pixel. The wrapper uses the other buffer's bytes and copies none, which means that
    // buffer must outlive it.
    u8* start = const_cast<u8*>(data) - dataOffset;
    memory = new (std::nothrow) CMvSharedBuffer(start, other.GetCapacity(), other.GetCapacity());
  }
  SetRowCount(height);
  // The source's row pointers already point into the same bytes and can be taken as they are;
  // without them they are computed from the format.
  if (memory && rows && other.GetConstRows()) std::copy(other.GetConstRows(), other.GetConstRows() + height, rows);
  else if (memory) RebuildRowPointers();
  history.AddText("Constructed as a SimpleFB wrapper");
  AddSizeStep();
  AddFormatStep();
}

CMvComplexFrameBuffer::~CMvComplexFrameBuffer() {
  if (memory) ReleaseSharedBlock(memory);
  delete[] rows;
}

CMvComplexFrameBuffer* CMvComplexFrameBuffer::Create(u32 w, u32 h, const SFrameBufferFormat& f) {
  auto* b = new (std::nothrow) CMvComplexFrameBuffer();
  if (b && !b->Allocate(w, h, f)) {
    delete b;
    return nullptr;
  }
  return b;
}

void CMvComplexFrameBuffer::AddSizeStep() {
  CMvString t("Size: ");
  t += CMvString::FromUInt(width);
  t += " x ";
  t += CMvString::FromUInt(height);
  history.AddText(t);
}

void CMvComplexFrameBuffer::AddFormatStep() {
  // Running out of memory here loses a history entry and leaves the image as it is.
  if (auto* s = new (std::nothrow) CMvFrameBufferFormatStep(format)) history.AddStep(s);
}

// The entries of a new table are uninitialised, so each call that leaves rows in use has to be
// followed by a rebuild or a copy. If the allocation fails, rows is null and rowCount 0, which
// callers test.
void CMvComplexFrameBuffer::SetRowCount(u32 count) {
  if (count == rowCount && (rows || count == 0)) return;
  delete[] rows;
  rows = count ? new (std::nothrow) u8*[count] : nullptr;
  rowCount = rows ? count : 0;
}

// Set height, format and dataOffset before the call, since the row table is built from them here.
// The caller keeps its own reference; this image adds another.
bool CMvComplexFrameBuffer::TakeBlock(CMvSharedBuffer* block, u64 needed, bool& resized) {
  resized = false;
  if (!block) return false;
  if (block->GetRoomAfterData() < needed) {
    // A foreign block cannot grow; using it would put the image past its end.
    if (block->IsForeign() || !block->Resize(block->GetDataOffset() + needed)) return false;
    resized = true;
  }
  block->AddReference();
  memory = block;
  SetRowCount(height);
  RebuildRowPointers();
  return true;
}

bool CMvComplexFrameBuffer::Allocate(u32 w, u32 h, u32 channels, bool ttb, u64 minBytes) {
  // Only a count of 4 selects RGBA; other counts, 1 included, give RGB.
  return Allocate(w, h, SFrameBufferFormat(channels == 4 ? kFrameTypeRGBA : kFrameTypeRGB, kPrecision8, 1, false, ttb,
                                           minBytes, 0));
}

// Reuses the present block when it can, and otherwise takes a new one. On failure the image is
// left 0 x 0 without rows.
bool CMvComplexFrameBuffer::Allocate(u32 w, u32 h, const SFrameBufferFormat& f) {
  if (!f.IsLineStrideRepresentable(w)) {
    // Rows this long have no 32-bit pitch: refused, not wrapped to a small block.
    width = height = 0;
    SetRowCount(0);
    return false;
  }
  width = w;
  if (h != height || (h && !rows)) {
    height = h;
    SetRowCount(h);
  }
  format = f;
  rowPitch = format.GetLineStride(width);
  dataOffset = 0;
  u64 needed = u64(rowPitch) * height;
  // The format may ask for more than the rows need: a pitch of 400 and 100 rows need 40000 bytes,
  // but with a bufferSize of 65536 the block gets 65536.
  u64 want = std::max(needed, format.bufferSize);
  bool ok = true;
  if (memory) {
    u64 lead = memory->GetDataOffset();
    // The capacity has to match exactly, so a block that is too large is resized as well. The lead
    // before the data is kept and counted in.
    if (memory->GetCapacity() != lead + want) {
      if (memory->IsForeign() || memory->GetReferenceCount() > 1) {
        // Never reallocate a block others read or that is not ours: take a new one.
        ReleaseSharedBlock(memory);
        memory = nullptr;
      } else if (!memory->Resize(lead + want)) {
        ok = false;
      }
    }
  }
  if (!memory && ok) {
    memory = new (std::nothrow) CMvSharedBuffer(want);
    // The block object can exist although its storage could not be allocated. Null data is
    // accepted only when zero bytes were wanted.
    if (memory && want && !memory->GetData()) {
      ReleaseSharedBlock(memory);
      memory = nullptr;
    }
  }
  if (ok && memory && (memory->GetData() || want == 0) && (rows || height == 0)) {
    memory->SetUsed(want);
    // Packed 10-bit rows end in partly used words; keep their spare fields zero.
    if (format.GetBytesPerPixel() == 0 && want) std::memset(memory->GetData(), 0, want);
    RebuildRowPointers();
    history.AddText("Allocated new buffer");
    AddSizeStep();
    AddFormatStep();
    return true;
  }
  width = height = 0;
  SetRowCount(0);
  return false;
}

void CMvComplexFrameBuffer::AssignFrom(const CMvComplexFrameBuffer& other) {
  // Self-assignment would release the block below and then read from it.
  if (&other == this) return;
  // Releasing first is fine even when both images share one block, because other still holds its
  // own reference.
  if (memory) ReleaseSharedBlock(memory);
  memory = nullptr;
  if (other.height != height) SetRowCount(other.height);
  width = other.width;
  height = other.height;
  rowPitch = other.rowPitch;
  format = other.format;
  dataOffset = 0;
  if (other.memory) {
    // Blocks of our own are shared by reference. A foreign block is copied, so that the new image
    // does not depend on memory owned elsewhere.
    if (!other.memory->IsForeign()) {
      other.memory->AddReference();
      memory = other.memory;
      dataOffset = other.dataOffset;
      if (rows) std::copy(other.rows, other.rows + height, rows);
    } else {
      u64 size = u64(rowPitch) * height;
      auto* block = new (std::nothrow) CMvSharedBuffer(size);
      if (block && (block->GetData() || size == 0)) {
        if (const u64 used = other.BytesToCopy()) CopyBlockDispatch(block->GetData(), other.GetConstData(), used);
        block->SetUsed(size);
        memory = block;
        // The new block holds exactly pitch times height, so a larger minimum size carried over
        // from the source would no longer describe it.
        format.bufferSize = 0;
        // The source's row pointers lead into the foreign block, so here they are computed afresh
        // instead of copied.
        RebuildRowPointers();
      } else {
        if (block) ReleaseSharedBlock(block);
        width = height = rowPitch = 0;
        SetRowCount(0);
      }
    }
  }
  CopyAttributesFrom(other, true);
}

// The image's bytes from its first one: the last row ends at its last pixel,
// since after a crop from the left the pitch runs on past the end of the
// block; never more than the block holds.
u64 CMvComplexFrameBuffer::BytesToCopy() const {
  if (!memory || height == 0) return 0;
  // Packed 10-bit formats have no whole number of bytes per pixel. Their row length is the pitch
  // of the same format without a pinned stride, which a crop may have set wider than the row.
  const SFrameBufferFormat natural(format.type, format.precision, format.channelOrder, format.bigEndian,
                                   format.topToBottom);
  const u64 rowBytes = format.GetBytesPerPixel() ? u64(format.GetBytesPerPixel()) * width
                                                 : natural.GetLineStride64(width);
  // Take 10 rows of 400 bytes cropped by 10 four-byte pixels on the left: the offset is 40 and the
  // width 90. This gives 400 * 9 + 360 = 3960 bytes, ending at 4000, where ten full pitches would
  // end at 4040.
  const u64 used = u64(rowPitch) * (height - 1) + std::min<u64>(rowBytes, rowPitch);
  const u64 room = memory->GetRoomAfterData();
  // The comparison keeps the unsigned subtraction from wrapping when the offset lies beyond the
  // data.
  return std::min(used, room > dataOffset ? room - dataOffset : 0);
}

// Copy on write: does nothing while this image is the sole holder. Otherwise the pixels move to a
// new block, so pointers obtained earlier from GetConstData or GetConstRows no longer belong to
// this image.
void CMvComplexFrameBuffer::MakeUnique() {
  if (!memory || memory->GetReferenceCount() < 2 || !memory->GetData()) return;
  u64 size = format.GetImageSize64(width, height);
  auto* block = new (std::nothrow) CMvSharedBuffer(size);
  if (!block || (size && !block->GetData())) {
    if (block) ReleaseSharedBlock(block);
    return;
  }
  if (const u64 used = BytesToCopy()) CopyBlockDispatch(block->GetData(), memory->GetData() + dataOffset, used);
  block->SetUsed(size);
  ReleaseSharedBlock(memory);
  memory = block;
  // The copy began at the first image byte, so the new block has no offset, and the rows have to
  // be rebuilt to match.
  dataOffset = 0;
  RebuildRowPointers();
  history.AddText("Buffer was made unique (copied)");
}

void CMvComplexFrameBuffer::RebuildRowPointers() {
  rowPitch = format.GetLineStride(width);
  if (height == 0 || !rows || !memory) return;
  u8* base = memory->GetData() + dataOffset;
  for (u32 i = 0; i < height; ++i) {
    // rows[0] is the top of the picture whatever the storage order. With three rows stored bottom
    // to top, rows[0] points to memory row 2 and rows[2] to memory row 0.
    u32 m = format.topToBottom ? i : height - 1 - i;
    rows[i] = base + u64(m) * rowPitch;
  }
}

u8* CMvComplexFrameBuffer::GetData() {
  MakeUnique();
  return memory ? memory->GetData() + dataOffset : nullptr;
}

const u8* CMvComplexFrameBuffer::GetConstData() const { return memory ? memory->GetData() + dataOffset : nullptr; }

u8** CMvComplexFrameBuffer::GetRows() {
  MakeUnique();
  return rows;
}

void CMvComplexFrameBuffer::SetDataOffset(u64 offset) {
  if (memory && offset != dataOffset) {
    dataOffset = offset;
    RebuildRowPointers();
  }
}

CMvFrameBuffer* CMvComplexFrameBuffer::Clone() const { return new (std::nothrow) CMvComplexFrameBuffer(*this); }

CMvFrameBuffer* CMvComplexFrameBuffer::CreateNew(u32 w, u32 h, u32 channels, bool ttb) const {
  auto* b = new (std::nothrow) CMvComplexFrameBuffer();
  if (b && !b->Allocate(w, h, channels, ttb, 0)) {
    delete b;
    return nullptr;
  }
  return b;
}

// The corners may come in any order and lie outside the image; they are sorted and clamped first.
// No pixels move: the view gets a new offset, width and height over the same block.
void CMvComplexFrameBuffer::Crop(const i32 rect[4]) {
  i32 l = rect[0], t = rect[1], r = rect[2], b = rect[3];
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  i32 w = i32(width), h = i32(height);
  l = std::clamp(l, 0, std::max(w - 1, 0));
  r = std::clamp(r, 1, std::max(w, 1));
  t = std::clamp(t, 0, std::max(h - 1, 0));
  b = std::clamp(b, 1, std::max(h, 1));
  if (l == 0 && t == 0 && r == w && b == h) return;
  if (width == 0 || height == 0) return;
  u32 pitch = format.GetLineStride(width);
  // The old pitch is pinned before the width shrinks, because the rows still lie that far apart. A
  // pitch computed from the new width would skew the picture.
  format.lineStride = pitch;
  dataOffset += u64(format.GetBytesPerPixel()) * u32(l) + u64(pitch) * u32(t);
  width = u32(r - l);
  height = u32(b - t);
  SetRowCount(height);
  RebuildRowPointers();
}

// Pixels stay where they are; the flag changes and the row table is reversed. With four rows,
// rows[0] moves from memory row 0 to memory row 3.
void CMvComplexFrameBuffer::FlipVertically() {
  MakeUnique();
  format.topToBottom = !format.topToBottom;
  RebuildRowPointers();
}

bool CMvComplexFrameBuffer::MirrorHorizontally() {
  u32 bpp = format.GetBytesPerPixel();
  // Pixels of the packed 10-bit stream do not start on byte boundaries and cannot be moved with
  // memcpy.
  if (bpp == 0) return false;
  if (width < 2) return true;
  MakeUnique();
  u8* scratch = new (std::nothrow) u8[rowPitch];
  if (!scratch) return false;
  for (u32 y = 0; y < height; ++y) {
    u8* row = rows[y];
    // The row is read from a copy, since writing its left half would overwrite pixels still needed
    // for the right half.
    std::memcpy(scratch, row, u64(bpp) * width);
    for (u32 x = 0; x < width; ++x) std::memcpy(row + u64(x) * bpp, scratch + u64(width - 1 - x) * bpp, bpp);
  }
  delete[] scratch;
  history.AddText("Mirrored horizontally");
  return true;
}

void CMvComplexFrameBuffer::AlignDataStart() {
  if (!memory || !memory->GetData()) return;
  if (reinterpret_cast<uintptr_t>(memory->GetData()) % 16 == 0) return;
  MakeUnique();
  // MakeUnique may have moved the image to a new block whose data is already aligned.
  if (reinterpret_cast<uintptr_t>(memory->GetData()) % 16 == 0) return;
  u64 bytes = u64(rowPitch) * height;
  u8* from = memory->GetData() + dataOffset;
  std::memmove(memory->GetBlock() + dataOffset, from, bytes);
  u64 end = memory->GetDataOffset() + memory->GetUsed();
  memory->data = memory->GetBlock();
  memory->SetUsed(std::min(end, memory->GetCapacity()));
  RebuildRowPointers();
  history.AddText("Data was shifted to ensure alignment");
}

void CMvComplexFrameBuffer::AlignMemoryStart(u32 alignment) {
  if (!memory || alignment == 0) return;
  // Distance from the block's start to the next multiple of alignment: address 1003 with alignment
  // 16 rounds up to 1008 and gives 5.
  u64 lead = (reinterpret_cast<uintptr_t>(memory->GetBlock()) + alignment - 1) / alignment * alignment -
             reinterpret_cast<uintptr_t>(memory->GetBlock());
  if (lead + dataOffset + u64(rowPitch) * height > memory->GetCapacity()) return;  // would pass the end
  memory->AlignData(alignment);
  RebuildRowPointers();
}

void CMvComplexFrameBuffer::Release() {
  width = height = 0;
  dataOffset = 0;
  if (memory) ReleaseSharedBlock(memory);
  memory = nullptr;
  SetRowCount(0);
}

// Exchanges owned pointers without touching reference counts, so each block and row table still
// has one owner per reference.
void CMvComplexFrameBuffer::Swap(CMvComplexFrameBuffer& o) {
  std::swap(width, o.width);
  std::swap(height, o.height);
  std::swap(rowPitch, o.rowPitch);
  std::swap(format, o.format);
  std::swap(memory, o.memory);
  std::swap(dataOffset, o.dataOffset);
  std::swap(rows, o.rows);
  std::swap(rowCount, o.rowCount);
  SwapBase(o);
}

// Returns false when the format has no match here, and then leaves the outputs unwritten. Each
// output pointer may be null.
bool CMvComplexFrameBuffer::GetGLTextureFormat(u32* internalFormat, u32* pixelFormat, u32* dataType) const {
  if (format.bigEndian) return false;
  int floats = glformat::floatTextures.load();
  if (floats < 0) {
    floats = HasGLExtension("GL_ARB_texture_float") ? 1 : 0;
    glformat::floatTextures.store(floats);
  }
  int halves = glformat::halfPixels.load();
  if (halves < 0) {
    halves = HasGLExtension("GL_ARB_half_float_pixel") ? 1 : 0;
    glformat::halfPixels.store(halves);
  }
  i32 c = format.GetChannelCount();
  u32 p = format.precision;
  u32 pf;
  switch (c) {
    case 1: pf = 0x1909; break;  // GL_LUMINANCE
    case 3: pf = format.channelOrder != 0 ? 0x1907 : 0x80E0; break;  // GL_RGB / GL_BGR
    case 4: pf = format.channelOrder != 0 ? 0x1908 : 0x80E1; break;  // GL_RGBA / GL_BGRA
    default: return false;
  }
  u32 dt;
  switch (p) {
    case kPrecision8: dt = 0x1401; break;
    case kPrecision16Int: dt = 0x1403; break;
    case kPrecision16Float:
      if (!halves) return false;
      dt = 0x140B;
      break;
    case kPrecision32Int: dt = 0x1405; break;
    case kPrecision32Float: dt = 0x1406; break;
    default: return false;
  }
  const u32 f32[3] = {0x8817, 0x8815, 0x8814};
  const u32 f16[3] = {0x881D, 0x881B, 0x881A};
  const u32 i8[3] = {0x8049, 0x8051, 0x8058};
  u32 slot = c == 1 ? 0 : c == 3 ? 1 : 2;
  // Starts from the i8 entry and changes it only if float textures are supported, so higher
  // precisions still get an internal format without them.
  u32 inf = i8[slot];
  if (floats && (p == 5 || p == 6)) inf = f32[slot];
  if (floats && (p == 3 || p == 4)) inf = f16[slot];
  if (internalFormat) *internalFormat = inf;
  if (pixelFormat) *pixelFormat = pf;
  if (dataType) *dataType = dt;
  return true;
}

}  // namespace Tinctor
