// Image file formats: the interface every format implements, Windows bitmaps
// (read at 1, 4, 8, 16, 24 and 32 bits with palettes, RLE8 and RLE4; written
// as 24- or 32-bit files) and uncompressed true-colour TGA files.
//
// Every header field is hostile: sizes, offsets and palette indices are
// checked in 64 bits against the file's length before anything is allocated
// or read.
#pragma once

#include <functional>
#include <memory>

#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"
#include "tinctor/imagefiles/MvRenderQuality.h"

class CMvFrameBuffer;
class CMvFile;
class CMvStorage;
namespace Tinctor {
class CMvHeapBuffer;
}

// 8-bit pixels, rows from the top of the picture down, `stride` bytes apart.
// Bitmaps decode to four bytes a pixel, blue, green, red, alpha; TGA files
// keep their three or four bytes (blue, green, red[, alpha]).
struct SMvDecodedImage {
  u32 width = 0, height = 0;
  u32 bytesPerPixel = 0;
  u64 stride = 0;
  // The file stored its rows top to bottom.
  bool fileTopToBottom = false;
  std::unique_ptr<u8[]> pixels;

  u8* Row(u32 y) { return pixels.get() + y * stride; }
  const u8* Row(u32 y) const { return pixels.get() + y * stride; }
  bool Allocate(u32 w, u32 h, u32 bpp);
};

class CMvImageFileIO {
 public:
  virtual ~CMvImageFileIO() = default;
  virtual void GetName(CMvString& out) const = 0;
  virtual void GetExtension(CMvString& out) const = 0;
  virtual u32 ReservedQuery() const { return 0; }
  virtual bool CanRead(const Tinctor::CMvHeapBuffer& data, void* context) const;
  virtual CMvFrameBuffer* Read(Tinctor::CMvHeapBuffer& data, void* context, const SRenderQuality* quality,
                               bool keepFileChannelOrder);
  virtual bool CanWrite(const CMvFrameBuffer* buffer, CMvStorage* options) const;
  virtual bool CanWriteForwarded(const CMvFrameBuffer* buffer, CMvStorage* options) const {
    return CanWrite(buffer, options);
  }
  virtual bool WriteFile(const CMvString& path, const CMvFrameBuffer& buffer, CMvStorage* options);
  virtual void GetOptionsMarkup(CMvString& out) const { out.Empty(); }
  virtual bool Write(CMvFile& file, const CMvFrameBuffer& buffer, CMvStorage* options);
};

class CMvBMPFileIO : public CMvImageFileIO {
 public:
  // Images above this many bytes of decoded pixels are refused.
  static constexpr u64 kMaxDecodedBytes = 0xFFFFFFFFull;

  void GetName(CMvString& out) const override { out = "Windows Bitmap"; }
  void GetExtension(CMvString& out) const override { out = ".bmp"; }
  bool CanRead(const Tinctor::CMvHeapBuffer& data, void* context) const override;
  bool CanWrite(const CMvFrameBuffer*, CMvStorage*) const override { return true; }
  void GetOptionsMarkup(CMvString& out) const override;
  // A new complex buffer of four channels in the depth the quality asks for
  // (8 bits without one), channel order blue first when keepFileChannelOrder,
  // else red first; null when the file is not read.
  CMvFrameBuffer* Read(Tinctor::CMvHeapBuffer& data, void* context, const SRenderQuality* quality,
                       bool keepFileChannelOrder) override;
  // 32-bit files from buffers with alpha, unless the option "StripAlpha" is
  // set; 24-bit otherwise.
  bool Write(CMvFile& file, const CMvFrameBuffer& buffer, CMvStorage* options) override;

  static bool CanReadBytes(const u8* data, u64 size);
  // The whole file in memory to blue, green, red, alpha pixels. False, with
  // out emptied, for anything the reader does not accept or a file that ends
  // early.
  bool Decode(const u8* data, u64 size, SMvDecodedImage& out);

  // Three or four bytes a pixel in channel order blue, green, red[, alpha]
  // (swapRedBlue: red first), rows from the top; stripAlpha writes a 24-bit
  // file from four-byte pixels. Written beside the target and renamed over
  // it, so a failed write leaves an existing file as it was.
  static bool WritePixels(const CMvString& path, const u8* const* rows, u32 width, u32 height, u32 bytesPerPixel,
                          bool swapRedBlue, bool stripAlpha);

  // Uncompressed 24- and 32-bit true-colour TGA files. Into a frame buffer:
  // allocated with the file's size and 3 or 4 bytes a pixel, rows bottom to
  // top, channel order blue first.
  static bool ReadTGA(CMvFrameBuffer& target, const char* path);
  static bool ReadTGA(SMvDecodedImage& out, const char* path);
  static bool DecodeTGA(const u8* data, u64 size, SMvDecodedImage& out);

 private:
  // (width, height, file rows top to bottom) -> the picture's row table (top
  // row first) to decode into, or null to give up.
  using RowAllocator = std::function<u8**(u32, u32, bool)>;
  bool DecodeRows(const u8* data, u64 size, const RowAllocator& allocate);
  // The row decoders test every read against this end.
  const u8* m_end = nullptr;
};
