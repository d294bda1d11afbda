// CMvFastFrameBuffer: the engine's working image for CPU pixel processing.
// A described geometry, up to four planes of shared memory, and the recipes
// that run the row kernels over them. Used by one thread at a time.
#pragma once

#include "tinctor/foundation/MvList.h"
#include "tinctor/foundation/MvTypes.h"
#include "tinctor/framebuffer/OpRecipe.h"
#include "tinctor/foundation/MvHeapBuffer.h"
#include "tinctor/framebuffer/SampleFormat.h"

namespace Tinctor {
class CMvComplexFrameBuffer;
}
class CMvSimpleFrameBuffer;
class CMvPropertyList;
struct SScaleParameters;

class CMvFastFrameBuffer {
 public:
  // A foreign image read by ImportFromMemory.
  struct SForeignImage {
    i32 kind = 0;
    u32 depth = 0;  // 0: the buffer's
    u8 swapBytes = 0;
    u64 lookupTable = 0;  // address of 65536 u16, or 0
    u32 channelOrder = 0;  // 0: the buffer's
    u32 channelBit = 0;
    const u8* rows = nullptr;
    u32 stride = 0;
    u32 levelMode = 0;
    u8 pairedPixels = 0;
    const u8* const* rowTable = nullptr;
    u32 swapWidth = 0;
    u32 tableDepth = 0;
    u32 firstRow = 0;
    u32 lastRow = 0xFFFFFFFFu;
    float levels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  };
  // Caller memory written by ExportToMemory.
  struct SForeignExport {
    i32 kind = 0;
    u32 depth = 0;
    u8 swapBytes = 0;
    u8* rows = nullptr;
    i32 stride = 0;
    u8 bottomUp = 0;
    u32 swapWidth = 0;
  };

  using COpRecipe = CMvOpRecipe;
  using CRecipeList = CMvList<COpRecipe>;
  class COpChain;

  enum : u32 { kUnset = 0, kDescribed = 1, kAllocated = 2 };
  // Sizes of one plane above this are refused (32 GiB).
  static constexpr u64 kMaxPlaneBytes = 0x800000000ull;
  static constexpr u32 kMaxDimension = 0xFFFFE;

  CMvFastFrameBuffer();
  CMvFastFrameBuffer(u32 width, u32 height, bool planar, u32 depth, u32 layout, u32 channelOrder, bool bottomUp,
                     bool mirrored);
  ~CMvFastFrameBuffer();
  CMvFastFrameBuffer(const CMvFastFrameBuffer&) = delete;
  CMvFastFrameBuffer& operator=(const CMvFastFrameBuffer&) = delete;

  // Life cycle.
  void Destroy();
  void Reset();
  bool Describe(u32 width, u32 height, bool planar, u32 depth, u32 layout, u32 channelOrder, bool bottomUp,
                bool mirrored);
  bool Allocate();
  bool AllocatePlane(u32 plane, u32 channelMask, bool fill);
  bool AttachBuffers(Tinctor::CMvSharedBuffer* b0, Tinctor::CMvSharedBuffer* b1, Tinctor::CMvSharedBuffer* b2,
                     Tinctor::CMvSharedBuffer* b3);
  void ReleasePlanes();
  void Swap(CMvFastFrameBuffer& other);
  // Mode 1: own copies of the planes; mode 2: shares them; else described
  // only. Null when memory runs out.
  CMvFastFrameBuffer* Clone(u32 mode) const;
  CMvFastFrameBuffer* Redescribe(u32 width, u32 height, bool planar, u32 depth, u32 layout, u32 channelOrder,
                                 bool bottomUp, bool mirrored, bool allocate);

