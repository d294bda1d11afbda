// Scalar references of the memory kernels: the plain meaning of each contract.
#include <cstring>

#include "tinctor/kernels/memory.h"

namespace Tinctor {

// Plain scalar loops that define the expected result of the memory kernels; the registry pairs
// each SSE2 or AVX variant of those kernels with one of them. They need no alignment, and the
// three row mirrors share ReverseRow, differing only in pixel size.
void CopyBlock_Reference(void* dst, const void* src, std::uint64_t bytes) {
  auto* d = static_cast<std::uint8_t*>(dst);
  auto* s = static_cast<const std::uint8_t*>(src);
  for (std::uint64_t i = 0; i < bytes; ++i) d[i] = s[i];
}

// Writes 2 * srcBytes for whole pixels; a tail under 4 bytes is ignored, so srcBytes = 10 reads 2
// pixels and writes 16 bytes.
void CopyDoubling32_Reference(std::uint32_t* dst, const std::uint32_t* src, std::uint64_t srcBytes) {
  for (std::uint64_t i = 0; i < srcBytes / 4; ++i) dst[2 * i] = dst[2 * i + 1] = src[i];
}

void FillBlock_Reference(std::uint32_t* dst, std::uint32_t value, std::uint64_t count) {
  for (std::uint64_t i = 0; i < count; ++i) dst[i] = value;
}

// One block is two copies of the 48-byte pattern, so blocks = 1 writes 96 bytes.
void FillPattern48_Reference(std::uint8_t* dst, const std::uint8_t* pattern, std::uint64_t blocks) {
  for (std::uint64_t i = 0; i < blocks * 2; ++i) std::memcpy(dst + 48 * i, pattern, 48);
}

// count is in single floats, and one factor *t serves them all.
void LerpFloat4InPlace_Reference(float* dst, const float* src, std::uint32_t count, const float* t) {
  const float tt = *t;
  for (std::uint32_t i = 0; i < count; ++i) {
    // volatile stops the compiler from fusing the multiply and add, which would round once and
    // differ from the separate multiply and add of the SSE2 variants.
    volatile float product = (src[i] - dst[i]) * tt;  // keep the two roundings apart
    dst[i] = product + dst[i];
  }
}

namespace {
void ReverseRow(std::uint8_t* row, std::uint32_t count, std::uint32_t pixelBytes) {
  std::uint8_t tmp[16];
  // With count = 0, j wraps to the largest value, so the count test must stop the loop. For count
  // = 5 it swaps 0/4 and 1/3 and leaves pixel 2 in place.
  for (std::uint32_t i = 0, j = count - 1; count && i < j; ++i, --j) {
    std::memcpy(tmp, row + i * pixelBytes, pixelBytes);
    std::memcpy(row + i * pixelBytes, row + j * pixelBytes, pixelBytes);
    std::memcpy(row + j * pixelBytes, tmp, pixelBytes);
  }
}
}  // namespace

// The second pointer is unused: left and count already describe the whole row, while the SIMD
// variants take it as the start of the last block.
void MirrorRow32_Reference(std::uint8_t* left, std::uint8_t*, std::uint32_t count) { ReverseRow(left, count, 4); }
void MirrorRow64_Reference(std::uint8_t* left, std::uint8_t*, std::uint32_t count) { ReverseRow(left, count, 8); }
void MirrorRow128_Reference(std::uint8_t* left, std::uint8_t*, std::uint32_t count) { ReverseRow(left, count, 16); }

}  // namespace Tinctor
