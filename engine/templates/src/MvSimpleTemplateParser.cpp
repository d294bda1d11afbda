/*
 * Turns the markup of a shader template into parameters with defaults, textures, lookup tables, a
 * pass list and a script. ParseTemplate stores the caller's targets in members, runs Parse, then
 * hands the parameters and the collected script text to the script parser and drops the targets
 * again. ParseElement sorts a tag by kind and passes it to the matching method, and numeric values
 * end in DeclareParameter, which settles repeated names. The members hold state for one template
 * at a time, so one parser cannot serve two calls at once. EvaluateConditional stands apart and
 * resolves pass lists written with "?" and ":".
 */
#include "tinctor/templates/MvSimpleTemplateParser.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/settings/MvGlobalSettings.h"
#include "tinctor/storage/MvLog.h"

using Tinctor::CMvShaderParamStorage;

namespace {

const CMvString kBlanks("\n\t \r");

constexpr u32 kTexture3D = 0x806F, kTexture2D = 0x0DE1, kTextureRect = 0x84F5, kTexture1D = 0x0DE0;

// The position in this table is the kind number ParseLookup passes to AddFunction, so the order
// must stay in step with the kinds of CMvShaderLookupTable.
const char* const kKindNames[CMvShaderLookupTable::kKindCount] = {
    "HLSRange", "LowMidHigh", "HueSatCurve", "PrimaryRGBCurves", "ToneCurves", "Wheels",
    "Exposure", "Exposure2",  "SplitToning", "Fade",             "Contrast",   "SoftKnee"};

// FromDouble(v, 15 decimals, zeros trimmed) without the printf machinery: a
// template declares dozens of defaults.
CMvString NumberText(double v) {
  // Infinity and NaN have no decimal digits, and the trimming below relies on a point and 15
  // decimals being there.
  if (!std::isfinite(v)) return CMvString::FromDouble(v, 15, false, true);
  // Room for the longest case: a sign, 309 digits before the point, the point and 15 decimals.
  char buffer[400];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 15);
  if (r.ec != std::errc()) return CMvString::FromDouble(v, 15, false, true);
  char* end = r.ptr;
  while (end[-1] == '0') --end;
  // The zeros are cut first and then a bare point: 2.500000000000000 becomes 2.5, and
  // 3.000000000000000 becomes "3." and then 3. The point stops the loop, so zeros before it
  // survive, as in 10.
  if (end[-1] == '.') --end;
  const char* begin = buffer;
  while (begin + 1 < end && begin[0] == '0' && begin[1] != '.') ++begin;
  return CMvString(begin, u32(end - begin));
}

// The three components of a colour text; those not read keep their value.
// What sscanf(" %f , %f , %f ") reads, without its format machinery.
void ReadComponents(const CMvString& text, float c[3]) {
  const char* p = text;
  auto blanks = [&p] {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  };
  for (u32 k = 0; k < 3; ++k) {
    blanks();
    if (k > 0) {
      // Reading stops at the first gap: "0.5, , 2" sets the first component and leaves the other
      // two as the caller filled them.
      if (*p != ',') return;
      ++p;
      blanks();
    }
    char* end = nullptr;
    const float v = std::strtof(p, &end);
    if (end == p) return;
    c[k] = v;
    p = end;
  }
}

double NumberOr(const CMvString& text, double fallback) {
  double v;
  return text.ParseDouble(v) ? v : fallback;
}

// 1 or 0 for a boolean text, else its number, else 0.
double FlagValue(const CMvString& text) {
  // The boolean reading goes first, and a number that is not taken as a boolean keeps its value
  // instead of becoming 1.
  bool b;
  if (text.ParseBool(b)) return b ? 1.0 : 0.0;
  return NumberOr(text, 0.0);
}

// A name written tint.x stands for tint; false when a "." is left.
bool StripComponent(CMvString& name) {
  // One character after the point counts as a component, whichever it is. "tint.xy" and "a.b.x"
  // both still hold a point afterwards and are refused.
  const u32 n = name.GetLength();
  if (n >= 2 && name[n - 2] == '.') name.DeleteRight(2);
  return name.Find(".") == kMvNotFound;
}

