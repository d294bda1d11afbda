// Grading XML: the grading and layer writers and readers. Values are escaped
// as XML text, so a quote, '<' or '&' in a parameter survives a reload and
// other XML tools can read the files.
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/storage/MvError.h"
#include "tinctor/storage/MvLocalizer.h"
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
  // "Blur Size" becomes "Blur$$_Size", which ParameterNameOf turns back. In XML a leading '/', '!'
  // or '?' would start an end tag, a comment or declaration, or a processing instruction, and '>'
  // would close the tag early.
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

// The bytes of CMvString::XmlElement, appended in place.
void AppendLeaf(CMvString& out, u32 indent, const char* name, u32 nameLength, const char* value, u32 valueLength) {
  // Reserves the exact size of the leaf: the 8 is the sum of the fixed pieces appended below, 1 +
  // 2 + 3 + 2, and has to change with them.
  out.Reserve(out.GetLength() + indent + 2 * nameLength + valueLength + 8);
  static const char kSpaces[] = "                                                                ";
  // Longer indents go out in runs of at most 64 blanks, so 70 is written as 64 and 6.
  for (u32 left = indent; left > 0;) {
    const u32 n = left < 64 ? left : 64;
    out.Append(kSpaces, n);
    left -= n;
  }
  out.Append("<", 1);
  out.Append(name, nameLength);
  out.Append(">\"", 2);
  out.Append(value, valueLength);
  out.Append("\"</", 3);
  out.Append(name, nameLength);
  out.Append(">\n", 2);
}

// The value escaped as XML text; copied only when it holds a special character.
void AppendEscapedLeaf(CMvString& out, u32 indent, const CMvString& name, const CMvString& value,
                       const char* prefix = "") {
  const u32 pl = prefix[0] ? 1 : 0;
  if (value.FindOneOf("&\"<>") == kMvNotFound && !pl) {
    AppendLeaf(out, indent, name.GetText(), name.GetLength(), value.GetText(), value.GetLength());
    return;
  }
  CMvString v(prefix);
  v += value;
  const CMvString e = v.XmlEscaped();
  AppendLeaf(out, indent, name.GetText(), name.GetLength(), e.GetText(), e.GetLength());
}

void AppendLeaf(CMvString& out, u32 indent, const char* name, const CMvString& value) {
  AppendLeaf(out, indent, name, u32(std::strlen(name)), value.GetText(), value.GetLength());
}

// A finite number's text as CMvValue::GetText renders it (5 decimals, zeros
// and point trimmed), into buf; its length, or 0 when not such a number.
u32 NumberText(const CMvValue& v, char* buf, u32 size) {
  // A result of 0 sends AppendParameterLeaf to GetText, which then covers texts, infinities and
  // NaN.
  if (!v.IsDouble || !std::isfinite(v.dValue)) return 0;
  const std::to_chars_result r = std::to_chars(buf, buf + size, v.dValue, std::chars_format::fixed, 5);
  if (r.ec != std::errc()) return 0;
  // 12.5 arrives as "12.50000" and is cut to "12.5"; 10 is cut to "10." and then to "10". The
  // point stops the zero trimming, so zeros of the integer part survive.
  u32 n = u32(r.ptr - buf);
  while (n && buf[n - 1] == '0') --n;
  if (n && buf[n - 1] == '.') --n;
  if (n == 0) buf[n++] = '0';
  return n;
}

// One parameter leaf: prefix and number written in place, texts escaped.
void AppendParameterLeaf(CMvString& out, u32 indent, const CMvString& name, const CMvValue& v, const char* prefix) {
  // The longest finite double with 5 decimals takes 316 characters including sign and point, so
  // there is room for it and the prefix.
  char buf[400];
  // Without a prefix p is 0 and the number overwrites this byte. With "D" and 0.5 the buffer holds
  // "D0.5" and the leaf's length is 3 + 1.
  buf[0] = prefix[0];
  const u32 p = prefix[0] ? 1 : 0;
  const u32 n = NumberText(v, buf + p, sizeof buf - 1);
  if (n) {
    AppendLeaf(out, indent, name.GetText(), name.GetLength(), buf, n + p);
    return;
  }
  AppendEscapedLeaf(out, indent, name, v.GetText(), prefix);
}

