// Pixel access of complex buffers as normalised float RGBA.
#include <cstring>

#include "PixelLayout.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvFrameBufferConverter.h"
#include "tinctor/kernels/byteorder.h"

using namespace mvpix;

namespace Tinctor {

// Converts between stored pixels of any supported precision, byte order and channel order and
// floats in red, green, blue, alpha order. GetPixelFloat and SetPixelFloat handle one pixel
// through the row table, and neither checks coordinates. The span methods take a direct path for
// 32-bit float rows that are not big-endian and otherwise go pixel by pixel. SetPixelFloat writes
// straight into the block, so the image must be unique by then; WriteSpanFloat sees to that unless
// told it is done. The free functions at the end are the row and pixel helpers they build on.
void CMvComplexFrameBuffer::GetPixelFloat(u32 x, u32 y, float out[4]) const {
  const u8* row = rows[y];
  const bool be = format.bigEndian;
  const i32 c = format.GetChannelCount();
  if (c == 3 || c == 4) {
    // Holds the samples in stored order. Alpha starts at 1, so three-channel pixels read as
    // opaque.
    float s[4] = {0, 0, 0, 1.0f};
    switch (format.precision) {
      case kPrecision8: {
        const u8* p = row + u64(x) * c;
        for (i32 i = 0; i < c; ++i) s[i] = p[i] / 255.0f;
        break;
      }
      case kPrecision10:
        if (c == 3) {
          u32 w = Load32(row + u64(x) * 4, be);
          for (u32 i = 0; i < 3; ++i) s[i] = GetField(w, i) / 1023.0f;
        } else {
          // RGBA samples run on without a gap, three to a word, so a pixel can cross words: pixel
          // 2 has samples 8 to 11, the last one of word 2 and all of word 3.
          for (u32 i = 0; i < 4; ++i) s[i] = GetStreamSample(row, 4 * x + i, be) / 1023.0f;
        }
        break;
      case kPrecision10Plus2: {
        u32 w = Load32(row + u64(x) * 4, be);
        for (u32 i = 0; i < 3; ++i) s[i] = GetField(w, i) / 1023.0f;
        // Alpha sits in the two lowest bits and has four levels: 0, 1/3, 2/3 and 1.
        if (c == 4) s[3] = (w & 3) / 3.0f;
        break;
      }
      case kPrecision16Int: {
        const u8* p = row + u64(x) * 2 * c;
        for (i32 i = 0; i < c; ++i) s[i] = Load16(p + 2 * i, be) / 65535.0f;
        break;
      }
      case kPrecision16Float: {
        const u8* p = row + u64(x) * 2 * c;
        for (i32 i = 0; i < c; ++i) s[i] = HalfToFloat(Load16(p + 2 * i, be));
        break;
      }
      case kPrecision32Int: {
        const u8* p = row + u64(x) * 4 * c;
        // Goes through double because a float cannot hold all 32 bits; 0x80000000 becomes 0.5.
        for (i32 i = 0; i < c; ++i) s[i] = float(double(Load32(p + 4 * i, be)) * (1.0 / 4294967296.0));
        break;
      }
      case kPrecision32Float: {
        const u8* p = row + u64(x) * 4 * c;
        for (i32 i = 0; i < c; ++i) s[i] = LoadF(p + 4 * i, be);
        break;
      }
      // Leaves out untouched for an unknown precision, which is why GetPixel8 clears its array
      // first.
      default: return;
    }
    const bool bgr = format.channelOrder == 0;
    out[0] = bgr ? s[2] : s[0];
    out[1] = s[1];
    out[2] = bgr ? s[0] : s[2];
    out[3] = s[3];
    return;
  }
  if (c != 1) return;
  float v;
  switch (format.precision) {
    case kPrecision8: v = row[x] / 255.0f; break;
    case kPrecision10: v = GetStreamSample(row, x, be) / 1023.0f; break;
    case kPrecision10Plus2: v = GetField(Load32(row + u64(x) * 4, be), 0) / 1023.0f; break;
    case kPrecision16Int: v = Load16(row + u64(x) * 2, be) / 65535.0f; break;
    case kPrecision16Float: v = HalfToFloat(Load16(row + u64(x) * 2, be)); break;
    case kPrecision32Int: v = float(double(Load32(row + u64(x) * 4, be)) * (1.0 / 4294967296.0)); break;
    case kPrecision32Float: v = LoadF(row + u64(x) * 4, be); break;
    default: return;
  }
  out[0] = out[1] = out[2] = v;
  out[3] = 1.0f;
}

// May clamp the caller's array in place, so pass a copy if the values are needed afterwards.
void CMvComplexFrameBuffer::SetPixelFloat(u32 x, u32 y, float in[4]) {
  u8* row = rows[y];
  const bool be = format.bigEndian;
  const i32 c = format.GetChannelCount();
  const u32 p = format.precision;
  if (c == 3 || c == 4) {
    // Integer formats need values from 0 to 1, or the scaled samples would overflow their fields.
    // Float formats keep values outside that range.
    if (p != kPrecision16Float && p != kPrecision32Float) ClampRgba(in, 0.0f, 1.0f);
    const bool bgr = format.channelOrder == 0;
    const float s[4] = {bgr ? in[2] : in[0], in[1], bgr ? in[0] : in[2], in[3]};
    switch (p) {
      case kPrecision8: {
        u8* q = row + u64(x) * c;
        for (i32 i = 0; i < c; ++i) q[i] = u8(s[i] * 255.0f);
        break;
      }
      case kPrecision10:
        if (c == 4) {
          for (u32 i = 0; i < 4; ++i) SetStreamSample(row, 4 * x + i, u32(s[i] * 1023.0f + 0.5f), be);
          break;
        }
        // 10-bit RGB uses the same one-word layout as the 10+2 format, with the two lowest bits
        // left zero.
        [[fallthrough]];
      case kPrecision10Plus2: {
        // Fields are placed from the top bit down, ten bits each: pure red gives 1023 << 22, or
        // 0xFFC00000.
        u32 w = (u32(s[0] * 1023.0f + 0.5f) << 22) | (u32(s[1] * 1023.0f + 0.5f) << 12) |
                (u32(s[2] * 1023.0f + 0.5f) << 2);
        if (p == kPrecision10Plus2 && c == 4) w |= u32(s[3] * 3.0f) & 3;
        Store32(row + u64(x) * 4, w, be);
        break;
      }
      case kPrecision16Int: {
        u8* q = row + u64(x) * 2 * c;
        // Adding 0.5 rounds to nearest, and the clamp above keeps the largest result at 65535.
        for (i32 i = 0; i < c; ++i) Store16(q + 2 * i, u16(s[i] * 65535.0f + 0.5f), be);
        break;
      }
      case kPrecision16Float: {
        u8* q = row + u64(x) * 2 * c;
        for (i32 i = 0; i < c; ++i) Store16(q + 2 * i, FloatToHalf(s[i]), be);
        break;
      }
      case kPrecision32Int: {
        u8* q = row + u64(x) * 4 * c;
        for (i32 i = 0; i < c; ++i) Store32(q + 4 * i, Quantize32(s[i]), be);
        break;
      }
      case kPrecision32Float: {
        u8* q = row + u64(x) * 4 * c;
        for (i32 i = 0; i < c; ++i) StoreF(q + 4 * i, s[i], be);
        break;
      }
      default: break;
    }
    return;
  }
  if (c != 1) return;
  switch (p) {
    case kPrecision8: {
      ClampRgba(in, 0.0f, 1.0f);
      // The weights add up to 0.9999, so white gives 254.97; the added 0.5 brings it to 255
      // instead of 254.
      row[x] = u8(0.2989f * in[0] * 255.0f + 0.5866f * in[1] * 255.0f + 0.1144f * in[2] * 255.0f + 0.5f);
      break;
    }
    case kPrecision10: SetStreamSample(row, x, Quantize(LumaOf(in), 1023.0f), be); break;
    // Grey goes into the top field, the one GetPixelFloat reads back as field 0.
    case kPrecision10Plus2: Store32(row + u64(x) * 4, Quantize(LumaOf(in), 1023.0f) << 22, be); break;
    case kPrecision16Int: Store16(row + u64(x) * 2, u16(Quantize(LumaOf(in), 65535.0f)), be); break;
    case kPrecision16Float: Store16(row + u64(x) * 2, FloatToHalf(LumaOf(in)), be); break;
    case kPrecision32Int: Store32(row + u64(x) * 4, Quantize32(LumaOf(in)), be); break;
    case kPrecision32Float: StoreF(row + u64(x) * 4, LumaOf(in), be); break;
    default: break;
  }
}

// Any of the output pointers may be null. Float formats can hold values outside 0 to 1, so the
// clamp has to precede the narrowing to bytes.
void CMvComplexFrameBuffer::GetPixel8(u32 x, u32 y, u8* r, u8* g, u8* b, u8* a) const {
  float v[4] = {0, 0, 0, 0};
  GetPixelFloat(x, y, v);
  ClampRgba(v, 0.0f, 1.0f);
  if (r) *r = u8(v[0] * 255.0f);
  if (g) *g = u8(v[1] * 255.0f);
  if (b) *b = u8(v[2] * 255.0f);
  if (a) *a = u8(v[3] * 255.0f);
}

// Writes four floats per pixel whatever the channel count, so out needs room for 4 * count.
void CMvComplexFrameBuffer::ReadSpanFloat(u32 y, u32 x, u32 count, float* out) const {
  const i32 c = format.GetChannelCount();
  if (format.precision == kPrecision32Float && !format.bigEndian && (c == 1 || c == 3 || c == 4)) {
    const float* src = reinterpret_cast<const float*>(rows[y]) + u64(x) * c;
    if (c == 4) {
      SwapRedBlueFloatRow(out, 1, src, format.channelOrder == 0 ? 0 : 1, count, 4);
    } else if (c == 3) {
      ExpandRgbToRgbaFloat(out, src, count, 1.0f);
      // Works on the expanded row in place, so it has to follow the expansion and step by four
      // channels.
      if (format.channelOrder == 0) SwapRedBlueFloatRow(out, 1, out, 0, count, 4);
    } else {
      for (u32 i = 0; i < count; ++i) FillRgba(out + 4 * i, src[i], 1.0f);
    }
    return;
  }
  for (u32 i = 0; i < count; ++i) GetPixelFloat(x + i, y, out + 4 * i);
}

// Pass alreadyUnique when looping over rows after one GetRows call, as the fallback converter
// does, to skip the sharing check on each row.
void CMvComplexFrameBuffer::WriteSpanFloat(u32 y, u32 x, u32 count, const float* in, bool alreadyUnique) {
  if (!alreadyUnique) MakeUnique();
  const i32 c = format.GetChannelCount();
  if (format.precision == kPrecision32Float && !format.bigEndian && (c == 1 || c == 3 || c == 4)) {
    float* dst = reinterpret_cast<float*>(rows[y]) + u64(x) * c;
    const u32 order = format.channelOrder == 0 ? 0 : 1;
    if (c == 4) {
      SwapRedBlueFloatRow(dst, order, in, 1, count, 4);
    } else if (c == 3) {
      // Moves the floats as plain 32-bit words and drops alpha.
      PackRgbaToRgb32(reinterpret_cast<u32*>(dst), reinterpret_cast<const u32*>(in), count);
      if (order == 0) SwapRedBlueFloatRow(dst, 0, dst, 1, count, 3);
    } else {
      for (u32 i = 0; i < count; ++i) dst[i] = in[4 * i];
    }
    return;
  }
  for (u32 i = 0; i < count; ++i) {
    // SetPixelFloat may clamp its argument, and in is const, so each pixel goes through a copy.
    float v[4] = {in[4 * i], in[4 * i + 1], in[4 * i + 2], in[4 * i + 3]};
    SetPixelFloat(x + i, y, v);
  }
}

}  // namespace Tinctor

