// The one-line text form of curves. The reader walks the text in place with
// the engine's splitting rule (leading delimiters skipped, the token, then the
// run of delimiters after it) and gathers keys in a time-ordered map, so a
// long or shuffled text costs n log n and memory in proportion to its keys.
#include <cmath>
#include <iterator>
#include <map>
#include <new>
#include <string_view>
#include <vector>

#include "tinctor/geometry/MvAnimation.h"

namespace {

// A word's position is its mode number: the reader returns the index and the writer indexes by
// mode, so the order must follow the mode values.
const char* const kInterpolationWords[8] = {"linear",      "step",          "cubic",      "hermite",
                                            "finite-diff", "non-overshoot", "keep-const", "non-over-const"};
const char* const kExtrapolationWords[5] = {"value", "slope", "repeat", "mirror", "offset"};

using Text = std::string_view;

// With ';' the text ";;a;;b" gives the token "a" and leaves "b". False means only delimiters were
// left, and the token then keeps its old content.
bool Split(Text& source, char delimiter, Text& token) {
  size_t start = 0;
  while (start < source.size() && source[start] == delimiter) ++start;
  if (start == source.size()) {
    source = Text();
    return false;
  }
  size_t end = source.find(delimiter, start);
  if (end == Text::npos) end = source.size();
  token = source.substr(start, end - start);
  size_t next = end;
  while (next < source.size() && source[next] == delimiter) ++next;
  // Swallowing the whole run means empty fields go unreported: "1,,2" yields 1 and then 2, so in
  // the multi form the 2 lands on the second curve.
  source.remove_prefix(next);
  return true;
}

Text Trim(Text t) {
  const char* const set = "\n\t \r";
  const size_t b = t.find_first_not_of(set);
  if (b == Text::npos) return Text();
  return t.substr(b, t.find_last_not_of(set) - b + 1);
}

bool ParseNumber(Text t, double& out, double lo = -1.7976931348623157e308,
                 double hi = 1.7976931348623157e308) {
  t = Trim(t);
  if (t.empty()) return false;
  return CMvString(t.data(), u32(t.size())).ParseDouble(out, lo, hi);
}

bool EqualNoCase(Text a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (MvToLower(a[i]) != MvToLower(b[i])) return false;
  return i == a.size() && !b[i];
}

// A header word names a mode; kNoKey when it names none.
u32 InterpolationMode(Text word) {
  // This alias is accepted on reading only; the word table lacks it, so the writer does not
  // produce it.
  if (EqualNoCase(word, "catmull-rom")) return CMvAnimation::kFiniteDiff;
  for (u32 m = 0; m < 8; ++m)
    if (EqualNoCase(word, kInterpolationWords[m])) return m;
  return CMvAnimation::kNoKey;
}

u32 ExtrapolationMode(Text word) {
  for (u32 m = 0; m < 5; ++m)
    if (EqualNoCase(word, kExtrapolationWords[m])) return m;
  return CMvAnimation::kNoKey;
}

// Keys as SetKey would leave them, gathered before they become a curve.
class CKeyGatherer {
 public:
  struct SEntry {
    double value, inTangent, outTangent;
    bool flag;
  };
  using Map = std::map<double, SEntry>;

  bool Empty() const { return m_keys.empty(); }

  // The nearest key within 1e-9 takes the value and flag (its time stays),
  // else a new key.
  Map::iterator Set(double value, double time, bool flag) {
    // Nearest needs at least one key, because it steps back from end().
    if (!m_keys.empty()) {
      auto n = Nearest(time);
      if (std::fabs(time - n->first) < 1e-9) {
        n->second.value = value;
        n->second.flag = flag;
        return n;
      }
    }
    return m_keys.emplace(time, SEntry{value, 0.0, 0.0, flag}).first;
  }

