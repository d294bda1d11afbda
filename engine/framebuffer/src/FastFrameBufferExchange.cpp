// Exchange with complex and simple frame buffers: shared memory where the
// formats map, imports otherwise.
#include <cstring>
#include <memory>
#include <new>

#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"
#include "tinctor/imagefiles/MvImageFileIO.h"

namespace {

// The low five address bits must be zero; CanAttachComplexMemory refuses any other block.
bool Aligned32(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 31) == 0; }

// The horizontal mirror of a pattern: GBRG and BGGR swap, RGGB and GRBG swap.
u32 MirroredPattern(u32 p) { return p == 0 ? 0 : (p & 1) ? p + 1 : p - 1; }

// Flattens three rows of four, so row 1, column 2 lands at index 6. ToComplexFrameBuffer reads the
// matrix back with the same indexing.
void DecodeMatrixOf(const CMvFrameBuffer& complex, double out[12]) {
  const auto& m = complex.GetColorMatrix();
  for (u32 r = 0; r < 3; ++r)
    for (u32 c = 0; c < 4; ++c) out[r * 4 + c] = double(m[r][c]);
}

}  // namespace

u32 CMvFastFrameBuffer::DepthFromPrecision(u32 precision) {
  switch (precision) {
    case kPrecision8:
      return fastfb::kDepth8;
    case kPrecision16Int:
      return fastfb::kDepth16;
    case kPrecision16Float:
      return fastfb::kDepthHalf;
    case kPrecision32Float:
      return fastfb::kDepthFloat;
    default:
      // Zero means no direct equivalent: sharing is refused, while AssignFromComplexFrameBuffer
      // may still import the pixels as 16-bit samples.
      return 0;
  }
}

u32 CMvFastFrameBuffer::PrecisionFromDepth(u32 depth) {
  switch (depth) {
    case fastfb::kDepth8:
      return kPrecision8;
    case fastfb::kDepth16:
      return kPrecision16Int;
    case fastfb::kDepthHalf:
      return kPrecision16Float;
    case fastfb::kDepthFloat:
      return kPrecision32Float;
    default:
      // Marks a depth the complex buffer cannot express; ToComplexFrameBuffer tests for this same
      // 7 and gives up.
      return 7;
  }
}

// The sharing result is dropped here, so a caller must check whether the buffer is allocated
// afterwards.
CMvFastFrameBuffer::CMvFastFrameBuffer(Tinctor::CMvComplexFrameBuffer& complex) : CMvFastFrameBuffer() {
  ShareFromComplexFrameBuffer(complex);
}

bool CMvFastFrameBuffer::CanAttachComplexMemory(Tinctor::CMvSharedBuffer* memory, u32 width, u32 height,
                                                u32 lineStride, u32 depth, bool planar) const {
  if (!memory || !memory->GetData()) return false;
  u32 stride = 0;
  const u64 plane = PlaneSizeFor(width, height, depth, planar, &stride);
  // The foreign stride must equal the one this class would choose itself, because a shared plane
  // is later walked with m_lineStride. Room is measured from the data start, not from the start of
  // the block.
  return plane != 0 && stride == lineStride && memory->GetRoomAfterData() >= plane && Aligned32(memory->GetData());
}

bool CMvFastFrameBuffer::ShareFromComplexFrameBuffer(Tinctor::CMvComplexFrameBuffer& complex) {
  const SFrameBufferFormat& f = complex.GetFormat();
  // Subsampled chroma cannot be shared as it lies; AssignFromComplexFrameBuffer imports it
  // instead.
  if (complex.HasColorMatrix() && complex.GetChromaSubsampling() != 0) return false;
  const u32 depth = DepthFromPrecision(f.precision);
  if (depth == 0) return false;
  const bool intensity = f.type == kFrameTypeIntensity;
  if (!intensity && f.type != kFrameTypeRGBA) return false;
  // Byte order matters only for samples wider than one byte, and shared memory cannot be swapped
  // without changing the other buffer's pixels.
  if (f.IsBigEndian() && depth != fastfb::kDepth8) return false;
  const u32 layout = intensity ? 15 : complex.HasColorMatrix() ? 3 : 1;
  const u32 order = intensity ? 33 : f.channelOrder == kChannelOrderRGB ? 1 : 6;
  if (!Describe(complex.GetWidth(), complex.GetHeight(), intensity, depth, layout, order, !f.IsTopToBottom(), false))
    return false;
  if (intensity && complex.IsBayer()) SetBayerPattern(complex.GetBayerPattern());
  if (!intensity && complex.HasColorMatrix()) DecodeMatrixOf(complex, m_decodeMatrix);
  if (!AttachComplexMemory(complex, depth, intensity)) {
    // Describe has already succeeded, so its description is cleared rather than left without
    // memory.
    Reset();
    return false;
  }
  return true;
}