  // Attributes.
  bool SetMatrix(const double* matrix12, bool decode);
  // A new heap copy (delete[]); null when memory runs out.
  double* GetMatrixCopy(bool decode) const;
  bool SetBayerPattern(u32 pattern);
  bool SelectChannel(u32 channelBit);
  u32 SelectedPlaneIndex() const;
  void SetAttached(bool attached) { m_attached = attached; }
  void SetDeferred(bool deferred, const CRecipeList* source);
  // A copy of the recipe goes to the tail; false when it could not be kept.
  bool AppendRecipe(const COpRecipe* recipe);

  // Depth, fills.
  bool ConvertDepth(u32 depth);
  bool FillChannels(u32 channelMask, float c0, float c1, float c2, float c3);
  bool ClearToDefault();
  // recipes[4] receive new recipes (or null) that the caller owns.
  void BuildFillRecipes(COpRecipe* recipes[4], u32 channelMask, float c0, float c1, float c2, float c3) const;
  static void FillU32(u32* dst, u32 value, u64 count);

  // Flips, per-channel operations, recipe replay.
  // Per direction: 1 toggles the orientation flag, 2 moves the pixels, 3 both.
  bool Flip(u32 verticalMode, u32 horizontalMode);
  bool ApplyPowers(float p0, float p1, float p2, u32 fourthLane);
  bool ClampChannels(float min0, float max0, float min1, float max1, float min2, float max2, float min3, float max3);
  CMvFastFrameBuffer* ClampedCopy(float min0, float max0, float min1, float max1, float min2, float max2, float min3,
                                  float max3) const;
  bool InvertChannels(u32 channelMask);
  bool GetChannelRange(float* min0, float* max0, float* min1, float* max1, float* min2, float* max2,
                       bool firstRowOnly);
  // 40 x FLT_MAX then 40 x -FLT_MAX; a new aligned block (AlignedFree) when
  // row is null.
  static float* InitMinMaxRow(float* row);
  bool MakeUnique();
  static bool RunRecipes(CMvFastFrameBuffer* source, CMvFastFrameBuffer* destination, const CRecipeList* recipes,
                         CMvFastFrameBuffer* statistics);

  // Channel order and storage.
  bool SetChannelOrder(u32 order, bool relabelOnly);
  bool SetPlanar(bool planar);

  // Resizing. Filters: 2 box (powers of two), 3 nearest, 4 linear, 5 linear
  // over a box pyramid (reductions); 0 and 1 enlarge only.
  bool Resize(u32 width, u32 height, u32 reduceFilter, u32 enlargeFilter, bool keepFloat);
  bool ResamplePass(u32 width, u32 height, u32 filterX, u32 filterY);
  bool HalvePass(u32 outDepth, bool halveWidth, bool halveHeight);
  bool DoublePass(u32 outDepth);
  // Into a described destination of the wanted size and format: exported at
  // this size, then resized and converted there; half into float is resized
  // here in float and then exported. A failure leaves the destination
  // described as it was.
  bool ExportResized(u32 reduceFilter, u32 enlargeFilter, CMvFastFrameBuffer* destination, bool makeUnique,
                     bool toggleRowOrderOnly);

  // Layout and format.
  bool ConvertLayout(u32 layout, bool keepFloat);
  bool ApplyMatrix(const double matrix[12], bool keepFloat);
  // Takes ownership of the recipe.
  bool ApplyInFloat(COpRecipe* recipe, u32 layout, bool keepFloat);
  bool ApplyLumaWeights(double r, double g, double b, bool keepFloat);
  bool ConvertFormat(u32 depth, u32 layout, u32 order, bool planar);
  // The same format as a sharing clone (rows turned when the row order
  // differs), or packed RGBA or Y Cb Cr A (orders 1, 6) into float planes of
  // layouts 7, 8, 11 or 12 (orders 25, 31) of the same size.
  bool ExportInto(CMvFastFrameBuffer* destination, bool makeUnique, bool toggleRowOrderOnly);
  bool ToBayerMosaic(u32 pattern, bool reuseGreenPlane, bool allowFourPlanes);
  // A mosaic (layouts 13, 15) developed in place through the installed fast
  // pass runner: HQ, SQ or LQ by the scale's target, a scale without a
  // target takes the half-size split. The pattern names the picture as
  // shown (bottomUp and mirrored applied). The result is upright float RGBA
  // (8- or 16-bit RGB on the half-size path). A failure leaves the mosaic.
  bool Debayer(const SScaleParameters* scale, const CMvPropertyList* whiteBalance, bool planarOutput,
               bool halfSizeOutput, bool skipArtifactRemoval);