// "N" or "D" before a number of a tabled layer.
const char* PrefixOf(const CMvValue& v, bool tabled) {
  // Carries the default through a reload: ReadParameters turns "D0.5" into value 0.5 with default
  // 0.5, and "N0.5" into value 0.5 with default "N". A number away from its default gets no
  // prefix, and its default is not written.
  if (!tabled || !v.IsDouble) return "";
  if (v.Default.FirstChar() == 'N') return "N";
  return v.IsAtDefault() ? "D" : "";
}

// Reads a leaf's value and steps past its end tag.
CMvString LeafValue(CMvXMLFile& file) {
  // Copied before SkipElement, because the reader's own copy of the value does not outlast the
  // next tag.
  CMvString v = file.GetValue();
  file.SkipElement();
  return v;
}

// An unreadable flag returns false and leaves the target alone; the element is consumed either
// way, so reading can go on.
bool ReadFlag(CMvXMLFile& file, u8& into) {
  bool b;
  const bool ok = LeafValue(file).ParseBool(b);
  if (ok) into = b ? 1 : 0;
  return ok;
}

// A number as CMvString::ParseDouble reads it. A plain decimal ("-12.5"),
// which is what the writer writes, goes through from_chars: both round
// correctly, so the value is the same; anything else takes the general parse.
bool ParseNumber(const char* text, u32 length, double& out) {
  // "-12.5" passes both digit scans and ends exactly at the end of the text. ".5", "5.", "+1",
  // "1e3" and an empty text do not, so they go to ParseDouble, as does a plain decimal that
  // from_chars reports as out of range.
  const char* p = text;
  const char* const end = text + length;
  if (p < end && *p == '-') ++p;
  const char* digits = p;
  while (p < end && *p >= '0' && *p <= '9') ++p;
  bool plain = p > digits;
  if (plain && p < end && *p == '.') {
    const char* fraction = ++p;
    while (p < end && *p >= '0' && *p <= '9') ++p;
    plain = p > fraction;
  }
  if (plain && p == end) {
    double d;
    const std::from_chars_result r = std::from_chars(text, end, d);
    if (r.ec == std::errc() && r.ptr == end) {
      out = d;
      return true;
    }
  }
  return CMvString(text, length).ParseDouble(out);
}

// The last letter of "name.x" may have a canonical form; other names are
// their own.
bool MayBeCanonicalized(const CMvString& name) {
  // For "tint.r" the length is 6 and the character at 4 is the point. This is a cheap filter in
  // front of CanonicalName, so it has to let through each name that CanonicalName would change.
  const u32 n = name.GetLength();
  return n >= 3 && name.CharAt(n - 2) == '.';
}

