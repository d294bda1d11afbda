// Preference orders of ResolveBlendBgra8, and the callers' rows over this
// file's own copy of the group.
#include <cstring>

#include "tinctor/kernels/blend_bgra8.h"

namespace Tinctor {

// Picks one kernel variant per operation from a table of CPU flags, and splits callers' rows
// between those kernels and the scalar references. The selectors test flags in order of preference
// and end at SSE2, which needs no flag. Apart from the coverage mask, which goes to its kernel
// whole, the row functions round the count down to a whole block, skip the kernel if that block is
// empty, and let the reference finish from the pixel where it stopped. One row can therefore mix
// both, so their arithmetic has to agree.
DrawCoverageMaskFn SelectDrawCoverageMask(const std::uint8_t* f) {
  if (f[kCpuSSE41]) return &DrawCoverageMask_SSE41;
  if (f[kCpuSSSE3]) return &DrawCoverageMask_SSSE3;
  return &DrawCoverageMask_SSE2;
}
PremultiplyAlphaFn SelectPremultiplyAlpha(const std::uint8_t* f) {
  return f[kCpuSSSE3] ? &PremultiplyAlpha_SSSE3 : &PremultiplyAlpha_SSE2;
}
OverPremultipliedFn SelectOverPremultiplied(const std::uint8_t* f) {
  return f[kCpuSSSE3] ? &OverPremultiplied_SSSE3 : &OverPremultiplied_SSE2;
}
OverPremultipliedFn SelectOverPremultipliedDoubled(const std::uint8_t* f) {
  return f[kCpuSSSE3] ? &OverPremultipliedDoubled_SSSE3 : &OverPremultipliedDoubled_SSE2;
}
OverConstantColorFn SelectOverConstantColor(const std::uint8_t* f) {
  return f[kCpuSSE41] ? &OverConstantColor_SSE41 : &OverConstantColor_SSE2;
}
OverWithOpacityFn SelectOverWithOpacity(const std::uint8_t* f) {
  return f[kCpuSSE41] ? &OverWithOpacity_SSE41 : &OverWithOpacity_SSE2;
}
OverWithOpacityFn SelectOverWithOpacityDoubled(const std::uint8_t* f) {
  return f[kCpuSSE41] ? &OverWithOpacityDoubled_SSE41 : &OverWithOpacityDoubled_SSE2;
}
// The order also picks the rounding: XOP and SSE4.1 instantiate the integer-weight form, SSSE3 and
// SSE2 the float one, so a fractional weight can give different bytes on different CPUs.
MaskedDifferenceFn SelectMaskedDifference(const std::uint8_t* f) {
  if (f[kCpuXOP]) return &MaskedDifference_XOP;
  if (f[kCpuAVX2]) return &MaskedDifference_AVX2;
  if (f[kCpuSSE41]) return &MaskedDifference_SSE41;
  if (f[kCpuSSSE3]) return &MaskedDifference_SSSE3;
  return &MaskedDifference_SSE2;
}

namespace {

// A type in an unnamed namespace is distinct from a RowTag elsewhere, which gives this file its
// own instantiation of the group.
struct RowTag {};
using Group = ResolveBlendBgra8<RowTag>;

}  // namespace

void DrawCoverageMaskRows(std::uint8_t* dst, const std::uint8_t* mask, std::uint32_t width,
                          const SCoverageDrawParams& params) {
  if (width == 0 || params.rows == 0) return;
  Group::DrawCoverageMask::Call(dst, mask, width, &params);
}

void PremultiplyAlphaRow(std::uint8_t* dst, std::uint32_t count) {
  // Pixels up to the first 16-byte boundary alone, then the kernel.
  std::uint32_t head = 0;
  const auto addr = reinterpret_cast<std::uintptr_t>(dst);
  // An address ending in 4 gives (16 - 4) / 4 = 3 head pixels; an aligned one gives 16 % 16 = 0.
  // Whole pixels can't reach a 16-byte boundary from an address that is not a multiple of 4, so
  // such a row goes entirely to the reference.
  if (addr % 4 == 0) head = static_cast<std::uint32_t>((16 - addr % 16) % 16 / 4);
  else head = count;
  // Without this clamp a row shorter than its head would make count wrap below zero.
  if (head > count) head = count;
  PremultiplyAlpha_Reference(dst, head);
  dst += 4 * head;
  count -= head;
  const std::uint32_t bulk = count & ~3u;
  if (bulk) Group::PremultiplyAlpha::Call(dst, bulk);
  PremultiplyAlpha_Reference(dst + 4 * bulk, count - bulk);
}

void OverPremultipliedRow(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count) {
  const std::uint32_t bulk = count & ~3u;
  if (bulk) Group::OverPremultiplied::Call(dst, src, bulk);
  OverPremultiplied_Reference(dst + 4 * bulk, src + 4 * bulk, count - bulk);
}

void OverPremultipliedDoubledRow(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count) {
  const std::uint32_t bulk = count & ~3u;
  if (bulk) Group::OverPremultipliedDoubled::Call(dst, src, bulk);
  // The destination advances 8 bytes per source pixel because each one is blended into two
  // neighbours.
  OverPremultipliedDoubled_Reference(dst + 8 * bulk, src + 4 * bulk, count - bulk);
}

void OverConstantColorRow(std::uint8_t* dst, std::uint32_t color, std::uint32_t count) {
  const std::uint32_t alpha = color >> 24;
  // Returns before the formula, which would still add the three lower colour bytes.
  if (alpha == 0) return;
  // A plain store equals the formula here: the destination factor is 256 - 255 = 1, and any byte
  // times 1, shifted right by 8, is 0. memcpy lets dst have any alignment.
  if (alpha == 255) {
    for (std::uint32_t i = 0; i < count; ++i) std::memcpy(dst + 4 * i, &color, 4);
    return;
  }
  // Blocks are eight pixels here, not four, so up to seven are left for the reference.
  const std::uint32_t bulk = count & ~7u;
  if (bulk) Group::OverConstantColor::Call(dst, color, bulk);
  OverConstantColor_Reference(dst + 4 * bulk, color, count - bulk);
}

void OverWithOpacityRow(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count, std::uint16_t opacity) {
  const std::uint32_t bulk = count & ~3u;
  if (bulk) Group::OverWithOpacity::Call(dst, src, bulk, opacity);
  OverWithOpacity_Reference(dst + 4 * bulk, src + 4 * bulk, count - bulk, opacity);
}

void OverWithOpacityDoubledRow(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count,
                               std::uint16_t opacity) {
  const std::uint32_t bulk = count & ~3u;
  if (bulk) Group::OverWithOpacityDoubled::Call(dst, src, bulk, opacity);
  OverWithOpacityDoubled_Reference(dst + 8 * bulk, src + 4 * bulk, count - bulk, opacity);
}

}  // namespace Tinctor
