/*
 * Turns bitmap and TGA bytes into pixels and writes bitmaps back out. Decode and Read share
 * DecodeRows, which checks the header, asks a callback for a table of picture rows and fills them,
 * so one decoder serves both a plain image and a frame buffer. Its end pointer m_end is a member,
 * set on entry and cleared by both callers, so one object cannot run two decodes at once.
 * WriteFile and WritePixels both go through WriteBeside, which puts the finished file in place by
 * a rename. TGA files are loaded whole and decoded separately, without m_end.
 */
#include <cstdio>
#include <cstring>
#include <new>

#include "tinctor/foundation/MvFile.h"
#include "tinctor/foundation/MvFileSystem.h"
#include "tinctor/foundation/MvHeapBuffer.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvFrameBufferConverter.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"
#include "tinctor/imagefiles/MvImageFileIO.h"
#include "tinctor/storage/MvLocalizer.h"
#include "tinctor/storage/MvStorage.h"

namespace {

// The 14-byte file header plus the 40-byte info header. The palette is read from here, and
// CanReadBytes guarantees this many bytes before a field is fetched.
constexpr u64 kHeaderBytes = 54;
// Ten zero bytes follow the 54 header bytes, so pixels start at a multiple of 32. A 32-bit file
// written here therefore passes the offset test for Read's zero-copy path.
constexpr u32 kPixelOffset = 64;

u16 U16(const u8* p) { return u16(p[0] | (p[1] << 8)); }
// Bytes are combined one at a time, so the address needs no alignment and the host's byte order
// does not matter. Each is widened before its shift, because a top byte of 128 or more would
// overflow a signed int.
u32 U32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }
i32 I32(const u8* p) { return i32(U32(p)); }
void PutU16(u8* p, u32 v) {
  p[0] = u8(v);
  p[1] = u8(v >> 8);
}
void PutU32(u8* p, u32 v) {
  PutU16(p, v);
  PutU16(p + 2, v >> 16);
}

// The header of a bottom-up, uncompressed bitmap whose pixels start at kPixelOffset.
void FillHeader(u8 (&header)[kPixelOffset], u32 width, u32 height, u32 bits, u64 imageBytes) {
  // Fields not set below rely on this zero: compression 0, no palette count and no resolution, as
  // well as the gap before the pixels.
  std::memset(header, 0, sizeof header);
  header[0] = 'B';
  header[1] = 'M';
  // Both size fields are cut to 32 bits here, so callers must first check that imageBytes +
  // kPixelOffset fits.
  PutU32(header + 2, u32(imageBytes + kPixelOffset));
  PutU32(header + 10, kPixelOffset);
  PutU32(header + 14, 40);
  PutU32(header + 18, width);
  // A positive height declares that the rows run bottom to top. Callers keep both sides at or
  // below 0x7FFFFFFF so that neither reads back as negative.
  PutU32(header + 22, height);
  PutU16(header + 26, 1);
  PutU16(header + 28, bits);
  PutU32(header + 34, u32(imageBytes));
}

// A failed write must not cost the caller an existing file: write beside it,
// then rename over it.
template <class Writer>
bool WriteBeside(const CMvString& path, const Writer& write) {
  // The temporary sits in the target's own directory, "a.bmp.part" for "a.bmp", so the rename
  // stays within one file system.
  CMvString temporary(path);
  temporary += ".part";
  CMvFile file;
  if (!file.Open(temporary, 1, 1, false)) return false;
  const bool ok = write(file);
  // Closed before the rename, since some platforms will not rename or delete a file that is still
  // open.
  file.Close();
  if (!ok || std::rename(temporary.GetText(), path.GetText()) != 0) {
    DeleteFile(temporary);
    return false;
  }
  return true;
}

// Source row bytes padded to 4, in 64 bits.
u64 PaddedRow(u64 width, u32 bits) { return ((width * bits + 31) / 32) * 4; }

// An RLE image may state a size its data never fills (an early end of
// bitmap leaves the rest defined); past this many pixels a data byte it is
// refused, so a few bytes cannot claim gigabytes.
constexpr u64 kRlePixelsPerByte = 256;
// A floor that lets small but highly compressed pictures through: with 10 data bytes the limit is
// 1048576 + 2560 pixels.
constexpr u64 kRleFreePixels = 1u << 20;

}  // namespace

