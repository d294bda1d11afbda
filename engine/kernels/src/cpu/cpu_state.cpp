// The feature state derived from one probe, and its process-wide instance.
#include <cstring>

#include "cpu/cpuid_source.h"

namespace Tinctor {

namespace {

void Detect(SMvCpuState& s, SCpuProbeResult& probe) {
  const std::uint8_t* raw = probe.features;
  std::memcpy(s.probedFeatures, raw, kCpuFeatureCount);
  s.signature = probe.signature;
  s.stepping = s.signature & 0xFu;
  s.model = ((s.signature >> 12) & 0xF0u) | ((s.signature >> 4) & 0xFu);
  s.family = ((s.signature >> 8) & 0xFu) + ((s.signature >> 20) & 0xFFu);

  // These use the VEX-encoded register state, which only "AVX" vouches for.
  static constexpr CpuFeature kNeedAvx[] = {kCpuAVX2, kCpuFMA, kCpuFMA4, kCpuXOP, kCpuF16C};
  for (int set = 0; set < 2; ++set) {
    std::memcpy(s.detectedFeatures[set], raw, kCpuFeatureCount);
    if (!raw[kCpuAVX]) {
      for (CpuFeature f : kNeedAvx) s.detectedFeatures[set][f] = 0;
    }
  }

  // Derived flags see the raw probe, as the kernels that read them expect.
  s.hasSsse3OrSse4a = raw[kCpuSSSE3] || raw[kCpuSSE4A];
  s.hasSsse3Only = s.hasSsse3OrSse4a && !raw[kCpuSSE4A] && !raw[kCpuSSE41];
  s.lacksSse41AndSse4a = !raw[kCpuSSE41] && !raw[kCpuSSE4A];
  s.xopFma4OrRdrandWithoutAvx = (raw[kCpuXOP] && raw[kCpuFMA4]) || (raw[kCpuRDRAND] && !raw[kCpuAVX]);
  s.avoidAvxOperations = raw[kCpuSSE4A] && raw[kCpuXOP] && raw[kCpuFMA4] && raw[kCpuFMA] &&
                         !raw[kCpuAVX2] && s.family == 0x15 &&
                         (s.model == 2 || (s.model >= 0x10 && s.model <= 0x1F));
}

// The probe only sets bytes: the texts and features start out zero.
SCpuProbeResult ClearedProbe(SMvCpuState& s) {
  std::memset(s.vendorChars, 0, sizeof s.vendorChars);
  std::memset(s.brandChars, 0, sizeof s.brandChars);
  SCpuProbeResult probe{};
  probe.brand = s.brandChars;
  probe.vendor = s.vendorChars;
  return probe;
}

void TakeDetectedAsEffective(SMvCpuState& s) {
  for (int set = 0; set < 2; ++set) std::memcpy(s.effectiveFeatures[set], s.detectedFeatures[set], kCpuFeatureCount);
}

}  // namespace

void DetectCpuState(SMvCpuState& s) {
  SCpuProbeResult probe = ClearedProbe(s);
  ProbeCpuFeatures(probe);
  Detect(s, probe);
}

void DetectCpuState(SMvCpuState& s, const SCpuidSource& source) {
  SCpuProbeResult probe = ClearedProbe(s);
  ProbeCpuFeatures(probe, source);
  Detect(s, probe);
}

void BuildCpuState(SMvCpuState& s, const SCpuidSource& source) {
  std::memset(&s, 0, sizeof s);
  DetectCpuState(s, source);
  TakeDetectedAsEffective(s);
}

SMvCpuState& GetCpuState() {
  // A function-local static: concurrent first calls build it once.
  static SMvCpuState state = [] {
    SMvCpuState s;
    std::memset(&s, 0, sizeof s);
    DetectCpuState(s);
    TakeDetectedAsEffective(s);
    return s;
  }();
  return state;
}

void RestrictFeatureSet(SMvCpuState& s, std::uint32_t set, const bool keep[kCpuFeatureCount]) {
  if (set > 1) return;
  for (std::uint32_t i = 0; i < kCpuFeatureCount; ++i)
    s.effectiveFeatures[set][i] = (s.detectedFeatures[set][i] && keep[i]) ? 1 : 0;
}

bool DisableCpuFeature(SMvCpuState& s, std::uint32_t index) {
  if (index >= kCpuFeatureCount) return false;
  s.effectiveFeatures[0][index] = 0;
  s.effectiveFeatures[1][index] = 0;
  return s.detectedFeatures[0][index] != 0;
}

}  // namespace Tinctor
