// The one list of kernel variants.
#include "tinctor/kernels/registry.h"

#include <vector>

#include "registry_entries.h"

namespace Tinctor {
namespace {

using namespace registry_entries;

// Built on first use: the entries hold casts, so they are dynamically
// initialised, and callers may ask during static initialisation.
const SKernelVariant* Table(std::size_t& count) {
  // Rows for the memory and byte-swap kernels, in the same layout as the pixel table. Aligned and
  // unaligned forms of a kernel are separate rows sharing one reference. SwapBytes32_Scalar has an
  // empty feature mask, so CanRun accepts it on every CPU.
  static const SKernelVariant kVariants[] = {
    {"CopyBlock_SSE2", KernelFamily::CopyBlock, kSse2, 1, Erase(&CopyBlock_SSE2), Erase(&CopyBlock_Reference)},
    {"CopyBlock_AVX", KernelFamily::CopyBlock, kAvx, 1, Erase(&CopyBlock_AVX), Erase(&CopyBlock_Reference)},
    {"CopyDoubling32_SSE2", KernelFamily::CopyDoubling32, kSse2, 1, Erase(&CopyDoubling32_SSE2), Erase(&CopyDoubling32_Reference)},
    {"CopyDoubling32_AVX", KernelFamily::CopyDoubling32, kAvx, 1, Erase(&CopyDoubling32_AVX), Erase(&CopyDoubling32_Reference)},
    {"CopyDoubling32_AVX2", KernelFamily::CopyDoubling32, kAvx2, 1, Erase(&CopyDoubling32_AVX2), Erase(&CopyDoubling32_Reference)},
    {"FillBlock_SSE2", KernelFamily::FillBlock, kSse2, 1, Erase(&FillBlock_SSE2), Erase(&FillBlock_Reference)},
    {"FillBlock_AVX2", KernelFamily::FillBlock, kAvx2, 1, Erase(&FillBlock_AVX2), Erase(&FillBlock_Reference)},
    {"FillPattern48_SSE2", KernelFamily::FillPattern48, kSse2, 1, Erase(&FillPattern48_SSE2), Erase(&FillPattern48_Reference)},
    {"LerpFloat4InPlace_Aligned", KernelFamily::LerpFloat4, kSse2, 16, Erase(&LerpFloat4InPlace_Aligned), Erase(&LerpFloat4InPlace_Reference)},
    {"LerpFloat4InPlace_Unaligned", KernelFamily::LerpFloat4, kSse2, 1, Erase(&LerpFloat4InPlace_Unaligned), Erase(&LerpFloat4InPlace_Reference)},
    {"MirrorRow32_Aligned", KernelFamily::MirrorRow32, kSse2, 16, Erase(&MirrorRow32_Aligned), Erase(&MirrorRow32_Reference)},
    {"MirrorRow32_Unaligned", KernelFamily::MirrorRow32, kSse2, 1, Erase(&MirrorRow32_Unaligned), Erase(&MirrorRow32_Reference)},
    {"MirrorRow64_Aligned", KernelFamily::MirrorRow64, kSse2, 16, Erase(&MirrorRow64_Aligned), Erase(&MirrorRow64_Reference)},
    {"MirrorRow64_Unaligned", KernelFamily::MirrorRow64, kSse2, 1, Erase(&MirrorRow64_Unaligned), Erase(&MirrorRow64_Reference)},
    {"MirrorRow128_Aligned", KernelFamily::MirrorRow128, kSse2, 16, Erase(&MirrorRow128_Aligned), Erase(&MirrorRow128_Reference)},
    {"MirrorRow128_Unaligned", KernelFamily::MirrorRow128, kSse2, 1, Erase(&MirrorRow128_Unaligned), Erase(&MirrorRow128_Reference)},
    {"SwapBytesShuffle_SSSE3", KernelFamily::SwapShuffle, kSsse3, 16, Erase(&SwapBytesShuffle_SSSE3), Erase(&ShuffleBytes_Reference)},
    {"SwapBytesShuffle_SSSE3_Unaligned", KernelFamily::SwapShuffle, kSsse3, 1, Erase(&SwapBytesShuffle_SSSE3_Unaligned), Erase(&ShuffleBytes_Reference)},
    {"SwapBytesShuffle_AVX2", KernelFamily::SwapShuffle, kAvx2, 32, Erase(&SwapBytesShuffle_AVX2), Erase(&ShuffleBytes_Reference)},
    {"SwapBytesShuffle_AVX2_Unaligned", KernelFamily::SwapShuffle, kAvx2, 1, Erase(&SwapBytesShuffle_AVX2_Unaligned), Erase(&ShuffleBytes_Reference)},
    {"SwapBytes16_SSE2", KernelFamily::SwapBytes16, kSse2, 16, Erase(&SwapBytes16_SSE2), Erase(&SwapBytes16_Reference)},
    {"SwapBytes16_SSE2_Unaligned", KernelFamily::SwapBytes16, kSse2, 1, Erase(&SwapBytes16_SSE2_Unaligned), Erase(&SwapBytes16_Reference)},
    {"SwapBytes32_SSE2", KernelFamily::SwapBytes32, kSse2, 16, Erase(&SwapBytes32_SSE2), Erase(&SwapBytes32_Reference)},
    {"SwapBytes32_Scalar", KernelFamily::SwapBytes32, 0, 1, Erase(&SwapBytes32_Scalar), Erase(&SwapBytes32_Reference)},
  };
  // Set on each call, not just the first, since the returned pointer no longer carries the array's
  // length.
  count = sizeof kVariants / sizeof kVariants[0];
  return kVariants;
}

}  // namespace

// Joins both tables into one list, memory kernels first and pixel kernels after them. The vector
// is built once, on the first call, and the language makes concurrent first calls wait for it. It
// is const and never grows afterwards, so returned spans stay valid until static objects are
// destroyed at exit.
std::span<const SKernelVariant> KernelVariants() {
  static const std::vector<SKernelVariant> all = [] {
    std::size_t count = 0;
    // Must come before the vector is built, because Table fills in count; with the initial 0, the
    // memory rows would be missing.
    const SKernelVariant* table = Table(count);
    std::vector<SKernelVariant> v(table, table + count);
    const auto pixel = PixelKernelVariants();
    // Copies the rows, so the combined list does not refer back to the pixel table, though the
    // function pointers in them are the same.
    v.insert(v.end(), pixel.begin(), pixel.end());
    return v;
  }();
  return all;
}

// features holds one byte per CPU feature, indexed like the mask bits, nonzero meaning present; it
// must have at least kCpuFeatureCount entries. A mask with bits 1 and 4 set needs features[1] and
// features[4] to be nonzero, and other entries do not matter.
bool CanRun(const SKernelVariant& v, const std::uint8_t* features) {
  // Only bits below kCpuFeatureCount are examined; a required bit at or above it would be passed
  // over silently.
  for (std::uint32_t i = 0; i < kCpuFeatureCount; ++i)
    if ((v.requiredFeatures >> i & 1u) && !features[i]) return false;
  // Also reached at once in effect for an empty mask, which requires nothing.
  return true;
}

}  // namespace Tinctor
