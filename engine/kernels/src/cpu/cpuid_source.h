// The register source that the probe decodes, and the probe, the detection
// and the whole state over a given source. Internal to this library and the
// testing library beside it.
#pragma once

#include "tinctor/kernels/cpu_features.h"

namespace Tinctor {

struct SCpuidRegs {
  std::uint32_t eax, ebx, ecx, edx;
};

struct SCpuidSource {
  void (*cpuid)(void* context, std::uint32_t leaf, std::uint32_t subleaf, SCpuidRegs& out);
  std::uint64_t (*xgetbv)(void* context, std::uint32_t index);
  void* context;
};

const SCpuidSource& HardwareCpuidSource();

// The source that every probe without one reads. Defined alone in its own
// object (the processor's registers), so that a program may link another
// definition in its place.
const SCpuidSource& ActiveCpuidSource();

void ProbeCpuFeatures(SCpuProbeResult& result, const SCpuidSource& source);
// The largest cache that the cache-parameter leaves describe (leaf 4, or
// 0x8000001D where the extended leaves have it), else the 0x80000006 sizes;
// 0 when none is reported.
std::uint64_t ProbeLastLevelCacheBytes(const SCpuidSource& source);
void DetectCpuState(SMvCpuState& state, const SCpuidSource& source);
void BuildCpuState(SMvCpuState& state, const SCpuidSource& source);

}  // namespace Tinctor
