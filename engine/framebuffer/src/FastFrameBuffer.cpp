/*
 * Manages an image of one packed plane or up to four channel planes, moving from unset to
 * described to allocated. Describe checks the codes and works out the geometry; Allocate or
 * AttachBuffers then supplies the planes. Planes are reference counted, so clones can share them,
 * while matrices and recipes are copied for each frame. Redescribe relies on such a sharing clone
 * to go back when the new description fails.
 */
#include "tinctor/framebuffer/FastFrameBuffer.h"

#include <cstring>
#include <new>
#include <utility>

#include "PlaneBuffer.h"
#include "os/os_memory.h"
#include "tinctor/framebuffer/RecipeBuilders.h"
#include "tinctor/kernels/memory.h"

namespace {
// Three rows of four, with the fourth column zero.
constexpr double kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// The multiple may be any nonzero number, not just a power of two: 1000 to 64 gives 1024.
u64 RoundUp(u64 v, u64 to) { return (v + to - 1) / to * to; }
bool Aligned32(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 31) == 0; }
// Planes from here up ask for 2 MiB pages: a fresh 4096x2160 float plane
// would otherwise fault 4 KiB at a time, and the faults took longer than the
// conversions writing the plane.
constexpr u64 kLargePlaneBytes = 4u << 20;
}  // namespace

// The caller receives the buffer's single reference. Null covers a failed allocation as well as a
// size of 0.
Tinctor::CMvSharedBuffer* fastfb::NewPlaneBuffer(u64 bytes) {
  auto* buffer = new (std::nothrow) Tinctor::CMvSharedBuffer(bytes);
  if (!buffer) return nullptr;
  if (!buffer->GetData() || !Aligned32(buffer->GetData())) {
    delete buffer;  // never shared yet
    return nullptr;
  }
  if (bytes >= kLargePlaneBytes) mvos::AdviseLargePages(buffer->GetData(), bytes);
  return buffer;
}

// The planes and the recipe list must be null before Reset, which releases whatever they point to.
CMvFastFrameBuffer::CMvFastFrameBuffer() : m_planes{}, m_recipes(nullptr) {
  SetIdentityMatrices();
  Reset();
}

CMvFastFrameBuffer::CMvFastFrameBuffer(u32 width, u32 height, bool planar, u32 depth, u32 layout, u32 channelOrder,
                                       bool bottomUp, bool mirrored)
    : CMvFastFrameBuffer() {
  // A rejected description leaves an unset frame, not one with some fields filled.
  if (!Describe(width, height, planar, depth, layout, channelOrder, bottomUp, mirrored)) Reset();
}

CMvFastFrameBuffer::~CMvFastFrameBuffer() { Destroy(); }

void CMvFastFrameBuffer::SetIdentityMatrices() {
  std::memcpy(m_encodeMatrix, kIdentity, sizeof kIdentity);
  std::memcpy(m_decodeMatrix, kIdentity, sizeof kIdentity);
}

void CMvFastFrameBuffer::Destroy() {
  if (m_recipes) {
    m_recipes->DeleteItems();
    delete m_recipes;
    m_recipes = nullptr;
  }
  ReleasePlanes();
}

// Returns the frame to unset and drops planes, recipes, matrices and selections alike.
void CMvFastFrameBuffer::Reset() {
  Destroy();
  std::memset(m_channelMasks, 0, sizeof m_channelMasks);
  m_state = kUnset;
  m_width = m_height = 0;
  m_planar = false;
  m_depth = m_layout = m_channelOrder = 0;
  m_bottomUp = m_mirrored = false;
  m_channelCount = m_bytesPerSample = m_pixelBytes = m_lineStride = m_rowBytes = 0;
  m_strideUnits = m_alignUnits = m_planeUnits = m_planeCount = 0;
  m_planeBytes = 0;
  m_bayerPattern = m_selectedChannel = 0;
  m_attached = m_deferred = false;
  SetIdentityMatrices();
}

void CMvFastFrameBuffer::DropPlane(Tinctor::CMvSharedBuffer*& plane) {
  if (plane) plane->ReleaseReference();
  plane = nullptr;
}

void CMvFastFrameBuffer::ReleasePlanes() {
  for (auto*& p : m_planes) {
    if (p) p->ReleaseReference();
    p = nullptr;
  }
  // The geometry still holds, so the frame can be allocated again without a new Describe.
  if (m_state == kAllocated) m_state = kDescribed;
}