// Rows are packed without padding. With both sides below 2^31 and at most four bytes a pixel, the
// total stays below 2^64, so the limit test sees the true size.
bool SMvDecodedImage::Allocate(u32 w, u32 h, u32 bpp) {
  const u64 s = u64(w) * bpp;
  const u64 total = s * h;
  // The same size again keeps the memory (a reader called in a loop does
  // not fault in fresh pages every time).
  if (pixels && total == stride * height && total != 0) {
    // Equal totals can hide a different shape, such as 4 x 2 and 2 x 4, so every dimension is set
    // again. The old pixel values remain until the decoder overwrites them.
    width = w;
    height = h;
    bytesPerPixel = bpp;
    stride = s;
    return true;
  }
  // The old block is freed before the new one is requested, so the two never exist together, and a
  // failure below leaves an empty image with zero sizes.
  pixels.reset();
  width = height = bytesPerPixel = 0;
  stride = 0;
  if (total == 0 || total > CMvBMPFileIO::kMaxDecodedBytes) return false;
  // The new memory is not cleared, so a decoder that reports success must have written every
  // pixel.
  pixels.reset(new (std::nothrow) u8[total]);
  if (!pixels) return false;
  width = w;
  height = h;
  bytesPerPixel = bpp;
  stride = s;
  return true;
}

// ---- the interface's defaults

bool CMvImageFileIO::CanRead(const Tinctor::CMvHeapBuffer&, void*) const { return false; }
CMvFrameBuffer* CMvImageFileIO::Read(Tinctor::CMvHeapBuffer&, void*, const SRenderQuality*, bool) { return nullptr; }
bool CMvImageFileIO::CanWrite(const CMvFrameBuffer*, CMvStorage*) const { return false; }
bool CMvImageFileIO::Write(CMvFile&, const CMvFrameBuffer&, CMvStorage*) { return false; }

// CanWrite is asked before any file is created. Its default is false, so a format that does not
// override it writes nothing.
bool CMvImageFileIO::WriteFile(const CMvString& path, const CMvFrameBuffer& buffer, CMvStorage* options) {
  if (!CanWrite(&buffer, options)) return false;
  return WriteBeside(path, [&](CMvFile& file) { return Write(file, buffer, options); });
}

// ---- reading bitmaps

bool CMvBMPFileIO::CanReadBytes(const u8* d, u64 size) {
  // The length test comes first because it guards the field reads after it. Width, height, bit
  // depth and pixel offset are not examined, so true means a recognised header, not a picture that
  // will decode.
  return d && size >= kHeaderBytes && d[0] == 'B' && d[1] == 'M' && U32(d + 14) == 40 && U32(d + 30) < 4 &&
         U16(d + 26) == 1;
}

bool CMvBMPFileIO::CanRead(const Tinctor::CMvHeapBuffer& data, void*) const {
  return CanReadBytes(data.GetData(), data.GetUsed());
}

void CMvBMPFileIO::GetOptionsMarkup(CMvString& out) const {
  // The checkbox name is the key that Write looks up in its options, so the two must stay the
  // same.
  out = "<p><tab><checkbox name=\"StripAlpha\" align=\"center\" default=\"0\"> ";
  out += CMvLocalizer::GetInstance().Localize(CMvString("$$$/BMPFilePreset/Options/Checkboxes/StripAlpha=Strip Alpha channel"));
  out += "</p>";
}

bool CMvBMPFileIO::Decode(const u8* data, u64 size, SMvDecodedImage& out) {
  // Picture rows of the decoded image, kept for the decoders.
  std::unique_ptr<u8*[]> table;
  auto allocate = [&](u32 w, u32 h, bool topDown) -> u8** {
    if (!out.Allocate(w, h, 4)) return nullptr;
    out.fileTopToBottom = topDown;
    table.reset(new (std::nothrow) u8*[h]);
    if (!table) return nullptr;
    for (u32 y = 0; y < h; ++y) table[y] = out.Row(y);
    return table.get();
  };
  const bool ok = DecodeRows(data, size, allocate);
  // The pointer refers to the caller's data, which need not outlive this call.
  m_end = nullptr;
  // DecodeRows can fail after filling some rows, so a partial picture is dropped along with its
  // sizes.
  if (!ok) out = SMvDecodedImage();
  return ok;
}

