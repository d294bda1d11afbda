/*
 * Adds to the shared parameter record what a grading layer needs: shader and display names,
 * visibility, opacity, links and a shading mask. Setters detach before they write, and parameter
 * names are brought to one spelling before they reach the base class. A linked layer holds no mask
 * of its own but uses that of its anchor, the nearest unlinked layer above it in the owning
 * grading. Listeners are told when a layer is restored by undo or destroyed.
 */
#include "tinctor/looks/MvShaderParamStorage.h"

#include <cmath>

#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/masks/MvTypedNotify.h"

namespace Tinctor {

namespace {

// Accepts null, as does ReleaseMask, so callers need not test for a layer without a mask.
void AddMaskReference(CMvShadingMask* m) {
  if (m) static_cast<CMvUndoData*>(m)->AddReference();
}
void ReleaseMask(CMvShadingMask* m) {
  if (m) static_cast<CMvUndoData*>(m)->ReleaseReference();
}

}  // namespace

using CShaderData = CMvShaderParamStorage::CShaderData;

CShaderData::CShaderData() { AddTypeId(ClassTypeId()); }

CShaderData::~CShaderData() { ReleaseMask(shadingMask); }

// Detach reaches this through the base class. A field added to the record must be copied here too,
// or it falls back to its initial value at the first write to a shared record.
CMvMetaDataStorage::CData* CShaderData::Clone() const {
  CShaderData* copy = new CShaderData;
  copy->CopyValuesFrom(*this);
  copy->shaderName = shaderName;
  copy->customName = customName;
  copy->visible = visible;
  copy->lockedVisible = lockedVisible;
  copy->enabled = enabled;
  copy->marked = marked;
  copy->opacity = opacity;
  copy->maskActive = maskActive;
  copy->linked = linked;
  copy->mask = mask;
  copy->vectorMask = vectorMask;
  // The copy gets a mask of its own, never a shared one.
  if (shadingMask) copy->shadingMask = new CMvShadingMask(*shadingMask);
  return copy;
}

u32 CShaderData::GetMemorySize() {
  return CData::GetMemorySize() + shaderName.GetAllocatedSize() + customName.GetAllocatedSize();
}

CMvShaderParamStorage::CMvShaderParamStorage() : CMvMetaDataStorage(new CShaderData) {
  AddTypeId(ClassTypeId());
}

// Unlike the base copy, this one clones the record at once. The owner pointer is copied, but the
// new layer is not entered in that grading, which is why users of m_owner also check IndexOfShader
// for kMvNotFound.
CMvShaderParamStorage::CMvShaderParamStorage(const CMvShaderParamStorage& other)
    : CMvMetaDataStorage(other.m_data->Clone()), m_owner(other.m_owner) {
  AddTypeId(ClassTypeId());
}

CMvShaderParamStorage::~CMvShaderParamStorage() {
  // Runs before the base destructor gives up the record, so the layer's data still exists during
  // the call.
  ShaderParameterNotifications.NotifyThird(static_cast<CMvRunTimeTypeInfo*>(this));
}

void CMvShaderParamStorage::SetParameter(const CMvString& name, double value, const CMvString& defaultText) {
  CMvMetaDataStorage::SetParameter(CanonicalName(name), value, defaultText);
}

void CMvShaderParamStorage::SetParameter(const CMvString& name, const CMvString& text,
                                         const CMvString& defaultText) {
  CMvMetaDataStorage::SetParameter(CanonicalName(name), text, defaultText);
}

CMvValue* CMvShaderParamStorage::FindParameter(const CMvString& name) const {
  return CMvMetaDataStorage::FindParameter(CanonicalName(name));
}

CMvValue* CMvShaderParamStorage::GetOrAddParameter(const CMvString& name, const CMvMetaDataStorage* templ) {
  return CMvMetaDataStorage::GetOrAddParameter(CanonicalName(name), templ);
}

CMvMetaDataStorage::CData* CMvShaderParamStorage::CreateData() { return new CShaderData; }

void CMvShaderParamStorage::RestoreUndoData(CMvUndoData* record) {
  // A plain metadata record lacks the layer fields this handle reads.
  if (!Adopt(record, CShaderData::ClassTypeId())) return;
  ShaderParameterNotifications.Notify(static_cast<CMvRunTimeTypeInfo*>(this));
}

// Brings colour and axis suffixes to X, Y, Z or W, so that one component has one key: gain.r,
// gain.h and gain.x all become gain.X, and gain.g becomes gain.Y. Suffixes already in that form,
// and names without a one-letter suffix, come back unchanged.
CMvString CMvShaderParamStorage::CanonicalName(const CMvString& name) {
  const u32 n = name.GetLength();
  if (n < 3 || name.CharAt(n - 2) != '.') return name;
  const char c = name.CharAt(n - 1);
  if (c < 65 || c > 122) return name;
  char to = 0;
  switch (c) {
    case 'R': case 'r': case 'H': case 'h': case 'x': to = 'X'; break;
    case 'G': case 'g': case 'L': case 'l': case 'y': to = 'Y'; break;
    case 'B': case 'b': case 'S': case 's': case 'z': to = 'Z'; break;
    case 'A': case 'a': case 'w': to = 'W'; break;
    default: return name;
  }
  CMvString out = name;
  out.SetCharAt(n - 1, to);
  return out;
}

void CMvShaderParamStorage::SetName(const CMvString& name) {
  // Detach may replace the record, so Data() is called only after it, here and in the setters
  // below.
  Detach();
  Data()->shaderName = name;
}
void CMvShaderParamStorage::SetCustomName(const CMvString& name) {
  Detach();
  Data()->customName = name;
}
void CMvShaderParamStorage::SetVisible(u8 v) {
  Detach();
  Data()->visible = v;
}
void CMvShaderParamStorage::SetLockedVisible(u8 v) {
  Detach();
  Data()->lockedVisible = v;
}
void CMvShaderParamStorage::SetMaskActive(u8 v) {
  Detach();
  Data()->maskActive = v;
}
void CMvShaderParamStorage::SetOpacity(float v) {
  Detach();
  Data()->opacity = v;
}
void CMvShaderParamStorage::SetMask(u32 v) {
  Detach();
  Data()->mask = v;
}
void CMvShaderParamStorage::SetVectorMask(u32 v) {
  Detach();
  Data()->vectorMask = v;
}
void CMvShaderParamStorage::SetLinked(u8 v) {
  Detach();
  CShaderData* d = Data();
  d->linked = v;
  // A linked layer takes its mask from the anchor, so its own reference is dropped. Unlinking does
  // not bring that mask back; GetShadingMask makes a new one on demand.
  if (v) {
    ReleaseMask(d->shadingMask);
    d->shadingMask = nullptr;
  }
}

const CMvString& CMvShaderParamStorage::GetDisplayName() const {
  return Data()->customName.IsEmpty() ? Data()->shaderName : Data()->customName;
}

bool CMvShaderParamStorage::IsGroupBegin() const { return Data()->shaderName.IsEqualNoCase("__GroupBegin"); }
bool CMvShaderParamStorage::IsGroupEnd() const { return Data()->shaderName.IsEqualNoCase("__GroupEnd"); }

// With layer 0 unlinked and layers 1 and 2 linked, the anchor of 2 is 0. The walk stops at index 0
// even if that layer is linked, and a layer outside any grading is its own anchor.
CMvShaderParamStorage* CMvShaderParamStorage::GetAnchor() {
  if (!m_owner) return this;
  u32 i = m_owner->IndexOfShader(this);
  if (i == kMvNotFound) return this;
  while (i > 0 && m_owner->GetShader(i)->IsLinked()) --i;
  return m_owner->GetShader(i);
}

// The result is never null and stays owned by the anchor's record; a caller that keeps it needs
// its own reference.
CMvShadingMask* CMvShaderParamStorage::GetShadingMask() {
  CShaderData* d = GetAnchor()->Data();
  // Made on demand in the shared record: asking never detaches.
  if (!d->shadingMask) d->shadingMask = new CMvShadingMask(CMvShadingMask::kFree);
  return d->shadingMask;
}

void CMvShaderParamStorage::SetShadingMask(CMvShadingMask* mask) {
  Detach();
  CShaderData* d = Data();
  if (!d->linked) {
    // The new reference comes before the release, so that setting the mask already in place cannot
    // free it.
    AddMaskReference(mask);
    ReleaseMask(d->shadingMask);
    d->shadingMask = mask;
    return;
  }
  ReleaseMask(d->shadingMask);
  d->shadingMask = nullptr;
  // A linked layer without a place in a grading has no anchor to take the mask, so it is not
  // stored and no reference is taken.
  if (!m_owner || m_owner->IndexOfShader(this) == kMvNotFound) return;
  CShaderData* a = GetAnchor()->Data();
  AddMaskReference(mask);
  ReleaseMask(a->shadingMask);
  a->shadingMask = mask;
}

bool CMvShaderParamStorage::IsGrayedOut() const {
  const CMvValue* v = FindParameter("GrayOut");
  return v && v->GetDouble(0.0) > 1e-9;
}

void CMvShaderParamStorage::ClearGrayOut() {
  // Returning early avoids detaching for nothing. It also proves that the parameter exists, so the
  // lookup with a null template below cannot return null.
  if (!IsGrayedOut()) return;
  Detach();
  CMvValue* v = GetOrAddParameter("GrayOut", nullptr);
  v->SetInt(0);
}

// Masks are compared by pointer, so layers with separate copies of one mask count as different.
// Custom name, marked and maskActive take no part.
bool CMvShaderParamStorage::IsEqual(const CShaderData& a, const CShaderData& b) {
  if (!a.shaderName.IsEqualNoCase(b.shaderName) || a.GetCount() != b.GetCount()) return false;
  if (a.visible != b.visible || a.lockedVisible != b.lockedVisible || a.enabled != b.enabled) return false;
  if (std::fabs(double(a.opacity) - double(b.opacity)) > 1e-6) return false;
  if (a.mask != b.mask || a.vectorMask != b.vectorMask || a.linked != b.linked) return false;
  if (a.shadingMask != b.shadingMask) return false;
  for (u32 i = 0; i < a.GetCount(); ++i) {
    const CMvValue* p = a.ValueAt(i);
    const CMvValue* q = b.ValueAt(i);
    // Numbers may differ by up to 1e-9; if either side is not a number, the texts must match
    // exactly.
    if (p->IsDouble && q->IsDouble) {
      if (std::fabs(p->dValue - q->dValue) > 1e-9) return false;
    } else if (p->GetText() != q->GetText()) {
      return false;
    }
  }
  return true;
}

u32 CMvShaderParamStorage::GetMemorySize() const { return 96 + 2 * m_data->GetMemorySize(); }

// Completes the six HLS ranges, skipping a number that has no RangeHLS axis at all. With only
// RangeHLS1.X set to 30, the missing MiddleHLS1 axes are added as 0, ToleranceHLS1.X becomes 15,
// and no Y or Z tolerance is added because their range counts as 0.
void CMvShaderParamStorage::UpgradeHLSRanges() {
  static const char* const kAxes[3] = {".X", ".Y", ".Z"};
  static const char* const kMiddleDefaults[3] = {"N180.0", "N0.5", "N0.5"};
  static const double kTolerances[3] = {15.0, 1.0, 1.0};
  for (u32 n = 1; n <= 6; ++n) {
    const CMvString num = CMvString::FromUInt(n);
    const CMvString r = "RangeHLS" + num, m = "MiddleHLS" + num, t = "ToleranceHLS" + num;
    if (!FindParameter(r + ".X") && !FindParameter(r + ".Y") && !FindParameter(r + ".Z")) continue;
    for (u32 a = 0; a < 3; ++a) {
      if (!FindParameter(m + kAxes[a])) SetParameter(m + kAxes[a], 0.0, kMiddleDefaults[a]);
      const CMvValue* rv = FindParameter(r + kAxes[a]);
      // Copied out at once, since a later SetParameter may replace the record that rv points into.
      const double range = rv ? rv->GetDouble(0.0) : 0.0;
      const CMvString tn = t + kAxes[a];
      if (!FindParameter(tn)) {
        if (range >= 1e-9) SetParameter(tn, kTolerances[a], "N0.0");
        continue;
      }
      // Fetched again for editing; the lookup above has shown that it exists, so the result is not
      // null. A tolerance whose range is zero is forced to 0.
      CMvValue* tv = GetOrAddParameter(tn, nullptr);
      tv->SetDefaultTextAndNumber("N0.0");
      if (range < 1e-9) tv->SetDouble(0.0);
    }
  }
}

// Reports which tonal ranges of a Primary layer have been changed; for any other shader all four
// flags are false. The pointers are written without a test, so none may be null.
void CMvShaderParamStorage::GetPrimaryRanges(bool* overall, bool* low, bool* mid, bool* high) const {
  *overall = *low = *mid = *high = false;
  if (!Data()->shaderName.IsEqualNoCase("Primary")) return;
  static const char* const kOverall[] = {"gamma",       "Pivot",   "Contrast", "offset", "Temperature",
                                         "Magenta",     "Overall", "gain",     "saturation", "PostSat"};
  for (u32 i = 0; i < m_data->GetCount(); ++i) {
    const CMvValue* v = m_data->ValueAt(i);
    if (v->IsAtDefault()) continue;
    if (v->Name.StartsWith("GrayOut", false)) continue;
    CMvString name = v->Name;
    char suffix = 0;
    const u32 len = name.GetLength();
    // The suffix is cut off so that the base name can be matched: gainLMH.Y becomes gainLMH with
    // suffix Y and sets mid, while offset.X becomes offset and sets overall. Upper case is enough
    // here, because SetParameter stores canonical names.
    if (len >= 2 && name.CharAt(len - 2) == '.') {
      suffix = name.CharAt(len - 1);
      name.DeleteRight(2);
    }
    if (name.EndsWith("LMH", false)) {
      if (suffix == 'X') *low = true;
      if (suffix == 'Y') *mid = true;
      if (suffix == 'Z') *high = true;
    } else if (name.EndsWith("Low", false)) {
      *low = true;
    } else if (name.EndsWith("Mid", false)) {
      *mid = true;
    } else if (name.EndsWith("High", false)) {
      *high = true;
    } else if (!*overall) {
      for (const char* o : kOverall)
        if (name.IsEqualNoCase(o)) *overall = true;
    }
  }
}

}  // namespace Tinctor