bool CMvFastFrameBuffer::Describe(u32 width, u32 height, bool planar, u32 depth, u32 layout, u32 channelOrder,
                                  bool bottomUp, bool mirrored) {
  if (width == 0 || height == 0 || width >= 0xFFFFF || height >= 0xFFFFF) return false;
  if (!fastfb::IsValidDepth(depth) || layout == 0 || channelOrder == 0) return false;
  // Packed pixels are always four samples wide, so only the four-channel layouts 1..5 qualify.
  if (!planar && layout >= 6) return false;
  if (!fastfb::IsValidLayoutOrder(layout, channelOrder)) return false;

  if (m_state != kUnset) {
    // With m_attached set only the planes go, while matrices, recipes and selections stay.
    // Otherwise Reset clears those too. The checks above return before anything is touched.
    if (m_attached) {
      m_attached = false;
      ReleasePlanes();
    } else {
      Reset();
    }
  }
  m_width = width;
  m_height = height;
  m_planar = planar;
  m_depth = depth;
  m_layout = layout;
  m_channelOrder = channelOrder;
  m_bottomUp = bottomUp;
  m_mirrored = mirrored;
  m_channelCount = fastfb::LayoutChannelCount(layout);
  m_bytesPerSample = fastfb::BytesPerSample(depth);
  m_pixelBytes = planar ? m_bytesPerSample : 4 * m_bytesPerSample;
  m_planeCount = planar ? m_channelCount : 1;
  // Below 0xFFFFF pixels of at most 16 bytes: rows fit 32 bits; planes do not.
  m_rowBytes = m_pixelBytes * width;
  // A planar 16-bit row of 1001 pixels has 2002 bytes and a stride of 2048, which is 128 units.
  m_lineStride = u32(RoundUp(m_rowBytes, fastfb::AlignmentFor(depth)));
  m_strideUnits = m_lineStride / 16;
  const u64 planeBytes = u64(m_lineStride) * height;
  m_planeBytes = planeBytes;
  // 0 marks a plane whose unit count does not fit 32 bits.
  m_planeUnits = planeBytes / 16 <= 0xFFFFFFFFull ? u32(planeBytes / 16) : 0;
  m_alignUnits = fastfb::AlignmentFor(depth) / 16;
  // The old description is already gone at this point, so a refusal here does not bring it back.
  if (u64(m_planeCount) * planeBytes > kMaxPlaneBytes) return false;

  SetLayoutMasks(layout);
  m_state = kDescribed;
  return true;
}

// A planar frame gets one channel bit per plane, a packed frame all bits in entry 0. Packed layout
// 1 gives 1 + 2 + 4 + 1024 = 1031. Needs m_planar and m_channelCount set beforehand.
void CMvFastFrameBuffer::SetLayoutMasks(u32 layout) {
  m_layout = layout;
  std::memset(m_channelMasks, 0, sizeof m_channelMasks);
  for (u32 k = 0; k < m_channelCount; ++k) {
    const u32 bit = fastfb::LayoutChannelBit(layout, k);
    if (m_planar)
      m_channelMasks[k] = bit;
    else
      m_channelMasks[0] |= bit;
  }
}

bool CMvFastFrameBuffer::Allocate() {
  if (m_state != kDescribed) return false;
  for (u32 i = 0; i < m_planeCount; ++i) {
    // Mask 0 keeps the channel masks Describe set. If one plane fails, those already made are
    // released, and the state becomes allocated only once the loop is through.
    if (!AllocatePlane(i, 0, false)) {
      ReleasePlanes();
      return false;
    }
  }
  m_state = kAllocated;
  return true;
}