// Several tags share one kind where their declarations are the same; ParseElement switches on
// these values.
enum EElement : u32 {
  kShader, kButton, kDropdown, kCheckbox, kSlider, kExtern, kColour, kPrinterLights, kVector, kCurveEditor,
  kRangeWheel, kRangeControl, kTexture, kTextureList, kLut, kLookup, kTabBar, kNone
};

EElement Classify(const CMvString& tag) {
  static const struct {
    const char* name;
    EElement element;
  } kElements[] = {
      {"SHADER", kShader},           {"BUTTON", kButton},           {"GANG", kButton},
      {"DROPDOWN", kDropdown},       {"CHECKBOX", kCheckbox},       {"SLIDER", kSlider},
      {"HWVALUE", kSlider},          {"HWSLIDER", kSlider},         {"EDITBOX", kSlider},
      {"EXTERN", kExtern},           {"COLORWHEEL", kColour},       {"COLORPICKER", kColour},
      {"HWCOLOR", kColour},          {"COLORSELECTOR", kColour},    {"PRINTERLIGHTS", kPrinterLights},
      {"HWVECTOR", kVector},         {"CURVEEDITOR", kCurveEditor}, {"RANGEWHEEL", kRangeWheel},
      {"RANGECONTROL", kRangeControl}, {"TEXTURE", kTexture},       {"TEXTURELIST", kTextureList},
      {"LUT", kLut},                 {"LOOKUP", kLookup},           {"TABBAR", kTabBar},
  };
  for (const auto& e : kElements)
    if (tag.IsEqualNoCase(e.name)) return e.element;
  // Tags outside the table end here, and ParseElement then returns false for them.
  return kNone;
}

}  // namespace

CMvSimpleTemplateParser::CMvSimpleTemplateParser()
    : CMvTextRenderer(new CMvTextStyle("p", 0x10007, nullptr, 10.0f, 0xFFFFFFFF, 0, 0, 20)),
      m_defaults() {
  // Matches kFlat in DeclareParameter, so the entries searched one by one fit without the vector
  // growing.
  m_defaults.reserve(64);
}

CMvSimpleTemplateParser::~CMvSimpleTemplateParser() = default;

// ------------------------------------------------------------ declarations

void CMvSimpleTemplateParser::DeclareParameter(const CMvString& name, double value, bool noop) {
  // The first declaration of a name in one template wins.
  std::string key(static_cast<const char*>(name), name.GetLength());
  // Names are compared without regard to ASCII case. After "Tint" was declared with 0.5, a
  // declaration of "TINT" with 2 also works with 0.5.
  for (char& ch : key)
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 32);
  // Up to this many entries a plain search is enough; from then on the lookup goes through
  // m_defaultIndex.
  constexpr size_t kFlat = 64;
  bool found = false;
  if (m_defaults.size() < kFlat) {
    for (const auto& d : m_defaults)
      if (d.first == key) {
        value = d.second;
        found = true;
        break;
      }
  } else {
    // The index is filled once, when 64 entries are first met, and extended one entry at a time
    // after that. It holds positions in m_defaults, so the two must be cleared together.
    if (m_defaultIndex.empty())
      for (size_t i = 0; i < m_defaults.size(); ++i) m_defaultIndex.emplace(m_defaults[i].first, i);
    const auto at = m_defaultIndex.find(key);
    if (at != m_defaultIndex.end()) {
      value = m_defaults[at->second].second;
      found = true;
    } else {
      // Records the position the new entry is about to take in m_defaults. The key is copied here
      // because it is moved away just below.
      m_defaultIndex.emplace(key, m_defaults.size());
    }
  }
  if (!found) m_defaults.emplace_back(std::move(key), value);
  const CMvString text = NumberText(value);
  // Without a storage the value has still been recorded, so later declarations of the name stay
  // consistent.
  if (!m_parameters) return;
  // A noop parameter is marked by an N before its default: 0.5 is stored as "N0.5", while the
  // value text stays "0.5".
  const CMvString defaultText = noop ? CMvString("N") + text : text;
  // A parameter already in the storage keeps its current value and gets a new default alone. This
  // preserves settings made before the template was parsed.
  if (!m_parameters->FindParameter(name))
    m_parameters->SetParameter(name, text, defaultText);
  else
    m_parameters->GetOrAddParameter(name, nullptr)->SetDefaultTextAndNumber(defaultText);
}

