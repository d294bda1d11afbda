// Tinctor::CMvComplexFrameBuffer: an image in any SFrameBufferFormat over a
// reference-counted memory block, copied only when written (copy on write).
#pragma once

#include "tinctor/foundation/MvHeapBuffer.h"
#include "tinctor/frame/MvFrameBuffer.h"

class CMvSimpleFrameBuffer;
class CMvFrameBufferConverter;
class CMvPropertyList;
struct SScaleParameters;

// The OpenGL extension test the texture-format query relies on: true when
// the current context has the named extension. Without one installed (no
// context) every extension counts as missing.
using MvGLExtensionQueryFn = bool (*)(const char* name);
void SetGLExtensionQuery(MvGLExtensionQueryFn query);

namespace Tinctor {

class CMvComplexFrameBuffer : public CMvFrameBuffer {
 public:
  MV_DECLARE_CLASS_TYPE_ID()

  CMvComplexFrameBuffer();
  CMvComplexFrameBuffer(const CMvComplexFrameBuffer& other);
  // A copy in target's format (shared when equal, else converted).
  CMvComplexFrameBuffer(const CMvComplexFrameBuffer& other, const SFrameBufferFormat& target);
  // A view of other's memory in target's format, for in-place converters.
  CMvComplexFrameBuffer(CMvComplexFrameBuffer& other, const SFrameBufferFormat& target);
  // Over a caller's block; a foreign block too small for the image is not used.
  CMvComplexFrameBuffer(CMvSharedBuffer* memory, u32 width, u32 height, const SFrameBufferFormat& format,
                        u32 dataOffset);
  // Wraps another buffer's memory (a simple buffer's) without copying it.
  explicit CMvComplexFrameBuffer(CMvFrameBuffer& other);
  ~CMvComplexFrameBuffer() override;
  CMvComplexFrameBuffer& operator=(const CMvComplexFrameBuffer&) = delete;

  static CMvComplexFrameBuffer* Create(u32 width, u32 height, const SFrameBufferFormat& format);

  // Interface slots.
  bool Allocate(u32 width, u32 height, u32 channels, bool topToBottom, u64 minBytes) override;
  u8* GetData() override;
  const u8* GetConstData() const override;
  u64 GetDataOffset() const override { return dataOffset; }
  void SetDataOffset(u64 offset) override;
  u8** GetRows() override;
  u8* const* GetConstRows() const override { return rows; }
  u32 GetWidth() const override { return width; }
  u32 GetHeight() const override { return height; }
  u32 GetBytesPerPixel() const override { return format.GetBytesPerPixel(); }
  u32 GetLineStride() const override { return rowPitch; }
  u64 GetCapacity() const override { return memory ? memory->GetCapacity() : 0; }
  CMvFrameBuffer* Clone() const override;
  void Crop(const i32 rect[4]) override;
  void FlipVertically() override;
  void DrawTestPattern() override {}
  CMvFrameBuffer* CreateNew(u32 width, u32 height, u32 channels, bool topToBottom) const override;
  void GetPixel8(u32 x, u32 y, u8* r, u8* g, u8* b, u8* a) const override;
  bool IsTopToBottom() const override { return format.topToBottom != 0; }
  u32 GetChannelOrder() const override { return format.channelOrder; }
  void SetChannelOrderFlag(u32 order) override { format.channelOrder = order; }
  void ConvertChannelOrder(u32) override {}
  bool HasAlpha() const override { return format.type == kFrameTypeRGBA; }
  void StripAlpha() override;
  bool LimitToLegalColors() override { return true; }
  virtual bool ReservedComplexQuery() const { return false; }

  bool Allocate(u32 width, u32 height, const SFrameBufferFormat& format);
  void AssignFrom(const CMvComplexFrameBuffer& other);
  void MakeUnique();
  void RebuildRowPointers();
  bool MirrorHorizontally();
  void AlignDataStart();
  void AlignMemoryStart(u32 alignment);
  void Release();
  void Swap(CMvComplexFrameBuffer& other);
  bool GetGLTextureFormat(u32* internalFormat, u32* pixelFormat, u32* dataType) const;

  const SFrameBufferFormat& GetFormat() const { return format; }
  CMvSharedBuffer* GetMemory() const { return memory; }

  // Pixel access (no bounds checks; the caller keeps inside the image).
  void GetPixelFloat(u32 x, u32 y, float out[4]) const;
  void SetPixelFloat(u32 x, u32 y, float in[4]);
  void ReadSpanFloat(u32 y, u32 x, u32 count, float* out) const;
  void WriteSpanFloat(u32 y, u32 x, u32 count, const float* in, bool alreadyUnique);

  // Conversions, alpha and blending.
  CMvComplexFrameBuffer* CopyConverted(const SFrameBufferFormat& target) const;
  bool ConvertInto(CMvFrameBuffer& target) const;
  bool ConvertInPlace(const SFrameBufferFormat& target);
  bool AddAlpha(float value);
  // ALEXA LogC in place when the buffer carries the log-encoding mark, through
  // the installed pass runner; false (the mark kept) when the run fails.
  bool ApplyLogCEncoding(bool preGained, bool rgbaPass);
  // A new float RGBA development of a Bayer mosaic (the source unchanged),
  // or null: no mosaic, no memory or a failed pass.
  CMvComplexFrameBuffer* Debayer(const SScaleParameters* scale, const CMvPropertyList* whiteBalance);
  bool DebayerInPlace(const SScaleParameters* scale, const CMvPropertyList* whiteBalance);
  void BlendFrom(const CMvComplexFrameBuffer& source, const i32 position[2], const i32* clipRect, float opacity,
                 const void* reserved);

 private:
  friend class ::CMvFrameBufferConverter;
  void AddSizeStep();
  u64 BytesToCopy() const;
  void AddFormatStep();
  void SetRowCount(u32 count);
  // Takes a counted reference on the block (or none) and builds the rows.
  bool TakeBlock(CMvSharedBuffer* block, u64 needed, bool& resized);

  u32 width;
  u32 height;
  u32 rowPitch;
  SFrameBufferFormat format;
  CMvSharedBuffer* memory;
  u64 dataOffset;
  u8** rows;
  u32 rowCount;
};

}  // namespace Tinctor

// Row routines of the pixel access and the blends.
void ExpandRgbToRgbaFloat(float* dst, const float* src, u32 count, float alpha);
void ExpandRgbToRgba8(u32* dst, const u8* src, u32 count, u8 alpha);
void PackRgbaToRgb8(u8* dst, const u8* src, u32 count);
void PackRgbaToRgb32(u32* dst, const u32* src, u32 count);
void SwapBytes16InPlace(u16* data, u32 count);
void SwapBytes32InPlace(u32* data, u32 count);
void ClampRgba(float v[4], float lo, float hi);
void FillRgba(float v[4], float rgb, float alpha);
float LumaOf(const float rgb[3]);
float SwapFloatBytes(float v);
void BlendRgbOntoRgba8(u8* dst, const u8* src, u32 count, u16 o);
void BlendRgbaOntoRgb8(u8* dst, const u8* src, u32 count, u16 o);
void BlendBytes8(u8* dst, const u8* src, u32 count, u16 o);
void LerpFloats(float* dst, const float* src, u32 count, float t);