void ReadParameters(CMvXMLFile& file, Layer& layer) {
  bool end = false;
  file.ReadNextTag(&end);
  if (end || file.IsAtEnd()) return;
  CMvString unescaped;
  for (;;) {
    const CMvString& tag = file.GetTag();
    // The reader's own copy of the value serves until the next tag is read.
    const CMvString* text = &file.GetValue();
    if (text->ContainsChar('&')) {
      // Unescaping into a local string is needed only when an '&' shows an entity. Otherwise text
      // still points into the reader, so it must not be used after the SkipElement at the end of
      // the loop.
      unescaped = text->XmlUnescaped();
      text = &unescaped;
    }
    const char first = text->FirstChar();
    // The letter counts as a prefix only if the rest is a number. "None" has the prefix 'N', but
    // "one" does not parse, so the whole text is stored as a text parameter.
    const char prefix = (first == 'D' || first == 'N') ? first : 0;
    const u32 skip = prefix ? 1 : 0;
    double d;
    if (!ParseNumber(text->GetText() + skip, text->GetLength() - skip, d)) {
      layer.SetParameter(tag.Contains("$$_") ? ParameterNameOf(tag) : tag, *text, CMvString::EmptyString());
    } else {
      // SetParameter(name, d, default) with the default's number known already.
      layer.Detach();
      CMvValue* v = new CMvValue;
      v->Name = tag.Contains("$$_") ? ParameterNameOf(tag) : tag;
      if (MayBeCanonicalized(v->Name)) v->Name = Layer::CanonicalName(v->Name);
      v->SetDouble(d);
      if (prefix == 'N') {
        v->Default = "N";
      } else if (prefix == 'D') {
        // For "D0.5" the default's text is "0.5" and its number is d, so value and default agree
        // without a second parse.
        v->Default.Set(text->GetText() + 1, text->GetLength() - 1);
        v->IsDefaultDouble = true;
        v->dDefault = d;
      }
      layer.GetData()->Put(v);
    }
    file.SkipElement();
    file.ReadNextTag(&end);
    if (end || file.IsAtEnd()) return;
  }
}

void ReleaseMask(CMvShadingMask* m) {
  if (m) static_cast<CMvUndoData*>(m)->ReleaseReference();
}

// Gradings are reference counted, so an early return or an exception has to give up the reference
// through Release() instead of delete.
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
  // Other layers with a "__" name, such as group markers, are written like the rest; that is how
  // groups survive a reload.
  if (name.IsEmpty() || name.IsEqualNoCase("__MnColorPlaceholder")) return;
  const u32 in = indent + 2;
  const CMvString spaces = CMvString::Spaces(indent);
  const CMvString inner = CMvString::Spaces(in);
  out += spaces;
  out += "<shader>\n";
  AppendEscapedLeaf(out, in, "name", name);
  AppendEscapedLeaf(out, in, "customname", layer.GetCustomName().IsEmpty() ? name : layer.GetCustomName());
  AppendLeaf(out, in, "visible", Flag(layer.IsVisible()));
  AppendLeaf(out, in, "lockedvisible", Flag(layer.IsLockedVisible()));
  AppendLeaf(out, in, "opacity", Number(layer.GetOpacity()));
  AppendLeaf(out, in, "mask", CMvString::FromUInt(layer.GetMask()));
  AppendLeaf(out, in, "vectormask", CMvString::FromUInt(layer.GetVectorMask()));
  AppendLeaf(out, in, "linked", Flag(layer.IsLinked()));
  // Asking for the mask makes one in place; an empty one is not written.
  CMvShadingMask* mask = const_cast<Layer&>(layer).GetShadingMask();
  if (mask && !mask->IsEmpty()) {
    out += inner;
    out += "<shadermask>\n";
    mask->WriteContoursXML(out, in, maskFlag);
    out += inner;
    out += "</shadermask>\n";
  }
  out += inner;
  out += "<parameters>\n";
  const bool tabled = Layer::IsTabledShader(name);
  for (u32 i = 0; i < layer.GetParameterCount(); ++i) {
    const CMvValue* v = layer.GetParameterAt(i);
    if (v->Name.GetLength() == 7 && v->Name.IsEqualNoCase("GrayOut")) continue;
    // The common case: a name that needs no rewriting is used in place, without a copy. These
    // tests have to stay in step with ElementNameOf, plus the blank that it replaces.
    if (v->Name.FindOneOf(" \t\r\n>") == kMvNotFound && v->Name.FirstChar() != '/' &&
        v->Name.FirstChar() != '!' && v->Name.FirstChar() != '?' && !v->Name.IsEmpty()) {
      AppendParameterLeaf(out, in + 2, v->Name, *v, PrefixOf(*v, tabled));
      continue;
    }
    const CMvString element = ElementNameOf(v->Name);
    if (element.IsEmpty()) continue;
    AppendParameterLeaf(out, in + 2, element, *v, PrefixOf(*v, tabled));
  }
  out += inner;
  out += "</parameters>\n";
  out += spaces;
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
  // Each row encodes up to 32 bytes, so 70 bytes give rows of 32, 32 and 6.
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
  // An error already stored there is deleted and replaced, so *error has to be null or an error
  // the caller owns. With a null pointer no error is built, and the result is false in both cases.
  if (error) {
    delete *error;
    *error = new CMvError(CMvLocalizer::GetInstance().Localize(CMvString(kOlderFormat)), CMvError::kError,
                          CMvString());
  }
  return false;
}