void ExpandRgbToRgbaFloat(float* dst, const float* src, u32 count, float alpha) {
  // Runs from the last pixel back so that dst may equal src: pixel 1 writes floats 4 to 7 while
  // pixel 0 still waits unread in 0 to 2. The locals are needed because a pixel can overlap its
  // own source.
  for (u32 i = count; i-- > 0;) {
    float r = src[3 * i], g = src[3 * i + 1], b = src[3 * i + 2];
    dst[4 * i] = r;
    dst[4 * i + 1] = g;
    dst[4 * i + 2] = b;
    dst[4 * i + 3] = alpha;
  }
}

// The 8-bit ones are the converters' row routines.
void ExpandRgbToRgba8(u32* dst, const u8* src, u32 count, u8 alpha) { ExpandRgbRowToRgba(dst, src, count, alpha); }

void PackRgbaToRgb8(u8* dst, const u8* src, u32 count) { PackRgbaRowToRgb(dst, src, count); }

// Runs forward, the reverse of the expansion: the write position 3 * i never passes the read
// position 4 * i, so packing in place works.
void PackRgbaToRgb32(u32* dst, const u32* src, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    u32 r = src[4 * i], g = src[4 * i + 1], b = src[4 * i + 2];
    dst[3 * i] = r;
    dst[3 * i + 1] = g;
    dst[3 * i + 2] = b;
  }
}

void SwapBytes16InPlace(u16* data, u32 count) { Tinctor::SwapByteOrder16(data, data, count); }
void SwapBytes32InPlace(u32* data, u32 count) { Tinctor::SwapByteOrder32(data, data, count); }

void ClampRgba(float v[4], float lo, float hi) {
  // The comparisons are arranged so that NaN fails the first one and becomes lo.
  for (int i = 0; i < 4; ++i) v[i] = v[i] > lo ? (v[i] < hi ? v[i] : hi) : lo;
}

void FillRgba(float v[4], float rgb, float alpha) {
  v[0] = v[1] = v[2] = rgb;
  v[3] = alpha;
}

float LumaOf(const float rgb[3]) { return 0.2989f * rgb[0] + 0.5866f * rgb[1] + 0.1144f * rgb[2]; }

float SwapFloatBytes(float v) {
  u32 b;
  // Copying the bits through an integer avoids breaking the aliasing rules; 1.0, stored as
  // 0x3F800000, becomes 0x0000803F.
  std::memcpy(&b, &v, 4);
  b = __builtin_bswap32(b);
  std::memcpy(&v, &b, 4);
  return v;
}