bool CMvBMPFileIO::DecodeRows(const u8* d, u64 size, const RowAllocator& allocate) {
  if (!CanReadBytes(d, size)) return false;
  // Set only after the header test, so it is one past the end of a block of at least 54 bytes.
  m_end = d + size;
  const i32 widthField = I32(d + 18);
  const i32 heightField = I32(d + 22);
  const u32 bits = U16(d + 28);
  const u32 compression = U32(d + 30);
  const u64 offset = U32(d + 10);
  // INT32_MIN is refused because its negation below does not fit in an i32.
  if (widthField <= 0 || heightField == 0 || heightField == INT32_MIN) return false;
  const u32 width = u32(widthField);
  const u32 height = u32(heightField < 0 ? -heightField : heightField);
  // A negative height marks rows stored top to bottom: -2 means two rows, top row first.
  const bool topDown = heightField < 0;
  switch (compression) {
    case 0:
      if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
      break;
    case 1:
      if (bits != 8) return false;
      break;
    case 2:
      if (bits != 4) return false;
      break;
    default:  // bit fields: the 16-bit layouts only
      if (bits != 16) return false;
      break;
  }
  if (offset >= size) return false;
  const u8* src = d + offset;
  const u64 dataBytes = size - offset;
  const bool rle = compression == 1 || compression == 2;
  if (rle) {
    // Run-length data has no fixed size to compare with, so the pixel count is bounded by the
    // amount of data instead.
    if (u64(width) * height > kRleFreePixels + kRlePixelsPerByte * dataBytes) return false;
  } else if (PaddedRow(width, bits) * height > dataBytes) {
    // Once this test has passed, each padded row lies inside the file, so the uncompressed loops
    // below read without further bounds checks.
    return false;
  }
  // Memory is requested only after the claimed size has been held against the data. Returns of
  // false after this point leave rows partly filled, and the callers discard them.
  u8** rows = allocate(width, height, topDown);
  if (!rows) return false;
  // Picture row of file row i.
  auto target = [&](u32 i) { return rows[topDown ? i : height - 1 - i]; };

  // Palette: indices the file does not define read as four zero bytes.
  u8 palette[256][4];
  std::memset(palette, 0, sizeof palette);
  if (bits <= 8) {
    u64 colours = U32(d + 46);
    const u64 most = u64(1) << bits;
    // A count of 0, or one too large for the bit depth, means a full palette: a 4-bit file then
    // has 16 entries and must hold at least 54 + 64 = 118 bytes.
    if (colours == 0 || colours > most) colours = most;
    if (kHeaderBytes + colours * 4 > size) return false;
    for (u64 i = 0; i < colours; ++i) {
      const u8* e = d + kHeaderBytes + i * 4;
      palette[i][0] = e[0];
      palette[i][1] = e[1];
      palette[i][2] = e[2];
      // The file's fourth palette byte is ignored and defined colours become opaque. Entries past
      // the count keep alpha 0.
      palette[i][3] = 255;
    }
  }

  if (rle) {
    // One index byte a pixel; what the data never reaches stays index 0.
    std::unique_ptr<u8[]> indices(new (std::nothrow) u8[width]);
    if (!indices) return false;
    // The read position carries on from row to row; each row starts where the previous row's end
    // marker left it.
    const u8* p = src;
    // Declared outside the row loop so that, once set, the remaining rows skip the data and are
    // still written with palette entry 0.
    bool endOfBitmap = false;
    for (u32 row = 0; row < height; ++row) {
      std::memset(indices.get(), 0, width);
      u32 x = 0;
      while (!endOfBitmap) {
        // A row ends at a marker, not when it is full, so the last row needs one too. With width 3
        // in RLE8, the bytes 3, 5, 0, 1 decode, while 3, 5 alone fail here.
        if (m_end - p < 2) return false;
        const u32 count = p[0], value = p[1];
        p += 2;
        if (count > 0) {
          // Pixels that run past the row's width are dropped. In RLE4 the two halves of the value
          // alternate: count 5 with value 0x12 gives 1, 2, 1, 2, 1.
          for (u32 k = 0; k < count && x < width; ++k, ++x)
            indices[x] = compression == 1 ? u8(value) : u8((k & 1) ? (value & 15) : (value >> 4));
          continue;
        }
        if (value == 0) break;
        if (value == 1) {
          endOfBitmap = true;
          break;
        }
        if (value == 2) return false;  // deltas are not read
        // A value of 3 or more announces that many literal pixels. Five RLE4 pixels take (5 + 1) /
        // 2 = 3 bytes, plus the padding byte below.
        const u64 bytes = compression == 1 ? value : (value + 1) / 2;
        if (u64(m_end - p) < bytes) return false;
        for (u32 k = 0; k < value; ++k) {
          const u8 index = compression == 1 ? p[k] : u8((k & 1) ? (p[k / 2] & 15) : (p[k / 2] >> 4));
          if (x < width) indices[x++] = index;
        }
        p += bytes;
        // Literal blocks are padded to an even length. Without this skip, the next count and value
        // would be read one byte out of step.
        if (bytes & 1) {
          if (p == m_end) return false;
          ++p;
        }
      }
      u8* dst = target(row);
      // The palette has 256 entries, so no index byte can reach outside it, even one beyond the
      // colours the file defines.
      for (u32 i = 0; i < width; ++i) std::memcpy(dst + i * 4, palette[indices[i]], 4);
    }
    return true;
  }

  u32 words[256];
  // The same palette as whole words, so the 8-bit loop stores each pixel at once. Copying the
  // bytes keeps their order in memory on either kind of host.
  std::memcpy(words, palette, sizeof words);
  const u64 rowBytes = PaddedRow(width, bits);
  for (u32 row = 0; row < height; ++row) {
    const u8* s = src + rowBytes * row;
    u8* dst = target(row);
    switch (bits) {
      case 1:
        // The highest bit is the leftmost pixel: pixel 10 is in byte 1, shifted down by 7 - 2 = 5.
        for (u32 i = 0; i < width; ++i) std::memcpy(dst + i * 4, palette[(s[i >> 3] >> (7 - (i & 7))) & 1], 4);
        break;
      case 4:
        // The high half of a byte is the left pixel of the pair.
        for (u32 i = 0; i < width; ++i) std::memcpy(dst + i * 4, palette[(i & 1) ? (s[i >> 1] & 15) : (s[i >> 1] >> 4)], 4);
        break;
      case 8: {
        u32* d32 = reinterpret_cast<u32*>(dst);
        for (u32 i = 0; i < width; ++i) d32[i] = words[s[i]];
        break;
      }
      case 16: {
        bool rgb565 = false;
        // Bit-field files store their masks right after the 54 header bytes, green at 58, so 62
        // bytes are needed. A green mask of 0x3E0 means five bits a channel; other values are read
        // as 5-6-5. Without masks the layout is 5-5-5.
        if (compression == 3) {
          if (size < 62) return false;
          rgb565 = U32(d + 58) != 0x3E0;
        }
        for (u32 i = 0; i < width; ++i) {
          const u32 v = U16(s + i * 2);
          u8* px = dst + i * 4;
          // The shift leaves the low bits zero, so full intensity 31 becomes 248 rather than 255;
          // a six-bit green of 63 becomes 252.
          px[0] = u8((v & 31) << 3);
          if (rgb565) {
            px[1] = u8(((v >> 5) & 63) << 2);
            px[2] = u8(((v >> 11) & 31) << 3);
          } else {
            px[1] = u8(((v >> 5) & 31) << 3);
            px[2] = u8(((v >> 10) & 31) << 3);
          }
          px[3] = 255;
        }
        break;
      }
      case 24: {
        // Four bytes read for each pixel but the last, which the row holds.
        u32* d32 = reinterpret_cast<u32*>(dst);
        u32 i = 0;
        for (; i + 1 < width; ++i) {
          u32 v;
          std::memcpy(&v, s + i * 3, 4);
          // On a little-endian host the fourth byte read, the next pixel's blue, lands in the top
          // eight bits, where the OR replaces it with opaque alpha.
          d32[i] = v | 0xFF000000u;
        }
        // Read byte by byte, because a four-byte load could pass the end of the file: at width 4
        // the row is exactly 12 bytes, and the last pixel starts at byte 9.
        d32[i] = u32(s[i * 3]) | (u32(s[i * 3 + 1]) << 8) | (u32(s[i * 3 + 2]) << 16) | 0xFF000000u;
        break;
      }
      default:  // 32
        // The fourth byte is taken as alpha exactly as stored, even when it is 0.
        std::memcpy(dst, s, u64(width) * 4);
        break;
    }
  }
  return true;
}

