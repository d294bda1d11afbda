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
};

constexpr std::uint32_t FeatureBit(CpuFeature f) { return 1u << f; }

std::span<const SKernelVariant> KernelVariants();

// Whether the features of a set (20 bytes) cover what the variant needs.
bool CanRun(const SKernelVariant& variant, const std::uint8_t* features);

}  // namespace Tinctor
