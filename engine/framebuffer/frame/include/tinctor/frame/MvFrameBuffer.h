// The engine's abstract image (CMvFrameBuffer), the pixel-format record of
// complex buffers (SFrameBufferFormat) and the build history every buffer
// keeps (CMvPipelinePath).
#pragma once

#include "tinctor/foundation/MvCompactArray.h"
#include "tinctor/foundation/MvObjectBase.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"
#include "tinctor/storage/MvPropertyList.h"

class CMvFile;

// The second byte of each value is the channel count (768 >> 8 is 3, 1024 >> 8 is 4), and
// GetChannelCount reads it from there. A new type has to keep this layout.
enum : u32 {
  kFrameTypeIntensity = 256,
  kFrameTypeRGB = 768,
  kFrameTypeRGBA = 1024,
};

// Plain codes, not bit counts: kPrecision10 is 1. Use GetBitsPerSample for a size.
enum : u32 {
  kPrecision8 = 0,
  kPrecision10 = 1,
  kPrecision10Plus2 = 2,
  kPrecision16Int = 3,
  kPrecision16Float = 4,
  kPrecision32Int = 5,
  kPrecision32Float = 6,
};

// 0 is a real order, BGR, so the absence of an order needs a value of its own.
enum : u32 {
  kChannelOrderBGR = 0,
  kChannelOrderRGB = 1,
  kChannelOrderNone = 0xFFFFFFFFu,
};

struct SFrameBufferFormat {
  u32 type;
  u32 precision;
  u32 channelOrder;
  u8 bigEndian;
  u8 topToBottom;
  u64 bufferSize;
  // A lower limit for the pitch rather than the pitch itself; 0 leaves the natural pitch of the
  // width in force.
  u32 lineStride;

  // With every argument defaulted this is also the default constructor: three channels of 8 bits,
  // BGR, bottom-up, no extra pitch. It is not explicit, so a bare u32 converts silently to a
  // format of that type.
  SFrameBufferFormat(u32 type = kFrameTypeRGB, u32 precision = kPrecision8, u32 channelOrder = 0,
                     bool bigEndian = false, bool topToBottom = false, u64 bufferSize = 0,
                     u32 lineStride = 0)
      : type(type),
        precision(precision),
        channelOrder(channelOrder),
        bigEndian(bigEndian),
        topToBottom(topToBottom),
        bufferSize(bufferSize),
        lineStride(lineStride) {}

  void SetType(u32 v) { type = v; }
  void SetPrecision(u32 v) { precision = v; }
  void SetChannelOrder(u32 v) { channelOrder = v; }
  void SetBigEndian(bool v) { bigEndian = v; }
  void SetTopToBottom(bool v) { topToBottom = v; }
  void SetLineStride(u32 v) { lineStride = v; }
  bool IsBigEndian() const { return bigEndian != 0; }
  bool IsTopToBottom() const { return topToBottom != 0; }
  // Bits 8 to 15 of the type, read as a signed byte.
  i32 GetChannelCount() const { return static_cast<i8>((type >> 8) & 0xFF); }

  u32 GetBitsPerSample() const;
  u32 GetBytesPerPixel() const;
  // The larger of the natural pitch and lineStride; 0 when it does not fit
  // in 32 bits (no buffer holds such rows).
  u32 GetLineStride(u32 width) const;
  // The same pitch without the 32-bit limit.
  u64 GetLineStride64(u32 width) const;
  // Check this before using the 32-bit pitch, which reports an oversized row as 0.
  bool IsLineStrideRepresentable(u32 width) const { return GetLineStride64(width) <= 0xFFFFFFFFull; }
  // The product wraps: a pitch of 65536 and a height of 65536 give 0. Size memory with
  // GetImageSize64.
  u32 GetImageSize(u32 width, u32 height) const { return GetLineStride(width) * height; }
  // The same product without the 32-bit wrap.
  u64 GetImageSize64(u32 width, u32 height) const { return GetLineStride64(width) * height; }
  void AlignLineStride(u32 width);

  bool IsEqual(const SFrameBufferFormat& other) const;
  bool IsIdentical(const SFrameBufferFormat& other) const;
  // Both operators follow IsEqual, so a change to its rules changes every comparison written with
  // == or !=. IsIdentical has to be called by name.
  bool operator==(const SFrameBufferFormat& other) const { return IsEqual(other); }
  bool operator!=(const SFrameBufferFormat& other) const { return !IsEqual(other); }

  // "Format: Type = ..." as the history records it.
  CMvString ToText() const;
};

