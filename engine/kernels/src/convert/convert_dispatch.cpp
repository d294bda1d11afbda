// Preference orders of the conversion pointers, and the callers' rows over
// this file's own copies of the groups.
#include <emmintrin.h>

#include "tinctor/kernels/convert.h"

namespace Tinctor {

// Chooses conversion kernels by CPU flag and wraps some of them as row functions that accept any
// pixel count. A wrapper works out how many leading pixels meet the kernel's block size and, where
// it checks them, alignment needs. The scalar code then takes over at the matching offset in both
// buffers. Where that leading part is zero the scalar path does the whole row, so a missing
// feature or a misaligned buffer costs speed, not correctness.
ConvertFloatRowFn SelectConvertFloatToRgba8(const std::uint8_t* f) {
  return f[kCpuSSE41] ? &ConvertFloatToRgba8_SSE41 : &ConvertFloatToRgba8_SSE2;
}
ConvertFloatRowFn SelectConvertFloatToRgb8(const std::uint8_t* f) {
  if (f[kCpuSSE41]) return &ConvertFloatToRgb8_SSE41;
  if (f[kCpuSSSE3]) return &ConvertFloatToRgb8_SSSE3;
  return &ConvertFloatToRgb8_SSE2;
}
ConvertFloatRowFn SelectConvertFloatToRgbWord10BE(const std::uint8_t* f) {
  return f[kCpuSSSE3] ? &ConvertFloatToRgbWord10BE_SSSE3 : &ConvertFloatToRgbWord10BE_SSE2;
}
ConvertFloatRowFn SelectConvertFloatToRgbaStream10(const std::uint8_t* f) {
  return f[kCpuSSE41] ? &ConvertFloatToRgbaStream10_SSE41 : &ConvertFloatToRgbaStream10_SSE2;
}
// Has an SSSE3 step that the selector without BE lacks.
ConvertFloatRowFn SelectConvertFloatToRgbaStream10BE(const std::uint8_t* f) {
  if (f[kCpuSSE41]) return &ConvertFloatToRgbaStream10BE_SSE41;
  if (f[kCpuSSSE3]) return &ConvertFloatToRgbaStream10BE_SSSE3;
  return &ConvertFloatToRgbaStream10BE_SSE2;
}
ConvertRowFn SelectConvert10BitPackedBETo8Bit(const std::uint8_t* f) {
  return f[kCpuSSSE3] ? &Convert10BitPackedBETo8Bit_SSSE3 : &Convert10BitPackedBETo8Bit_SSE2;
}
ConvertRowFn SelectConvert10BitPackedBETo8BitInOrder(const std::uint8_t* f) {
  return f[kCpuSSSE3] ? &Convert10BitPackedBETo8BitInOrder_SSSE3 : &Convert10BitPackedBETo8BitInOrder_SSE2;
}
ShadeAlphaColumnFn SelectShadeAlphaColumn(const std::uint8_t* f) {
  return f[kCpuSSE41] ? &ShadeAlphaColumn_SSE41 : &ShadeAlphaColumn_SSE2;
}

namespace {

// One tag serves both groups, since they are instantiations of different templates.
struct RowTag {};
using Group = ResolveFrameBufferConversion<RowTag>;
using Shade = ResolveShadeAlphaColumn<RowTag>;

bool Aligned(const void* p, std::uintptr_t a) { return reinterpret_cast<std::uintptr_t>(p) % a == 0; }

// Whole blocks through the kernel when both rows are aligned as it needs,
// the rest (or a misaligned row) by the reference; then the store fence.
void FloatRow(ConvertFloatRowFn kernel, ConvertFloatRowFn reference, std::uint8_t* dst, const float* src,
              std::uint32_t count, std::uintptr_t dstAlign, std::uint32_t outBytes) {
  std::uint32_t bulk = 0;
  // bulk stays 0 when either row is misaligned, and the reference then starts at pixel 0.
  if (Aligned(dst, dstAlign) && Aligned(src, 16)) bulk = count & ~3u;
  if (bulk) kernel(dst, src, bulk);
  // src counts floats, four per pixel, while dst counts bytes: with 3 output bytes and 10 pixels,
  // bulk is 8 and the tail starts at dst + 24 and src + 32.
  reference(dst + outBytes * bulk, src + 4 * bulk, count - bulk);
  // Orders earlier stores, including non-temporal ones, before any that follow.
  _mm_sfence();
}

}  // namespace

void ConvertFloatRowToRgba8(std::uint8_t* dst, const float* src, std::uint32_t count) {
  FloatRow(Group::FloatToRgba8::Bind(), &ConvertFloatToRgba8_Reference, dst, src, count, 16, 4);
}

void ConvertFloatRowToRgb8(std::uint8_t* dst, const float* src, std::uint32_t count) {
  FloatRow(Group::FloatToRgb8::Bind(), &ConvertFloatToRgb8_Reference, dst, src, count, 4, 3);
}

void ConvertFloatRowToRgbWord10(std::uint8_t* dst, const float* src, std::uint32_t count) {
  // Names the SSE2 kernel directly, so no CPU flag is consulted.
  FloatRow(&ConvertFloatToRgbWord10_SSE2, &ConvertFloatToRgbWord10_Reference, dst, src, count, 16, 4);
}

void SwapRgb24Row(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count) {
  // The kernel writes one byte past its blocks: keep at least one pixel after.
  std::uint32_t bulk = 0;
  // The count - 1 leaves at least one pixel: 60 gives 59 / 30 * 30 = 30, and 61 gives 60.
  if (GetCpuState().effectiveFeatures[0][kCpuSSSE3] && count > 30) bulk = (count - 1) / 30 * 30;
  if (bulk) SwapRgb24_SSSE3(dst, src, bulk);
  for (std::uint32_t i = bulk; i < count; ++i) {
    // Reading all three bytes before writing lets this loop run in place.
    const std::uint8_t a = src[3 * i], b = src[3 * i + 1], c = src[3 * i + 2];
    dst[3 * i] = c;
    dst[3 * i + 1] = b;
    dst[3 * i + 2] = a;
  }
}

void Narrow16Rgb16To8RgbaRow(std::uint8_t* dst, const std::uint16_t* src, std::uint32_t count, bool swapRB) {
  std::uint32_t bulk = 0;
  // Needs the flag and a 16-byte aligned dst; src alignment is not tested.
  if (GetCpuState().effectiveFeatures[0][kCpuSSSE3] && Aligned(dst, 16)) bulk = count & ~7u;
  if (bulk) Narrow16Rgb16To8Rgba_SSSE3(dst, src, bulk, swapRB ? 32 : 0);
  // src points to 16-bit samples, so 3 * bulk skips whole pixels. The swap argument must match the
  // kernel call, or channel order would change mid-row.
  Narrow16Rgb16To8Rgba_Reference(dst + 4 * bulk, src + 3 * bulk, count - bulk, swapRB ? 32 : 0);
  _mm_sfence();
}

void ShadeAlphaColumnRows(std::uint32_t* pixels, std::uint32_t colour, std::uint32_t count, std::int32_t strideBytes) {
  const std::uint32_t bulk = count & ~3u;
  if (bulk) Shade::ShadeAlphaColumn::Call(pixels, colour, bulk, strideBytes);
  // The stride is in bytes, hence the byte pointer. The signed cast keeps negative strides
  // working: bulk 4 and stride -256 step back 1024 bytes, whereas unsigned arithmetic would wrap
  // to a huge offset.
  auto* rest = reinterpret_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(bulk) * strideBytes;
  ShadeAlphaColumn_Reference(reinterpret_cast<std::uint32_t*>(rest), colour, count - bulk, strideBytes);
}

}  // namespace Tinctor