namespace {

// The fast buffer's codes: four channels packed, in RGBA or BGRA order.
constexpr u32 kLayoutFourChannels = 1;
constexpr u32 kOrderRGBA = 1;
constexpr u32 kOrderBGRA = 6;
// Foreign pixels of three and of four samples.
constexpr i32 kKindThreeSamples = 2;
constexpr i32 kKindFourSamples = 3;

}  // namespace

// Pixels reach `fast` in one of three ways: decoded by DecodeRows, attached as the file's own
// memory, or imported with a copy. All three meet at the final ConvertFormat, and a failure on the
// way returns null.
CMvFrameBuffer* CMvBMPFileIO::Read(Tinctor::CMvHeapBuffer& data, void*, const SRenderQuality* quality,
                                   bool keepFileChannelOrder) {
  const u8* d = data.GetData();
  const u64 size = data.GetUsed();
  if (!CanReadBytes(d, size)) return nullptr;
  const i32 widthField = I32(d + 18), heightField = I32(d + 22);
  if (widthField <= 0 || heightField == 0 || heightField == INT32_MIN) return nullptr;
  const u32 width = u32(widthField);
  const u32 height = u32(heightField < 0 ? -heightField : heightField);
  const bool bottomUp = heightField > 0;  // the buffer keeps the file's row order
  const u32 bits = U16(d + 28);
  const u32 compression = U32(d + 30);
  const u64 offset = U32(d + 10);
  const u32 depth = u32(SRenderQuality::ChooseOutputDepth(quality, SRenderQuality::kDepth8));
  const u32 order = keepFileChannelOrder ? kOrderBGRA : kOrderRGBA;
  // The limit counts four 8-bit channels whatever the output depth: 32768 x 32768 needs 4294967296
  // bytes, one more than allowed.
  if (u64(width) * height * 4 > kMaxDecodedBytes) return nullptr;

  CMvFastFrameBuffer fast;
  // A 24- or 32-bit file with a compression code also comes here, and DecodeRows refuses it.
  if ((bits != 24 && bits != 32) || compression != 0) {
    // Palette, 16-bit and run-length images: decoded into 8-bit BGRA rows.
    std::unique_ptr<u8*[]> table;
    auto allocate = [&](u32 w, u32 h, bool) -> u8** {
      if (!fast.Describe(w, h, false, fastfb::kDepth8, kLayoutFourChannels, kOrderBGRA, bottomUp, false) ||
          !fast.Allocate())
        return nullptr;
      table.reset(new (std::nothrow) u8*[h]);
      if (!table) return nullptr;
      // Picture row y is stored at row h - 1 - y of a bottom-up buffer.
      u8* base = fast.GetPlaneData(0);
      for (u32 y = 0; y < h; ++y) table[y] = base + u64(bottomUp ? h - 1 - y : y) * fast.GetLineStride();
      return table.get();
    };
    const bool ok = DecodeRows(d, size, allocate);
    m_end = nullptr;
    if (!ok) return nullptr;
  } else {
    if (offset >= size) return nullptr;
    auto* shared = dynamic_cast<Tinctor::CMvSharedBuffer*>(&data);
    // Attaching needs a shared buffer, pixels at a multiple of 32, four-byte pixels, rows that are
    // a multiple of 64 bytes and a file that holds them all. Anything else is copied below.
    const bool zeroCopy = shared && offset % 32 == 0 && bits == 32 && width % 16 == 0 &&
                          u64(width) * 4 * height <= size - offset;
    bool attached = false;
    if (zeroCopy && fast.Describe(width, height, false, fastfb::kDepth8, kLayoutFourChannels, kOrderBGRA, bottomUp,
                                  false)) {
      // The file's own memory becomes the plane: its data start moves to the
      // pixels, and back when the plane is not taken.
      const u64 lead = shared->GetDataOffset();
      shared->MoveDataStart(lead + offset);
      attached = fast.AttachBuffers(shared, nullptr, nullptr, nullptr);
      // Both the data start and the description are undone, so the copying path begins afresh. It
      // reads through `d`, which was fetched before the move.
      if (!attached) {
        shared->MoveDataStart(lead);
        fast.Reset();
      }
    }
    if (!attached) {
      const u64 stride = bits == 32 ? u64(width) * 4 : PaddedRow(width, 24);
      // The rows the file holds, no more: an ordinary file ends at its last row.
      if (stride > 0xFFFFFFFFull || stride * height > size - offset) return nullptr;
      // Described in the requested depth and order straight away, unlike the other two paths,
      // which hold 8-bit blue-first pixels until the conversion at the end.
      if (!fast.Describe(width, height, false, depth, kLayoutFourChannels, order, bottomUp, false) ||
          !fast.Allocate())
        return nullptr;
      CMvFastFrameBuffer::SForeignImage image;
      image.kind = bits == 32 ? kKindFourSamples : kKindThreeSamples;
      image.depth = fastfb::kDepth8;
      image.channelOrder = kOrderBGRA;
      image.rows = d + offset;
      image.stride = u32(stride);
      if (!fast.ImportFromMemory(image)) return nullptr;
    }
  }
  if (!fast.ConvertFormat(depth, kLayoutFourChannels, order, false)) return nullptr;
  return fast.ToComplexFrameBuffer(true);
}

