// SFrameBufferFormat: sample widths, pitches, equality and the text form.
#include "tinctor/frame/MvFrameBuffer.h"

namespace {

// Derives sample width, pixel size and row pitch from a format's precision and channel count,
// compares formats and renders one as text. Both tables are indexed by the precision code, 0 to 6,
// so their order must follow the precision constants, and users test the range before indexing.
// GetLineStride64 builds on GetBytesPerPixel, which builds on GetBitsPerSample. The stored
// lineStride acts as a lower bound on the computed pitch, and AlignLineStride is what fills it in.
constexpr u32 kBitsBySample[7] = {8, 10, 10, 16, 16, 32, 32};
const char* const kPrecisionNames[7] = {"8 bits",      "10 bits",      "10+2 bits",   "16 bit int",
                                         "16 bit float", "32 bit int", "32 bit float"};

// Works for any non-zero multiple, not just powers of two: 100 rounded to 64 is 163 / 64 * 64 =
// 128.
u32 RoundUp(u32 v, u32 m) { return (v + m - 1) / m * m; }

}  // namespace

u32 SFrameBufferFormat::GetBitsPerSample() const {
  if (precision == kPrecision10Plus2) return 10;
  return precision < 7 ? kBitsBySample[precision] : 0;
}

// Three 10-bit samples share one 4-byte word. Other channel counts at 10 bits have no whole pixel
// size and give 0, so GetLineStride64 counts samples for them instead.
u32 SFrameBufferFormat::GetBytesPerPixel() const {
  if (precision == kPrecision10Plus2) return 4;
  i32 c = GetChannelCount();
  if (precision == kPrecision10) return c == 3 ? 4 : 0;
  if (c <= 0) return 0;
  return (GetBitsPerSample() * u32(c) + 7) / 8;
}

u64 SFrameBufferFormat::GetLineStride64(u32 width) const {
  const i32 c = GetChannelCount();
  u64 natural;
  // Samples run on across pixel borders, three to a word: one channel at width 100 takes 34 words,
  // or 136 bytes.
  if (c != 3 && precision == kPrecision10)
    natural = (u64(c > 0 ? c : 0) * width + 2) / 3 * 4;
  else
    natural = (u64(GetBytesPerPixel()) * width + 3) & ~u64(3);
  // A larger stored pitch is honoured; one too small for the row is ignored.
  return natural > lineStride ? natural : lineStride;
}

// Returns 0 when the pitch does not fit 32 bits.
u32 SFrameBufferFormat::GetLineStride(u32 width) const {
  const u64 s = GetLineStride64(width);
  return s > 0xFFFFFFFFull ? 0 : u32(s);
}

void SFrameBufferFormat::AlignLineStride(u32 width) {
  switch (precision) {
    case kPrecision32Float: lineStride = RoundUp(GetBytesPerPixel() * width, 128); break;
    case kPrecision8:
    case kPrecision16Int:
    case kPrecision16Float: lineStride = RoundUp(GetBytesPerPixel() * width, 64); break;
    // Zero leaves GetLineStride64 with the natural pitch.
    default: lineStride = 0; break;
  }
}

// Fields without meaning for the format are skipped: channel order with one channel, byte order at
// 8 bits. IsIdentical compares those strictly but leaves the line stride out.
bool SFrameBufferFormat::IsEqual(const SFrameBufferFormat& o) const {
  if (type != o.type || precision != o.precision) return false;
  if (GetChannelCount() != 1 && channelOrder != o.channelOrder) return false;
  if (GetBitsPerSample() != 8 && bigEndian != o.bigEndian) return false;
  return topToBottom == o.topToBottom && lineStride == o.lineStride;
}

bool SFrameBufferFormat::IsIdentical(const SFrameBufferFormat& o) const {
  return type == o.type && precision == o.precision && channelOrder == o.channelOrder &&
         bigEndian == o.bigEndian && topToBottom == o.topToBottom;
}

CMvString SFrameBufferFormat::ToText() const {
  CMvString t("Format: Type = ");
  t += type == kFrameTypeRGBA ? "RGBA" : type == kFrameTypeRGB ? "RGB" : type == kFrameTypeIntensity ? "Intensity" : "Invalid";
  t += ", Precision = ";
  t += precision < 7 ? kPrecisionNames[precision] : "Invalid";
  if (type != kFrameTypeIntensity) {
    t += ", Channel order = ";
    t += channelOrder == 0 ? " BGR(A)" : channelOrder == 1 ? " RGB(A)" : channelOrder == kChannelOrderNone ? " None (error)" : " Invalid";
  }
  // Code 0 is 8 bits, where byte order means nothing.
  if (precision != 0) t += bigEndian ? ", Big Endian" : ", Little Endian";
  t += topToBottom ? ", Top to bottom" : ", Bottom to top";
  if (bufferSize) {
    t += ", Buffer size = ";
    t += CMvString::FromUInt64(bufferSize);
  }
  if (lineStride) {
    t += ", Line stride = ";
    t += CMvString::FromUInt(lineStride);
  }
  return t;
}
