/*
 * Presents processor identity and feature sets as text and lets callers narrow the sets. The
 * shared instance works directly on the kernels' state, so a restriction made through it changes
 * what the kernels see, while a default-constructed object detects into a state of its own. Two
 * effective sets exist, 0 and 1, each with a cached text.
 */
#include "tinctor/foundation/MvCPUInfo.h"

#include <cstring>

#include "os/os_system.h"

using namespace Tinctor;

CMvCPUInfo& CMvCPUInfo::GetInstance() {
  static CMvCPUInfo info{SKernelState{}};
  return info;
}

// The kernels built their state with the same detection, probing once; only
// the fields they do not hold are left to fill.
CMvCPUInfo::CMvCPUInfo(SKernelState) : CMvCPUInfo(GetCpuState()) { TakeIdentity(); }

// The delegated constructor only binds references into m_ownState and reads nothing through them,
// so the state can be cleared and filled afterwards.
CMvCPUInfo::CMvCPUInfo() : CMvCPUInfo(m_ownState) {
  std::memset(&m_ownState, 0, sizeof m_ownState);
  Detect();
  for (int set = 0; set < 2; ++set)
    std::memcpy(effectiveFeatures[set], detectedFeatures[set], sizeof detectedFeatures[set]);
}

void CMvCPUInfo::Detect() {
  DetectCpuState(m_state);
  TakeIdentity();
}

void CMvCPUInfo::TakeIdentity() {
  signature = m_state.signature;
  model = m_state.model;
  family = m_state.family;
  stepping = m_state.stepping;
  threadCount = mvos::ProcessorCount();
  vendor = m_state.vendorChars;
  brand = m_state.brandChars;
  // One pass can leave pairs behind in a longer run of spaces, hence the repetition until nothing
  // is replaced.
  while (brand.Replace("  ", " ", false)) {
  }
}

CMvCPUInfo::CMvCPUInfo(SMvCpuState& s)
    : detectedFeatures(s.detectedFeatures),
      effectiveFeatures(s.effectiveFeatures),
      hasSsse3OrSse4a(s.hasSsse3OrSse4a),
      hasSsse3Only(s.hasSsse3Only),
      lacksSse41AndSse4a(s.lacksSse41AndSse4a),
      xopFma4OrRdrandWithoutAvx(s.xopFma4OrRdrandWithoutAvx),
      avoidAvxOperations(s.avoidAvxOperations),
      signature(0),
      model(0),
      family(0),
      stepping(0),
      threadCount(0),
      vendorChars(s.vendorChars),
      brandChars(s.brandChars),
      m_state(s) {}

const CMvString& CMvCPUInfo::GetFeatureName(i32 index) {
  static const CMvString* const names = [] {
    // The table is never freed, so references handed out stay valid even while static objects are
    // being destroyed.
    auto* table = new CMvString[kCpuFeatureCount];
    for (u32 i = 0; i < kCpuFeatureCount; ++i) table[i] = CpuFeatureName(i);
    return table;
  }();
  if (index < 0 || static_cast<u32>(index) >= kCpuFeatureCount) return CMvString::EmptyString();
  return names[index];
}

CMvString CMvCPUInfo::TextOf(const u8* set) {
  CMvString text;
  for (u32 i = 0; i < kCpuFeatureCount; ++i) {
    if (!set[i]) continue;
    const CMvString& name = GetFeatureName(static_cast<i32>(i));
    // A feature without a name adds no separator, which avoids double spaces.
    if (!text.IsEmpty() && !name.IsEmpty()) text.Append(" ");
    text.Append(name);
  }
  return text;
}

CMvString CMvCPUInfo::GetFeatureText() const { return TextOf(effectiveFeatures[0]); }
CMvString CMvCPUInfo::GetSecondaryFeatureText() const { return TextOf(effectiveFeatures[1]); }

// Builds the text on the first call and keeps it. Restrict fills the same cache while the set is
// back in its detected state.
const CMvString& CMvCPUInfo::GetDetectedFeatureText() {
  if (m_featureText.IsEmpty()) m_featureText = GetFeatureText();
  return m_featureText;
}

CMvString CMvCPUInfo::GetThreadCountText() const { return CMvString::FromUInt(threadCount); }

// Restores the set, caches its text, then applies the list; the text must be taken between the two
// RestrictFeatureSet calls, or it would show a restricted set. The list is a by-value copy because
// NextToken consumes it. Names that match no feature are ignored, and an empty list leaves the
// keep mask all false.
void CMvCPUInfo::Restrict(u32 set, CMvString list, CMvString& cache) {
  bool all[kCpuFeatureCount];
  for (bool& b : all) b = true;
  RestrictFeatureSet(m_state, set, all);  // back to the detected set
  if (cache.IsEmpty()) cache = TextOf(effectiveFeatures[set]);
  bool keep[kCpuFeatureCount] = {};
  CMvString token;
  while (list.NextToken(" ", token)) {
    token.Trim("\n\t \r");
    for (u32 i = 0; i < kCpuFeatureCount; ++i) {
      if (token.IsEqualNoCase(GetFeatureName(static_cast<i32>(i)))) {
        keep[i] = true;
        break;
      }
    }
  }
  RestrictFeatureSet(m_state, set, keep);
}

void CMvCPUInfo::RestrictFeatures(CMvString list) { Restrict(0, list, m_featureText); }
// Works like RestrictFeatures, but on set 1 and its own cache.
void CMvCPUInfo::OverrideFeatures(CMvString list) { Restrict(1, list, m_secondaryFeatureText); }

bool CMvCPUInfo::DisableFeature(u32 feature) { return DisableCpuFeature(m_state, feature); }
