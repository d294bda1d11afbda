// Row routines of the converters and the simple frame buffer.
#include <cstring>

#include "PixelLayout.h"
#include "tinctor/frame/MvFrameBufferConverter.h"
#include "tinctor/kernels/byteorder.h"
#include "tinctor/kernels/convert.h"
#include "tinctor/kernels/cpu_features.h"
#include "tinctor/kernels/memory.h"

using namespace mvpix;

namespace {
// Copies and rearranges single rows: red/blue swaps, byte swaps, 10-bit unpacking and changes
// between three and four bytes per pixel. Where the CPU flags allow, the 8-bit swaps give the bulk
// of a row to a vector kernel and finish the tail in a scalar loop. Lengths are bytes in
// CopyRowBytes and pixels or samples elsewhere, and callers must supply rows large enough for
// them. Loop direction and reading a pixel before writing it let several routines work in place.
bool HasSsse3() { return Tinctor::GetCpuState().effectiveFeatures[0][Tinctor::kCpuSSSE3] != 0; }
}  // namespace

void CopyRowBytes(void* dst, const void* src, u64 bytes) {
  if (!bytes || dst == src) return;
  const bool avx2 = Tinctor::GetCpuState().effectiveFeatures[0][Tinctor::kCpuAVX2] != 0;
  (avx2 ? Tinctor::CopyBlock_AVX : Tinctor::CopyBlock_SSE2)(dst, src, bytes);
}

void SwapRedBlueRgb24Row(u8* dst, u32 dstOrder, const u8* src, u32 srcOrder, u32 count) {
  // Orders count as equal when both are zero or both are not. Equal orders need just a copy, or
  // nothing at all in place.
  if ((dstOrder == 0) == (srcOrder == 0)) {
    if (dst != src) CopyRowBytes(dst, src, u64(count) * 3);
    return;
  }
  u32 done = 0;
  if (HasSsse3() && count > 30) {
    // Subtracting one leaves 1 to 30 pixels for the scalar loop: 60 pixels send 30 to the kernel,
    // 61 send 60.
    done = (count - 1) / 30 * 30;
    Tinctor::SwapRgb24_SSSE3(dst, src, done);
  }
  for (u32 i = done; i < count; ++i) {
    // All three bytes are read before any is written, so dst may equal src.
    u8 r = src[3 * i], g = src[3 * i + 1], b = src[3 * i + 2];
    dst[3 * i] = b;
    dst[3 * i + 1] = g;
    dst[3 * i + 2] = r;
  }
}

void SwapRedBlueRgba32Row(u8* dst, u32 dstOrder, const u8* src, u32 srcOrder, u32 count) {
  if ((dstOrder == 0) == (srcOrder == 0)) {
    if (dst != src) CopyRowBytes(dst, src, u64(count) * 4);
    return;
  }
  u32 done = 0;
  // OR-ing the two addresses tests both for 16-byte alignment at once; unaligned rows go entirely
  // through the scalar loop.
  if (HasSsse3() && count > 15 && ((reinterpret_cast<uintptr_t>(dst) | reinterpret_cast<uintptr_t>(src)) & 15) == 0) {
    // Whole groups of 16 pixels: a count of 35 gives 32 here and 3 to the loop.
    done = count / 16 * 16;
    Tinctor::SwapRgb24Padded_SSSE3(dst, src, done);
  }
  for (u32 i = done; i < count; ++i) {
    u8 r = src[4 * i], g = src[4 * i + 1], b = src[4 * i + 2], a = src[4 * i + 3];
    dst[4 * i] = b;
    dst[4 * i + 1] = g;
    dst[4 * i + 2] = r;
    dst[4 * i + 3] = a;
  }
}

