// Call-site tests of the memory kernels and the callers' routines around them.
#include <cstring>

#include "tinctor/kernels/cpu_features.h"
#include "tinctor/kernels/memory.h"

namespace Tinctor {

CopyBlockFn SelectCopyBlock(const std::uint8_t* f) {
  // Chosen by "AVX2", not "AVX", although only AVX moves are used.
  return f[kCpuAVX2] ? &CopyBlock_AVX : &CopyBlock_SSE2;
}

// Tests the stronger feature first, since a CPU with AVX2 also has AVX and would otherwise get the
// AVX form.
CopyDoubling32Fn SelectCopyDoubling32(const std::uint8_t* f) {
  if (f[kCpuAVX2]) return &CopyDoubling32_AVX2;
  if (f[kCpuAVX]) return &CopyDoubling32_AVX;
  return &CopyDoubling32_SSE2;
}

FillBlockFn SelectFillBlock(const std::uint8_t* f) { return f[kCpuAVX2] ? &FillBlock_AVX2 : &FillBlock_SSE2; }

void CopyBlockDispatch(void* dst, const void* src, std::uint64_t bytes) {
  // An empty copy or one onto itself returns before any feature lookup.
  if (bytes == 0 || dst == src) return;
  SelectCopyBlock(GetCpuState().effectiveFeatures[0])(dst, src, bytes);
}

void CopyDoubling32Dispatch(std::uint32_t* dst, const std::uint32_t* src, std::uint64_t srcBytes) {
  if (srcBytes < 4) return;
  // Rounds down to whole 32-bit values: 10 source bytes become 8. Fewer than 4 hold no value and
  // have already returned.
  SelectCopyDoubling32(GetCpuState().effectiveFeatures[0])(dst, src, srcBytes & ~std::uint64_t{3});
}

void FillBlockDispatch(std::uint32_t* dst, std::uint32_t value, std::uint64_t count) {
  SelectFillBlock(GetCpuState().effectiveFeatures[0])(dst, value, count);
}

void FillU32(std::uint32_t* dst, std::uint32_t value, std::uint64_t count) {
  // Short fills avoid the dispatch.
  if (count >= 32) {
    FillBlockDispatch(dst, value, count);
    return;
  }
  for (std::uint64_t i = 0; i < count; ++i) dst[i] = value;
}

void Fill24(std::uint8_t* dst, const std::uint8_t colour[3], std::uint64_t pixels) {
  if (pixels >= 32) {
    // Sixteen 3-byte pixels make 48 bytes, the shortest pattern that is whole in both pixels and
    // 16-byte vectors.
    alignas(16) std::uint8_t pattern[48];
    for (int i = 0; i < 16; ++i) std::memcpy(pattern + 3 * i, colour, 3);
    // A block is 32 pixels, or 96 bytes: 70 pixels give 2 blocks, 192 bytes, and 6 pixels for the
    // loop below.
    const std::uint64_t blocks = pixels / 32;
    FillPattern48_SSE2(dst, pattern, blocks);
    dst += blocks * 96;
    pixels %= 32;
  }
  for (; pixels; --pixels, dst += 3) std::memcpy(dst, colour, 3);
}

void LerpFloatRow(float* dst, const float* src, std::uint32_t count, float t) {
  if (t == 0.0f) return;
  // A copy gives src exactly, whereas dst + (src - dst) could round to a neighbouring value.
  if (t == 1.0f) {
    CopyBlockDispatch(dst, src, std::uint64_t{count} * 4);
    return;
  }
  // Whole groups of 16 floats go to the vector kernel: a count of 37 gives 32 there and 5 in the
  // loop.
  const std::uint32_t bulk = count & ~15u;
  if (bulk) {
    const bool aligned = ((reinterpret_cast<std::uintptr_t>(dst) | reinterpret_cast<std::uintptr_t>(src)) & 15u) == 0;
    (aligned ? &LerpFloat4InPlace_Aligned : &LerpFloat4InPlace_Unaligned)(dst, src, bulk, &t);
  }
  for (std::uint32_t i = bulk; i < count; ++i) {
    // The volatile store forces the product to be rounded to float, so the compiler cannot fuse it
    // with the addition.
    volatile float product = (src[i] - dst[i]) * t;
    dst[i] = product + dst[i];
  }
}

}  // namespace Tinctor