bool CMvSimpleTemplateParser::DeclareColour(CMvString name, const CMvString& defaults, bool noop, bool zero) {
  if (!StripComponent(name)) return false;
  // Components missing from the text stay 1: "0.2, 0.4" gives 0.2, 0.4 and 1. With zero set, the
  // text is not read at all.
  float c[3] = {1.0f, 1.0f, 1.0f};
  if (zero)
    c[0] = c[1] = c[2] = 0.0f;
  else
    ReadComponents(defaults, c);
  DeclareParameter(name + ".X", c[0], noop);
  DeclareParameter(name + ".Y", c[1], noop);
  DeclareParameter(name + ".Z", c[2], noop);
  return true;
}

bool CMvSimpleTemplateParser::ParseCurveEditor(const CTag& element, CMvString name) {
  // A name such as curve.x yields the parameters curveMin and curveMax.
  if (!StripComponent(name)) return false;
  DeclareParameter(name + "Min", NumberOr(element.GetAttribute("min", "0"), 0.0), false);
  DeclareParameter(name + "Max", NumberOr(element.GetAttribute("max", "1"), 1.0), false);
  return true;
}

bool CMvSimpleTemplateParser::ParseExtern(const CTag& element, const CMvString& name, bool noop) {
  const CMvString text = element.GetAttribute("default", "1.0");
  // A default without a comma, or a name that already picks a component, makes a single parameter.
  // Otherwise the name is split into .r, .g and .b, and .a where a fourth number follows.
  if (text.Find(",") == kMvNotFound || name.Find(".") != kMvNotFound) {
    DeclareParameter(name, NumberOr(text, 1.0), noop);
    return true;
  }
  double c[3] = {1.0, 1.0, 1.0};
  CMvString rest = text, piece;
  for (double& v : c) {
    // NextToken takes the piece off the front of rest, so after three rounds rest holds what may
    // be the alpha. Pieces that are absent or not numbers leave their component at 1.
    if (!rest.NextToken(",", piece)) break;
    piece.Trim(kBlanks);
    double d;
    if (piece.ParseDouble(d)) v = d;
  }
  DeclareParameter(name + ".r", c[0], noop);
  DeclareParameter(name + ".g", c[1], noop);
  DeclareParameter(name + ".b", c[2], noop);
  rest.Trim(kBlanks);
  double a;
  // Alpha has no fallback: "0.1, 0.2, 0.3" declares three parameters, "0.1, 0.2, 0.3, 1" four.
  if (rest.ParseDouble(a)) DeclareParameter(name + ".a", a, noop);
  return true;
}

bool CMvSimpleTemplateParser::ParseVector(const CTag& element, const CMvString& name, bool noop) {
  u32 commas = 0;
  for (u32 i = 0; i < name.GetLength(); ++i) commas += name[i] == ',';
  // The name attribute lists three targets, one for each component of the default, so exactly two
  // commas are required.
  if (commas != 2) return false;
  CMvString names[3];
  CMvString rest = name;
  for (CMvString& n : names) {
    rest.NextToken(",", n);
    n.Trim(kBlanks);
    // A target without a one-character component gets .X: "a, b.y, c" becomes a.X, b.y and c.X.
    if (!(n.GetLength() >= 2 && n[n.GetLength() - 2] == '.')) n += ".X";
  }
  float c[3] = {1.0f, 1.0f, 1.0f};
  ReadComponents(element.GetAttribute("default", "1.0, 1.0, 1.0"), c);
  for (u32 k = 0; k < 3; ++k) DeclareParameter(names[k], c[k], noop);
  return true;
}

