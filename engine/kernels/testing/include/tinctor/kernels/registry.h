// Every kernel variant of this library with what it needs to run, so one test
// (and one benchmark) can walk them all against the scalar references.
#pragma once

#include <cstdint>
#include <span>

#include "tinctor/kernels/byteorder.h"
#include "tinctor/kernels/memory.h"

namespace Tinctor {

enum class KernelFamily : std::uint32_t {
  CopyBlock,
  CopyDoubling32,
  FillBlock,
  FillPattern48,
  LerpFloat4,
  MirrorRow32,
  MirrorRow64,
  MirrorRow128,
  SwapShuffle,  // any mask
  SwapBytes16,  // fixed 16-bit swap, mask ignored
  SwapBytes32,  // fixed 32-bit swap, mask ignored
  // 8-bit compositing, resampling, masked row blends, conversions
  // (pixel_registry.cpp).
  DrawCoverageMask,
  PremultiplyAlpha,
  OverPremultiplied,
  OverPremultipliedDoubled,
  OverConstantColor,
  OverWithOpacity,
  OverWithOpacityDoubled,
  MaskedDifference,
  ResampleScanline,
  MaskedBlendRow,        // (dst, other, count, params)
  MaskedBlendRowMasked,  // (dst, other, mask, count, params)
  SetAlphaOne8,
  SwapRgb24,
  SwapRgb24Padded,
  Convert10BitPacked,
  Narrow16Rgb16To8Rgba,
  Narrow16To8,
  Narrow16To8Mono,
  SwapRbFloat4,
  ConvertFloatToRgba8,
  ConvertFloatToRgb8,
  ConvertFloatToRgbWord10,
  ConvertFloatToRgbaStream10,
  ShadeAlphaColumn,
};

struct SKernelVariant {
  const char* name;
  KernelFamily family;
  std::uint32_t requiredFeatures;  // bit i set: CpuFeature i must be present
  std::uint32_t alignment;         // of the buffers the variant needs: 1, 16 or 32
  void (*fn)();                    // cast back by family; see the accessors below
  void (*reference)();

  CopyBlockFn AsCopyBlock() const { return reinterpret_cast<CopyBlockFn>(fn); }
  CopyDoubling32Fn AsCopyDoubling32() const { return reinterpret_cast<CopyDoubling32Fn>(fn); }
  FillBlockFn AsFillBlock() const { return reinterpret_cast<FillBlockFn>(fn); }
  FillPattern48Fn AsFillPattern48() const { return reinterpret_cast<FillPattern48Fn>(fn); }
  LerpFloat4Fn AsLerpFloat4() const { return reinterpret_cast<LerpFloat4Fn>(fn); }
  MirrorRowFn AsMirrorRow() const { return reinterpret_cast<MirrorRowFn>(fn); }
  SwapBytesFn AsSwapBytes() const { return reinterpret_cast<SwapBytesFn>(fn); }
  template <class F>
  F As() const { return reinterpret_cast<F>(fn); }
  template <class F>
  F Reference() const { return reinterpret_cast<F>(reference); }
};

constexpr std::uint32_t FeatureBit(CpuFeature f) { return 1u << f; }

std::span<const SKernelVariant> KernelVariants();

// The pixel-kernel part of the list; KernelVariants() includes it.
std::span<const SKernelVariant> PixelKernelVariants();

// Whether the features of a set (20 bytes) cover what the variant needs.
bool CanRun(const SKernelVariant& variant, const std::uint8_t* features);

}  // namespace Tinctor
