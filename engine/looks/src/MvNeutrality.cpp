// Layer neutrality: which layers leave the image unchanged, so that the
// renderer passes over them and a grading of only such layers is not saved.
#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/looks/MvShaderParamStorage.h"

namespace Tinctor {

namespace {

using Layer = CMvShaderParamStorage;

// Shaders that are neutral when their parameters are at default. Primary, Secondary and
// SecondaryLayer are listed too, but HasDefaultParameters handles them before it consults this
// table.
const char* const kTabled[] = {"ASC-Combined", "BasicCorrection", "BasicCorrection2", "GaussianBlur",
                               "GaussianBlur(Range)", "Linearize", "LogPrimary", "LookAdjustments",
                               "Primary", "PrinterLights", "Secondary", "Sharpen", "Sharpness",
                               "Soften", "Vignette", "Wheels", "SecondaryLayer"};

// An empty default never passes: the value's neutral state is unknown.
bool RuleD(const CMvValue* v) { return !v->Default.IsEmpty() && v->IsAtDefault(); }

bool CurvesNeutral(const Layer& l, const char* const names[4]) {
  for (int i = 0; i < 4; ++i) {
    const CMvValue* v = l.FindParameter(names[i]);
    if (v && !v->GetText().IsEmpty() && !v->GetText().EndsWith(":0@0;1@1")) return false;
  }
  return true;
}

bool HueSatNeutral(const Layer& l) {
  const CMvValue* v = l.FindParameter("HueSatCurve");
  if (!v || v->GetText().IsEmpty()) return true;
  const CMvString& text = v->GetText();
  const u32 colon = text.FindChar(':');
  CMvString keys = colon == kMvNotFound ? text : text.Mid(colon + 1);
  u32 start = 0;
  while (start <= keys.GetLength()) {
    u32 end = keys.FindChar(';', start);
    if (end == kMvNotFound) end = keys.GetLength();
    const CMvString key = keys.Mid(start, end - start);
    const u32 at = key.FindChar('@');
    if (at != kMvNotFound && key.Left(at) != "1") return false;
    start = end + 1;
  }
  return true;
}

// A "__GroupEnd" closing a group around index that is hidden or disabled.
bool InHiddenGroup(const CMvGradingParamStorage& g, u32 index) {
  // Ends met at depth 0 close a group around index; those of later sibling groups are cancelled by
  // their begins. An active end does not stop the scan, because an outer group may still be
  // hidden: in Begin, Begin, X, active End, inactive End, the layer X is hidden.
  int depth = 0;
  for (u32 i = index + 1; i < g.GetLayerCount(); ++i) {
    const Layer* l = g.GetShader(i);
    if (l->IsGroupBegin()) {
      ++depth;
    } else if (l->IsGroupEnd()) {
      if (depth == 0) {
        if (!l->IsActive()) return true;
      } else {
        --depth;
      }
    }
  }
  return false;
}

}  // namespace

bool CMvShaderParamStorage::IsTabledShader(const CMvString& name) {
  for (const char* t : kTabled)
    if (name.IsEqualNoCase(t)) return true;
  return false;
}

bool CMvShaderParamStorage::IsLinearising() const {
  return GetName().IsEqualNoCase("Linearize") || GetName().IsEqualNoCase("HighlightRecovery");
}

// The shader name selects the rule, and a name that no rule covers returns false, so an unknown
// layer is never taken for neutral. The ignoreGrayOut flag matters only to the Primary and
// Secondary family.
bool CMvShaderParamStorage::HasDefaultParameters(bool ignoreGrayOut) const {
  const CMvString& name = GetName();
  const u32 n = GetParameterCount();
  if (name.IsEqualNoCase("MORVEK.ColorSpace")) {
    for (u32 i = 0; i < n; ++i) {
      const CMvValue* v = GetParameterAt(i);
      if (v->Name.EndsWith("LUT", false)) {
        if (!v->GetText().IsEmpty() && v->GetText() != "*") return false;
      } else if (!RuleD(v)) {
        return false;
      }
    }
    return true;
  }
  // Has to come before the table test, which would find these names as well but not skip their Tab
  // and GrayOut parameters.
  if (name.IsEqualNoCase("Primary") || name.IsEqualNoCase("Secondary") || name.IsEqualNoCase("SecondaryLayer")) {
    for (u32 i = 0; i < n; ++i) {
      const CMvValue* v = GetParameterAt(i);
      if (v->Name.StartsWith("Tab", false)) continue;
      if (ignoreGrayOut && (v->Name.StartsWith("GrayOut", false) || v->Name.IsEqualNoCase("NeutralGray")))
        continue;
      if (!RuleD(v)) return false;
    }
    return true;
  }
  if (name.IsEqualNoCase("LUT")) {
    const CMvValue* v = FindParameter("LUT");
    return !v || v->GetText().IsEmpty();
  }
  if (name.IsEqualNoCase("HueSatCurve")) return HueSatNeutral(*this);
  if (name.IsEqualNoCase("RGBCurves")) {
    static const char* const k[4] = {"PrimaryRGBCurvesLuminance", "PrimaryRGBCurvesRed",
                                     "PrimaryRGBCurvesGreen", "PrimaryRGBCurvesBlue"};
    return CurvesNeutral(*this, k);
  }
  if (name.IsEqualNoCase("ToneCurves")) {
    static const char* const k[4] = {"ToneCurvesLuma", "ToneCurvesRed", "ToneCurvesGreen", "ToneCurvesBlue"};
    return CurvesNeutral(*this, k);
  }
  if (IsTabledShader(name)) {
    for (u32 i = 0; i < n; ++i) {
      const CMvValue* v = GetParameterAt(i);
      if (v->Name.StartsWith("_")) continue;
      if (!RuleD(v)) return false;
    }
    return true;
  }
  return false;
}

// A linearising layer that is not at default can still be neutral, when the next layer that
// matters in its search direction is linearising too, so nothing is done between the pair. In the
// stock grading Linearize at index 3 walks forward to HighlightRecovery at 24; changing the Wheels
// layer between them makes the walk return false.
bool CMvShaderParamStorage::IsNeutral(bool ignoreGrayOut) const {
  if (!IsActive() || GetName().IsEmpty() || GetName().IsEqualNoCase("noop")) return true;
  if (HasDefaultParameters(ignoreGrayOut)) return true;
  if (!IsLinearising() || !m_owner) return false;
  const CMvValue* gamma = FindParameter("Gamma");
  if (!gamma) return false;
  const u32 self = m_owner->IndexOfShader(this);
  if (self == kMvNotFound) return false;
  // HighlightRecovery, or a gamma below 1, looks for its partner earlier in the stack; Linearize
  // with gamma 2.2 looks later.
  const bool backward = GetName().IsEqualNoCase("HighlightRecovery") || gamma->GetDouble(0.0) < 1.0;
  const CMvGradingParamStorage& g = *m_owner;
  u32 i = self;
  for (;;) {
    if (backward) {
      // Tested before the decrement, since an unsigned index would wrap around at 0.
      if (i == 0) return false;
      --i;
    } else if (++i >= g.GetLayerCount()) {
      return false;
    }
    const Layer* l = g.GetShader(i);
    bool partner = false;
    // Linearising layers must be caught before IsNeutral is called, or two of them would search
    // for each other without end. For other layers that call returns without a search.
    if (l->IsLinearising()) {
      partner = true;
    } else if (l->GetName().StartsWith("__Group", false) || l->IsNeutral(false)) {
      continue;
    }
    // A layer that is inactive or in a hidden group neither blocks the pair nor serves as partner.
    if (!l->IsActive() || InHiddenGroup(g, i)) continue;
    return partner;
  }
}

}  // namespace Tinctor