bool CMvFastFrameBuffer::AttachComplexMemory(Tinctor::CMvComplexFrameBuffer& complex, u32 depth, bool intensity) {
  if (complex.GetDataOffset() != 0 || !complex.GetMemory()) return false;
  // Another buffer may share the block through copy on write; it must not
  // see what is written through this one, so the block is made ours first.
  if (complex.GetMemory()->GetReferenceCount() > 1) {
    // Tested before MakeUnique, so a block that could not be attached anyway does not cost a copy.
    if (!CanAttachComplexMemory(complex.GetMemory(), m_width, m_height, complex.GetLineStride(), depth, intensity))
      return false;
    complex.MakeUnique();
    // MakeUnique reports nothing here, so the count shows whether the block really became
    // unshared.
    if (complex.GetMemory()->GetReferenceCount() > 1 || complex.GetDataOffset() != 0) return false;
  }
  // Repeated because MakeUnique may have put another block in place, with its own address, stride
  // and room.
  if (!CanAttachComplexMemory(complex.GetMemory(), m_width, m_height, complex.GetLineStride(), depth, intensity))
    return false;
  Tinctor::CMvSharedBuffer* block = complex.GetMemory();
  return AttachBuffers(block, nullptr, nullptr, nullptr);
}

// Needs an unset buffer. Tries sharing first and copies through ImportFromMemory if that fails;
// true does not tell which happened, and after sharing, writes here reach the complex buffer's
// pixels too.
bool CMvFastFrameBuffer::AssignFromComplexFrameBuffer(Tinctor::CMvComplexFrameBuffer& complex) {
  if (m_state != kUnset) return false;
  if (ShareFromComplexFrameBuffer(complex)) return true;
  Reset();
  const SFrameBufferFormat& f = complex.GetFormat();
  const i32 channels = f.GetChannelCount();
  const bool intensity = f.type == kFrameTypeIntensity;
  if (channels != 1 && channels != 3 && channels != 4) return false;
  // Type and channel count must agree: intensity has exactly one channel, colour three or four.
  if (intensity != (channels == 1)) return false;
  const bool matrix = complex.HasColorMatrix();
  const u32 layout = intensity ? 15 : matrix ? (complex.GetChromaSubsampling() == 1 ? 4 : 3) : 1;
  SForeignImage image;
  u32 depth = DepthFromPrecision(f.precision);
  if (depth == 0) {
    if (f.precision == kPrecision32Int || f.precision > kPrecision32Float) return false;
    // Both kinds unpack 10-bit samples from 32-bit words, which the import then widens to the
    // buffer's 16 bits. Kind 31 takes four bytes a pixel, kind 35 three pixels in four bytes.
    image.kind = intensity ? 35 : 31;
    depth = fastfb::kDepth16;
  } else {
    image.kind = intensity ? 1 : channels == 3 ? 2 : 3;
    image.depth = depth;
  }
  image.swapBytes = f.IsBigEndian();
  image.rows = complex.GetConstData();
  image.stride = complex.GetLineStride();
  // Zero tells the import to assume the buffer's own order. Since order below becomes 6 in the
  // same case as here, the import needs no channel swizzle.
  image.channelOrder = (!intensity && f.channelOrder != kChannelOrderRGB) ? 6 : 0;
  const u32 order = intensity ? 33 : f.channelOrder == kChannelOrderRGB ? 1 : 6;
  // The order matters: Allocate needs the description, and the import needs allocated planes.
  if (!Describe(complex.GetWidth(), complex.GetHeight(), intensity, depth, layout, order, !f.IsTopToBottom(), false) ||
      !Allocate() || !ImportFromMemory(image)) {
    Reset();
    return false;
  }
  if (intensity && complex.IsBayer()) SetBayerPattern(complex.GetBayerPattern());
  if (matrix && (layout == 3 || layout == 4)) DecodeMatrixOf(complex, m_decodeMatrix);
  return true;
}