bool CMvSimpleTemplateParser::ParseRange(const CTag& element, CMvString name, bool control, bool noop) {
  CMvString enable = element.GetAttribute("enable", "");
  CMvString range = element.GetAttribute("range", "");
  CMvString tolerance = element.GetAttribute("tolerance", "");
  // Every name is examined before anything is declared.
  if (control && (enable.IsEmpty() || !StripComponent(enable))) return false;
  if (!StripComponent(name)) return false;
  if (range.IsEmpty() || !StripComponent(range)) return false;
  if (tolerance.IsEmpty() || !StripComponent(tolerance)) return false;
  auto declare = [&](const CMvString& base, const char* attribute, const char* fallback) {
    // Missing components are 0 here, unlike colours, where they are 1.
    float c[3] = {0.0f, 0.0f, 0.0f};
    ReadComponents(element.GetAttribute(attribute, fallback), c);
    DeclareParameter(base + ".X", c[0], noop);
    DeclareParameter(base + ".Y", c[1], noop);
    DeclareParameter(base + ".Z", c[2], noop);
  };
  if (control) declare(enable, "defaultenable", "1.0, 1.0, 1.0");
  declare(name, "default", control ? "180.0, 0.5, 0.5" : "0.0, 0.0, 0.0");
  declare(range, "defaultrange", "0.0, 0.0, 0.0");
  declare(tolerance, "defaulttolerance", "0.0, 0.0, 0.0");
  if (control) {
    const CMvString invert = element.GetAttribute("invert", "");
    // The invert switch is optional and is declared under its name as written, as one value
    // without components.
    if (!invert.IsEmpty()) DeclareParameter(invert, FlagValue(element.GetAttribute("defaultinvert", "")), noop);
  }
  return true;
}

// Takes ownership of the texture: it is deleted at once when there is no table, and otherwise
// replaces an earlier texture of that name, which is deleted. The caller must not use the pointer
// afterwards.
void CMvSimpleTemplateParser::StoreTexture(const CMvString& name, STexture* texture) {
  if (!m_textures) {
    delete texture;
    return;
  }
  delete m_textures->Find(name);
  m_textures->Set(name, texture);
}

bool CMvSimpleTemplateParser::ParseTexture(const CTag& element, const CMvString& name, bool list) {
  u32 unit = 0;
  // Unit 0 counts as not given. The check comes before the allocation, so a refused element leaves
  // nothing to free.
  if (!element.GetAttribute("unit", "0").ParseUInt(unit) || unit == 0) return false;
  auto* t = new STexture;
  t->unit = unit;
  // A parameter already stored under this name supplies the source, so an earlier choice wins over
  // the template's default. Otherwise the default is stored as the parameter's text.
  if (const CMvValue* p = m_parameters ? m_parameters->FindParameter(name) : nullptr) {
    t->source = p->GetText();
  } else {
    t->source = element.GetAttribute("default", "");
    if (m_parameters) m_parameters->SetParameter(name, t->source, CMvString(""));
  }
  if (!list) {
    const CMvString type = element.GetAttribute("type", "3d");
    // A missing type means 3d, while a type that is given but matches none of these falls to the
    // 1D target.
    t->target = type.IsEqualNoCase("3d")     ? kTexture3D
                : type.IsEqualNoCase("2d")   ? kTexture2D
                : type.IsEqualNoCase("rect") ? kTextureRect
                                             : kTexture1D;
    const bool clamp = element.GetAttribute("wrap", "clamp").IsEqualNoCase("clamp");
    // The wrap attribute is the fallback for the three axes, and an axis attribute overrides it.
    // With wrap="repeat" and wrapy="clamp", T is clamped and S and R are not.
    const char* fallback = clamp ? "clamp" : "wrap";
    t->clampS = element.GetAttribute("wrapx", fallback).IsEqualNoCase("clamp");
    t->clampT = element.GetAttribute("wrapy", fallback).IsEqualNoCase("clamp");
    t->clampR = element.GetAttribute("wrapz", fallback).IsEqualNoCase("clamp");
    bool interpolate = true;
    if (!element.GetAttribute("interpolate", "1").ParseBool(interpolate)) interpolate = true;
    // Rectangle textures are not interpolated, whatever the attribute says.
    t->interpolate = t->target != kTextureRect && interpolate;
  }
  StoreTexture(name, t);
  return true;
}

