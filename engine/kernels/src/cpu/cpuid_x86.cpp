// The real CPUID and XGETBV instructions.
#include <cpuid.h>

#include "cpu/cpuid_source.h"

namespace Tinctor {
namespace {

void HardwareCpuid(void*, std::uint32_t leaf, std::uint32_t subleaf, SCpuidRegs& out) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid_count(leaf, subleaf, a, b, c, d);
  out = {a, b, c, d};
}

// Only called once OSXSAVE is known to be set; otherwise the instruction faults.
std::uint64_t HardwareXgetbv(void*, std::uint32_t index) {
  std::uint32_t lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(index));
  return (static_cast<std::uint64_t>(hi) << 32) | lo;
}

const SCpuidSource kHardware{&HardwareCpuid, &HardwareXgetbv, nullptr};

}  // namespace

const SCpuidSource& HardwareCpuidSource() { return kHardware; }

void ProbeCpuFeatures(SCpuProbeResult& result) { ProbeCpuFeatures(result, ActiveCpuidSource()); }

std::uint64_t LastLevelCacheBytes() {
  static const std::uint64_t bytes = [] {
    const std::uint64_t probed = ProbeLastLevelCacheBytes(HardwareCpuidSource());
    return probed ? probed : std::uint64_t{8} << 20;
  }();
  return bytes;
}

}  // namespace Tinctor