  // Canvas and rectangles.
  bool SetCanvasSize(u32 width, u32 height);
  // rect: left, top, right (exclusive), bottom (exclusive); a null
  // destination copies within this buffer.
  bool CopyRect(const i32 rect[4], CMvFastFrameBuffer* destination, u32 x, u32 y);
  bool Reshape(u32 width, u32 height);
  static bool RectContains(const i32 outer[4], const i32 inner[4]);
  static void ResampleArray(const float* source, float* target, u32 sourceCount, u32 targetCount, u32 filter);

  // Caller memory.
  bool ImportFromMemory(const SForeignImage& image);
  bool ExportToMemory(const SForeignExport& image);
  bool FillAlternateRows(u32 plane, u32 firstRow, u32 lastRow);

  // Exchange with complex and simple frame buffers.
  explicit CMvFastFrameBuffer(Tinctor::CMvComplexFrameBuffer& complex);
  bool ShareFromComplexFrameBuffer(Tinctor::CMvComplexFrameBuffer& complex);
  bool AssignFromComplexFrameBuffer(Tinctor::CMvComplexFrameBuffer& complex);
  Tinctor::CMvComplexFrameBuffer* ToComplexFrameBuffer(bool allowConversion);
  CMvSimpleFrameBuffer* ToSimpleFrameBuffer() const;
  bool CanAttachComplexMemory(Tinctor::CMvSharedBuffer* memory, u32 width, u32 height, u32 lineStride, u32 depth,
                              bool planar) const;
  // Through the BMP writer, without options.
  bool WriteBMP(const char* path) const;
  static u32 DepthFromPrecision(u32 precision);
  static u32 PrecisionFromDepth(u32 depth);

  // Getters.
  Tinctor::CMvSharedBuffer* GetPlane(u32 plane) const { return m_planes[plane & 3]; }
  u8* GetPlaneData(u32 plane) const;
  u8* GetPlaneDataByChannel(u32 channelBit) const;
  u32 GetChannelMask(u32 plane) const { return m_channelMasks[plane & 3]; }
  u32 GetState() const { return m_state; }
  bool IsAllocated() const { return m_state == kAllocated; }
  u32 GetWidth() const { return m_width; }
  u32 GetHeight() const { return m_height; }
  bool IsPlanar() const { return m_planar; }
  u32 GetDepth() const { return m_depth; }
  u32 GetLayout() const { return m_layout; }
  u32 GetChannelOrder() const { return m_channelOrder; }
  bool IsBottomUp() const { return m_bottomUp; }
  bool IsMirrored() const { return m_mirrored; }
  u32 GetChannelCount() const { return m_channelCount; }
  u32 GetBytesPerSample() const { return m_bytesPerSample; }
  u32 GetPixelBytes() const { return m_pixelBytes; }
  u32 GetLineStride() const { return m_lineStride; }
  u32 GetRowBytes() const { return m_rowBytes; }
  u32 GetStrideUnits() const { return m_strideUnits; }
  u32 GetAlignUnits() const { return m_alignUnits; }
  u32 GetPlaneUnits() const { return m_planeUnits; }
  u32 GetPlaneCount() const { return m_planeCount; }
  u64 GetPlaneBytes() const { return m_planeBytes; }
  const double* GetEncodeMatrix() const { return m_encodeMatrix; }
  const double* GetDecodeMatrix() const { return m_decodeMatrix; }
  u32 GetBayerPattern() const { return m_bayerPattern; }
  u32 GetSelectedChannel() const { return m_selectedChannel; }
  bool IsAttached() const { return m_attached; }
  bool IsDeferred() const { return m_deferred; }
  const CRecipeList* GetRecipes() const { return m_recipes; }

