// The pixel kernels of the variant list: compositing, resampling, masked
// row blends and frame-buffer conversions.
#include "tinctor/kernels/blend_bgra8.h"
#include "tinctor/kernels/convert.h"
#include "tinctor/kernels/masked_blend.h"
#include "tinctor/kernels/registry.h"
#include "tinctor/kernels/resample.h"

#include "registry_entries.h"

namespace Tinctor {

// Returns the table of pixel kernel variants, which KernelVariants() appends to the memory
// kernels. A row ties a name and a family to the CPU feature mask that CanRun tests, and holds the
// type-erased variant next to the type-erased reference for the same operation. The pairing
// matters: FMA variants point at a fused reference, and MaskedDifference uses a float reference
// for SSE2 and SSSE3 but an integer one for SSE4.1, AVX2 and XOP. A family can hold several
// operations, such as Plain, Alpha and InverseAlpha in MaskedBlendRow, so the family alone does
// not identify the result.
std::span<const SKernelVariant> PixelKernelVariants() {
  using namespace registry_entries;
  // SSE4.1 forms that also shuffle bytes (pshufb) or, for the scanline
  // resampler, duplicate with SSE3's movddup; read from their disassembly.
  constexpr std::uint32_t kSse41Ssse3 = kSse41 | kSsse3;
  // A combined mask makes CanRun demand both features, so a row is refused when either is absent.
  // Only ResampleScanline_SSE41 uses this one. SSE4.1 rows without the extra instructions keep
  // plain kSse41, so a kernel that starts using pshufb or movddup needs its row's mask changed
  // too.
  constexpr std::uint32_t kSse41Sse3 = kSse41 | FeatureBit(kCpuSSE3);
  // Built on first use (the entries hold casts).
  static const SKernelVariant kVariants[] = {
    {"DrawCoverageMask_SSE2", KernelFamily::DrawCoverageMask, kSse2, 1, Erase(&DrawCoverageMask_SSE2), Erase(&DrawCoverageMask_Reference)},
    {"DrawCoverageMask_SSSE3", KernelFamily::DrawCoverageMask, kSsse3, 1, Erase(&DrawCoverageMask_SSSE3), Erase(&DrawCoverageMask_Reference)},
    {"DrawCoverageMask_SSE41", KernelFamily::DrawCoverageMask, kSse41Ssse3, 1, Erase(&DrawCoverageMask_SSE41), Erase(&DrawCoverageMask_Reference)},
    {"PremultiplyAlpha_SSE2", KernelFamily::PremultiplyAlpha, kSse2, 16, Erase(&PremultiplyAlpha_SSE2), Erase(&PremultiplyAlpha_Reference)},
    {"OverPremultiplied_SSE2", KernelFamily::OverPremultiplied, kSse2, 1, Erase(&OverPremultiplied_SSE2), Erase(&OverPremultiplied_Reference)},
    {"OverPremultipliedDoubled_SSE2", KernelFamily::OverPremultipliedDoubled, kSse2, 1, Erase(&OverPremultipliedDoubled_SSE2), Erase(&OverPremultipliedDoubled_Reference)},
    {"PremultiplyAlpha_SSSE3", KernelFamily::PremultiplyAlpha, kSsse3, 16, Erase(&PremultiplyAlpha_SSSE3), Erase(&PremultiplyAlpha_Reference)},
    {"OverPremultiplied_SSSE3", KernelFamily::OverPremultiplied, kSsse3, 1, Erase(&OverPremultiplied_SSSE3), Erase(&OverPremultiplied_Reference)},
    {"OverPremultipliedDoubled_SSSE3", KernelFamily::OverPremultipliedDoubled, kSsse3, 1, Erase(&OverPremultipliedDoubled_SSSE3), Erase(&OverPremultipliedDoubled_Reference)},
    {"OverConstantColor_SSE2", KernelFamily::OverConstantColor, kSse2, 1, Erase(&OverConstantColor_SSE2), Erase(&OverConstantColor_Reference)},
    {"OverWithOpacity_SSE2", KernelFamily::OverWithOpacity, kSse2, 1, Erase(&OverWithOpacity_SSE2), Erase(&OverWithOpacity_Reference)},
    {"OverWithOpacityDoubled_SSE2", KernelFamily::OverWithOpacityDoubled, kSse2, 1, Erase(&OverWithOpacityDoubled_SSE2), Erase(&OverWithOpacityDoubled_Reference)},
    {"OverConstantColor_SSE41", KernelFamily::OverConstantColor, kSse41Ssse3, 1, Erase(&OverConstantColor_SSE41), Erase(&OverConstantColor_Reference)},
    {"OverWithOpacity_SSE41", KernelFamily::OverWithOpacity, kSse41Ssse3, 1, Erase(&OverWithOpacity_SSE41), Erase(&OverWithOpacity_Reference)},
    {"OverWithOpacityDoubled_SSE41", KernelFamily::OverWithOpacityDoubled, kSse41Ssse3, 1, Erase(&OverWithOpacityDoubled_SSE41), Erase(&OverWithOpacityDoubled_Reference)},
    {"MaskedDifference_SSE2", KernelFamily::MaskedDifference, kSse2, 1, Erase(&MaskedDifference_SSE2), Erase(&MaskedDifference_ReferenceFloat)},
    {"MaskedDifference_SSSE3", KernelFamily::MaskedDifference, kSsse3, 1, Erase(&MaskedDifference_SSSE3), Erase(&MaskedDifference_ReferenceFloat)},
    {"MaskedDifference_SSE41", KernelFamily::MaskedDifference, kSse41, 1, Erase(&MaskedDifference_SSE41), Erase(&MaskedDifference_ReferenceInt)},
    {"MaskedDifference_AVX2", KernelFamily::MaskedDifference, kAvx2, 1, Erase(&MaskedDifference_AVX2), Erase(&MaskedDifference_ReferenceInt)},
    {"MaskedDifference_XOP", KernelFamily::MaskedDifference, kXop, 1, Erase(&MaskedDifference_XOP), Erase(&MaskedDifference_ReferenceInt)},
    {"ResampleScanline_SSE2", KernelFamily::ResampleScanline, kSse2, 16, Erase(&ResampleScanline_SSE2), Erase(&ResampleScanline_Reference)},
    {"ResampleScanline_SSE41", KernelFamily::ResampleScanline, kSse41Sse3, 16, Erase(&ResampleScanline_SSE41), Erase(&ResampleScanline_Reference)},
    {"ResampleScanline_AVX", KernelFamily::ResampleScanline, kAvx, 16, Erase(&ResampleScanline_AVX), Erase(&ResampleScanline_Reference)},
    {"ResampleScanline_AVX_FMA4", KernelFamily::ResampleScanline, kFma4, 16, Erase(&ResampleScanline_AVX_FMA4), Erase(&ResampleScanline_ReferenceFused)},
    {"ResampleScanline_AVX2_FMA3", KernelFamily::ResampleScanline, kAvx2Fma, 16, Erase(&ResampleScanline_AVX2_FMA3), Erase(&ResampleScanline_ReferenceFused)},
    {"MaskedBlendRow_Plain_SSE2", KernelFamily::MaskedBlendRow, kSse2, 16, Erase(&MaskedBlendRow_Plain_SSE2), Erase(&MaskedBlendRow_Plain_Reference)},
    {"MaskedBlendRow_Plain_SSE41", KernelFamily::MaskedBlendRow, kSse41, 16, Erase(&MaskedBlendRow_Plain_SSE41), Erase(&MaskedBlendRow_Plain_Reference)},
    {"MaskedBlendRow_Plain_AVX", KernelFamily::MaskedBlendRow, kAvx, 32, Erase(&MaskedBlendRow_Plain_AVX), Erase(&MaskedBlendRow_Plain_Reference)},
    {"MaskedBlendRow_Plain_AVX_FMA4", KernelFamily::MaskedBlendRow, kFma4, 32, Erase(&MaskedBlendRow_Plain_AVX_FMA4), Erase(&MaskedBlendRow_Plain_ReferenceFused)},
    {"MaskedBlendRow_Plain_AVX2_FMA3", KernelFamily::MaskedBlendRow, kAvx2Fma, 32, Erase(&MaskedBlendRow_Plain_AVX2_FMA3), Erase(&MaskedBlendRow_Plain_ReferenceFused)},
    {"MaskedBlendRow_PlainMask_SSE2", KernelFamily::MaskedBlendRowMasked, kSse2, 16, Erase(&MaskedBlendRow_PlainMask_SSE2), Erase(&MaskedBlendRow_PlainMask_Reference)},
    {"MaskedBlendRow_PlainMask_SSE41", KernelFamily::MaskedBlendRowMasked, kSse41, 16, Erase(&MaskedBlendRow_PlainMask_SSE41), Erase(&MaskedBlendRow_PlainMask_Reference)},
    {"MaskedBlendRow_PlainMask_AVX", KernelFamily::MaskedBlendRowMasked, kAvx, 32, Erase(&MaskedBlendRow_PlainMask_AVX), Erase(&MaskedBlendRow_PlainMask_Reference)},
    {"MaskedBlendRow_PlainMask_AVX_FMA4", KernelFamily::MaskedBlendRowMasked, kFma4, 32, Erase(&MaskedBlendRow_PlainMask_AVX_FMA4), Erase(&MaskedBlendRow_PlainMask_ReferenceFused)},
    {"MaskedBlendRow_PlainMask_AVX2_FMA3", KernelFamily::MaskedBlendRowMasked, kAvx2Fma, 32, Erase(&MaskedBlendRow_PlainMask_AVX2_FMA3), Erase(&MaskedBlendRow_PlainMask_ReferenceFused)},
    {"MaskedBlendRow_PlainInvertedMask_SSE2", KernelFamily::MaskedBlendRowMasked, kSse2, 16, Erase(&MaskedBlendRow_PlainInvertedMask_SSE2), Erase(&MaskedBlendRow_PlainInvertedMask_Reference)},
    {"MaskedBlendRow_PlainInvertedMask_SSE41", KernelFamily::MaskedBlendRowMasked, kSse41, 16, Erase(&MaskedBlendRow_PlainInvertedMask_SSE41), Erase(&MaskedBlendRow_PlainInvertedMask_Reference)},
    {"MaskedBlendRow_PlainInvertedMask_AVX", KernelFamily::MaskedBlendRowMasked, kAvx, 32, Erase(&MaskedBlendRow_PlainInvertedMask_AVX), Erase(&MaskedBlendRow_PlainInvertedMask_Reference)},
    {"MaskedBlendRow_PlainInvertedMask_AVX_FMA4", KernelFamily::MaskedBlendRowMasked, kFma4, 32, Erase(&MaskedBlendRow_PlainInvertedMask_AVX_FMA4), Erase(&MaskedBlendRow_PlainInvertedMask_ReferenceFused)},
    {"MaskedBlendRow_PlainInvertedMask_AVX2_FMA3", KernelFamily::MaskedBlendRowMasked, kAvx2Fma, 32, Erase(&MaskedBlendRow_PlainInvertedMask_AVX2_FMA3), Erase(&MaskedBlendRow_PlainInvertedMask_ReferenceFused)},
    {"MaskedBlendRow_Alpha_SSE2", KernelFamily::MaskedBlendRow, kSse2, 16, Erase(&MaskedBlendRow_Alpha_SSE2), Erase(&MaskedBlendRow_Alpha_Reference)},
    {"MaskedBlendRow_Alpha_SSE41", KernelFamily::MaskedBlendRow, kSse41, 16, Erase(&MaskedBlendRow_Alpha_SSE41), Erase(&MaskedBlendRow_Alpha_Reference)},
    {"MaskedBlendRow_Alpha_AVX", KernelFamily::MaskedBlendRow, kAvx, 32, Erase(&MaskedBlendRow_Alpha_AVX), Erase(&MaskedBlendRow_Alpha_Reference)},
    {"MaskedBlendRow_Alpha_AVX_FMA4", KernelFamily::MaskedBlendRow, kFma4, 32, Erase(&MaskedBlendRow_Alpha_AVX_FMA4), Erase(&MaskedBlendRow_Alpha_ReferenceFused)},
    {"MaskedBlendRow_Alpha_AVX2_FMA3", KernelFamily::MaskedBlendRow, kAvx2Fma, 32, Erase(&MaskedBlendRow_Alpha_AVX2_FMA3), Erase(&MaskedBlendRow_Alpha_ReferenceFused)},
    {"MaskedBlendRow_InverseAlpha_SSE2", KernelFamily::MaskedBlendRow, kSse2, 16, Erase(&MaskedBlendRow_InverseAlpha_SSE2), Erase(&MaskedBlendRow_InverseAlpha_Reference)},
    {"MaskedBlendRow_InverseAlpha_SSE41", KernelFamily::MaskedBlendRow, kSse41, 16, Erase(&MaskedBlendRow_InverseAlpha_SSE41), Erase(&MaskedBlendRow_InverseAlpha_Reference)},
    {"MaskedBlendRow_InverseAlpha_AVX", KernelFamily::MaskedBlendRow, kAvx, 32, Erase(&MaskedBlendRow_InverseAlpha_AVX), Erase(&MaskedBlendRow_InverseAlpha_Reference)},
    {"MaskedBlendRow_InverseAlpha_AVX_FMA4", KernelFamily::MaskedBlendRow, kFma4, 32, Erase(&MaskedBlendRow_InverseAlpha_AVX_FMA4), Erase(&MaskedBlendRow_InverseAlpha_ReferenceFused)},
    {"MaskedBlendRow_InverseAlpha_AVX2_FMA3", KernelFamily::MaskedBlendRow, kAvx2Fma, 32, Erase(&MaskedBlendRow_InverseAlpha_AVX2_FMA3), Erase(&MaskedBlendRow_InverseAlpha_ReferenceFused)},
    {"MaskedBlendRow_AlphaMask_SSE2", KernelFamily::MaskedBlendRowMasked, kSse2, 16, Erase(&MaskedBlendRow_AlphaMask_SSE2), Erase(&MaskedBlendRow_AlphaMask_Reference)},
    {"MaskedBlendRow_AlphaMask_SSE41", KernelFamily::MaskedBlendRowMasked, kSse41, 16, Erase(&MaskedBlendRow_AlphaMask_SSE41), Erase(&MaskedBlendRow_AlphaMask_Reference)},
    {"MaskedBlendRow_AlphaMask_FMA3", KernelFamily::MaskedBlendRowMasked, kFma, 16, Erase(&MaskedBlendRow_AlphaMask_FMA3), Erase(&MaskedBlendRow_AlphaMask_ReferenceFused)},
    {"MaskedBlendRow_AlphaMask_FMA4", KernelFamily::MaskedBlendRowMasked, kFma4, 16, Erase(&MaskedBlendRow_AlphaMask_FMA4), Erase(&MaskedBlendRow_AlphaMask_ReferenceFused)},
    {"MaskedBlendRow_InverseAlphaMask_SSE2", KernelFamily::MaskedBlendRowMasked, kSse2, 16, Erase(&MaskedBlendRow_InverseAlphaMask_SSE2), Erase(&MaskedBlendRow_InverseAlphaMask_Reference)},
    {"MaskedBlendRow_InverseAlphaMask_SSE41", KernelFamily::MaskedBlendRowMasked, kSse41, 16, Erase(&MaskedBlendRow_InverseAlphaMask_SSE41), Erase(&MaskedBlendRow_InverseAlphaMask_Reference)},
    {"MaskedBlendRow_InverseAlphaMask_FMA3", KernelFamily::MaskedBlendRowMasked, kFma, 16, Erase(&MaskedBlendRow_InverseAlphaMask_FMA3), Erase(&MaskedBlendRow_InverseAlphaMask_ReferenceFused)},
    {"MaskedBlendRow_InverseAlphaMask_FMA4", KernelFamily::MaskedBlendRowMasked, kFma4, 16, Erase(&MaskedBlendRow_InverseAlphaMask_FMA4), Erase(&MaskedBlendRow_InverseAlphaMask_ReferenceFused)},
    {"MaskedBlendRow_AlphaInvertedMask_SSE2", KernelFamily::MaskedBlendRowMasked, kSse2, 16, Erase(&MaskedBlendRow_AlphaInvertedMask_SSE2), Erase(&MaskedBlendRow_AlphaInvertedMask_Reference)},
    {"MaskedBlendRow_AlphaInvertedMask_SSE41", KernelFamily::MaskedBlendRowMasked, kSse41, 16, Erase(&MaskedBlendRow_AlphaInvertedMask_SSE41), Erase(&MaskedBlendRow_AlphaInvertedMask_Reference)},
    {"MaskedBlendRow_AlphaInvertedMask_FMA3", KernelFamily::MaskedBlendRowMasked, kFma, 16, Erase(&MaskedBlendRow_AlphaInvertedMask_FMA3), Erase(&MaskedBlendRow_AlphaInvertedMask_ReferenceFused)},
    {"MaskedBlendRow_AlphaInvertedMask_FMA4", KernelFamily::MaskedBlendRowMasked, kFma4, 16, Erase(&MaskedBlendRow_AlphaInvertedMask_FMA4), Erase(&MaskedBlendRow_AlphaInvertedMask_ReferenceFused)},
    {"MaskedBlendRow_InverseAlphaInvertedMask_SSE2", KernelFamily::MaskedBlendRowMasked, kSse2, 16, Erase(&MaskedBlendRow_InverseAlphaInvertedMask_SSE2), Erase(&MaskedBlendRow_InverseAlphaInvertedMask_Reference)},
    {"MaskedBlendRow_InverseAlphaInvertedMask_SSE41", KernelFamily::MaskedBlendRowMasked, kSse41, 16, Erase(&MaskedBlendRow_InverseAlphaInvertedMask_SSE41), Erase(&MaskedBlendRow_InverseAlphaInvertedMask_Reference)},
    {"MaskedBlendRow_InverseAlphaInvertedMask_FMA3", KernelFamily::MaskedBlendRowMasked, kFma, 16, Erase(&MaskedBlendRow_InverseAlphaInvertedMask_FMA3), Erase(&MaskedBlendRow_InverseAlphaInvertedMask_ReferenceFused)},
    {"MaskedBlendRow_InverseAlphaInvertedMask_FMA4", KernelFamily::MaskedBlendRowMasked, kFma4, 16, Erase(&MaskedBlendRow_InverseAlphaInvertedMask_FMA4), Erase(&MaskedBlendRow_InverseAlphaInvertedMask_ReferenceFused)},
    {"SetAlphaOne8", KernelFamily::SetAlphaOne8, kSse2, 4, Erase(&SetAlphaOne8), Erase(&SetAlphaOne8_Reference)},
    {"SwapRgb24_SSSE3", KernelFamily::SwapRgb24, kSsse3, 1, Erase(&SwapRgb24_SSSE3), Erase(&SwapRgb24_Reference)},
    {"SwapRgb24Padded_SSSE3", KernelFamily::SwapRgb24Padded, kSsse3, 16, Erase(&SwapRgb24Padded_SSSE3), Erase(&SwapRgb24Padded_Reference)},
    {"Convert10BitPackedTo8BitInOrder_SSE2", KernelFamily::Convert10BitPacked, kSse2, 16, Erase(&Convert10BitPackedTo8BitInOrder_SSE2), Erase(&Convert10BitPackedTo8BitInOrder_Reference)},
    {"Convert10BitPackedTo8Bit_SSE2", KernelFamily::Convert10BitPacked, kSse2, 16, Erase(&Convert10BitPackedTo8Bit_SSE2), Erase(&Convert10BitPackedTo8Bit_Reference)},
    {"Convert10BitPackedBETo8BitInOrder_SSE2", KernelFamily::Convert10BitPacked, kSse2, 16, Erase(&Convert10BitPackedBETo8BitInOrder_SSE2), Erase(&Convert10BitPackedBETo8BitInOrder_Reference)},
    {"Convert10BitPackedBETo8Bit_SSE2", KernelFamily::Convert10BitPacked, kSse2, 16, Erase(&Convert10BitPackedBETo8Bit_SSE2), Erase(&Convert10BitPackedBETo8Bit_Reference)},
    {"Convert10BitPackedBETo8BitInOrder_SSSE3", KernelFamily::Convert10BitPacked, kSsse3, 16, Erase(&Convert10BitPackedBETo8BitInOrder_SSSE3), Erase(&Convert10BitPackedBETo8BitInOrder_Reference)},
    {"Convert10BitPackedBETo8Bit_SSSE3", KernelFamily::Convert10BitPacked, kSsse3, 16, Erase(&Convert10BitPackedBETo8Bit_SSSE3), Erase(&Convert10BitPackedBETo8Bit_Reference)},
    {"Narrow16Rgb16To8Rgba_SSSE3", KernelFamily::Narrow16Rgb16To8Rgba, kSsse3, 16, Erase(&Narrow16Rgb16To8Rgba_SSSE3), Erase(&Narrow16Rgb16To8Rgba_Reference)},
    {"Narrow16To8_SSE2", KernelFamily::Narrow16To8, kSse2, 16, Erase(&Narrow16To8_SSE2), Erase(&Narrow16To8_Reference)},
    {"Narrow16To8Swap_SSE2", KernelFamily::Narrow16To8, kSse2, 16, Erase(&Narrow16To8Swap_SSE2), Erase(&Narrow16To8Swap_Reference)},
    {"Narrow16To8Mono_SSE2", KernelFamily::Narrow16To8Mono, kSse2, 16, Erase(&Narrow16To8Mono_SSE2), Erase(&Narrow16To8Mono_Reference)},
    {"SwapRbFloat4_SSE2", KernelFamily::SwapRbFloat4, kSse2, 16, Erase(&SwapRbFloat4_SSE2), Erase(&SwapRbFloat4_Reference)},
    {"ConvertFloatToRgba8_SSE41", KernelFamily::ConvertFloatToRgba8, kSse41, 16, Erase(&ConvertFloatToRgba8_SSE41), Erase(&ConvertFloatToRgba8_Reference)},
    {"ConvertFloatToRgba8_SSE2", KernelFamily::ConvertFloatToRgba8, kSse2, 16, Erase(&ConvertFloatToRgba8_SSE2), Erase(&ConvertFloatToRgba8_Reference)},
    {"ConvertFloatToRgb8_SSE41", KernelFamily::ConvertFloatToRgb8, kSse41, 4, Erase(&ConvertFloatToRgb8_SSE41), Erase(&ConvertFloatToRgb8_Reference)},
    {"ConvertFloatToRgb8_SSSE3", KernelFamily::ConvertFloatToRgb8, kSsse3, 4, Erase(&ConvertFloatToRgb8_SSSE3), Erase(&ConvertFloatToRgb8_Reference)},
    {"ConvertFloatToRgb8_SSE2", KernelFamily::ConvertFloatToRgb8, kSse2, 4, Erase(&ConvertFloatToRgb8_SSE2), Erase(&ConvertFloatToRgb8_Reference)},
    {"ConvertFloatToRgbWord10_SSE2", KernelFamily::ConvertFloatToRgbWord10, kSse2, 16, Erase(&ConvertFloatToRgbWord10_SSE2), Erase(&ConvertFloatToRgbWord10_Reference)},
    {"ConvertFloatToRgbWord10BE_SSE2", KernelFamily::ConvertFloatToRgbWord10, kSse2, 16, Erase(&ConvertFloatToRgbWord10BE_SSE2), Erase(&ConvertFloatToRgbWord10BE_Reference)},
    {"ConvertFloatToRgbWord10BE_SSSE3", KernelFamily::ConvertFloatToRgbWord10, kSsse3, 16, Erase(&ConvertFloatToRgbWord10BE_SSSE3), Erase(&ConvertFloatToRgbWord10BE_Reference)},
    {"ConvertFloatToRgbaStream10_SSE2", KernelFamily::ConvertFloatToRgbaStream10, kSse2, 16, Erase(&ConvertFloatToRgbaStream10_SSE2), Erase(&ConvertFloatToRgbaStream10_Reference)},
    {"ConvertFloatToRgbaStream10_SSE41", KernelFamily::ConvertFloatToRgbaStream10, kSse41, 16, Erase(&ConvertFloatToRgbaStream10_SSE41), Erase(&ConvertFloatToRgbaStream10_Reference)},
    {"ConvertFloatToRgbaStream10BE_SSE2", KernelFamily::ConvertFloatToRgbaStream10, kSse2, 16, Erase(&ConvertFloatToRgbaStream10BE_SSE2), Erase(&ConvertFloatToRgbaStream10BE_Reference)},
    {"ConvertFloatToRgbaStream10BE_SSSE3", KernelFamily::ConvertFloatToRgbaStream10, kSsse3, 16, Erase(&ConvertFloatToRgbaStream10BE_SSSE3), Erase(&ConvertFloatToRgbaStream10BE_Reference)},
    {"ConvertFloatToRgbaStream10BE_SSE41", KernelFamily::ConvertFloatToRgbaStream10, kSse41Ssse3, 16, Erase(&ConvertFloatToRgbaStream10BE_SSE41), Erase(&ConvertFloatToRgbaStream10BE_Reference)},
    {"ShadeAlphaColumn_SSE2", KernelFamily::ShadeAlphaColumn, kSse2, 1, Erase(&ShadeAlphaColumn_SSE2), Erase(&ShadeAlphaColumn_Reference)},
    {"ShadeAlphaColumn_SSE41", KernelFamily::ShadeAlphaColumn, kSse41Ssse3, 1, Erase(&ShadeAlphaColumn_SSE41), Erase(&ShadeAlphaColumn_Reference)},
  };
  // The length comes from the array itself, so an added row is counted without further edits. The
  // span only points at the rows, which is valid after return because kVariants is static; a plain
  // local array would leave it dangling. Rows are not sorted by instruction set:
  // ConvertFloatToRgba8 lists SSE4.1 before SSE2, while DrawCoverageMask starts with SSE2, so
  // position says nothing about which variant is the more advanced.
  return {kVariants, sizeof kVariants / sizeof kVariants[0]};
}

}  // namespace Tinctor
