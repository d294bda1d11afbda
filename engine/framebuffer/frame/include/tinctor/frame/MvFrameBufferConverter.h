// Pixel-format converters and the process-wide list callers try in turn.
#pragma once

#include "tinctor/foundation/MvList.h"
#include "tinctor/frame/MvFrameBuffer.h"

namespace Tinctor {
class CMvComplexFrameBuffer;
}

class CMvFrameBufferConverter {
 public:
  virtual ~CMvFrameBufferConverter() = default;
  // True only where writing the destination over the source's own memory
  // never overwrites a sample before it has been read.
  virtual bool CanConvertInPlace(const SFrameBufferFormat& source, const SFrameBufferFormat& destination,
                                 u32 width) const;
  virtual bool CanConvert(const SFrameBufferFormat& source, const SFrameBufferFormat& destination) const = 0;
  virtual bool Convert(CMvFrameBuffer& source, CMvFrameBuffer& destination) const = 0;

  bool TryConvert(Tinctor::CMvComplexFrameBuffer& source, Tinctor::CMvComplexFrameBuffer& destination) const;
  bool TryConvertInPlace(Tinctor::CMvComplexFrameBuffer& buffer, const SFrameBufferFormat& target) const;
};

class CMvDefaultChannelConverter : public CMvFrameBufferConverter {
 public:
  bool CanConvert(const SFrameBufferFormat& s, const SFrameBufferFormat& d) const override;
  bool Convert(CMvFrameBuffer& source, CMvFrameBuffer& destination) const override;
};

class CMvScalarFrameBufferConverter : public CMvFrameBufferConverter {
 public:
  bool CanConvert(const SFrameBufferFormat& s, const SFrameBufferFormat& d) const override;
  bool Convert(CMvFrameBuffer& source, CMvFrameBuffer& destination) const override;
};

class CMvFallbackFrameBufferConverter : public CMvFrameBufferConverter {
 public:
  bool CanConvert(const SFrameBufferFormat& s, const SFrameBufferFormat& d) const override;
  bool Convert(CMvFrameBuffer& source, CMvFrameBuffer& destination) const override;
};

class CMvOptimizedFrameBufferConverter : public CMvFrameBufferConverter {
 public:
  bool CanConvert(const SFrameBufferFormat&, const SFrameBufferFormat&) const override { return false; }
  bool Convert(CMvFrameBuffer& source, CMvFrameBuffer& destination) const override;
};

namespace Tinctor {

class CMvChannelConverterList : public CMvList<CMvFrameBufferConverter> {
 public:
  // Default, Scalar, Fallback, in that order.
  CMvChannelConverterList();
  ~CMvChannelConverterList() override;
  CMvChannelConverterList(const CMvChannelConverterList&) = delete;
  CMvChannelConverterList& operator=(const CMvChannelConverterList&) = delete;

  // The process-wide list, filled during static initialisation.
  static CMvChannelConverterList& GetInstance();
  // The first converter that accepts the pair, or null.
  const CMvFrameBufferConverter* FindConverter(const SFrameBufferFormat& s, const SFrameBufferFormat& d) const;
  const CMvFrameBufferConverter* FindInPlaceConverter(const SFrameBufferFormat& s, const SFrameBufferFormat& d,
                                                      u32 width) const;
};

}  // namespace Tinctor

// The default converter's lookup tables: four channel slots of one table a
// precision pair, built once and kept for the process.
bool GetConversionTables(u32 sourcePrecision, u32 destinationPrecision, const void* out[4]);
bool BuildConversionTable(u32 sourcePrecision, u32 destinationPrecision, void** outTable);

// Row routines of the converters and the simple frame buffer.
void CopyRowBytes(void* dst, const void* src, u64 bytes);
void SwapRedBlueRgb24Row(u8* dst, u32 dstOrder, const u8* src, u32 srcOrder, u32 count);
void SwapRedBlueRgba32Row(u8* dst, u32 dstOrder, const u8* src, u32 srcOrder, u32 count);
void SwapRedBlueFloatRow(float* dst, u32 dstOrder, const float* src, u32 srcOrder, u32 count, u32 channels);
void SwapBytes16Row(u16* data, u32 count);
void SwapBytes16Row(u16* dst, const u16* src, u32 count);
void SwapBytes32Row(u32* data, u32 count);
void SwapBytes32Row(u32* dst, const u32* src, u32 count);
void Unpack10BitRowTo8Bit(const u32* words, u8* dst, u32 count);
void Unpack10BitRowTo8BitReversed(const u32* words, u8* dst, u32 count);
void Unpack10BitBERowTo8Bit(const u32* words, u8* dst, u32 count);
void Unpack10BitBERowTo8BitReversed(const u32* words, u8* dst, u32 count);
void ExpandRgbRowToRgba(u32* dst, const u8* src, u32 count, u8 alpha);
void ExpandRgbRowToRgbaReversed(u32* dst, const u8* src, u32 count, u8 alpha);
void PackRgbaRowToRgb(u8* dst, const u8* src, u32 count);
void PackRgbaRowToRgbReversed(u8* dst, const u8* src, u32 count);