bool CMvSimpleTemplateParser::ParseLut(const CTag& element, const CMvString& name) {
  u32 unit = 0;
  if (!element.GetAttribute("unit", "0").ParseUInt(unit) || unit == 0) return false;
  // Without a table to fill, a valid element is still accepted.
  if (!m_lookups) return true;
  // A second LUT of the same name starts empty; functions added to the first are lost with it.
  delete m_lookups->Find(name);
  m_lookups->Set(name, new CMvShaderLookupTable(unit));
  return true;
}

bool CMvSimpleTemplateParser::ParseLookup(const CTag& element) {
  // The table must exist already, so a LUT element has to precede the LOOKUP elements that name
  // it.
  CMvShaderLookupTable* table = m_lookups ? m_lookups->Find(element.GetAttribute("lut", "")) : nullptr;
  if (!table) return false;
  const CMvString function = element.GetAttribute("function", "");
  for (u32 kind = 0; kind < CMvShaderLookupTable::kKindCount; ++kind)
    if (function.IsEqualNoCase(kKindNames[kind])) {
      table->AddFunction(kind, element.GetAttribute("swizzle", ""), element.GetAttribute("variables", ""));
      return true;
    }
  return false;
}

bool CMvSimpleTemplateParser::ParseTabBar(const CTag& element) {
  CMvString tabs = element.GetAttribute("tabs", "");
  CMvString variables = element.GetAttribute("variables", "");
  std::vector<CMvString> labels, names;
  CMvString label;
  while (tabs.NextToken(",", label)) {
    CMvString variable;
    // Tabs and variables are paired by position, and a missing variable gets a numbered name. Tabs
    // "A,B,C" with variables "x" give x, Tab2 and Tab3; the number is right because the label is
    // pushed afterwards.
    if (!variables.NextToken(",", variable) || variable.IsEmpty())
      variable = CMvString("Tab") + CMvString::FromUInt(u32(labels.size() + 1));
    labels.push_back(label);
    names.push_back(variable);
  }
  if (!m_parameters) return true;
  // The label count stands for "no tab selected yet".
  size_t selected = labels.size();
  for (size_t n = 0; n < names.size(); ++n) {
    if (CMvValue* v = m_parameters->FindParameter(names[n])) {
      // The first stored variable that is not zero wins, and stored ones after it are reset to 0,
      // so that two tabs are not on together.
      if (selected < labels.size())
        m_parameters->GetOrAddParameter(names[n], nullptr)->SetDouble(0.0);
      else if (std::fabs(v->GetDouble(0.0)) > 1e-9)
        selected = n;
    } else {
      m_parameters->SetParameter(names[n], CMvString("0"), CMvString(""));
    }
  }
  // With nothing switched on in the storage, the default attribute chooses by label, not by
  // variable name; the first tab is taken when no label matches.
  if (!labels.empty() && selected == labels.size()) {
    const CMvString wanted = element.GetAttribute("default", "");
    selected = 0;
    for (size_t n = 0; n < labels.size(); ++n)
      if (labels[n].IsEqualNoCase(wanted)) {
        selected = n;
        break;
      }
    // The loop above has added every missing variable, so this one is in the storage by now.
    m_parameters->GetOrAddParameter(names[selected], nullptr)->SetText("1");
  }
  return true;
}

// ------------------------------------------------------------ elements