bool CMvBMPFileIO::Write(CMvFile& file, const CMvFrameBuffer& buffer, CMvStorage* options) {
  const bool strip = options && options->GetBool(CMvString("StripAlpha"), false);
  // Missing options count as not stripping, so alpha is dropped only on request or when the buffer
  // has none.
  const u32 type = (buffer.HasAlpha() && !strip) ? kFrameTypeRGBA : kFrameTypeRGB;
  const SFrameBufferFormat target(type, kPrecision8, kChannelOrderBGR, false, false);
  // Simple buffers are converted through a wrapper over their memory, which
  // only reads it.
  const Tinctor::CMvComplexFrameBuffer* complex = dynamic_cast<const Tinctor::CMvComplexFrameBuffer*>(&buffer);
  std::unique_ptr<Tinctor::CMvComplexFrameBuffer> wrapper;
  // The wrapper is held outside this block because `complex` points to it until the conversion
  // below is done.
  if (!complex) {
    wrapper.reset(new (std::nothrow) Tinctor::CMvComplexFrameBuffer(const_cast<CMvFrameBuffer&>(buffer)));
    if (!wrapper) return false;
    complex = wrapper.get();
  }
  std::unique_ptr<Tinctor::CMvComplexFrameBuffer> converted(complex->CopyConverted(target));
  if (!converted || !converted->GetConstData()) return false;
  const u32 width = converted->GetWidth(), height = converted->GetHeight();
  const u32 bits = type == kFrameTypeRGBA ? 32 : 24;
  // Rounds up to a multiple of 4: five 24-bit pixels take 15 bytes, stored as 16.
  const u64 rowBytes = ((u64(bits / 8) * width + 3) & ~u64(3));
  const u64 imageBytes = rowBytes * height;
  // The pixels are written as one block, so the converted rows must already have the file's padded
  // length. The other limits keep the sides positive as signed numbers and the file size within 32
  // bits.
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF || imageBytes + kPixelOffset > 0xFFFFFFFFull ||
      converted->GetLineStride() != rowBytes)
    return false;
  u8 header[kPixelOffset];
  FillHeader(header, width, height, bits, imageBytes);
  // A short write counts as failure, and the pixels are not attempted after an incomplete header.
  // WriteFile then deletes the temporary file.
  return file.Write(header, sizeof header) == sizeof header &&
         file.Write(converted->GetConstData(), imageBytes) == imageBytes;
}