  // The map order makes the array ascend in time. An empty map and a failed allocation both end as
  // a null array with count 0, so the caller need not tell them apart.
  void Commit(CMvAnimation::SKey*& keys, u32& count) const {
    count = u32(m_keys.size());
    keys = count ? new (std::nothrow) CMvAnimation::SKey[count] : nullptr;
    if (!keys) {
      count = 0;
      return;
    }
    u32 i = 0;
    for (const auto& [time, e] : m_keys) {
      CMvAnimation::SKey& k = keys[i++];
      k = CMvAnimation::SKey{};
      k.value = e.value;
      k.time = time;
      k.inTangent = e.inTangent;
      k.outTangent = e.outTangent;
      k.interpolateInto = e.flag;
    }
  }

 private:
  // Compares the first key at or after the time with the one before it; a tie goes to the earlier.
  // With keys at 1 and 3, time 2 is 1 away from both and gives the key at 1.
  Map::iterator Nearest(double time) {
    auto ceil = m_keys.lower_bound(time);
    if (ceil == m_keys.end()) return std::prev(ceil);
    if (ceil == m_keys.begin()) return ceil;
    auto floor = ceil->first == time ? ceil : std::prev(ceil);
    auto after = std::next(floor);
    if (after == m_keys.end()) return floor;
    return std::fabs(time - after->first) < std::fabs(time - floor->first) ? after : floor;
  }

  Map m_keys;
};

// Reads tangent text "in|out"; false when the split or either number fails.
bool ParseTangents(Text tangents, double& in, double& out) {
  Text inText;
  // Split leaves the part behind the bar in tangents, so "1|2" puts 1 in inText and the second
  // ParseNumber reads 2.
  if (!Split(tangents, '|', inText)) return false;
  return ParseNumber(inText, in) && ParseNumber(tangents, out);
}

// Drops a final '!' and answers the key's interpolateInto flag.
bool TakeHeldMark(Text& part) {
  if (!part.empty() && part.back() == '!') {
    part.remove_suffix(1);
    return false;
  }
  return true;
}

}  // namespace

const char* CMvAnimation::InterpolationWord(u32 mode) { return mode < 8 ? kInterpolationWords[mode] : ""; }
const char* CMvAnimation::ExtrapolationWord(u32 mode) { return mode < 5 ? kExtrapolationWords[mode] : ""; }

// The reader shared by both forms. Each curve gets its keys at once when the
// text is read, so an edit-by-edit refresh of tangents or spline runs once.
bool CMvAnimation::ReadText(const CMvString& source, u32 n, CMvAnimation* const* curves, bool multi) {
  // Keys go before any check of the text, so even a refused text leaves the curves empty.
  for (u32 c = 0; c < n; ++c)
    if (curves[c]) curves[c]->RemoveAllKeys();
  Text text(source.GetText(), source.GetLength());
  size_t colons = 0;
  for (char ch : text) colons += ch == ':';
  if (colons >= 2) return false;
  if (colons == 1) {
    Text header;
    Split(text, ':', header);
    Text interpolation;
    if (Split(header, ',', interpolation)) {
      // Split has already cut the first word off, so header now holds what follows the comma. An
      // unknown or absent word leaves that mode of the curve as it was.
      const u32 im = InterpolationMode(Trim(interpolation));
      const u32 em = ExtrapolationMode(Trim(header));
      for (u32 c = 0; c < n; ++c) {
        if (!curves[c]) continue;
        // The mode must be set before the keys are read, since the key loop asks each curve
        // whether it is hermite to decide on tangents.
        if (im != CMvAnimation::kNoKey) curves[c]->SetInterpolation(im);
        if (em != CMvAnimation::kNoKey) curves[c]->SetExtrapolation(em);
      }
    }
  }
  if (n == 0 || !curves[0]) return true;

  std::vector<CKeyGatherer> gatherers(n);
  Text keyText;
  while (Split(text, ';', keyText)) {
    Text valuePart;
    if (!Split(keyText, '@', valuePart)) continue;
    double time = 0.0;
    const Text timeText = Trim(keyText);
    // A missing time stands for 0, but only while the first curve has no key yet: "5" makes one
    // key at time 0, and in "5;6" the second entry is skipped. A time that fails to parse drops
    // its own entry only.
    if (timeText.empty()) {
      if (!gatherers[0].Empty()) continue;
    } else if (!ParseNumber(timeText, time, -1e9, 1e9)) {
      continue;
    }
    Text group;
    for (u32 c = 0; c < n; ++c) {
      if (multi) {
        // Groups belong to curves by position. A bad group ends this entry, but keys already set
        // for earlier curves at this time stay.
        if (!Split(valuePart, ',', group)) break;
      } else {
        group = valuePart;
      }
      const bool flag = TakeHeldMark(group);
      Text valueText;
      if (!Split(group, '/', valueText)) break;
      double value;
      if (!ParseNumber(valueText, value)) break;
      if (!curves[c]) break;
      // The key is stored before its tangents are parsed. If they fail, the value stays with the
      // tangents the key already had, which are zero for a new one.
      auto key = gatherers[c].Set(value, time, flag);
      if (curves[c]->GetInterpolation() == CMvAnimation::kHermite) {
        double in, out;
        if (!ParseTangents(group, in, out)) break;
        key->second.inTangent = in;
        key->second.outTangent = out;
      }
      if (!multi) break;
    }
  }
  for (u32 c = 0; c < n; ++c) {
    if (!curves[c]) continue;
    CMvAnimation::SKey* keys;
    u32 count;
    gatherers[c].Commit(keys, count);
    curves[c]->AdoptKeys(keys, count);
  }
  return true;
}