bool CMvSimpleTemplateParser::ParseElement(const CTag& element, CMvTextObject*&) {
  // A closing tag declares nothing: </SHADER> must not empty the pass list.
  if (element.IsClosing()) return false;
  const EElement kind = Classify(element.GetName());
  // False tells the caller that the element was not handled here; the parse methods below also
  // return it when a required attribute is missing or malformed.
  if (kind == kNone) return false;
  // Attribute names made once: every element asks for these.
  static const CMvString kName("name"), kNoop("noop"), kDefault("default"), kEmpty, kZero("0"), kOne("1.0"),
      kOnes("1.0, 1.0, 1.0");
  const CMvString name = element.GetAttribute(kName, kEmpty);
  bool noop = false;
  if (!element.GetAttribute(kNoop, kZero).ParseBool(noop)) noop = false;
  switch (kind) {
    case kShader: {
      const CMvString passes = element.GetAttribute("passes", "");
      CMvString list = passes;
      // Without a passes attribute the list is built from the name and the second pass: name "a"
      // and secondpass "b" give "a;b".
      if (list.IsEmpty()) {
        list = name;
        const CMvString second = element.GetAttribute("secondpass", "");
        if (!second.IsEmpty()) list += CMvString(";") + second;
      }
      // Each SHADER element overwrites the list, so the last one in the template counts.
      if (m_entry) m_entry->passes = list;
      double minimum;
      if (m_minPixelSize && element.GetAttribute("MinPixelSize", "0").ParseDouble(minimum)) *m_minPixelSize = minimum;
      return true;
    }
    case kButton:
      // Buttons and gangs are recognised but declare nothing.
      return true;
    case kDropdown:
      // Dropdowns with these two names are accepted without a parameter being declared.
      if (!name.IsEqualNoCase("__alphamask") && !name.IsEqualNoCase("__vectormask"))
        DeclareParameter(name, NumberOr(element.GetAttribute("default", "1.0"), 1.0), noop);
      return true;
    case kCheckbox:
      DeclareParameter(name, FlagValue(element.GetAttribute("default", "")), noop);
      return true;
    case kSlider:
      DeclareParameter(name, NumberOr(element.GetAttribute(kDefault, kOne), 1.0), noop);
      return true;
    case kExtern:
      return ParseExtern(element, name, noop);
    case kColour:
      return DeclareColour(name, element.GetAttribute(kDefault, kOnes), noop, false);
    case kPrinterLights:
      // Printer lights start from 0 in all components, and a default attribute has no effect.
      return DeclareColour(name, CMvString(), noop, true);
    case kVector:
      return ParseVector(element, name, noop);
    case kCurveEditor:
      return ParseCurveEditor(element, name);
    case kRangeWheel:
    case kRangeControl:
      return ParseRange(element, name, kind == kRangeControl, noop);
    case kTexture:
    case kTextureList:
      return ParseTexture(element, name, kind == kTextureList);
    case kLut:
      return ParseLut(element, name);
    case kLookup:
      return ParseLookup(element);
    case kTabBar:
      return ParseTabBar(element);
    case kNone:
      break;
  }
  return false;
}

// ------------------------------------------------------------ script

bool CMvSimpleTemplateParser::AddScriptBlock(const CTag&, const CMvString& text) {
  // The first block that yields text is kept and later ones are ignored. ParseTemplate uses the
  // same test to skip scripts: it fills the text in advance when it has no script parser.
  if (!m_scriptText.IsEmpty()) return true;
  CMvString body = text;
  body.Trim(kBlanks);
  const u32 size = body.DecodedSize();
  // A body that does not decode to any bytes is taken as plain script and stored untrimmed.
  if (size == 0) {
    m_scriptText = text;
    return true;
  }
  // Enciphered: whole cipher blocks, or nothing.
  if (size % 16 != 0) return false;
  std::vector<u8> bytes(size);
  if (!body.DecodeBinary(bytes.data(), size)) return false;
  u32 plain = size;
  if (!Tinctor::DecipherDataFile(bytes.data(), plain, nullptr)) return false;
  // The script ends at the first zero byte, or at the deciphered length when there is none.
  const void* nul = std::memchr(bytes.data(), 0, plain);
  const u32 length = nul ? u32(static_cast<const u8*>(nul) - bytes.data()) : plain;
  m_scriptText += CMvString(reinterpret_cast<const char*>(bytes.data()), length);
  return true;
}

