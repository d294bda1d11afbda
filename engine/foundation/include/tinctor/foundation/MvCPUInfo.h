// CMvCPUInfo: the process-wide processor record. The feature sets and the
// five derived flags live in the kernels' feature state (the kernels bind on
// them and cannot depend on the foundation); the instance refers to that
// state, so narrowing it is what every kernel binding sees.
#pragma once

#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"
#include "tinctor/kernels/cpu_features.h"

class CMvCPUInfo {
 public:
  static CMvCPUInfo& GetInstance();

  // A record with sets of its own: cleared, detected, each effective set a
  // copy of its detected set. Only the instance's sets steer the kernels.
  CMvCPUInfo();
  CMvCPUInfo(const CMvCPUInfo&) = delete;
  CMvCPUInfo& operator=(const CMvCPUInfo&) = delete;

  // Probes again and fills every field except the effective sets and the
  // feature-text caches.
  void Detect();

  // Both reset the set to its detected set and keep only the named features
  // (blank-separated, case ignored; unknown names ignored).
  void RestrictFeatures(CMvString list);
  void OverrideFeatures(CMvString list);
  // Clears it in both effective sets; whether detected set 0 has it. False
  // for 20 and above.
  bool DisableFeature(u32 feature);

  CMvString GetFeatureText() const;
  CMvString GetSecondaryFeatureText() const;
  static const CMvString& GetFeatureName(i32 index);
  // The names of the first effective set at the first call, kept.
  const CMvString& GetDetectedFeatureText();
  CMvString GetThreadCountText() const;

  u8 (&detectedFeatures)[2][20];
  u8 (&effectiveFeatures)[2][20];
  const bool& hasSsse3OrSse4a;
  const bool& hasSsse3Only;
  const bool& lacksSse41AndSse4a;
  const bool& xopFma4OrRdrandWithoutAvx;
  const bool& avoidAvxOperations;

  u32 signature;
  u32 model;
  u32 family;
  u32 stepping;
  u32 threadCount;
  CMvString vendor;
  CMvString brand;  // runs of blanks reduced to one
  const char* vendorChars;
  const char* brandChars;

 private:
  struct SKernelState {};
  // The instance, over the kernels' process-wide state, which they detected.
  explicit CMvCPUInfo(SKernelState);
  explicit CMvCPUInfo(Tinctor::SMvCpuState& state);
  // The fields beyond the kernels' state: texts and the processor count.
  void TakeIdentity();
  void Restrict(u32 set, CMvString list, CMvString& cache);
  static CMvString TextOf(const u8* set);

  Tinctor::SMvCpuState m_ownState;  // unused by the instance
  Tinctor::SMvCpuState& m_state;
  CMvString m_featureText;
  CMvString m_secondaryFeatureText;
};