void SwapRedBlueFloatRow(float* dst, u32 dstOrder, const float* src, u32 srcOrder, u32 count, u32 channels) {
  // Any channel count other than 4 is treated as 3.
  const u32 n = channels == 4 ? 4 : 3;
  if ((dstOrder == 0) == (srcOrder == 0)) {
    if (dst != src) CopyRowBytes(dst, src, u64(count) * n * 4);
    return;
  }
  for (u32 i = 0; i < count; ++i) {
    const float* s = src + u64(i) * n;
    float* d = dst + u64(i) * n;
    float r = s[0], g = s[1], b = s[2];
    d[0] = b;
    d[1] = g;
    d[2] = r;
    if (n == 4) d[3] = s[3];
  }
}

void SwapBytes16Row(u16* data, u32 count) { Tinctor::SwapByteOrder16(data, data, count); }
void SwapBytes16Row(u16* dst, const u16* src, u32 count) { Tinctor::SwapByteOrder16(dst, src, count); }
void SwapBytes32Row(u32* data, u32 count) { Tinctor::SwapByteOrder32(data, data, count); }
void SwapBytes32Row(u32* dst, const u32* src, u32 count) { Tinctor::SwapByteOrder32(dst, src, count); }

namespace {
void Unpack(const u32* words, u8* dst, u32 count, bool be, bool reversed) {
  for (u32 i = 0; i < count; ++i) {
    u32 w = Load32(reinterpret_cast<const u8*>(words + i), be);
    // Keeps the top 8 of each field's 10 bits: 1023 becomes 255 and 512 becomes 128.
    u8 f[3] = {u8(GetField(w, 0) >> 2), u8(GetField(w, 1) >> 2), u8(GetField(w, 2) >> 2)};
    dst[3 * i] = reversed ? f[2] : f[0];
    dst[3 * i + 1] = f[1];
    dst[3 * i + 2] = reversed ? f[0] : f[2];
  }
}
}  // namespace

void Unpack10BitRowTo8Bit(const u32* words, u8* dst, u32 count) { Unpack(words, dst, count, false, false); }
void Unpack10BitRowTo8BitReversed(const u32* words, u8* dst, u32 count) { Unpack(words, dst, count, false, true); }
void Unpack10BitBERowTo8Bit(const u32* words, u8* dst, u32 count) { Unpack(words, dst, count, true, false); }
void Unpack10BitBERowTo8BitReversed(const u32* words, u8* dst, u32 count) { Unpack(words, dst, count, true, true); }

void ExpandRgbRowToRgba(u32* dst, const u8* src, u32 count, u8 alpha) {
  // Runs from the last pixel so that a row can be widened in place: pixel i lands at byte 4i, past
  // the unread source bytes, which end at 3i.
  for (u32 i = count; i-- > 0;) {
    const u8* s = src + 3 * u64(i);
    u8 px[4] = {s[0], s[1], s[2], alpha};
    std::memcpy(dst + i, px, 4);
  }
}

void ExpandRgbRowToRgbaReversed(u32* dst, const u8* src, u32 count, u8 alpha) {
  for (u32 i = count; i-- > 0;) {
    u8 px[4] = {src[3 * i + 2], src[3 * i + 1], src[3 * i], alpha};
    std::memcpy(dst + i, px, 4);
  }
}

void PackRgbaRowToRgb(u8* dst, const u8* src, u32 count) {
  // Runs forwards so that a row can be narrowed in place, as StripAlpha does: the write at 3i
  // never reaches the next unread pixel at 4i + 4.
  for (u32 i = 0; i < count; ++i) {
    u8 r = src[4 * i], g = src[4 * i + 1], b = src[4 * i + 2];
    dst[3 * i] = r;
    dst[3 * i + 1] = g;
    dst[3 * i + 2] = b;
  }
}

void PackRgbaRowToRgbReversed(u8* dst, const u8* src, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    u8 r = src[4 * i], g = src[4 * i + 1], b = src[4 * i + 2];
    dst[3 * i] = b;
    dst[3 * i + 1] = g;
    dst[3 * i + 2] = r;
  }
}