// Keeps a plane that already exists and fills it only on request. It does not change the frame's
// state, and when the fill recipe cannot be built the plane stays in place.
bool CMvFastFrameBuffer::AllocatePlane(u32 plane, u32 channelMask, bool fill) {
  if (plane >= 4 || m_state == kUnset) return false;
  if (!m_planes[plane]) {
    Tinctor::CMvSharedBuffer* buffer = fastfb::NewPlaneBuffer(m_planeBytes);
    if (!buffer) return false;
    m_planes[plane] = buffer;
  }
  if (channelMask) m_channelMasks[plane] = channelMask;
  if (fill) {
    // Channels other than alpha are filled with zero.
    u8 pattern[16] = {};
    if (channelMask == fastfb::kChannelAlpha) {
      // The depth's own 1.0: an integer sample gets its largest value, not
      // bits the depth does not hold.
      for (u32 i = 0; i < 16; i += m_bytesPerSample) {
        if (m_depth == fastfb::kDepthFloat) {
          const float one = 1.0f;
          std::memcpy(pattern + i, &one, 4);
        } else if (m_depth == fastfb::kDepthHalf) {
          const u16 one = 0x3C00;
          std::memcpy(pattern + i, &one, 2);
        } else if (m_depth == fastfb::kDepth8) {
          pattern[i] = 0xFF;
        } else {
          // For depth code 10 this is 0xFFFFF >> 10 = 1023, repeated through the 16 bytes.
          const u16 max = u16(fastfb::MaxSampleValue(m_depth));
          std::memcpy(pattern + i, &max, 2);
        }
      }
    }
    COpRecipe* recipe = fastfb::BuildFillRecipe(pattern, nullptr);
    if (!recipe) return false;
    // A fill has no source, so the count is in destination units. It covers the whole plane, row
    // padding included.
    recipe->Apply(m_planes[plane]->GetData(), nullptr, m_planeUnits);
    delete recipe;
  }
  return true;
}

bool CMvFastFrameBuffer::AttachBuffers(Tinctor::CMvSharedBuffer* b0, Tinctor::CMvSharedBuffer* b1,
                                       Tinctor::CMvSharedBuffer* b2, Tinctor::CMvSharedBuffer* b3) {
  if (m_state != kDescribed) return false;
  Tinctor::CMvSharedBuffer* given[4] = {b0, b1, b2, b3};
  // Refuses buffers much larger than the plane: for 1,000,000 bytes the capacity must stay below
  // about 1,333,000.
  const u64 capacityLimit = u64(double(m_planeBytes) * 1.333);
  for (u32 i = 0; i < 4; ++i) {
    // Exactly the first m_planeCount buffers must be given and the others must be null.
    if ((i < m_planeCount) != (given[i] != nullptr)) return false;
    if (!given[i]) continue;
    const u8* data = given[i]->GetData();
    if (!data || !Aligned32(data)) return false;
    if (given[i]->GetRoomAfterData() < m_planeBytes) return false;
    if (given[i]->GetCapacity() >= capacityLimit) return false;
  }
  // References are taken only after every buffer has passed, so a refusal has nothing to undo. The
  // caller keeps its own references.
  for (u32 i = 0; i < m_planeCount; ++i) {
    given[i]->AddReference();
    m_planes[i] = given[i];
  }
  m_state = kAllocated;
  return true;
}

// Exchanges ownership without touching a reference count. A member added to the class must be
// added here, or the two frames end up mixed.
void CMvFastFrameBuffer::Swap(CMvFastFrameBuffer& o) {
  for (int i = 0; i < 4; ++i) {
    std::swap(m_planes[i], o.m_planes[i]);
    std::swap(m_channelMasks[i], o.m_channelMasks[i]);
  }
  std::swap(m_state, o.m_state);
  std::swap(m_width, o.m_width);
  std::swap(m_height, o.m_height);
  std::swap(m_planar, o.m_planar);
  std::swap(m_depth, o.m_depth);
  std::swap(m_layout, o.m_layout);
  std::swap(m_channelOrder, o.m_channelOrder);
  std::swap(m_bottomUp, o.m_bottomUp);
  std::swap(m_mirrored, o.m_mirrored);
  std::swap(m_channelCount, o.m_channelCount);
  std::swap(m_bytesPerSample, o.m_bytesPerSample);
  std::swap(m_pixelBytes, o.m_pixelBytes);
  std::swap(m_lineStride, o.m_lineStride);
  std::swap(m_rowBytes, o.m_rowBytes);
  std::swap(m_strideUnits, o.m_strideUnits);
  std::swap(m_alignUnits, o.m_alignUnits);
  std::swap(m_planeUnits, o.m_planeUnits);
  std::swap(m_planeCount, o.m_planeCount);
  std::swap(m_planeBytes, o.m_planeBytes);
  std::swap(m_encodeMatrix, o.m_encodeMatrix);
  std::swap(m_decodeMatrix, o.m_decodeMatrix);
  std::swap(m_bayerPattern, o.m_bayerPattern);
  std::swap(m_selectedChannel, o.m_selectedChannel);
  std::swap(m_attached, o.m_attached);
  std::swap(m_deferred, o.m_deferred);
  std::swap(m_recipes, o.m_recipes);
}