// The result wraps this buffer's own plane and belongs to the caller. With allowConversion,
// mirroring and channel order are changed in this buffer itself, so its pixels may be rewritten.
Tinctor::CMvComplexFrameBuffer* CMvFastFrameBuffer::ToComplexFrameBuffer(bool allowConversion) {
  if (m_state != kAllocated || m_planeCount != 1) return nullptr;
  const bool convertOrder = m_channelOrder != 1 && m_channelOrder != 6 && m_channelOrder != 33;
  // A mirrored mosaic stays exact as the pattern of its stored order.
  const bool mosaic = m_layout == 15 && m_bayerPattern != 0;
  if (!allowConversion && (convertOrder || (m_mirrored && !mosaic))) return nullptr;
  const u32 precision = PrecisionFromDepth(m_depth);
  if (precision == 7) return nullptr;
  SFrameBufferFormat f(m_planar ? kFrameTypeIntensity : kFrameTypeRGBA, precision,
                       m_planar ? kChannelOrderNone : m_channelOrder == 6 ? kChannelOrderBGR : kChannelOrderRGB, false,
                       !m_bottomUp, 0, m_lineStride);
  auto* complex = new (std::nothrow) Tinctor::CMvComplexFrameBuffer(m_planes[0], m_width, m_height, f, 0);
  if (!complex) return nullptr;
  // A constructor cannot return failure, so the width and data address show whether it accepted
  // the plane.
  if (complex->GetWidth() != m_width || complex->GetConstData() != GetPlaneData(0)) {
    delete complex;
    return nullptr;
  }
  // Only the colour-matrix layouts carry a matrix; nothing else claims one.
  // The 4:2:2 layout is the complex buffer's shared-chroma form, as on
  // import.
  const bool matrix = m_layout == 3 || m_layout == 4;
  complex->SetHasColorMatrix(matrix);
  if (m_layout == 4) complex->SetChromaSubsampling(1);
  if (matrix) {
    for (u32 r = 0; r < 3; ++r) {
      float row[4];
      for (u32 c = 0; c < 4; ++c) row[c] = float(m_decodeMatrix[r * 4 + c]);
      complex->SetColorMatrixRow(r, row);
    }
  }
  if (m_layout == 15 && m_bayerPattern) {
    complex->SetBayer(true);
    // Read from the other side, an even row starts on the other colour of its
    // pair; an odd one starts on the same colour.
    const bool swapped = m_mirrored && !allowConversion && (m_width & 1) == 0;
    complex->SetBayerPattern(swapped ? MirroredPattern(m_bayerPattern) : m_bayerPattern);
  }
  if (allowConversion) {
    // The complex buffer reads these pixels now: a deferred buffer must not
    // merely record the conversion.
    const bool deferred = m_deferred;
    m_deferred = false;
    if (m_mirrored) Flip(0, 3);
    if (convertOrder) SetChannelOrder(1, false);
    // Put back so that later operations are recorded again if they were before.
    m_deferred = deferred;
  }
  return complex;
}

// Only 8-bit packed colour in layout 1, unmirrored and in order 1 or 6, fits; anything else gives
// null and is not converted.
CMvSimpleFrameBuffer* CMvFastFrameBuffer::ToSimpleFrameBuffer() const {
  if (m_state != kAllocated || m_planar || m_depth != fastfb::kDepth8 || m_layout != 1 || m_mirrored) return nullptr;
  if (m_channelOrder != 1 && m_channelOrder != 6) return nullptr;
  CMvSimpleFrameBuffer* simple = nullptr;
  // Without row padding the plane itself is shared. A width of 5 with a stride of 32 bytes has 12
  // bytes of padding after its 20, so its rows are copied.
  if (m_lineStride == m_width * 4) {
    simple = new (std::nothrow) CMvSimpleFrameBuffer(m_planes[0], m_width, m_height, 4, !m_bottomUp);
    if (simple && simple->GetWidth() != m_width) {
      delete simple;
      return nullptr;
    }
  } else {
    simple = new (std::nothrow) CMvSimpleFrameBuffer;
    if (!simple || !simple->Allocate(m_width, m_height, 4, !m_bottomUp, 0) || !simple->GetData()) {
      delete simple;
      return nullptr;
    }
    // Stored rows in the same order on both sides.
    u8* base = simple->GetData();
    // The new buffer's stride may differ from this one's, so each side advances by its own.
    const u32 stride = simple->GetLineStride();
    for (u32 y = 0; y < m_height; ++y)
      std::memcpy(base + u64(y) * stride, GetPlaneData(0) + u64(y) * m_lineStride, u64(m_width) * 4);
  }
  simple->SetChannelOrderFlag(m_channelOrder == 6 ? kChannelOrderBGR : kChannelOrderRGB);
  return simple;
}

// Works on a clone, so turning one plane into colour leaves this buffer unchanged.
bool CMvFastFrameBuffer::WriteBMP(const char* path) const {
  if (m_state != kAllocated || !path) return false;
  std::unique_ptr<CMvFastFrameBuffer> packed(Clone(2));
  // One-plane (gray or mosaic) buffers too: the writer takes colour pixels.
  if (!packed || (packed->m_planar && !packed->SetPlanar(false))) return false;
  // False forbids conversion, so a channel order other than 1, 6 or 33, or a depth without a
  // matching precision, makes the write fail.
  std::unique_ptr<Tinctor::CMvComplexFrameBuffer> complex(packed->ToComplexFrameBuffer(false));
  if (!complex) return false;
  CMvBMPFileIO writer;
  return writer.WriteFile(CMvString(path), *complex, nullptr);
}