// One entry of a buffer's build history. Each constructor in the hierarchy adds its own type id,
// so a finished object carries the ids of its bases as well; a new step class must do the same to
// be recognised by type.
class CMvPipelineStep : public CMvRunTimeTypeInfo {
 public:
  MV_DECLARE_CLASS_TYPE_ID()
  CMvPipelineStep() { AddTypeId(ClassTypeId()); }
  ~CMvPipelineStep() override = default;
  virtual CMvPipelineStep* Clone() const = 0;
  // The implementations in the classes below append to out and keep what it already holds, so one
  // string can gather several steps.
  virtual void Describe(CMvString& out) const = 0;
};

// The array base is private, so outside code cannot reach its operations except through the
// members and using declarations here.
class CMvPipelinePath : private CMvCompactArray<CMvPipelineStep> {
 public:
  class CStringStep : public CMvPipelineStep {
   public:
    MV_DECLARE_CLASS_TYPE_ID()
    explicit CStringStep(const CMvString& text) : m_text(text) { AddTypeId(ClassTypeId()); }
    CMvPipelineStep* Clone() const override;
    void Describe(CMvString& out) const override { out += m_text; }

   private:
    CMvString m_text;
  };

  CMvPipelinePath() : CMvCompactArray<CMvPipelineStep>(128, 128) {}
  ~CMvPipelinePath() override;
  // The array works with pointers to steps, and a member-wise copy would leave two paths with the
  // same step objects. PrependCopies is the way to carry a history over.
  CMvPipelinePath(const CMvPipelinePath&) = delete;
  CMvPipelinePath& operator=(const CMvPipelinePath&) = delete;

  void AddStep(CMvPipelineStep* step);
  void AddText(const CMvString& text);
  i32 Add(CMvPipelineStep* step);
  void InsertAt(u32 index, CMvPipelineStep* step);
  void PrependCopies(const CMvPipelinePath& other);
  void Clear();
  bool Grow(u32 n);

  using CMvCompactArrayCore::GetCapacity;
  using CMvCompactArrayCore::GetCount;
  const CMvPipelineStep* GetStep(u32 i) const { return GetAt(i); }
  // The step texts, one a line.
  CMvString Describe() const;
  // Exchanges the steps of two paths.
  void SwapWith(CMvPipelinePath& other);
};

namespace Tinctor {

// Turns the format into text at construction, so later changes to the format do not alter what the
// history says.
class CMvFrameBufferFormatStep : public CMvPipelineStep {
 public:
  MV_DECLARE_CLASS_TYPE_ID()
  explicit CMvFrameBufferFormatStep(const SFrameBufferFormat& format)
      : m_text(format.ToText()) {
    AddTypeId(ClassTypeId());
  }
  CMvPipelineStep* Clone() const override;
  void Describe(CMvString& out) const override { out += m_text; }

 private:
  // Private, so outside code has to supply a format and cannot pass off arbitrary text as one.
  explicit CMvFrameBufferFormatStep(const CMvString& text) : m_text(text) { AddTypeId(ClassTypeId()); }
  CMvString m_text;
};

}  // namespace Tinctor

// Keeps the attributes common to all images, such as colour matrix, Bayer data, properties and
// history, while size, memory and row access are pure virtual and belong to the derived class.
class CMvFrameBuffer : public CMvRunTimeTypeInfo, public CMvUniqueObject {
 public:
  MV_DECLARE_CLASS_TYPE_ID()
  CMvFrameBuffer();
  ~CMvFrameBuffer() override;
  // Copying is ruled out, also because the history member cannot be copied; Clone makes a second
  // image.
  CMvFrameBuffer(const CMvFrameBuffer&) = delete;
  CMvFrameBuffer& operator=(const CMvFrameBuffer&) = delete;

