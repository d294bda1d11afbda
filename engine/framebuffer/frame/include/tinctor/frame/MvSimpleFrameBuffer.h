// CMvSimpleFrameBuffer: the plain 8-bit RGB or RGBA image of the user
// interface, over one shared heap block and without copy on write. RGBA
// pixels hold premultiplied colour.
#pragma once

#include "tinctor/foundation/MvHeapBuffer.h"
#include "tinctor/frame/MvFrameBuffer.h"

// Being without copy on write, a pixel written through one buffer shows in each other buffer that
// holds the same block.
class CMvSimpleFrameBuffer : public CMvFrameBuffer {
 public:
  MV_DECLARE_CLASS_TYPE_ID()
  explicit CMvSimpleFrameBuffer(bool doubledResolution = false);
  CMvSimpleFrameBuffer(Tinctor::CMvSharedBuffer* memory, u32 width, u32 height, u32 bytesPerPixel, bool topToBottom);
  ~CMvSimpleFrameBuffer() override;

  bool Allocate(u32 width, u32 height, u32 bytesPerPixel, bool topToBottom, u64 minBytes) override;
  u8* GetData() override { return DataStart(); }
  const u8* GetConstData() const override { return DataStart(); }
  u64 GetDataOffset() const override { return dataOffset; }
  void SetDataOffset(u64 offset) override;
  u8** GetRows() override { return rows; }
  u8* const* GetConstRows() const override { return rows; }
  u32 GetWidth() const override { return width; }
  u32 GetHeight() const override { return height; }
  u32 GetBytesPerPixel() const override { return bytesPerPixel; }
  u32 GetLineStride() const override { return lineStride; }
  // Counts the whole block, including the dataOffset bytes ahead of the first pixel, so the room
  // from GetData() onwards is smaller by that offset.
  u64 GetCapacity() const override { return memory ? memory->GetCapacity() : 0; }
  CMvFrameBuffer* Clone() const override;
  void Crop(const i32 rect[4]) override;
  void FlipVertically() override;
  void DrawTestPattern() override;
  CMvFrameBuffer* CreateNew(u32 width, u32 height, u32 bytesPerPixel, bool topToBottom) const override;
  void GetPixel8(u32 x, u32 y, u8* r, u8* g, u8* b, u8* a) const override;
  void ConvertChannelOrder(u32 order) override;
  // Decided by pixel size alone: 3 bytes give false, 4 give true.
  bool HasAlpha() const override { return bytesPerPixel > 3; }
  void StripAlpha() override;
  void AlignForFile(CMvFile* file) override;
  bool LimitToLegalColors() override;

  void CopyToRgba(CMvSimpleFrameBuffer& target, u8 alpha) const;
  void CopyToRgb(CMvSimpleFrameBuffer& target) const;
  void Transpose(u32 direction);
  void SetAlpha(u8 alpha);
  void MultiplyByColor(u32 colour);
  void SetDoubledResolution(bool v) { doubledResolution = v; }
  bool IsDoubledResolution() const { return doubledResolution != 0; }
  void SwapContents(CMvSimpleFrameBuffer& other);
  // The size is 64-bit because the product can pass u32: 40000 x 30000 at 4 bytes a pixel is
  // 4,800,000,000 bytes, above the limit of 4,294,967,295.
  static u64 ComputeImageSize(u32 width, u32 height, u32 bytesPerPixel, u32* outStride);
  // Adds no reference, so a caller that keeps the block beyond this buffer's own hold must call
  // AddReference itself.
  Tinctor::CMvSharedBuffer* GetMemory() const { return memory; }

 private:
  // Null when there is no block or the block has no bytes, which lets both data getters be called
  // on an empty buffer.
  u8* DataStart() const { return memory && memory->GetData() ? memory->GetData() + dataOffset : nullptr; }
  bool RebuildRows();

  u32 width;
  u32 height;
  u32 bytesPerPixel;
  u8** rows;
  u32 rowCount;
  u32 lineStride;
  Tinctor::CMvSharedBuffer* memory;
  u64 dataOffset;
  u8 doubledResolution;
};

// Colours as u32 with red in byte 0.
void ColorToFloat(float out[4], u32 colour);
u32 FloatToColor(const float v[4]);
void ToNativeColor(const CMvFrameBuffer& buffer, u32& colour);

// The NTSC chroma limit and the hue/saturation/lightness model.
bool IsLegalNTSCColor(float rgba[4]);
// The arguments run hue, lightness, saturation, unlike the order in the name. All are floats, so
// swapping the last two still compiles.
void RGBToHSL(const float rgb[3], float& hue, float& lightness, float& saturation);
void HSLToRGB(float rgb[3], float hue, float lightness, float saturation);
float HueToChannel(float m1, float m2, float hue);
