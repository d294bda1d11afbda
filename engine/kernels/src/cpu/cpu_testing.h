// What tests of the probe reach beyond the public headers: the register
// source it decodes. Only test programs include this, through the
// tinctor_kernels_testing target.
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

// The probe, the detection and the whole state over given registers.
void ProbeCpuFeatures(SCpuProbeResult& result, const SCpuidSource& source);
void DetectCpuState(SMvCpuState& state, const SCpuidSource& source);
void BuildCpuState(SMvCpuState& state, const SCpuidSource& source);

// The registers that every later probe without a source reads (the
// process-wide state included, if it is not built yet); null restores the
// processor's own.
void SetCpuidSourceForTesting(const SCpuidSource* source);

}  // namespace Tinctor
