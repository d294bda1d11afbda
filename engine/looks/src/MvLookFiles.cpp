/*
 * Moves colour gradings in and out of their exchange forms: an XML look document, one colour
 * correction imported as a layer, a stock layer stack, a group copied out of a grading, and a
 * parameter list in plain text. The storages handed back are new objects that the caller owns;
 * import, extraction and parsing return null when the input holds nothing usable. The one piece of
 * shared state is a hook that computes the LUT embedded in a look. ParseParameterList reads the
 * text that CMvMetaDataStorage::GetScriptText writes, so the two must agree on separators and
 * escapes.
 */
#include "tinctor/looks/MvLookFiles.h"

#include <atomic>
#include <memory>

#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/looks/MvMetaDataStorage.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/storage/MvStorageXMLFile.h"

namespace Tinctor {

namespace {

// An atomic pointer, so the hook can be set while another thread is in WriteLook. Null means that
// no LUT block is written.
std::atomic<MvGradingBakeFn> g_bake{nullptr};

const char kWhite[] = " \t\r\n";

// The next blank-separated word of text from at; false when none is left.
bool NextWord(const CMvString& text, u32& at, CMvString& word) {
  // The cursor ends just behind the word, so repeated calls walk the text: "1.2 0.9" gives "1.2"
  // with at 3, then "0.9" with at 7, then false.
  const u32 n = text.GetLength();
  while (at < n && CMvString(kWhite).ContainsChar(text.CharAt(at))) ++at;
  if (at >= n) return false;
  const u32 start = at;
  while (at < n && !CMvString(kWhite).ContainsChar(text.CharAt(at))) ++at;
  word = text.Mid(start, at - start);
  return true;
}

// Index of c in text outside double quotes, from start; kMvNotFound if none.
u32 FindOutsideQuotes(const CMvString& text, char c, u32 start) {
  // Each double quote flips this state, and there is no escape for a quote. One that is never
  // closed hides the rest of the text, so A="1;B=2 has no ';' to split at.
  bool quoted = false;
  for (u32 i = start; i < text.GetLength(); ++i) {
    const char ch = text.CharAt(i);
    if (ch == '"') quoted = !quoted;
    else if (ch == c && !quoted) return i;
  }
  return kMvNotFound;
}

}  // namespace

void SetGradingBakeHook(MvGradingBakeFn fn) { g_bake.store(fn); }
MvGradingBakeFn GetGradingBakeHook() { return g_bake.load(); }

// Replaces whatever out held. A mask that is not empty goes to the selected layer and stays there
// after the call, so writing a look can change the grading.
bool WriteLook(CMvGradingParamStorage& grading, CMvString& out, CMvShadingMask* mask, u32 lutSize) {
  out = "<?xml version=\"1.0\" ?>\n<look>\n  <shaders>\n";
  if (mask && !mask->IsEmpty()) {
    mask->MakeDataUnique();
    // Done before the layer loop, so that the loop meets the selected layer with its new mask.
    if (CMvShaderParamStorage* selected = grading.GetShaderForEdit(grading.GetSelectedLayer()))
      selected->SetShadingMask(mask);
  }
  for (u32 i = 0; i < grading.GetLayerCount(); ++i)
    CMvGradingParamStorage::WriteShaderXML(*grading.GetShader(i), out, 4, false);
  out += "  </shaders>\n";
  double slope[3], offset[3], power[3];
  // The arrays are not initialised, so they are read only when GetAscCdl reports success.
  if (grading.GetAscCdl(slope, offset, power)) {
    out += "  <ASC>\n";
    out += CMvString::XmlElementVector3D("slope", 4, slope);
    out += CMvString::XmlElementVector3D("offset", 4, offset);
    out += CMvString::XmlElementVector3D("power", 4, power);
    out += "  </ASC>\n";
  }
  // Loaded once, so that the test and the call use the same hook even if it is replaced meanwhile.
  const MvGradingBakeFn bake = g_bake.load();
  if (lutSize != 0 && bake) {
    // Counted in 64 bits because the byte size must fit the u32 passed below. At 12 bytes an
    // entry, size 33 gives 35937 entries and 431244 bytes; size 710 just fits with 4294932000,
    // while 711 gets no LUT block.
    const u64 entries = u64(lutSize) * lutSize * lutSize;
    if (entries * 12 <= 0xFFFFFFFFull) {
      float* data = bake(grading, true, lutSize, nullptr, 0, CMvString(), nullptr);
      if (data) {
        CMvGradingParamStorage::WriteBinaryBlockXML(reinterpret_cast<const u8*>(data), lutSize,
                                                    u32(entries * 12), out, "LUT");
        // The hook hands over its array, so it has to allocate it with new[].
        delete[] data;
      }
    }
  }
  out += "</look>\n";
  return true;
}

CMvShaderParamStorage* ImportCDL(const CMvString& source) {
  CMvString text;
  // A source with one of these endings is a path to load; anything else is taken as the XML
  // itself.
  if (source.EndsWith(".cc", false) || source.EndsWith(".cdl", false)) {
    if (!text.LoadFile(source)) return nullptr;
  } else {
    text = source;
  }
  text.Trim(kWhite);
  // The blank or '>' after the name keeps "<ColorCorrectionCollection>" from matching. Taking the
  // smaller index relies on kMvNotFound being greater than any real index.
  const u32 a = text.Find("<ColorCorrection ");
  const u32 b = text.Find("<ColorCorrection>");
  const u32 start = a < b ? a : b;
  if (start == kMvNotFound) return nullptr;
  text.DeleteLeft(start);
  const CMvString close = "</ColorCorrection>";
  // The text is cut behind the first closing tag, so later corrections of a collection are
  // ignored.
  const u32 end = text.Find(close);
  if (end == kMvNotFound || end == 0) return nullptr;
  text = text.Left(end + close.GetLength());
  CMvString doc = "<?xml version=\"1.0\" ?>\n";
  doc += text;
  CMvStorageXMLFile storage(&doc, "ColorCorrection", false);
  if (!storage.Load()) return nullptr;
  std::unique_ptr<CMvShaderParamStorage> layer(new CMvShaderParamStorage);
  layer->Detach();
  layer->SetName("ASC-Combined");
  const CMvString slope = storage.GetString("SOPNode.Slope", "1 1 1");
  const CMvString offset = storage.GetString("SOPNode.Offset", "0 0 0");
  const CMvString power = storage.GetString("SOPNode.Power", "1 1 1");
  // Each list has its own cursor, which moves on one word per axis. A word that is missing or not
  // a number leaves that axis neutral: slope "1.1 abc 0.9" gives 1.1, 1, 0.9.
  u32 si = 0, oi = 0, pi = 0;
  static const char* const kAxes[3] = {"x", "y", "z"};
  for (const char* axis : kAxes) {
    double s = 1.0, o = 0.0, p = 1.0;
    CMvString word;
    double v;
    if (NextWord(slope, si, word) && word.ParseDouble(v)) s = v;
    if (NextWord(offset, oi, word) && word.ParseDouble(v)) o = v;
    if (NextWord(power, pi, word) && word.ParseDouble(v)) p = v;
    // The layer stores this as slope.X, because its SetParameter passes names through
    // CanonicalName.
    layer->SetParameter(CMvString("slope.") + axis, s, "1");
    layer->SetParameter(CMvString("offset.") + axis, o, "0");
    layer->SetParameter(CMvString("power.") + axis, p, "1");
  }
  layer->SetParameter("saturation", storage.GetDouble("SatNode.Saturation", 1.0), "1");
  return layer.release();
}

CMvGradingParamStorage* BuildDefaultColorGrading(u32 version) {
  struct SRow {
    const char* shader;
    const char* custom;
    const char* textName[2];  // text parameters, "1" or "*"
    const char* textValue[2];
    const char* numberName;   // one number parameter
    double number;
    const char* numberDefault;
  };
  // Begin and end rows must balance, as group searches count depth; a group's title and collapsed
  // state sit on its end row. Linearize and HighlightRecovery both carry gamma 2.2, and IsNeutral
  // can pair them while the layers between are neutral.
  static const SRow kRows[27] = {
      {"__GroupBegin", "", {"__MnColor", nullptr}, {"1", nullptr}, nullptr, 0, nullptr},
      {"__GroupBegin", "", {}, {}, nullptr, 0, nullptr},
      {"LUT", "", {}, {}, nullptr, 0, nullptr},
      {"Linearize", "Gamma 2.2 to Linear", {}, {}, "Gamma", 2.2, "1.0"},
      {nullptr, "Basic Correction", {}, {}, nullptr, 0, nullptr},
      {"__GroupEnd", "Basic Correction", {"Collapsed", "__Basic"}, {"1", "1"}, nullptr, 0, nullptr},
      {"__GroupBegin", "", {}, {}, nullptr, 0, nullptr},
      {"__GroupBegin", "", {"__Preset", nullptr}, {"*", nullptr}, nullptr, 0, nullptr},
      {"__GroupEnd", "Preset", {}, {}, "__Intensity", 100.0, "100"},
      {"LookAdjustments", "Look Adjustments", {}, {}, nullptr, 0, nullptr},
      {"Sharpness", "", {}, {}, nullptr, 0, nullptr},
      {"__GroupEnd", "Look", {"Collapsed", "__Look"}, {"1", "1"}, nullptr, 0, nullptr},
      {"__GroupBegin", "", {}, {}, nullptr, 0, nullptr},
      {"ToneCurves", "Tone+RGB Curves", {}, {}, nullptr, 0, nullptr},
      {"HueSatCurve", "Hue/Saturation Curves", {}, {}, nullptr, 0, nullptr},
      {"__GroupEnd", "Curves", {"Collapsed", "__Curves"}, {"1", "1"}, nullptr, 0, nullptr},
      {"__GroupBegin", "", {}, {}, nullptr, 0, nullptr},
      {"Wheels", "", {}, {}, nullptr, 0, nullptr},
      {"__GroupEnd", "Wheels", {"Collapsed", "__Wheels"}, {"1", "1"}, nullptr, 0, nullptr},
      {"__GroupBegin", "", {}, {}, nullptr, 0, nullptr},
      {"SecondaryLayer", "", {}, {}, nullptr, 0, nullptr},
      {"__GroupEnd", "Secondaries", {"Collapsed", "__Secondaries"}, {"1", "1"}, nullptr, 0, nullptr},
      {"__GroupBegin", "", {}, {}, nullptr, 0, nullptr},
      {"Vignette", "", {}, {}, nullptr, 0, nullptr},
      {"HighlightRecovery", "", {}, {}, "Gamma", 2.2, "1.0"},
      {"__GroupEnd", "Effects", {"Collapsed", "__Effects"}, {"1", "1"}, nullptr, 0, nullptr},
      {"__GroupEnd", "Montara Color", {"Collapsed", nullptr}, {"1", nullptr}, nullptr, 0, nullptr},
  };
  CMvGradingParamStorage* g = new CMvGradingParamStorage;
  for (const SRow& r : kRows) {
    CMvShaderParamStorage* l = new CMvShaderParamStorage;
    // The row without a shader name depends on the version: 1 gives BasicCorrection, 2 and above
    // BasicCorrection2.
    l->SetName(r.shader ? r.shader : (version >= 2 ? "BasicCorrection2" : "BasicCorrection"));
    if (*r.custom) l->SetCustomName(r.custom);
    for (int i = 0; i < 2; ++i)
      if (r.textName[i]) l->SetParameter(r.textName[i], CMvString(r.textValue[i]), CMvString());
    if (r.numberName) l->SetParameter(r.numberName, r.number, r.numberDefault);
    if (l->GetName() == "Vignette") {
      l->SetVectorMask(2);
      CMvShadingMask* mask = new CMvShadingMask(CMvShadingMask::kVignette);
      l->SetShadingMask(mask);
      // SetShadingMask took its own reference, so the one held since new is given up here.
      mask->Release();
    }
    // A negative result means the grading did not take the layer, which is then still ours to
    // delete.
    if (g->AddShader(l) < 0) delete l;
  }
  return g;
}

CMvGradingParamStorage* ExtractColorGroup(const CMvGradingParamStorage& grading) {
  if (!grading.IsColorGroup()) return nullptr;
  CMvGradingParamStorage* out = new CMvGradingParamStorage;
  int depth = 0;
  for (u32 i = 0; i < grading.GetLayerCount(); ++i) {
    const CMvShaderParamStorage* l = grading.GetShader(i);
    // The copy constructor clones the record and its mask, so edits to the extract do not reach
    // the source grading.
    CMvShaderParamStorage* copy = new CMvShaderParamStorage(*l);
    if (out->AddShader(copy) < 0) delete copy;
    // Depth is counted after copying, so the closing layer is included. Begin, Begin, End, End, X
    // gives depths 1, 2, 1, 0 and stops before X.
    if (l->IsGroupBegin()) ++depth;
    if (l->IsGroupEnd() && --depth == 0) break;
  }
  return out;
}

CMvMetaDataStorage* ParseParameterList(CMvString text) {
  if (text.IsEmpty()) return nullptr;
  std::unique_ptr<CMvMetaDataStorage> s(new CMvMetaDataStorage);
  u32 start = 0;
  while (start <= text.GetLength()) {
    u32 end = FindOutsideQuotes(text, ';', start);
    if (end == kMvNotFound) end = text.GetLength();
    CMvString item = text.Mid(start, end - start);
    // Advanced before the test below, so that continue goes on to the next item instead of
    // repeating this one.
    start = end + 1;
    item.Trim(kWhite);
    const u32 eq = FindOutsideQuotes(item, '=', 0);
    if (eq == kMvNotFound) continue;
    CMvString name = item.Left(eq);
    name.Trim(kWhite);
    name.Replace("$$_", " ");
    CMvString value = item.Mid(eq + 1);
    // The outer quotes go before $$' is turned back, otherwise quotes belonging to the value would
    // be trimmed too: "$$'x$$'" must become "x" with its quotes kept.
    value.Trim("\"");
    value.Replace("$$'", "\"");
    s->SetParameter(name, value, CMvString());
  }
  if (s->GetParameterCount() == 0) return nullptr;
  return s.release();
}

}  // namespace Tinctor