// Takes over what Describe does not set; the recipes are copied, not shared.
void CMvFastFrameBuffer::CopyAttributesFrom(const CMvFastFrameBuffer& other) {
  std::memcpy(m_encodeMatrix, other.m_encodeMatrix, sizeof m_encodeMatrix);
  std::memcpy(m_decodeMatrix, other.m_decodeMatrix, sizeof m_decodeMatrix);
  m_bayerPattern = other.m_bayerPattern;
  m_selectedChannel = other.m_selectedChannel;
  SetDeferred(other.m_deferred, other.m_recipes);
}

// Mode 2 shares the planes, mode 1 copies their bytes, and other modes copy only the description
// and attributes. An unset frame gives an unset clone, and null means failure.
CMvFastFrameBuffer* CMvFastFrameBuffer::Clone(u32 mode) const {
  auto* clone = new (std::nothrow) CMvFastFrameBuffer;
  if (!clone || m_state == kUnset) return clone;
  clone->Describe(m_width, m_height, m_planar, m_depth, m_layout, m_channelOrder, m_bottomUp, m_mirrored);
  clone->CopyAttributesFrom(*this);
  if (m_state != kAllocated) return clone;
  if (mode == 2) {
    // AttachBuffers applies its size and alignment checks here too, and a refusal fails the clone.
    if (!clone->AttachBuffers(m_planes[0], m_planes[1], m_planes[2], m_planes[3])) {
      delete clone;
      return nullptr;
    }
  } else if (mode == 1) {
    COpRecipe* copy = fastfb::BuildCopyRecipe(true, true, 0);
    if (!copy || !clone->Allocate()) {
      delete copy;
      delete clone;
      return nullptr;
    }
    for (u32 i = 0; i < m_planeCount; ++i) copy->Apply(clone->GetPlaneData(i), GetPlaneData(i), m_planeUnits);
    delete copy;
  }
  return clone;
}

// On success returns the former frame, which the caller must delete; null means failure.
CMvFastFrameBuffer* CMvFastFrameBuffer::Redescribe(u32 width, u32 height, bool planar, u32 depth, u32 layout,
                                                   u32 channelOrder, bool bottomUp, bool mirrored, bool allocate) {
  // The clone holds references to the old planes, so they survive when Describe releases this
  // frame's own.
  CMvFastFrameBuffer* previous = Clone(2);
  if (!previous) return nullptr;
  bool ok = Describe(width, height, planar, depth, layout, channelOrder, bottomUp, mirrored);
  if (ok && allocate) ok = Allocate();
  if (ok) {
    // Describe may have reset the matrices, selections and recipes, so they are brought back from
    // the clone.
    CopyAttributesFrom(*previous);
    return previous;
  }
  // Back to what it was: the old geometry over the old planes.
  if (previous->m_state != kUnset) {
    // Sends Describe through the full Reset, so nothing of the failed attempt remains.
    m_attached = false;
    Describe(previous->m_width, previous->m_height, previous->m_planar, previous->m_depth, previous->m_layout,
             previous->m_channelOrder, previous->m_bottomUp, previous->m_mirrored);
    if (previous->m_state == kAllocated && m_state == kDescribed)
      AttachBuffers(previous->m_planes[0], previous->m_planes[1], previous->m_planes[2], previous->m_planes[3]);
    CopyAttributesFrom(*previous);
  }
  // Drops only the clone's references; AttachBuffers has taken new ones for this frame.
  delete previous;
  return nullptr;
}

// Reads twelve doubles, so the array must be at least that long.
bool CMvFastFrameBuffer::SetMatrix(const double* matrix12, bool decode) {
  if (!matrix12) return false;
  std::memcpy(decode ? m_decodeMatrix : m_encodeMatrix, matrix12, 12 * sizeof(double));
  return true;
}