bool CMvAnimation::FromString(const CMvString& text) {
  CMvAnimation* self = this;
  return ReadText(text, 1, &self, false);
}

bool CMvAnimation::FromStringMulti(const CMvString& text, u32 n, CMvAnimation* const* curves) {
  return ReadText(text, n, curves, true);
}

namespace {

void AppendNumber(CMvString& out, double v) { out += CMvString::FromDouble(v, 15, false, true); }

void AppendHeader(CMvString& out, const CMvAnimation& c) {
  out += CMvAnimation::InterpolationWord(c.GetInterpolation());
  out += ',';
  out += CMvAnimation::ExtrapolationWord(c.GetExtrapolation());
  out += ':';
}

// Writes value/in|out! with the mark last, because the reader strips the mark from the end before
// it splits off the tangents.
void AppendGroup(CMvString& out, const CMvAnimation::SKey& k, bool hermite) {
  AppendNumber(out, k.value);
  if (hermite) {
    out += '/';
    AppendNumber(out, k.inTangent);
    out += '|';
    AppendNumber(out, k.outTangent);
  }
  if (!k.interpolateInto) out += '!';
}

bool IsBareDefault(const CMvAnimation& c) {
  return c.GetKeyCount() == 1 && c.GetInterpolation() == CMvAnimation::kFiniteDiff &&
         c.GetExtrapolation() == CMvAnimation::kHold && std::fabs(c.GetKeys()[0].time) < 1e-9;
}

}  // namespace

CMvString CMvAnimation::ToString() const {
  const CMvAnimation* self = this;
  return ToStringMulti(1, &self);
}

CMvString CMvAnimation::ToStringMulti(u32 n, const CMvAnimation* const* curves) {
  CMvString out;
  if (n == 0 || !curves[0]) return out;
  // The first curve supplies the header, the key count and the times; the others add only their
  // k-th group to each entry.
  const CMvAnimation& c0 = *curves[0];
  if (IsBareDefault(c0)) {
    for (u32 c = 0; c < n && curves[c] && curves[c]->GetKeyCount(); ++c) {
      if (c) out += ',';
      AppendNumber(out, curves[c]->GetKeys()[0].value);
    }
    return out;
  }
  AppendHeader(out, c0);
  const bool hermite = c0.GetInterpolation() == kHermite;
  for (u32 k = 0; k < c0.GetKeyCount(); ++k) {
    if (k) out += ';';
    // Stops at the first curve without a k-th key rather than skipping it, because a gap would
    // shift the later groups onto the wrong curves when read back.
    for (u32 c = 0; c < n && curves[c] && curves[c]->GetKeyCount() > k; ++c) {
      if (c) out += ',';
      AppendGroup(out, curves[c]->GetKeys()[k], hermite);
    }
    out += '@';
    AppendNumber(out, c0.GetKeys()[k].time);
  }
  return out;
}