// The caller owns the returned layer. Null means that the element held no child tags, which
// ReadGrading and ReadLookShaders treat differently.
CMvShaderParamStorage* CMvGradingParamStorage::ReadShader(CMvXMLFile& file, CMvError** error) {
  bool end = false;
  file.ReadNextTag(&end);
  if (end || file.IsAtEnd()) return nullptr;
  // Freed if the tag reader throws part way.
  std::unique_ptr<Layer> layer(new Layer);
  CMvString lostMask;
  // Each branch has to consume its element including the end tag, because an end reported by the
  // ReadNextTag at the bottom is taken as the end of the shader itself. Unknown elements are
  // skipped whole for the same reason.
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
        // The active flag is not stored on its own but follows the number: 0 switches it off,
        // another accepted value switches it on.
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
        // An error stored before the exception would have no owner left, so it is deleted before
        // the exception travels on.
        delete maskError;
        throw;
      }
      if (maskError) {
        // The text is taken now because the error is handed on or deleted just below. The layer is
        // still returned, only without its mask.
        lostMask = maskError->FormatText(0, true);
        ReleaseMask(mask);
        mask = nullptr;
        if (error)
          CMvError::Report(error, maskError);
        else
          delete maskError;
      } else if (mask && mask->IsEmpty()) {
        // An empty mask is dropped, matching WriteShaderXML, which does not write one.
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
  // Logged after the loop because the message shows the display name, and the name elements may
  // come after the mask.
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
      // Held back until the layers are in. WriteXML puts this element ahead of them, and
      // SetSelectedLayer clamps to the current count, so applying it at once to an empty grading
      // would give 0.
      if (LeafValue(file).ParseUInt(v)) selected = v;
    } else if (tag.IsEqualNoCase("shader")) {
      std::unique_ptr<Layer> l(ReadShader(file, nullptr));
      // A shader element without content fails the whole grading; the layers read so far go with
      // g.
      if (!l) return nullptr;
      // Ownership passes to the grading only when AddShader succeeds. A filtered or refused layer
      // stays with l and is freed there.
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
  // Selecting comes before balancing: BalanceGroups may insert begin markers at the front, and
  // InsertShader then moves the selection along with its layer. The other order would apply the
  // stored index to a shifted list.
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
      // An empty shader element is passed over here and reading goes on, while ReadGrading gives
      // up on one.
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

// Adds the look's layers to those this grading already holds. The first tag read is the root and
// the second its first child, so a root without children returns false. *lutSize is written only
// when a size element parses, so the caller should preset it.
bool CMvGradingParamStorage::ReadLook(const CMvString& path, u32* lutSize, bool keepColorSpace) {
  // Declared outside the try so that the catch can release a mask that was read before the parse
  // error.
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
      // Only the first mask element is used; a later one fails this test and ends up in
      // SkipElement.
      if (tag.IsEqualNoCase("mask") && !maskSeen) {
        maskSeen = true;
        CMvError* e = nullptr;
        try {
          mask = CMvShadingMask::CreateFromXML(file, &e);
        } catch (...) {
          delete e;
          throw;
        }
        // A mask that fails to read or turns out empty does not fail the look; the layers then
        // load as if it had none.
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
    // The look's mask covers the whole stack: each layer is given it and all but the first are
    // linked, which makes a single chain anchored at layer 0.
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