// ---- writing bitmaps

bool CMvBMPFileIO::WritePixels(const CMvString& path, const u8* const* rows, u32 width, u32 height,
                               u32 bytesPerPixel, bool swapRedBlue, bool stripAlpha) {
  if (!rows || width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
      (bytesPerPixel != 3 && bytesPerPixel != 4))
    return false;
  // Three-byte sources give a 24-bit file whatever stripAlpha says.
  const u32 outBytes = (bytesPerPixel == 4 && !stripAlpha) ? 4 : 3;
  const u64 rowBytes = (u64(outBytes) * width + 3) & ~u64(3);
  const u64 imageBytes = rowBytes * height;
  if (imageBytes + kPixelOffset > 0xFFFFFFFFull) return false;

  u8 header[kPixelOffset];
  FillHeader(header, width, height, outBytes * 8, imageBytes);

  std::unique_ptr<u8[]> line(new (std::nothrow) u8[rowBytes]);
  if (!line) return false;
  // One line buffer serves every row. The loop writes only pixel bytes, so the padding cleared
  // here stays zero throughout.
  std::memset(line.get(), 0, rowBytes);

  return WriteBeside(path, [&](CMvFile& file) {
    bool ok = file.Write(header, sizeof header) == sizeof header;
    // Rows bottom to top, blue first.
    for (u32 r = height; ok && r-- > 0;) {
      const u8* s = rows[r];
      u8* o = line.get();
      // Source and output advance by their own pixel sizes, which is how stripping alpha turns
      // four bytes into three.
      for (u32 x = 0; x < width; ++x, s += bytesPerPixel, o += outBytes) {
        o[0] = swapRedBlue ? s[2] : s[0];
        o[1] = s[1];
        o[2] = swapRedBlue ? s[0] : s[2];
        if (outBytes == 4) o[3] = s[3];
      }
      ok = file.Write(line.get(), rowBytes) == rowBytes;
    }
    return ok;
  });
}