  virtual bool Allocate(u32 width, u32 height, u32 channels, bool topToBottom, u64 minBytes) = 0;
  virtual u8* GetData() = 0;
  virtual const u8* GetConstData() const = 0;
  virtual u64 GetDataOffset() const = 0;
  virtual void SetDataOffset(u64 offset) = 0;
  virtual u8** GetRows() = 0;
  virtual u8* const* GetConstRows() const = 0;
  virtual u32 GetWidth() const = 0;
  virtual u32 GetHeight() const = 0;
  virtual u32 GetBytesPerPixel() const = 0;
  virtual u32 GetLineStride() const = 0;
  // Pitch x height as a 32-bit value; GetImageSize64 has the whole product.
  virtual u32 GetImageSize() const { return GetLineStride() * GetHeight(); }
  virtual u64 GetCapacity() const = 0;
  virtual bool ReservedQuery() const { return false; }
  virtual CMvFrameBuffer* Clone() const = 0;
  virtual void Crop(const i32 rect[4]) = 0;
  virtual void FlipVertically() = 0;
  virtual void DrawTestPattern() = 0;
  virtual CMvFrameBuffer* CreateNew(u32 width, u32 height, u32 channels, bool topToBottom) const = 0;
  virtual void GetPixel8(u32 x, u32 y, u8* r, u8* g, u8* b, u8* a) const = 0;
  // Derived classes may answer from elsewhere: CMvComplexFrameBuffer returns its format's flag and
  // not the field here. Use the getter rather than the field; the same holds for the channel
  // order.
  virtual bool IsTopToBottom() const { return topToBottom != 0; }
  virtual u32 GetChannelOrder() const { return channelOrder; }
  // Changes the recorded order and moves no pixel bytes.
  virtual void SetChannelOrderFlag(u32 order) { channelOrder = order; }
  virtual void ConvertChannelOrder(u32 order) = 0;
  // Runs through the virtual call, so a class whose ConvertChannelOrder is empty also does nothing
  // here.
  virtual void ConvertToRGBOrder() { ConvertChannelOrder(kChannelOrderRGB); }
  virtual bool HasAlpha() const = 0;
  virtual void StripAlpha() = 0;
  // Optional hook: a class that needs no alignment for files can leave it out.
  virtual void AlignForFile(CMvFile* /*file*/) {}
  virtual bool LimitToLegalColors() = 0;

  // One factor is widened before multiplying, so the product does not wrap as in GetImageSize.
  u64 GetImageSize64() const { return u64(GetLineStride()) * GetHeight(); }

  void CopyAttributesFrom(const CMvFrameBuffer& other, bool withImageAttributes);
  void ReadAspectRatioCorrection();
  void ResetAspectCorrection();
  void SetAspectCorrection(const double pair[2]);
  // Points at the member pair itself: it shows later changes and is valid while the buffer exists.
  const double* GetAspectCorrection() const { return aspectCorrection; }
  bool IsAspectCorrectionSet() const { return aspectCorrectionSet != 0; }
  void SetColorMatrixRow(u32 row, const float values[4]);
  const float (&GetColorMatrix() const)[3][4] { return colorMatrix; }
  // Sets the flag alone; the matrix values are not touched.
  void SetHasColorMatrix(bool v) { hasColorMatrix = v; }
  bool HasColorMatrix() const { return hasColorMatrix != 0; }
  void SetYCbCrMatrixFromSettings();
  // The same matrix from given luma weights.
  void SetYCbCrMatrix(float kr, float kg, float kb);
  CMvPipelinePath& GetHistory() { return history; }
  const CMvPipelinePath& GetHistory() const { return history; }
  // Gives write access even through a const buffer, which is possible because the member is
  // mutable. A const reference therefore does not protect the properties from change.
  CMvPropertyList& GetProperties() const { return properties; }

  u32 GetChromaSubsampling() const { return chromaSubsampling; }
  void SetChromaSubsampling(u32 v) { chromaSubsampling = v; }
  bool IsBayer() const { return isBayer != 0; }
  void SetBayer(bool v) { isBayer = v; }
  // The mark that decides whether CMvComplexFrameBuffer::ApplyLogCEncoding has work to do; it
  // stays set when that run fails.
  bool NeedsLogEncoding() const { return needsLogEncoding != 0; }
  void SetNeedsLogEncoding(bool v) { needsLogEncoding = v; }
  u32 GetBayerPattern() const { return bayerPattern; }
  void SetBayerPattern(u32 v) { bayerPattern = v; }
  // "NONE", "GBRG", "BGGR", "RGGB", "GRBG"; null past the list.
  static const char* BayerPatternName(u32 index);
  void GetFrameRect(u32 out[4]) const;
  void SetFrameRect(const u32 rect[4]);

 protected:
  // Exchanges every field of this part with other's.
  void SwapBase(CMvFrameBuffer& other);

  // A field added to this list must be added to SwapBase too, or a swap would leave it with the
  // wrong buffer.
  u8 topToBottom;
  u32 channelOrder;
  u8 hasColorMatrix;
  float colorMatrix[3][4];
  u32 chromaSubsampling;
  u8 isBayer;
  u8 needsLogEncoding;
  u32 bayerPattern;
  u32 frameRect[4];
  mutable CMvPropertyList properties;
  CMvPipelinePath history;
  double aspectCorrection[2];
  u8 aspectCorrectionSet;
};
