/*
 * Turns a colour description into one of three forms, a compiled script, four keyed curves or a
 * lookup table, and runs colours through it. Load tries the table reader first if asked, then
 * offers the text to one parser after another until one accepts it. The members it fills are owned
 * by the object and freed together by Reset. Apply changes RGBA pixels in place, while Fill
 * samples the form at even steps from 0 to 1. CMv3DLUT::ParseScript uses Load and Fill to bake a
 * text into a table of 1024 entries.
 */
#include "tinctor/looks/MvColorTransformation.h"

#include <cmath>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "tinctor/foundation/MvFileSystem.h"
#include "tinctor/foundation/MvPathText.h"
#include "tinctor/geometry/MvAnimation.h"
#include "tinctor/looks/Mv3DLUT.h"
#include "tinctor/looks/Mv3DLUTFormats.h"
#include "tinctor/script/MvScriptParser.h"
#include "tinctor/settings/MvGlobalSettings.h"
#include "tinctor/storage/MvError.h"
#include "tinctor/storage/MvLocalizer.h"

namespace Tinctor {

namespace {

using sv = std::string_view;

constexpr double kPi = 3.14159265358979323846;

// The result is a view into the caller's characters, so the text must outlive it. A text made only
// of separators gives an empty view.
sv Trim(sv s, sv set = " \t\r\n") {
  const size_t b = s.find_first_not_of(set);
  if (b == sv::npos) return {};
  const size_t e = s.find_last_not_of(set);
  return s.substr(b, e - b + 1);
}

// A view has no terminator of its own, so it is copied to a std::string first.
CMvString Text(sv s) { return CMvString(std::string(s).c_str()); }

// Folds ASCII letters only, whatever the locale.
bool EqualNoCase(sv a, sv b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Lines cut at "\r" and "\n", trimmed, empty ones dropped.
std::vector<sv> Lines(sv s) {
  std::vector<sv> out;
  size_t p = 0;
  // For "a\r\nb" the cuts give "a", an empty piece between the two line ends, and "b". The empty
  // piece is dropped, so all line endings work alike.
  while (p <= s.size()) {
    size_t e = s.find_first_of("\r\n", p);
    if (e == sv::npos) e = s.size();
    const sv line = Trim(s.substr(p, e - p), " \t");
    if (!line.empty()) out.push_back(line);
    p = e + 1;
  }
  return out;
}

// A run of separators counts as one, so no empty words come out: "1,,2" cut at commas gives two
// words, not three.
std::vector<sv> Words(sv s, sv separators) {
  std::vector<sv> out;
  size_t p = 0;
  while (p < s.size()) {
    p = s.find_first_not_of(separators, p);
    if (p == sv::npos) break;
    size_t e = s.find_first_of(separators, p);
    if (e == sv::npos) e = s.size();
    out.push_back(s.substr(p, e - p));
    p = e;
  }
  return out;
}

// Rejects infinities and NaN, which would otherwise become key values or times.
bool ParseFiniteDouble(sv s, double& v) {
  return Text(Trim(s)).ParseDouble(v) && std::isfinite(v);
}

// The caller owns the returned error. When the source was text, the name is empty.
CMvError* MakeError(const char* key, const CMvString& name) {
  CMvString message = CMvLocalizer::GetInstance().Localize(CMvString(key));
  // The name is put in by hand: the localised text is no format to trust.
  message.ReplaceFirst(CMvString("%s"), name);
  return new CMvError(message, 2, CMvString());
}

const char* const kOutOfMemory =
    "$$$/Errors/LookUpTableCouldNotBeLoadedOutOfMemory=Lookup table \"%s\" could not be loaded: out of memory.";
const char* const kFileNotFound =
    "$$$/Errors/LookUpTableCouldNotBeLoadedFileNotFound=Lookup table \"%s\" could not be loaded: file not found.";
const char* const kUnknownFormat =
    "$$$/Errors/LookUpTableCouldNotBeLoadedUnknownFormat=Lookup table \"%s\" could not be loaded: unknown format.";

const char* const kOutputs[4] = {"red", "green", "blue", "alpha"};

// An output the script gave no value keeps the input.
double Output(const CMvScriptParser& script, const char* name, double input) {
  return script.HasValue(name) ? script.GetVariable(name, input) : input;
}

}  // namespace

CMvColorTransformation::CMvColorTransformation() = default;

CMvColorTransformation::~CMvColorTransformation() { Reset(); }

// Pointers are nulled after deletion, so a second call, or one after CreateCurves stopped half
// way, does no harm.
void CMvColorTransformation::Reset() {
  delete red;
  delete green;
  delete blue;
  delete alpha;
  delete lut;
  delete script;
  red = green = blue = alpha = nullptr;
  lut = nullptr;
  script = nullptr;
}

bool CMvColorTransformation::CreateCurves() {
  CMvAnimation** curves[4] = {&red, &green, &blue, &alpha};
  for (CMvAnimation** c : curves) {
    delete *c;
    *c = new (std::nothrow) CMvAnimation(CMvAnimation::kFiniteDiff, CMvAnimation::kSlope);
    // The failed curve is null here and those made before it stay in their members, so Reset or
    // the destructor still frees them.
    if (!*c) return false;
  }
  return true;
}

// The curve objects stay, so the next parser can fill them without another allocation.
void CMvColorTransformation::ClearCurveKeys() {
  for (CMvAnimation* c : {red, green, blue, alpha})
    if (c) c->RemoveAllKeys();
}

// SetKey takes the value first and the time second. The keys at 0 and 1 map each end of the range
// to itself. Reset also drops a script or table that was there.
bool CMvColorTransformation::SetIdentity() {
  Reset();
  if (!CreateCurves()) return false;
  for (CMvAnimation* c : {red, green, blue, alpha}) {
    c->SetKey(0.0, 0.0, true);
    c->SetKey(1.0, 1.0, true);
  }
  return true;
}

// On false, error holds a new object that the caller must delete; on true it is not touched. With
// sourceIsText the source is the description itself, otherwise a path or a name to look up.
bool CMvColorTransformation::Load(const CMvString& source, CMvError*& error, bool tryLUTFile,
                                  bool sourceIsText) {
  CMvString name;
  if (!sourceIsText) {
    // An existing file or an absolute path is used as given. Other names go through the search in
    // the global settings.
    if (FileExists(source, true) || IsAbsolutePath(source))
      name = source;
    else
      name = CMvGlobalSettings::GetInstance().FindLUTFile(source, CMvString());
  }
  if (tryLUTFile) {
    CMv3DLUT* read = new (std::nothrow) CMv3DLUT;
    if (!read) {
      error = MakeError(kOutOfMemory, name);
      return false;
    }
    const bool ok = sourceIsText ? read->Parse(reinterpret_cast<const u8*>(source.GetText()),
                                               source.GetLength(), false, 0, false)
                                 : read->LoadFile(name, false, 0, false);
    // A cube cannot be expressed as separate channel curves, so the table object itself is kept
    // and lut becomes its owner.
    if (ok && read->is3D) {
      Reset();
      lut = read;
      return true;
    }
    if (ok) {
      Reset();
      if (!CreateCurves()) {
        delete read;
        error = MakeError(kOutOfMemory, name);
        return false;
      }
      CMvAnimation* rgb[3] = {red, green, blue};
      const u32 n = read->size;
      for (u32 i = 0; i < n; ++i)
        for (u32 c = 0; c < 3; ++c) {
          // Entry i is placed evenly across the channel's domain: with three entries over 0 to 2
          // the times are 0, 1 and 2. The data has four floats per entry, hence the stride in the
          // index.
          const double lo = read->domainMin[c], hi = read->domainMax[c];
          rgb[c]->SetKey(read->data[u64(i) * 4 + c], lo + double(i) * (hi - lo) / double(n - 1), true);
        }
      alpha->SetKey(0.0, 0.0, true);
      alpha->SetKey(1.0, 1.0, true);
      delete read;
      return true;
    }
    // A source that no table reader accepts is no error yet; the text parsers below get their
    // turn.
    delete read;
  }
  CMvString text;
  if (sourceIsText) {
    text = source;
  } else if (!text.LoadFile(name)) {
    error = MakeError(kFileNotFound, name);
    return false;
  }
  // Up to this point a file that cannot be read leaves the former contents in place. From here on
  // they are gone.
  Reset();
  if (ParseScriptBlock(text)) return true;
  Reset();
  if (!CreateCurves()) {
    Reset();
    error = MakeError(kOutOfMemory, name);
    return false;
  }
  // ParseParameters fails before it sets a key, so ParseTable needs no clearing in between.
  // ParseTable can fail after filling some curves, hence the clearing that follows.
  if (ParseParameters(text) || ParseTable(text)) return true;
  ClearCurveKeys();
  if (ParseLookup(text)) return true;
  // ParseColumns adds keys without removing old ones, so keys from a half-read Lookup would mix
  // with its own.
  ClearCurveKeys();
  if (ParseColumns(text)) return true;
  Reset();
  error = MakeError(kUnknownFormat, name);
  return false;
}

// Takes the text after the first '>' and up to the closing tag as the script body; the opening
// tag's name is not looked at. Without a known closing tag the body runs to the end. Whether it
// really is a script is left to the compiler.
bool CMvColorTransformation::ParseScriptBlock(CMvString text) {
  const sv s(text.GetText(), text.GetLength());
  const size_t o = s.find('>');
  if (o == sv::npos) return false;
  const size_t c = s.rfind('<');
  size_t end = s.size();
  if (c != sv::npos && c >= o &&
      ((s.size() - c > 12 && EqualNoCase(s.substr(c + 1, 12), "/MORVEKcript")) ||
       (s.size() - c > 13 && EqualNoCase(s.substr(c + 1, 13), "/MORVEKScript"))))
    end = c;
  const std::string body(Trim(s.substr(o + 1, end - (o + 1))));
  if (body.empty()) return false;
  delete script;
  script = new (std::nothrow) CMvScriptParser;
  if (!script) return false;
  char errorText[256] = {};
  // The names must be known before Compile. "in" carries the input, and the other four are read
  // back as outputs.
  for (const char* v : {"in", "red", "green", "blue", "alpha"}) script->DeclareVariable(v, errorText);
  if (script->Compile(body.c_str(), nullptr, errorText)) return true;
  // A leftover script would be chosen by Fill and Apply ahead of the curves that a later parser
  // builds.
  delete script;
  script = nullptr;
  return false;
}

// Every line with a value must have a known key and a valid value; one stranger makes the whole
// text fail, so another parser can try it. Values go to locals first, which leaves the curves
// unchanged on such a failure. Keys not given keep the defaults below.
bool CMvColorTransformation::ParseParameters(CMvString text) {
  double gammaDisplay = 2.2, gammaLog = 1.7;
  u32 referenceBlack = 95, referenceWhite = 685, softClip = 0;
  bool bypass = false, any = false;
  for (sv line : Lines(sv(text.GetText(), text.GetLength()))) {
    // For "GammaLog = 1.7" the key ends at index 8, and trimming blanks and '=' from the rest
    // leaves "1.7".
    size_t k = line.find_first_of(" \t=");
    if (k == sv::npos) k = line.size();
    const sv key = line.substr(0, k);
    // "Key = value" and "Key value" alike.
    const CMvString value = Text(Trim(line.substr(k), " \t="));
    // A key without a value is passed over and does not count as a setting.
    if (value.IsEmpty()) continue;
    bool ok;
    if (EqualNoCase(key, "GammaDisplay"))
      ok = value.ParseDouble(gammaDisplay, 0.0);
    else if (EqualNoCase(key, "GammaLog"))
      ok = value.ParseDouble(gammaLog, 0.0);
    else if (EqualNoCase(key, "ReferenceBlack"))
      ok = value.ParseUInt(referenceBlack, 0, 1023);
    else if (EqualNoCase(key, "ReferenceWhite"))
      ok = value.ParseUInt(referenceWhite, 0, 1023);
    else if (EqualNoCase(key, "SoftClip"))
      ok = value.ParseUInt(softClip, 0, 1023);
    else if (EqualNoCase(key, "BypassLUT"))
      ok = value.ParseBool(bypass);
    else
      ok = false;
    if (!ok) return false;
    any = true;
  }
  if (!any) return false;
  if (bypass) return SetIdentity();
  return BuildLogCurves(gammaLog, gammaDisplay, referenceBlack, referenceWhite, softClip);
}

// Builds 1024 keys that turn a 10-bit log code into a display value, the same for red, green and
// blue. Up to the knee the codes follow a power of ten; above it a softer curve leads to full
// value. All checks come before the first key is touched.
bool CMvColorTransformation::BuildLogCurves(double gammaLog, double gammaDisplay, u32 referenceBlack,
                                            u32 referenceWhite, u32 softClip) {
  if (!red || !green || !blue || !alpha) return false;
  // Black below white keeps offset under 1, so the gain is positive. A soft clip no larger than
  // white keeps the unsigned knee from wrapping.
  if (referenceBlack >= referenceWhite || softClip > referenceWhite || !(gammaLog > 0.0) ||
      !(gammaDisplay > 0.0) || referenceWhite > 1023)
    return false;
  const double e = gammaLog / gammaDisplay;
  const double offset = std::pow(std::pow(10.0, (double(referenceBlack) - double(referenceWhite)) / 300.0), e);
  // The gain is chosen so that black lands on 0 and white on 255. With the defaults offset is
  // about 0.0302 and gain about 262.9: black gives 0.0302 * 262.9 - 7.9 = 0, and white gives 262.9
  // - 7.9 = 255.
  const double gain = 255.0 / (1.0 - offset);
  if (!std::isfinite(gain) || !std::isfinite(e)) return false;
  auto clampKey = [](double v) {
    // Values are cut down to whole 8-bit steps, so 127.9 becomes 127 / 255. The negated test also
    // sends NaN to 0.
    double t = std::trunc(v);
    if (!(t >= 0.0)) t = 0.0;
    if (t > 255.0) t = 255.0;
    return t / 255.0;
  };
  std::vector<double> values;
  // The two loops together push one value for each code from 0 to 1023, whatever the knee, so an
  // index in values is also the code.
  const u32 knee = referenceWhite - softClip;
  for (u32 k = 0; k <= knee; ++k)
    values.push_back(clampKey(std::pow(std::pow(10.0, (double(k) - double(referenceWhite)) / 300.0), e) * gain -
                              (gain - 255.0)));
  const double kneeValue = std::pow(std::pow(10.0, -double(softClip) / 300.0), e) * gain - (gain - 255.0);
  const double p = double(softClip) / 100.0;
  // The curve above the knee reaches 255 at 5 * softClip codes past it. With white 685 and
  // softClip 20 the knee is 665 and full value comes at code 765; clampKey holds the rest there.
  // With softClip 0, kneeValue is already 255 and s is 0, so everything above white is flat.
  const double d = softClip ? std::pow(5.0 * double(softClip), p) : 1.0;
  const double s = (255.0 - kneeValue) / d;
  u32 j = 1;
  for (u32 k = knee + 1; k <= 1023; ++k, ++j) values.push_back(clampKey(std::pow(double(j), p) * s + kneeValue));
  for (CMvAnimation* c : {red, green, blue}) {
    c->RemoveAllKeys();
    for (u32 k = 0; k < values.size(); ++k) c->SetKey(values[k], double(k) / 1023.0, true);
  }
  alpha->RemoveAllKeys();
  alpha->SetKey(0.0, 0.0, true);
  alpha->SetKey(1.0, 1.0, true);
  return true;
}

// Reads a header such as "LUT: 3 1024", then one value per line, all of red first, then green,
// then blue. A failure part way leaves keys behind, which Load clears.
bool CMvColorTransformation::ParseTable(CMvString text) {
  if (!red || !green || !blue || !alpha) return false;
  const sv s(text.GetText(), text.GetLength());
  std::vector<sv> lines;
  {
    size_t p = 0;
    while (p <= s.size()) {
      size_t e = s.find_first_of("\r\n", p);
      if (e == sv::npos) e = s.size();
      lines.push_back(s.substr(p, e - p));
      p = e + 1;
    }
  }
  size_t at = 0;
  for (; at < lines.size(); ++at) {
    const sv t = Trim(lines[at], " \t");
    if (!t.empty() && t.front() != '#') break;
  }
  if (at == lines.size()) return false;
  // With the colon among the separators, "LUT:" and "LUT :" both give the word "LUT".
  const std::vector<sv> head = Words(lines[at++], " \t:");
  u32 channels = 0, entries = 0;
  if (head.size() < 3 || !EqualNoCase(head[0], "LUT") || !Text(head[1]).ParseUInt(channels, 1, 3) ||
      !Text(head[2]).ParseUInt(entries, 1, 1024))
    return false;
  CMvAnimation* curves[3] = {red, green, blue};
  for (u32 c = 0; c < channels; ++c) {
    curves[c]->RemoveAllKeys();
    i32 value = 0;
    for (u32 i = 0; i < entries; ++i) {
      std::vector<sv> words;
      // Lines without any word are passed over. If the text runs out first, words stays empty and
      // the table is rejected as too short.
      while (at < lines.size() && (words = Words(lines[at++], "# \t")).empty()) {
      }
      if (words.empty() || !Text(words[0]).ParseInt(value, 0, 65535)) return false;
      // The time is always i / 1023, not scaled to the number of entries: a table of 256 covers
      // inputs up to 255 / 1023.
      curves[c]->SetKey(value, double(i) / 1023.0, true);
    }
    // A short table gets one more key that repeats its last value.
    if (entries < 1024) curves[c]->SetKey(value, double(entries) / 1023.0, true);
  }
  // One channel serves all three colours; with two, blue takes a copy of green.
  for (u32 c = channels; c < 3; ++c) *curves[c] = *curves[channels - 1];
  // Runs before the alpha keys are set, because it divides every curve's values and would turn
  // alpha's 1.0 into 1/255 or less.
  NormalizeCurves(false);
  alpha->RemoveAllKeys();
  alpha->SetKey(0.0, 0.0, true);
  alpha->SetKey(1.0, 1.0, true);
  return true;
}

// Expects "Lookup(" with a first argument that is skipped, then four curves in the order red,
// green, blue, alpha. Text after the fourth curve is ignored.
bool CMvColorTransformation::ParseLookup(CMvString text) {
  if (!red || !green || !blue || !alpha) return false;
  const u32 at = text.Find("Lookup");
  if (at == kMvNotFound) return false;
  sv rest = Trim(sv(text.GetText(), text.GetLength()).substr(at + 6));
  if (rest.empty() || rest.front() != '(') return false;
  CMvString remaining = Text(rest);
  for (CMvAnimation* c : {red, green, blue, alpha}) {
    const u32 comma = remaining.FindChar(',');
    if (comma == kMvNotFound) return false;
    // Steps over the comma in front of the next curve: first the one after the skipped argument,
    // then the one that ParseCurve left at the start of the rest.
    remaining = Text(Trim(sv(remaining.GetText(), remaining.GetLength()).substr(comma + 1)));
    if (!ParseCurve(remaining, c)) return false;
  }
  return true;
}

// Reads one curve such as "Linear(0, 0@0, 1@1)": its kind, an extrapolation number, then keys
// written value@time. On success the text is cut down to what follows the closing parenthesis; on
// failure it is unchanged, though keys may already have been replaced.
bool CMvColorTransformation::ParseCurve(CMvString& text, CMvAnimation* curve) {
  const sv s(text.GetText(), text.GetLength());
  const size_t open = s.find('(');
  if (open == sv::npos) return false;
  const sv kind = Trim(s.substr(0, open));
  size_t p = open + 1;
  u32 interpolation;
  size_t nameLength;
  bool hermite = false;
  if ((kind.size() == 7 || kind.size() == 8) && EqualNoCase(kind.substr(1, 6), "Spline")) {
    const char k = kind[0];
    if (k == 'C' || k == 'c' || k == 'N' || k == 'n')
      interpolation = 4;
    else if (k == 'J' || k == 'j')
      interpolation = 5;
    else
      return false;
    nameLength = 7;
  } else if ((kind.size() == 7 || kind.size() == 8) && EqualNoCase(kind.substr(0, 7), "Hermite")) {
    interpolation = 3;
    hermite = true;
    nameLength = 7;
  } else if ((kind.size() == 6 || kind.size() == 7) && EqualNoCase(kind.substr(0, 6), "Linear")) {
    interpolation = 0;
    nameLength = 6;
  } else if ((kind.size() == 4 || kind.size() == 5) && EqualNoCase(kind.substr(0, 4), "Step")) {
    interpolation = 1;
    nameLength = 4;
  } else {
    return false;
  }
  // A trailing V on the kind means one more argument before the extrapolation, which is skipped.
  if (kind.size() > nameLength) {
    if (kind.back() != 'V' && kind.back() != 'v') return false;
    const size_t comma = s.find(',', p);
    if (comma == sv::npos) return false;
    p = comma + 1;
  }
  const size_t comma = s.find(',', p);
  if (comma == sv::npos) return false;
  u32 extrapolation;
  if (!Text(Trim(s.substr(p, comma - p))).ParseUInt(extrapolation, 0, 4)) return false;
  p = comma + 1;
  const size_t close = s.find(')', p);
  if (close == sv::npos) return false;
  // An opening parenthesis before the first closing one means that this curve was never closed and
  // the search has run into the next.
  if (!hermite && s.substr(p, close - p).find('(') != sv::npos) return false;
  curve->RemoveAllKeys();
  curve->SetInterpolation(interpolation);
  curve->SetExtrapolation(extrapolation);
  for (;;) {
    double value, time, in = 0, out = 0;
    // A Hermite key is a group (value, in, out) followed by '@' and the time, so the group is read
    // before the '@' is looked for.
    if (hermite) {
      const size_t a = s.find_first_not_of(" \t\r\n", p);
      if (a == sv::npos || s[a] != '(') return false;
      const size_t b = s.find(')', a);
      if (b == sv::npos || s.substr(a + 1, b - a - 1).find('(') != sv::npos) return false;
      const std::vector<sv> parts = Words(s.substr(a + 1, b - a - 1), ",");
      if (parts.size() != 3 || !ParseFiniteDouble(parts[0], value) || !ParseFiniteDouble(parts[1], in) ||
          !ParseFiniteDouble(parts[2], out))
        return false;
      p = b + 1;
      const size_t atSign = s.find_first_not_of(" \t\r\n", p);
      if (atSign == sv::npos || s[atSign] != '@') return false;
      p = atSign + 1;
    } else {
      const size_t atSign = s.find('@', p);
      if (atSign == sv::npos || !ParseFiniteDouble(s.substr(p, atSign - p), value)) return false;
      p = atSign + 1;
    }
    const size_t end = s.find_first_of(",)", p);
    if (end == sv::npos) return false;
    const sv timeText = s.substr(p, end - p);
    if (timeText.find('(') != sv::npos || !ParseFiniteDouble(timeText, time)) return false;
    const u32 key = curve->SetKey(value, time, true);
    if (key == CMvAnimation::kNoKey) return false;
    if (hermite) {
      // Tangents are given as percentages of a right angle and stored as slopes: 50 gives tan(45
      // degrees) = 1. The limit of 100 on either side keeps the angle from passing the vertical,
      // where the sign would flip.
      auto tangent = [](double t) { return std::tan(std::fmax(-100.0, std::fmin(100.0, t)) * 0.005 * kPi); };
      curve->SetKeyTangents(key, tangent(in), tangent(out));
    }
    p = end + 1;
    // A comma leads to another key; a closing parenthesis ends the curve.
    if (s[end] == ')') break;
  }
  text = Text(s.substr(p));
  return true;
}

// Each line holds the red, green and blue output for one input, and its line number serves as the
// time until the end: three lines get 0, 1 and 2, scaled to 0, 0.5 and 1. A text without lines
// succeeds with no colour keys, a case that CMv3DLUT::ParseScript checks for.
bool CMvColorTransformation::ParseColumns(CMvString text) {
  if (!red || !green || !blue || !alpha) return false;
  u32 n = 0;
  for (sv line : Lines(sv(text.GetText(), text.GetLength()))) {
    const std::vector<sv> words = Words(line, " \t");
    u32 v[3];
    if (words.size() != 3) return false;
    for (u32 c = 0; c < 3; ++c)
      if (!Text(words[c]).ParseUInt(v[c], 0, 65535)) return false;
    red->SetKey(v[0], n, true);
    green->SetKey(v[1], n, true);
    blue->SetKey(v[2], n, true);
    ++n;
  }
  // One line spans no inputs: there is nothing to scale its time by.
  if (n == 1) return false;
  if (n > 1 && !NormalizeCurves(true)) return false;
  alpha->SetKey(0.0, 0.0, true);
  alpha->SetKey(1.0, 1.0, true);
  return true;
}

// Brings integer values, and the times too if asked, into the range 0 to 1. The value range is
// judged from the largest key over all curves, so the channels keep their balance.
bool CMvColorTransformation::NormalizeCurves(bool normalizeTimes) {
  CMvAnimation* curves[4] = {red, green, blue, alpha};
  double V = 0.0, T = 0.0;
  for (CMvAnimation* c : curves) {
    if (!c) break;
    const CMvAnimation::SKey* keys = c->GetKeys();
    for (u32 i = 0; i < c->GetKeyCount(); ++i) {
      V = std::fmax(V, keys[i].value);
      T = std::fmax(T, keys[i].time);
    }
  }
  // Checked before anything is changed, since the times are divided by T.
  if (normalizeTimes && !(T > 0.0)) return false;
  // A peak of 255 selects 255, 256 selects 1023 and 1024 selects 65535. The small margins absorb
  // rounding in the stored values.
  const double divisor = V > 1023.000000001 ? 65535.0 : V > 255.000000001 ? 1023.0 : 255.0;
  for (CMvAnimation* c : curves) {
    if (!c) continue;
    if (normalizeTimes) c->ScaleTime(0.0, 1.0 / T);
    for (u32 i = 0; i < c->GetKeyCount(); ++i) c->SetKeyValue(i, c->GetKeys()[i].value / divisor);
  }
  return true;
}

// Writes count packed RGB triples for inputs spread evenly from 0 to 1; a count of 1 samples 0
// alone. With nothing loaded the input itself is written. False means a script run failed, and the
// entries written before it stay.
bool CMvColorTransformation::Fill(float* rgb, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    const double x = count > 1 ? double(i) / double(count - 1) : 0.0;
    float* out = rgb + u64(i) * 3;
    if (script) {
      script->SetVariable("in", x);
      char errorText[256] = {};
      if (!script->Run(errorText)) return false;
      for (u32 c = 0; c < 3; ++c) out[c] = float(Output(*script, kOutputs[c], x));
    } else if (red && green && blue) {
      out[0] = float(red->Evaluate(x));
      out[1] = float(green->Evaluate(x));
      out[2] = float(blue->Evaluate(x));
    } else if (lut) {
      out[0] = out[1] = out[2] = float(x);
      lut->Apply(out);
    } else {
      out[0] = out[1] = out[2] = float(x);
    }
  }
  return true;
}

// Works on RGBA in place, and leaves pixels as they are when nothing is loaded.
void CMvColorTransformation::Apply(float* rgba, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    float* px = rgba + u64(i) * 4;
    if (lut) {
      lut->Apply(px);
    } else if (script) {
      // The script has a single input, so it runs once per channel and only the output of that
      // channel is used. If a run fails, the rest of the pixels stay unconverted.
      for (u32 c = 0; c < 4; ++c) {
        const double x = px[c];
        script->SetVariable("in", x);
        char errorText[256] = {};
        if (!script->Run(errorText)) return;
        px[c] = float(Output(*script, kOutputs[c], x));
      }
    } else if (red && green && blue && alpha) {
      CMvAnimation* curves[4] = {red, green, blue, alpha};
      for (u32 c = 0; c < 4; ++c) px[c] = float(curves[c]->Evaluate(px[c]));
    }
  }
}

bool CMv3DLUT::ParseScript(CMvString& text) {
  CMvColorTransformation* t = new (std::nothrow) CMvColorTransformation;
  if (!t) return false;
  CMvError* error = nullptr;
  // Called without the table reader, so Load does not go back into CMv3DLUT::Parse, and the result
  // is a script or curves.
  const bool loaded = t->Load(text, error, false, true);
  delete error;
  // Curves without keys (an empty text) would read as black.
  if (!loaded || (!t->script && (!t->red || !t->red->GetKeyCount() || !t->green->GetKeyCount() ||
                                 !t->blue->GetKeyCount()))) {
    t->ReleaseReference();
    return false;
  }
  if (!Allocate(1024, false)) {
    t->ReleaseReference();
    return false;
  }
  // Fill packs three floats per entry into the front of the buffer, and the expansion below then
  // makes room for the fourth.
  const bool filled = t->Fill(data, 1024);
  t->ReleaseReference();
  if (!filled) {
    Clear();
    return false;
  }
  ExpandRGBToRGBA(data, data, 1024, 1.0f);
  SetDomain(0.0f, 1.0f);
  m_madeByScript = true;
  return true;
}

}  // namespace Tinctor