// ---- TGA

bool CMvBMPFileIO::DecodeTGA(const u8* d, u64 size, SMvDecodedImage& out) {
  out = SMvDecodedImage();
  if (!d || size < 18) return false;
  const u32 idLength = d[0];
  const u32 mapType = d[1];
  const u32 type = d[2];
  const u32 depth = d[16];
  const u32 descriptor = d[17];
  // Only type 2, uncompressed true colour, is accepted. Descriptor bit 0x10 marks rows stored
  // right to left, which are refused rather than mirrored.
  if (type != 2 || (depth != 24 && depth != 32) || (descriptor & 0x10)) return false;
  // The identifier and any colour map stand between the header and the pixels.
  u64 offset = 18 + u64(idLength);
  // The colour map is skipped, not used. Entry sizes round up to whole bytes: 256 entries of 15
  // bits take 512.
  if (mapType == 1) offset += u64(U16(d + 5)) * ((u64(d[7]) + 7) / 8);
  else if (mapType != 0) return false;
  const u32 width = U16(d + 12), height = U16(d + 14);
  const u32 bpp = depth / 8;
  const u64 rowBytes = u64(width) * bpp;
  // The offset is tested before the subtraction, which would otherwise wrap to a huge value. TGA
  // rows have no padding.
  if (width == 0 || height == 0 || offset > size || rowBytes * height > size - offset) return false;
  // A picture within the format's 16-bit sides can still be too large: Allocate refuses more than
  // kMaxDecodedBytes.
  if (!out.Allocate(width, height, bpp)) return false;
  // Bit 0x20 means the top row comes first; without it, file row 0 goes to the bottom of the
  // picture.
  const bool topLeft = (descriptor & 0x20) != 0;
  out.fileTopToBottom = topLeft;
  for (u32 i = 0; i < height; ++i)
    std::memcpy(out.Row(topLeft ? i : height - 1 - i), d + offset + rowBytes * i, rowBytes);
  return true;
}

bool CMvBMPFileIO::ReadTGA(CMvFrameBuffer& target, const char* path) {
  SMvDecodedImage img;
  if (!ReadTGA(img, path)) return false;
  // The target is touched only after the whole file has decoded, so an unreadable file leaves it
  // as it was.
  if (!target.Allocate(img.width, img.height, img.bytesPerPixel, false, 0)) return false;
  u8** rows = target.GetRows();
  // Each copy below is img.stride bytes long, so a target with smaller pixels would be overrun.
  if (!rows || target.GetBytesPerPixel() != img.bytesPerPixel) return false;
  for (u32 y = 0; y < img.height; ++y) std::memcpy(rows[y], img.Row(y), img.stride);
  target.SetChannelOrderFlag(kChannelOrderBGR);
  return true;
}

bool CMvBMPFileIO::ReadTGA(SMvDecodedImage& out, const char* path) {
  // Emptied first, so a null path or a file that does not open also leaves no earlier picture
  // behind.
  out = SMvDecodedImage();
  CMvFile file;
  if (!path || !file.Open(CMvString(path), 0, 0, false)) return false;
  const u64 size = file.GetSize();
  // 18 + 255 + 65535 x 4 + 65535 x 65535 x 4 bytes is the largest file read.
  if (size < 18 || size > 0x400000000ull) return false;
  // The size limit of 17179869184 bytes lies just above the sum in the comment, 17179607313.
  std::unique_ptr<u8[]> bytes(new (std::nothrow) u8[size]);
  if (!bytes || !file.ReadAll(bytes.get(), size)) return false;
  return DecodeTGA(bytes.get(), size, out);
}
