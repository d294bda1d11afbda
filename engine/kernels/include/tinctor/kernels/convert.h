// Row kernels of the frame-buffer converters and of the simple frame
// buffer's shading: whole blocks only, each loop at least once.
#pragma once

#include <cstdint>

#include "tinctor/kernels/lazy_kernel.h"

namespace Tinctor {

using ConvertRowFn = void (*)(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count);
using Narrow16Fn = void (*)(std::uint8_t* dst, const std::uint16_t* src, std::uint32_t count);
using Narrow16Rgb16Fn = void (*)(std::uint8_t* dst, const std::uint16_t* src, std::uint32_t count,
                                 std::uint32_t maskOffset);
using SwapRbFloat4Fn = void (*)(float* dst, const float* src, std::uint32_t count);
using ConvertFloatRowFn = void (*)(std::uint8_t* dst, const float* src, std::uint32_t count);
using ShadeAlphaColumnFn = void (*)(std::uint32_t* pixels, std::uint32_t colour, std::uint32_t count,
                                    std::int32_t strideBytes);

// Counts are pixels (samples for the mono narrowing). References take any
// count and alignment and write exactly what the variants write.

// 3-byte pixels, bytes 0 and 2 exchanged; 30 pixels a step. The variant also
// copies the byte after the last block unchanged (callers keep one pixel
// after it), and so does the reference.
void SwapRgb24_SSSE3(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count);
void SwapRgb24_Reference(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count);
// 4-byte pixels, bytes 0 and 2 exchanged; 16 pixels a step; src 16-byte aligned.
void SwapRgb24Padded_SSSE3(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count);
void SwapRgb24Padded_Reference(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count);

// 10-bit RGB words (fields at bits 31-22, 21-12, 11-2) to 8-bit RGBA, byte =
// field >> 2, alpha 255; 8 pixels a step, both rows 16-byte aligned. InOrder:
// field 0 in byte 0; otherwise field 2 in byte 0. BE: byte-reversed words.
void Convert10BitPackedTo8BitInOrder_SSE2(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count);
void Convert10BitPackedTo8Bit_SSE2(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count);
void Convert10BitPackedBETo8BitInOrder_SSE2(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count);
void Convert10BitPackedBETo8BitInOrder_SSSE3(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count);
void Convert10BitPackedBETo8Bit_SSE2(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count);
void Convert10BitPackedBETo8Bit_SSSE3(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count);
void Convert10BitPackedTo8BitInOrder_Reference(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count);
void Convert10BitPackedTo8Bit_Reference(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count);
void Convert10BitPackedBETo8BitInOrder_Reference(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count);
void Convert10BitPackedBETo8Bit_Reference(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count);

// Narrowing to high bytes; destinations 16-byte aligned (streaming stores),
// sources any alignment. Rgb16: 8 pixels a step, maskOffset 0 keeps the
// channel order, 32 exchanges channels 0 and 2 (any other value counts as
// 32), alpha 255. Narrow16To8: 16 RGBA pixels a step; Swap exchanges samples
// 0 and 2; Mono: 32 samples a step.
void Narrow16Rgb16To8Rgba_SSSE3(std::uint8_t* dst, const std::uint16_t* src, std::uint32_t count,
                                std::uint32_t maskOffset);
void Narrow16Rgb16To8Rgba_Reference(std::uint8_t* dst, const std::uint16_t* src, std::uint32_t count,
                                    std::uint32_t maskOffset);
void Narrow16To8_SSE2(std::uint8_t* dst, const std::uint16_t* src, std::uint32_t count);
void Narrow16To8Swap_SSE2(std::uint8_t* dst, const std::uint16_t* src, std::uint32_t count);
void Narrow16To8Mono_SSE2(std::uint8_t* dst, const std::uint16_t* src, std::uint32_t count);
void Narrow16To8_Reference(std::uint8_t* dst, const std::uint16_t* src, std::uint32_t count);
void Narrow16To8Swap_Reference(std::uint8_t* dst, const std::uint16_t* src, std::uint32_t count);
void Narrow16To8Mono_Reference(std::uint8_t* dst, const std::uint16_t* src, std::uint32_t count);

// Float RGBA, elements 0 and 2 exchanged; 4 pixels a step, 16-byte aligned.
void SwapRbFloat4_SSE2(float* dst, const float* src, std::uint32_t count);
void SwapRbFloat4_Reference(float* dst, const float* src, std::uint32_t count);

// Float RGBA (16-byte aligned) to integers, rounded to nearest, ties to even
// (the caller's default rounding mode); NaN gives 0. Streaming stores: the
// caller ends with a store fence. Rgba8: min(x, 1) x 255 saturated, 4 pixels
// to 16 bytes (dst 16-byte aligned). Rgb8: the same values without alpha, 4
// pixels to exactly 12 bytes (dst 4-byte aligned). Word10: x limited to
// [0, 1], x 1023, channels at bits 31-22, 21-12, 11-2, 4 pixels to 16 bytes.
// Stream10: samples R0 G0 B0, A0 R1 G1, B1 A1 R2, G2 B2 A2 in four such
// words, 3 pixels to 16 bytes. BE: the words byte-reversed.
void ConvertFloatToRgba8_SSE41(std::uint8_t* dst, const float* src, std::uint32_t count);
void ConvertFloatToRgba8_SSE2(std::uint8_t* dst, const float* src, std::uint32_t count);
void ConvertFloatToRgb8_SSE41(std::uint8_t* dst, const float* src, std::uint32_t count);
void ConvertFloatToRgb8_SSSE3(std::uint8_t* dst, const float* src, std::uint32_t count);
void ConvertFloatToRgb8_SSE2(std::uint8_t* dst, const float* src, std::uint32_t count);
void ConvertFloatToRgbWord10_SSE2(std::uint8_t* dst, const float* src, std::uint32_t count);
void ConvertFloatToRgbWord10BE_SSE2(std::uint8_t* dst, const float* src, std::uint32_t count);
void ConvertFloatToRgbWord10BE_SSSE3(std::uint8_t* dst, const float* src, std::uint32_t count);
void ConvertFloatToRgbaStream10_SSE2(std::uint8_t* dst, const float* src, std::uint32_t count);
void ConvertFloatToRgbaStream10_SSE41(std::uint8_t* dst, const float* src, std::uint32_t count);
void ConvertFloatToRgbaStream10BE_SSE2(std::uint8_t* dst, const float* src, std::uint32_t count);
void ConvertFloatToRgbaStream10BE_SSSE3(std::uint8_t* dst, const float* src, std::uint32_t count);
void ConvertFloatToRgbaStream10BE_SSE41(std::uint8_t* dst, const float* src, std::uint32_t count);
void ConvertFloatToRgba8_Reference(std::uint8_t* dst, const float* src, std::uint32_t count);
void ConvertFloatToRgb8_Reference(std::uint8_t* dst, const float* src, std::uint32_t count);
void ConvertFloatToRgbWord10_Reference(std::uint8_t* dst, const float* src, std::uint32_t count);
void ConvertFloatToRgbWord10BE_Reference(std::uint8_t* dst, const float* src, std::uint32_t count);
void ConvertFloatToRgbaStream10_Reference(std::uint8_t* dst, const float* src, std::uint32_t count);
void ConvertFloatToRgbaStream10BE_Reference(std::uint8_t* dst, const float* src, std::uint32_t count);

// One pixel in each of count rows, 4 rows a step: byte i becomes
// (byte x (256 - A) + Ci x 256) >> 8 in 16-bit lanes; stride may be negative.
void ShadeAlphaColumn_SSE2(std::uint32_t* pixels, std::uint32_t colour, std::uint32_t count, std::int32_t strideBytes);
void ShadeAlphaColumn_SSE41(std::uint32_t* pixels, std::uint32_t colour, std::uint32_t count, std::int32_t strideBytes);
void ShadeAlphaColumn_Reference(std::uint32_t* pixels, std::uint32_t colour, std::uint32_t count,
                                std::int32_t strideBytes);

// Preference orders, first present wins.
ConvertFloatRowFn SelectConvertFloatToRgba8(const std::uint8_t* f);     // "SSE4.1" > SSE2
ConvertFloatRowFn SelectConvertFloatToRgb8(const std::uint8_t* f);      // "SSE4.1" > "SSSE3" > SSE2
ConvertFloatRowFn SelectConvertFloatToRgbWord10BE(const std::uint8_t* f);     // "SSSE3" > SSE2
ConvertFloatRowFn SelectConvertFloatToRgbaStream10(const std::uint8_t* f);    // "SSE4.1" > SSE2
ConvertFloatRowFn SelectConvertFloatToRgbaStream10BE(const std::uint8_t* f);  // "SSE4.1" > "SSSE3" > SSE2
ConvertRowFn SelectConvert10BitPackedBETo8Bit(const std::uint8_t* f);         // "SSSE3" > SSE2
ConvertRowFn SelectConvert10BitPackedBETo8BitInOrder(const std::uint8_t* f);  // "SSSE3" > SSE2
ShadeAlphaColumnFn SelectShadeAlphaColumn(const std::uint8_t* f);             // "SSE4.1" > SSE2

// The converters' group of lazy pointers (one copy per user file). The float
// to 8-bit RGBA conversion is bound here too, so that no processor without
// SSE4.1 ever runs the SSE4.1 form.
template <class Tag>
struct ResolveFrameBufferConversion {
  using FloatToRgba8 = LazyKernel<ResolveFrameBufferConversion, ConvertFloatRowFn, &SelectConvertFloatToRgba8>;
  using FloatToRgb8 = LazyKernel<ResolveFrameBufferConversion, ConvertFloatRowFn, &SelectConvertFloatToRgb8>;
  using FloatToRgbWord10BE =
      LazyKernel<ResolveFrameBufferConversion, ConvertFloatRowFn, &SelectConvertFloatToRgbWord10BE>;
  using FloatToRgbaStream10 =
      LazyKernel<ResolveFrameBufferConversion, ConvertFloatRowFn, &SelectConvertFloatToRgbaStream10>;
  using FloatToRgbaStream10BE =
      LazyKernel<ResolveFrameBufferConversion, ConvertFloatRowFn, &SelectConvertFloatToRgbaStream10BE>;
  using Word10BETo8Bit = LazyKernel<ResolveFrameBufferConversion, ConvertRowFn, &SelectConvert10BitPackedBETo8Bit>;
  using Word10BETo8BitInOrder =
      LazyKernel<ResolveFrameBufferConversion, ConvertRowFn, &SelectConvert10BitPackedBETo8BitInOrder>;
};

// The simple frame buffer's shading pointer.
template <class Tag>
struct ResolveShadeAlphaColumn {
  using ShadeAlphaColumn = LazyKernel<ResolveShadeAlphaColumn, ShadeAlphaColumnFn, &SelectShadeAlphaColumn>;
};

// Callers' rows over this library's own pointers: any count; the kernel for
// whole blocks where the alignment allows, the reference for the rest. The
// float rows end with the store fence.
void ConvertFloatRowToRgba8(std::uint8_t* dst, const float* src, std::uint32_t count);
void ConvertFloatRowToRgb8(std::uint8_t* dst, const float* src, std::uint32_t count);
void ConvertFloatRowToRgbWord10(std::uint8_t* dst, const float* src, std::uint32_t count);
// The RGB swaps and the 16-bit RGB narrowing make an inline "SSSE3" test.
void SwapRgb24Row(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count);
void Narrow16Rgb16To8RgbaRow(std::uint8_t* dst, const std::uint16_t* src, std::uint32_t count, bool swapRB);
void ShadeAlphaColumnRows(std::uint32_t* pixels, std::uint32_t colour, std::uint32_t count, std::int32_t strideBytes);

}  // namespace Tinctor
