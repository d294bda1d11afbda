// Grading XML: the grading and layer writers and readers. Values are escaped
// as XML text, so a quote, '<' or '&' in a parameter survives a reload and
// other XML tools can read the files.
#include <memory>

#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/storage/MvError.h"
#include "tinctor/storage/MvLog.h"
#include "tinctor/storage/MvXMLFile.h"

namespace Tinctor {

namespace {

using Layer = CMvShaderParamStorage;

CMvString Number(double v) { return CMvString::FromDouble(v, 15, false, true); }
CMvString Flag(bool v) { return CMvString(v ? "1" : "0"); }

const char kOlderFormat[] =
    "$$$/Errors/BackwardCompatibilityWithOlderMVCPSNotImplemented=Backwards compatibility with "
    "older MVCPs is currently not implemented.";

// A blank in a parameter name is written as in script text. Names the tag
// reader would stumble on come back empty: such parameters are not written.
CMvString ElementNameOf(const CMvString& name) {
  if (name.IsEmpty()) return CMvString();
  const char first = name.FirstChar();
  if (first == '/' || first == '!' || first == '?') return CMvString();
  if (name.FindOneOf("\t\r\n>") != kMvNotFound) return CMvString();
  CMvString out = name;
  out.Replace(" ", "$$_");
  return out;
}

CMvString ParameterNameOf(const CMvString& element) {
  CMvString out = element;
  out.Replace("$$_", " ");
  return out;
}

CMvString ParameterText(const Layer& layer, const CMvValue& v) {
  CMvString text;
  if (v.IsDouble && Layer::IsTabledShader(layer.GetName())) {
    if (v.Default.FirstChar() == 'N')
      text = "N";
    else if (v.IsAtDefault())
      text = "D";
  }
  text += v.GetText();
  return text;
}

// Reads a leaf's value and steps past its end tag.
CMvString LeafValue(CMvXMLFile& file) {
  CMvString v = file.GetValue();
  file.SkipElement();
  return v;
}

bool ReadFlag(CMvXMLFile& file, u8& into) {
  bool b;
  const bool ok = LeafValue(file).ParseBool(b);
  if (ok) into = b ? 1 : 0;
  return ok;
}

void ReadParameters(CMvXMLFile& file, Layer& layer) {
  bool end = false;
  file.ReadNextTag(&end);
  if (end || file.IsAtEnd()) return;
  for (;;) {
    const CMvString name = ParameterNameOf(file.GetTag());
    const CMvString text = LeafValue(file).XmlUnescaped();
    const char first = text.FirstChar();
    const char prefix = (first == 'D' || first == 'N') ? first : 0;
    const CMvString number = prefix ? text.Mid(1) : text;
    double d;
    if (number.ParseDouble(d))
      layer.SetParameter(name, d, prefix == 'N' ? CMvString("N") : prefix == 'D' ? number : CMvString());
    else
      layer.SetParameter(name, text, CMvString());
    file.ReadNextTag(&end);
    if (end || file.IsAtEnd()) return;
  }
}

void ReleaseMask(CMvShadingMask* m) {
  if (m) static_cast<CMvUndoData*>(m)->ReleaseReference();
}

struct SGradingRelease {
  void operator()(CMvGradingParamStorage* g) const { g->Release(); }
};
using GradingPtr = std::unique_ptr<CMvGradingParamStorage, SGradingRelease>;

// A layer read from a grading element is kept unless it is unnamed or the
// colour-space layer.
bool KeepLayer(const Layer& l, bool keepColorSpace) {
  if (l.GetName().IsEmpty()) return false;
  return keepColorSpace || !l.GetName().IsEqualNoCase("MORVEK.ColorSpace");
}

}  // namespace

// ---- writers ----

void CMvGradingParamStorage::WriteShaderXML(const CMvShaderParamStorage& layer, CMvString& out, u32 indent,
                                            bool maskFlag) {
  const CMvString& name = layer.GetName();
  if (name.IsEmpty() || name.IsEqualNoCase("__MnColorPlaceholder")) return;
  const u32 in = indent + 2;
  out += CMvString::Spaces(indent);
  out += "<shader>\n";
  out += CMvString::XmlElement("name", in, name.XmlEscaped());
  const CMvString& custom = layer.GetCustomName().IsEmpty() ? name : layer.GetCustomName();
  out += CMvString::XmlElement("customname", in, custom.XmlEscaped());
  out += CMvString::XmlElement("visible", in, Flag(layer.IsVisible()));
  out += CMvString::XmlElement("lockedvisible", in, Flag(layer.IsLockedVisible()));
  out += CMvString::XmlElement("opacity", in, Number(layer.GetOpacity()));
  out += CMvString::XmlElement("mask", in, CMvString::FromUInt(layer.GetMask()));
  out += CMvString::XmlElement("vectormask", in, CMvString::FromUInt(layer.GetVectorMask()));
  out += CMvString::XmlElement("linked", in, Flag(layer.IsLinked()));
  // Asking for the mask makes one in place; an empty one is not written.
  CMvShadingMask* mask = const_cast<Layer&>(layer).GetShadingMask();
  if (mask && !mask->IsEmpty()) {
    out += CMvString::Spaces(in);
    out += "<shadermask>\n";
    mask->WriteContoursXML(out, in, maskFlag);
    out += CMvString::Spaces(in);
    out += "</shadermask>\n";
  }
  out += CMvString::Spaces(in);
  out += "<parameters>\n";
  for (u32 i = 0; i < layer.GetParameterCount(); ++i) {
    const CMvValue* v = layer.GetParameterAt(i);
    if (v->Name.IsEqualNoCase("GrayOut")) continue;
    const CMvString element = ElementNameOf(v->Name);
    if (element.IsEmpty()) continue;
    out += CMvString::XmlElement(element, in + 2, ParameterText(layer, *v).XmlEscaped());
  }
  out += CMvString::Spaces(in);
  out += "</parameters>\n";
  out += CMvString::Spaces(indent);
  out += "</shader>\n";
}

void CMvGradingParamStorage::WriteXML(CMvString& out, u32 indent) {
  // Deliberate: a grading that changes nothing is not written, hidden layers included.
  if (IsNeutral(true)) return;
  out += CMvString::Spaces(indent);
  out += "<Grading>\n";
  out += CMvString::XmlElement("selectedlayer", indent + 2, CMvString::FromUInt(GetSelectedLayer()));
  for (u32 i = 0; i < GetLayerCount(); ++i) WriteShaderXML(*GetShader(i), out, indent + 2, true);
  out += CMvString::Spaces(indent);
  out += "</Grading>\n";
}

void CMvGradingParamStorage::WriteBinaryBlockXML(const u8* bytes, u32 sizeValue, u32 byteCount, CMvString& out,
                                                 const CMvString& elementName) {
  out += "  <";
  out += elementName;
  out += ">\n    <size>\"";
  out += CMvString::FromUInt(sizeValue);
  out += "\"</size>\n    <data>\"";
  for (u32 at = 0; at < byteCount; at += 32) {
    const u32 n = byteCount - at < 32 ? byteCount - at : 32;
    CMvString run;
    run.EncodeBinary(bytes + at, n, true);
    out += "\n      ";
    out += run;
  }
  out += "\"\n    </data>\n  </";
  out += elementName;
  out += ">\n";
}

// ---- readers ----

bool CMvGradingParamStorage::ReportOlderFormat(CMvGradingParamStorage*, CMvXMLFile&, CMvError** error) {
  if (error) {
    delete *error;
    *error = new CMvError(CMvString(kOlderFormat), CMvError::kError, CMvString());
  }
  return false;
}

CMvShaderParamStorage* CMvGradingParamStorage::ReadShader(CMvXMLFile& file, CMvError** error) {
  bool end = false;
  file.ReadNextTag(&end);
  if (end || file.IsAtEnd()) return nullptr;
  // Freed if the tag reader throws part way.
  std::unique_ptr<Layer> layer(new Layer);
  CMvString lostMask;
  for (;;) {
    const CMvString& tag = file.GetTag();
    if (tag.IsEqualNoCase("name")) {
      layer->SetName(LeafValue(file).XmlUnescaped());
    } else if (tag.IsEqualNoCase("customname")) {
      layer->SetCustomName(LeafValue(file).XmlUnescaped());
    } else if (tag.IsEqualNoCase("visible")) {
      u8 v = layer->Data()->visible;
      if (ReadFlag(file, v)) layer->SetVisible(v);
    } else if (tag.IsEqualNoCase("lockedvisible")) {
      u8 v = layer->Data()->lockedVisible;
      if (ReadFlag(file, v)) layer->SetLockedVisible(v);
    } else if (tag.IsEqualNoCase("linked")) {
      u8 v = layer->Data()->linked;
      if (ReadFlag(file, v)) layer->SetLinked(v);
    } else if (tag.IsEqualNoCase("opacity")) {
      double d;
      if (LeafValue(file).ParseDouble(d)) layer->SetOpacity(static_cast<float>(d));
    } else if (tag.IsEqualNoCase("mask")) {
      u32 v;
      if (LeafValue(file).ParseUInt(v, 0, 2)) {
        layer->SetMask(v);
        layer->SetMaskActive(v != 0);
      }
    } else if (tag.IsEqualNoCase("vectormask")) {
      u32 v;
      if (LeafValue(file).ParseUInt(v, 0, 2)) layer->SetVectorMask(v);
    } else if (tag.IsEqualNoCase("shadermask")) {
      CMvError* maskError = nullptr;
      CMvShadingMask* mask = nullptr;
      try {
        mask = CMvShadingMask::CreateFromXML(file, &maskError);
      } catch (...) {
        delete maskError;
        throw;
      }
      if (maskError) {
        lostMask = maskError->FormatText(0, true);
        ReleaseMask(mask);
        mask = nullptr;
        if (error)
          CMvError::Report(error, maskError);
        else
          delete maskError;
      } else if (mask && mask->IsEmpty()) {
        ReleaseMask(mask);
        mask = nullptr;
      }
      layer->SetShadingMask(mask);
      ReleaseMask(mask);
    } else if (tag.IsEqualNoCase("parameters")) {
      ReadParameters(file, *layer);
    } else {
      file.SkipElement();
    }
    file.ReadNextTag(&end);
    if (end || file.IsAtEnd()) break;
  }
  if (!lostMask.IsEmpty()) {
    if (CMvLog* log = GetEngineLog())
      log->Log("Grading", "layer \"%s\" lost its mask: %s", layer->GetDisplayName().GetText(), lostMask.GetText());
  }
  return layer.release();
}

CMvGradingParamStorage* CMvGradingParamStorage::ReadGrading(CMvXMLFile& file) {
  bool end = false;
  file.ReadNextTag(&end);
  if (end || file.IsAtEnd()) return nullptr;
  GradingPtr g(new CMvGradingParamStorage);
  u32 selected = 0;
  for (;;) {
    const CMvString& tag = file.GetTag();
    if (tag.IsEqualNoCase("selectedlayer")) {
      u32 v;
      if (LeafValue(file).ParseUInt(v)) selected = v;
    } else if (tag.IsEqualNoCase("shader")) {
      std::unique_ptr<Layer> l(ReadShader(file, nullptr));
      if (!l) return nullptr;
      if (KeepLayer(*l, false) && g->AddShader(l.get()) >= 0) l.release();
    } else if (tag.IsEqualNoCase("base")) {
      CMvError* e = nullptr;
      ReportOlderFormat(g.get(), file, &e);
      delete e;
      return nullptr;
    } else {
      file.SkipElement();
    }
    file.ReadNextTag(&end);
    if (end || file.IsAtEnd()) break;
  }
  g->SetSelectedLayer(selected);
  g->BalanceGroups();
  return g.release();
}

IMvXMLObject* CMvGradingParamStorage::CreateFromXML(CMvXMLFile& reader) {
  CMvGradingParamStorage* g = ReadGrading(reader);
  return g ? g->AsXMLObject() : nullptr;
}

}  // namespace Tinctor