void CMvSimpleTemplateParser::ParseTemplate(const CMvString& text, CMvShaderParamStorage* parameters,
                                            CMvIndex<STexture, 0>* textures,
                                            CMvIndex<CMvShaderLookupTable, 0>* lookups, CMvScriptParser* script,
                                            SCachedTemplate* entry, double* minPixelSize) {
  m_parameters = parameters;
  m_textures = textures;
  m_lookups = lookups;
  m_entry = entry;
  m_minPixelSize = minPixelSize;
  // Without a script parser the text must not be empty, or AddScriptBlock would decode and
  // decipher blocks nobody compiles. With one it must be empty, or the first block would be
  // dropped.
  m_scriptText = script ? "" : "Ignore";
  if (minPixelSize) *minPixelSize = 0;
  // Taken before parsing, because a SHADER element replaces entry->passes; the log message below
  // needs the earlier text.
  const CMvString templateName = entry ? entry->passes : CMvString();

  Clear();
  Parse(text);

  if (script) {
    // The whole storage is walked, including parameters set before this template, and it comes
    // before Compile so that the script's variables are declared by then.
    for (u32 i = 0; parameters && i < parameters->GetParameterCount(); ++i) {
      const CMvValue* p = parameters->GetParameterAt(i);
      // The parameter of a texture holds its source text, not a number, so it gets no script
      // variable.
      if (textures && textures->Find(p->Name)) continue;
      if (script->DeclareVariable(p->Name, nullptr)) script->SetVariable(p->Name, p->GetDouble(0.0));
    }
    if (!m_scriptText.IsEmpty()) {
      u32 offset = 0;
      char message[256] = {0};
      // The script stays unloaded; the engine runs nothing for it.
      if (!script->Compile(m_scriptText, &offset, message))
        if (CMvLog* log = GetEngineLog())
          log->Log("Templates", "Script of template \"%s\" does not compile at offset %u: %s",
                   static_cast<const char*>(templateName), offset, message);
    }
  }
  // First declarations count for one template, so the record must not reach the next. Both
  // containers go together because the index holds positions in the vector.
  m_defaults.clear();
  m_defaultIndex.clear();
  // The targets belong to the caller and may be gone after this call, so no pointer to them is
  // kept.
  m_parameters = nullptr;
  m_textures = nullptr;
  m_lookups = nullptr;
  m_entry = nullptr;
  m_minPixelSize = nullptr;
}

// ------------------------------------------------------------ conditional pass lists

CMvString CMvSimpleTemplateParser::EvaluateConditional(const CMvString& text, CMvScriptParser* script) {
  CMvString current = text;
  for (;;) {
    const u32 q = current.Find("?");
    // Plain text without a "?" gives an empty result; it is not returned unchanged.
    if (q == kMvNotFound) return CMvString();
    CMvString condition = current.Left(q);
    CMvString rest = current.Mid(q + 1);
    condition.Trim(kBlanks);
    rest.Trim(kBlanks);
    // The ":" of this "?": skip one ":" for every "?" before it.
    u32 colon = rest.Find(":");
    // In "a ? b ? p : q : r" the rest is "b ? p : q : r". Its first ":" follows a nested "?", so
    // the search moves on to the one before r. A true a then keeps "b ? p : q", a false one keeps
    // "r".
    for (u32 nested = rest.Find("?"); nested != kMvNotFound && colon != kMvNotFound && nested < colon;
         nested = rest.Find("?", nested + 1))
      colon = rest.Find(":", colon + 1);
    double value = 0;
    // An empty first branch, a missing ":", an empty condition, no script or a failed evaluation
    // all end in an empty result.
    if (colon == kMvNotFound || colon < 1 || condition.IsEmpty() || !script ||
        !script->Evaluate(condition, &value, nullptr))
      return CMvString();
    CMvString kept = std::fabs(value) > 1e-9 ? rest.Left(colon) : rest.Mid(colon + 1);
    kept.Trim(kBlanks);
    if (kept.Find("?") == kMvNotFound) return kept;
    // The kept branch holds another condition and goes round again. It is shorter than the text
    // before it, so the loop ends.
    current = kept;
  }
}