// The caller frees the result with delete[]. Null means memory ran out.
double* CMvFastFrameBuffer::GetMatrixCopy(bool decode) const {
  auto* copy = new (std::nothrow) double[12];
  if (copy) std::memcpy(copy, decode ? m_decodeMatrix : m_encodeMatrix, 12 * sizeof(double));
  return copy;
}

bool CMvFastFrameBuffer::SetBayerPattern(u32 pattern) {
  // Layouts 13 and 15 are the two that carry the mosaic channel.
  if (m_layout != 13 && m_layout != 15) return false;
  m_bayerPattern = pattern;
  return true;
}

// Accepts a channel only if the frame holds it; otherwise the earlier selection stays. A bit of 0
// matches nothing.
bool CMvFastFrameBuffer::SelectChannel(u32 channelBit) {
  for (u32 i = 0; i < m_channelCount && i < 4; ++i) {
    if (m_channelMasks[i] & channelBit) {
      m_selectedChannel = channelBit;
      return true;
    }
  }
  return false;
}

// Gives 0 for a packed frame and also when no mask matches the selection.
u32 CMvFastFrameBuffer::SelectedPlaneIndex() const {
  for (u32 i = 0; i < 4; ++i)
    if (m_channelMasks[i] & m_selectedChannel) return i;
  return 0;
}

// Replaces the recipe list by a deep copy of source, or by none when source is null. The copy is
// made before the old list is deleted, so passing this frame's own list works.
void CMvFastFrameBuffer::SetDeferred(bool deferred, const CRecipeList* source) {
  m_deferred = deferred;
  CRecipeList* copy = nullptr;
  if (source) {
    copy = new (std::nothrow) CRecipeList;
    if (copy) {
      for (CMvListNode* n = source->GetHeadPosition(); n; n = n->next) {
        COpRecipe* r = COpRecipe::Copy(*CRecipeList::ItemOf(n));
        // A recipe the list did not take has no owner and is deleted here.
        if (r && !copy->AddTail(r)) delete r;
      }
    }
  }
  if (m_recipes) {
    m_recipes->DeleteItems();
    delete m_recipes;
  }
  m_recipes = copy;
}

// Stores a copy, so the caller keeps its recipe. Null counts as success and adds nothing.
bool CMvFastFrameBuffer::AppendRecipe(const COpRecipe* recipe) {
  if (!recipe) return true;
  if (!m_recipes) m_recipes = new (std::nothrow) CRecipeList;
  if (!m_recipes) return false;
  COpRecipe* copy = COpRecipe::Copy(*recipe);
  if (!copy) return false;
  if (!m_recipes->AddTail(copy)) {
    delete copy;
    return false;
  }
  return true;
}

u8* CMvFastFrameBuffer::GetPlaneData(u32 plane) const {
  // The index wraps modulo 4, so 5 reads plane 1; a plane without a buffer gives null.
  const auto* p = m_planes[plane & 3];
  return p ? p->GetData() : nullptr;
}

// In a packed frame any channel it holds leads to plane 0, where the samples are interleaved.
u8* CMvFastFrameBuffer::GetPlaneDataByChannel(u32 channelBit) const {
  if (m_state != kAllocated) return nullptr;
  for (u32 i = 0; i < m_planeCount; ++i)
    if (m_channelMasks[i] & channelBit) return GetPlaneData(i);
  return nullptr;
}

u32 CMvFastFrameBuffer::StrideFor(u32 width, u32 depth, bool planar) {
  const u64 stride = RoundUp(u64(fastfb::BytesPerSample(depth)) * (planar ? 1 : 4) * width, AlignmentFor(depth));
  // Saturates when the stride does not fit 32 bits, so an oversized width cannot wrap to a small
  // stride.
  return stride <= 0xFFFFFFFFull ? u32(stride) : 0xFFFFFFFFu;
}

// Returns 0 when a limit is exceeded, and then leaves stride unwritten. stride may be null.
u64 CMvFastFrameBuffer::PlaneSizeFor(u32 width, u32 height, u32 depth, bool planar, u32* stride) {
  if (width > kMaxDimension || height > kMaxDimension) return 0;
  const u32 s = StrideFor(width, depth, planar);
  const u64 size = u64(s) * height;
  if (size > kMaxPlaneBytes) return 0;
  if (stride) *stride = s;
  return size;
}

void CMvFastFrameBuffer::FillU32(u32* dst, u32 value, u64 count) { Tinctor::FillU32(dst, value, count); }