namespace Tinctor {

namespace {

// The shaders element of a look; false for an older-format file.
bool ReadLookShaders(CMvXMLFile& file, CMvGradingParamStorage& g, bool keepColorSpace) {
  bool end = false;
  file.ReadNextTag(&end);
  if (end || file.IsAtEnd()) return true;
  for (;;) {
    const CMvString& tag = file.GetTag();
    if (tag.IsEqualNoCase("shader")) {
      std::unique_ptr<Layer> l(CMvGradingParamStorage::ReadShader(file, nullptr));
      if (l && KeepLayer(*l, keepColorSpace) && g.AddShader(l.get()) >= 0) l.release();
    } else if (tag.IsEqualNoCase("base")) {
      CMvError* e = nullptr;
      CMvGradingParamStorage::ReportOlderFormat(&g, file, &e);
      delete e;
      return false;
    } else {
      file.SkipElement();
    }
    file.ReadNextTag(&end);
    if (end || file.IsAtEnd()) return true;
  }
}

}  // namespace

bool CMvGradingParamStorage::ReadLook(const CMvString& path, u32* lutSize, bool keepColorSpace) {
  CMvShadingMask* mask = nullptr;
  bool maskSeen = false;
  try {
    CMvXMLFile file;
    if (!file.Open(path, true)) return false;
    bool end = false;
    file.ReadNextTag(&end);
    if (end || file.IsAtEnd()) return false;
    file.ReadNextTag(&end);
    if (end || file.IsAtEnd()) return false;
    for (;;) {
      const CMvString& tag = file.GetTag();
      if (tag.IsEqualNoCase("mask") && !maskSeen) {
        maskSeen = true;
        CMvError* e = nullptr;
        try {
          mask = CMvShadingMask::CreateFromXML(file, &e);
        } catch (...) {
          delete e;
          throw;
        }
        if (e || (mask && mask->IsEmpty())) {
          ReleaseMask(mask);
          mask = nullptr;
        }
        delete e;
      } else if (tag.IsEqualNoCase("LUT")) {
        file.ReadNextTag(&end);
        while (!end && !file.IsAtEnd()) {
          if (file.GetTag().IsEqualNoCase("size")) {
            u32 v;
            if (LeafValue(file).ParseUInt(v) && lutSize) *lutSize = v;
          } else {
            file.SkipElement();
          }
          file.ReadNextTag(&end);
        }
      } else if (tag.IsEqualNoCase("shaders")) {
        if (!ReadLookShaders(file, *this, keepColorSpace)) {
          ReleaseMask(mask);
          return false;
        }
      } else {
        file.SkipElement();
      }
      file.ReadNextTag(&end);
      if (end || file.IsAtEnd()) break;
    }
  } catch (const CMvXMLParseError&) {
    ReleaseMask(mask);
    return false;
  }
  if (mask) {
    for (u32 i = 0; i < GetLayerCount(); ++i) {
      Detach();
      CMvShaderParamStorage* l = GetShader(i);
      l->Detach();
      l->SetShadingMask(mask);
      l->SetLinked(i != 0);
    }
    ReleaseMask(mask);
    return true;
  }
  BalanceGroups();
  return true;
}

}  // namespace Tinctor
