// Processor-feature probe and the feature state every kernel binding reads.
#pragma once

#include <cstdint>

namespace Tinctor {

// The 20 features in their fixed order; the order is part of every feature set.
enum CpuFeature : std::uint32_t {
  kCpuMMX = 0,
  kCpu3DNowPlus = 1,
  kCpuSSE = 2,
  kCpuSSE2 = 3,
  kCpuSSE3 = 4,
  kCpuSSSE3 = 5,
  kCpuSSE4A = 6,
  kCpuSSE41 = 7,
  kCpuSSE42 = 8,
  kCpuAES = 9,
  kCpuAVX = 10,
  kCpuAVX2 = 11,
  kCpuFMA = 12,
  kCpuFMA4 = 13,
  kCpuXOP = 14,
  kCpuF16C = 15,
  kCpuPOPCNT = 16,
  kCpuUAL = 17,
  kCpuRDTSCP = 18,
  kCpuRDRAND = 19,
};

inline constexpr std::uint32_t kCpuFeatureCount = 20;

// "MMX" .. "RDRAND"; nullptr for an index of 20 or more.
const char* CpuFeatureName(std::uint32_t index);

// Filled by the probe. The caller zeroes features and both buffers first;
// the probe only ever sets bytes.
struct SCpuProbeResult {
  std::uint8_t features[kCpuFeatureCount];
  std::uint32_t signature;
  char* brand;   // 48 bytes
  char* vendor;  // 12 bytes
};

// CPUID and XGETBV of this processor, decoded.
void ProbeCpuFeatures(SCpuProbeResult& result);

// The size of this processor's last-level cache, probed once (8 MiB when the
// processor does not say). The block kernels stream past the cache above it.
std::uint64_t LastLevelCacheBytes();

// The feature state behind the engine's CPU-information record. Set 0 of the
// effective features is the kernel feature set; set 1 is read only by the
// byte-order resolvers.
struct SMvCpuState {
  std::uint8_t probedFeatures[kCpuFeatureCount];  // as the probe reported them
  std::uint8_t detectedFeatures[2][kCpuFeatureCount];
  std::uint8_t effectiveFeatures[2][kCpuFeatureCount];
  bool hasSsse3OrSse4a;
  bool hasSsse3Only;
  bool lacksSse41AndSse4a;
  bool xopFma4OrRdrandWithoutAvx;
  bool avoidAvxOperations;
  std::uint32_t signature;
  std::uint32_t model;
  std::uint32_t family;
  std::uint32_t stepping;
  char vendorChars[13];
  char brandChars[49];
};

// Runs the probe and fills every field but the effective sets: identity,
// both detected sets and the derived flags. AVX2, FMA, FMA4, XOP and F16C
// need the AVX register state, so they count only when "AVX" was probed
// present. The processor record's detection and the state below share it.
void DetectCpuState(SMvCpuState& state);

// The process-wide state, built on the first call: detected (the probe runs
// once), then each effective set a copy of its detected set.
SMvCpuState& GetCpuState();

// effective[set] = detected[set] AND keep.
void RestrictFeatureSet(SMvCpuState& state, std::uint32_t set, const bool keep[kCpuFeatureCount]);

// Clears the feature in both effective sets; whether it is in detected set 0.
// False for an index of 20 or more.
bool DisableCpuFeature(SMvCpuState& state, std::uint32_t index);

}  // namespace Tinctor