  // Operations that need no buffer.
  static u32 BytesPerSample(u32 depth) { return fastfb::BytesPerSample(depth); }
  static u32 MaxSampleValue(u32 depth) { return fastfb::MaxSampleValue(depth); }
  static u32 AlignmentFor(u32 depth) { return fastfb::AlignmentFor(depth); }
  // In 64 bits; saturates at 0xFFFFFFFF for widths no description accepts.
  static u32 StrideFor(u32 width, u32 depth, bool planar);
  static u64 PlaneSizeFor(u32 width, u32 height, u32 depth, bool planar, u32* stride);
  static u32 GetOrderLanes(u32 order, u32 lanes[4]) { return fastfb::GetOrderLanes(order, lanes); }
  static u32 OrderFromLanes(const u32 lanes[4], u32 n) { return fastfb::OrderFromLanes(lanes, n); }
  static u32 ResizeOrder(u32 order, u32 n) { return fastfb::ResizeOrder(order, n); }
  static u32 RelativeOrder(u32 a, u32 b) { return fastfb::RelativeOrder(a, b); }
  static bool IsValidLayoutOrder(u32 layout, u32 order) { return fastfb::IsValidLayoutOrder(layout, order); }

 private:
  void SetIdentityMatrices();
  // Drops one plane reference (null afterwards); kept out of line.
  static void DropPlane(Tinctor::CMvSharedBuffer*& plane);
  bool ConvertFormatSteps(u32 depth, u32 layout, u32 order, bool planar);
  // Before a step writes planes in place: on a working copy that shares the
  // caller's planes, those planes are copied first.
  bool PrepareInPlaceWrite() { return !m_sharesCallerPlanes || MakeUnique(); }
  // For a step that reads each plane and writes it whole: on such a copy the
  // shared planes are replaced by new ones, and sources[i] is what plane i
  // held (its reference in held[i], to drop after the step). False, with
  // nothing changed, when memory runs out.
  bool SeparateSharedPlanes(const u8* sources[4], Tinctor::CMvSharedBuffer* held[4]);
  void SetLayoutMasks(u32 layout);
  bool AddOpaquePlane(u32 plane);
  void KeepPlanes(const u32* keep, u32 n);
  bool ResizeSteps(u32 width, u32 height, u32 reduceFilter, u32 enlargeFilter, bool keepFloat);
  bool PyramidReduce(u32 width, u32 height);
  bool AttachComplexMemory(Tinctor::CMvComplexFrameBuffer& complex, u32 depth, bool intensity);
  void CopyAttributesFrom(const CMvFastFrameBuffer& other);

  Tinctor::CMvSharedBuffer* m_planes[4];
  u32 m_channelMasks[4];
  u32 m_state;
  u32 m_width, m_height;
  bool m_planar;
  u32 m_depth;
  u32 m_layout;
  u32 m_channelOrder;
  bool m_bottomUp;
  bool m_mirrored;
  u32 m_channelCount;
  u32 m_bytesPerSample;
  u32 m_pixelBytes;
  u32 m_lineStride;
  u32 m_rowBytes;
  u32 m_strideUnits;
  u32 m_alignUnits;
  u32 m_planeUnits;
  u32 m_planeCount;
  u64 m_planeBytes;
  double m_encodeMatrix[12];
  double m_decodeMatrix[12];
  u32 m_bayerPattern;
  u32 m_selectedChannel;
  bool m_attached;
  bool m_deferred;
  CRecipeList* m_recipes;
  // Set only on the working copy of ConvertFormat and Resize; belongs to the
  // object, not to its contents, so Swap leaves it.
  bool m_sharesCallerPlanes = false;
};
