// Path, name and pattern utilities of CMvString.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os/os_locale.h"
#include "tinctor/foundation/MvIndex.h"
#include "tinctor/foundation/MvPathText.h"
#include "tinctor/foundation/MvString.h"

namespace {

const char kSafeName[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.";
const char kFileName[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.^&'@()[],$=!-#{}%+ ";

inline bool IsSep(char c) { return c == '/' || c == '\\'; }
inline bool InCSet(char c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }

// Single-byte characters must be in set; longer sequences pass; a byte that
// starts no sequence fails. colonAtOne also allows ':' at position 1.
bool CheckChars(const CMvString& s, const char* set, bool colonAtOne) {
  const char* t = s.GetText();
  for (u32 i = 0; i < s.GetLength();) {
    u32 n = Utf8SequenceLength(t + i);
    if (n == 0) return false;
    if (n == 1) {
      bool ok = InCSet(t[i], set) || (colonAtOne && t[i] == ':' && i == 1);
      if (!ok) return false;
    }
    i += n;
  }
  return true;
}

void RepairChars(CMvString& s, const char* set, bool colonAtOne, char replacement) {
  CMvString r(s.GetLength());
  const char* t = s.GetText();
  for (u32 i = 0; i < s.GetLength();) {
    u32 n = Utf8SequenceLength(t + i);
    if (n == 0) {
      ++i;  // starts no sequence: removed
      continue;
    }
    if (n == 1) {
      char c = t[i];
      bool keepColon = colonAtOne && c == ':' && r.GetLength() == 1 &&
                       ((r[0] >= 'A' && r[0] <= 'Z') || (r[0] >= 'a' && r[0] <= 'z'));
      r += (InCSet(c, set) || keepColon) ? c : replacement;
    } else {
      r.Append(t + i, n);
    }
    i += n;
  }
  s = r;
}

}  // namespace

// ------------------------------------------------------------ paths

void CMvString::NormalizePath() {
  if (m_length == 0) return;
  // "." and "./" stay as they are.
  if (*this == "." || *this == "./" || *this == ".\\") {
    ReplaceChar('\\', '/');
    return;
  }
  const char* t = m_text;
  bool absolute = IsSep(t[0]);
  bool trailing = IsSep(t[m_length - 1]);
  std::vector<std::pair<u32, u32>> segs;  // start, length into t
  for (u32 i = 0; i < m_length;) {
    while (i < m_length && IsSep(t[i])) ++i;
    u32 s = i;
    while (i < m_length && !IsSep(t[i])) ++i;
    u32 len = i - s;
    if (len == 0) continue;
    if (len == 1 && t[s] == '.') continue;
    if (len == 2 && t[s] == '.' && t[s + 1] == '.') {
      bool topIsDots = !segs.empty() && segs.back().second == 2 && t[segs.back().first] == '.' &&
                       t[segs.back().first + 1] == '.';
      if (!segs.empty() && !topIsDots) {
        segs.pop_back();
        continue;
      }
      if (absolute) continue;  // never climbs above the root
    }
    segs.push_back({s, len});
  }
  CMvString r(m_length);
  if (absolute) r += '/';
  for (size_t k = 0; k < segs.size(); ++k) {
    if (k) r += '/';
    r.Append(t + segs[k].first, segs[k].second);
  }
  if (trailing && !segs.empty()) r += '/';
  Swap(r);
}

bool CMvString::MakeRelativePath(const CMvString& baseFolder) {
  if (!IsAbsolutePath(*this) || !IsAbsolutePath(baseFolder)) return false;
  CMvString copy(*this), base(baseFolder);
  copy.NormalizePath();
  base.NormalizePath();
  if (copy.LastChar() == '/') copy.DeleteRight(1);
  if (copy.FirstChar() == '/') copy.DeleteLeft(1);
  CMvString result, component;
  bool agreeing = true;
  while (base.NextToken("/", component)) {
    if (agreeing) {
      u32 end = copy.FindChar('/');
      CMvString head = end == kMvNotFound ? copy : copy.Left(end);
      if (!copy.IsEmpty() && head.IsEqualNoCase(component)) {
        copy.DeleteLeft(end == kMvNotFound ? copy.GetLength() : end + 1);
        continue;
      }
      agreeing = false;
    }
    result += "../";
  }
  result += copy;
  if (result.FirstChar() == '/') result.DeleteLeft(1);
  if (result.LastChar() == '/') result.DeleteRight(1);
  Swap(result);
  return true;
}

bool CMvString::IsSubPathOf(const CMvString& folder) const {
  CMvString t(*this), f(folder);
  t.NormalizePath();
  f.NormalizePath();
  if (t.LastChar() == '/') t.DeleteRight(1);
  if (f.LastChar() == '/') f.DeleteRight(1);
  if (f.GetLength() > t.GetLength()) return false;
  if (MvStrICmp(t.Left(f.GetLength()).GetText(), f.GetText()) != 0) return false;
  return t.GetLength() == f.GetLength() || t[f.GetLength()] == '/';
}

void CMvString::ExpandEnvironmentVariables() {
  u32 from = 0;
  for (;;) {
    u32 p = FindChar('%', from);
    if (p == kMvNotFound) return;
    u32 q = FindChar('%', p + 1);
    if (q == kMvNotFound || q - p < 2) {
      from = p + 1;
      continue;
    }
    CMvString name = Mid(p + 1, q - p - 1);
    const char* value = std::getenv(name.GetText());
    CMvString v(value ? value : "");
    CMvString r(m_text, p);
    r += v;
    r.Append(m_text + q + 1, m_length - q - 1);
    Swap(r);
    from = p + v.GetLength();
  }
}

namespace {

// Glob match with backtracking: '*' any run, '?' one character; both
// upper-cased already.
bool GlobMatch(const char* t, const char* p) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*t) {
    if (*p == '*') {
      star = p++;
      resume = t;
    } else if (*p == '?' || (*p && *p == *t)) {
      ++p;
      ++t;
    } else if (star) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}

}  // namespace

bool CMvString::MatchesWildcards(const CMvString& patterns) const {
  CMvString list(patterns), pattern;
  CMvString text(*this);
  text.MakeUpper();
  while (list.NextToken(";,", pattern)) {
    pattern.Replace("*.*", "*", false);
    if (pattern == "*") return true;
    pattern.MakeUpper();
    if (GlobMatch(text.GetText(), pattern.GetText())) return true;
  }
  return false;
}

// ------------------------------------------------------------ names

bool CMvString::IsSafeName() const {
  for (u32 i = 0; i < m_length; ++i)
    if (!InCSet(m_text[i], kSafeName)) return false;
  return true;
}

void CMvString::ReplaceUnsafeNameChars(char replacement) { ReplaceCharsNotIn(kSafeName, replacement); }

void CMvString::ReplaceCharsNotIn(const CMvString& set, char replacement) {
  for (u32 i = 0; i < m_length; ++i)
    if (!InCSet(m_text[i], set.GetText())) m_text[i] = replacement;
  if (replacement == 0) m_length = u32(std::strlen(m_text));
}

bool CMvString::IsValidFileName() const { return CheckChars(*this, kFileName, false); }

void CMvString::MakeValidFileName(char replacement) { RepairChars(*this, kFileName, false, replacement); }

namespace {
// The file-name set, then the separators.
const std::string kPathSet = std::string(kFileName) + "\\/";
}  // namespace

bool CMvString::IsValidPath() const { return CheckChars(*this, kPathSet.c_str(), true); }

void CMvString::MakeValidPath(char replacement) { RepairChars(*this, kPathSet.c_str(), true, replacement); }

bool CMvString::AddExtensionIfMissing(const CMvString& extension) {
  CMvString ext;
  SplitPath(*this, nullptr, nullptr, nullptr, &ext);
  if (!ext.IsEmpty()) return false;
  CMvString composed = ComposePath(CMvString(), CMvString(), *this, extension);
  if (composed == *this) return false;
  Swap(composed);
  return true;
}

CMvString CMvString::GetExtensionSkippingNumber() const {
  CMvString folder, name, ext;
  SplitPath(*this, nullptr, &folder, &name, &ext);
  CMvString digits = ext.Mid(1);
  if (digits.IsEmpty() || !digits.ContainsOnly("0123456789")) return ext;
  CMvString inner;
  SplitPath(name, nullptr, nullptr, nullptr, &inner);
  return inner;
}

CMvString CMvString::TimeStampName() {
  CMvString r("_d");
  r += mvos::FormatLocalNow("%x").c_str();
  r += "_t";
  r += mvos::FormatLocalNow("%X").c_str();
  r.ReplaceUnsafeNameChars('-');
  return r;
}

CMvString CMvString::ToFrameNumberPattern(u32& number) const {
  number = 0;
  u32 end = ReverseFindOneOf("0123456789");
  if (end == kMvNotFound) return *this;
  u32 start = end;
  while (start > 0 && m_text[start - 1] >= '0' && m_text[start - 1] <= '9') --start;
  u32 v = 0;
  for (u32 i = start; i <= end; ++i) v = v * 10 + u32(m_text[i] - '0');
  number = v;
  CMvString r(m_text, start);
  r += '%';
  if (m_text[start] == '0') {
    r += '0';
    r += FromUInt(end - start + 1);
  }
  r += 'i';
  r.Append(m_text + end + 1, m_length - end - 1);
  return r;
}

void CMvString::ReplacePrintfCounters() {
  if (!Contains("%0")) return;
  for (u32 n = 1; n <= 15 && Contains("%0"); ++n) {
    CMvString counter;
    counter.Format("%%0%ud", n);
    Replace(counter, "#", false);
  }
}

void CMvString::StripNumericSuffix(char separator) {
  u32 p = ReverseFindChar(separator);
  if (p == kMvNotFound) return;
  u32 v;
  if (Mid(p + 1).ParseUInt(v)) DeleteRight(m_length - p);
}

bool CMvString::ExpandTabs(u32 tabWidth) {
  if (tabWidth == 0) tabWidth = 1;
  CMvString rest(*this), line, result;
  bool any = false;
  while (rest.NextToken("\n", line)) {
    for (u32 p = line.FindChar('\t'); p != kMvNotFound; p = line.FindChar('\t', p)) {
      u32 spaces = (p / tabWidth + 1) * tabWidth - p;
      CMvString r(line.GetText(), p);
      r += Spaces(spaces);
      r.Append(line.GetText() + p + 1, line.GetLength() - p - 1);
      line.Swap(r);
      any = true;
    }
    result += line;
    result += '\n';
  }
  Swap(result);
  return any;
}

void CMvString::ToCommaSeparatedLine() {
  while (Contains("  ")) Replace("  ", "\t");
  while (Contains(" \t")) Replace(" \t", "\t");
  while (Contains("\t\t")) Replace("\t\t", "\t");
  Replace(",", " ");
  RemoveChars("\n\r");
  Replace("\t", ",");
  *this += '\n';
}

void CMvString::RemoveDuplicateTokens(const CMvString& delimiters) {
  static int marker;
  CMvIndex<void, 0> seen(128, 128);
  CMvString rest(*this), token;
  while (rest.NextToken(delimiters, token))
    if (!seen.Find(token)) seen.Set(token, &marker);
  CMvString r;
  for (u32 i = 0; i < seen.GetCount(); ++i) {
    r += *seen.KeyAt(i);
    r += delimiters;
  }
  Swap(r);
}

bool CMvString::ExtractTagBlock(const CMvString& tag, CMvString* out) {
  CMvString open = "<" + tag + ">";
  CMvString close = "</" + tag + ">";
  u32 a = Find(open, 0, false);
  if (a == kMvNotFound) return false;
  u32 b = Find(close, a + open.GetLength(), false);
  if (b == kMvNotFound) return false;
  u32 end = b + close.GetLength();
  while (a > 0 && (m_text[a - 1] == ' ' || m_text[a - 1] == '\t')) --a;
  while (end < m_length && (m_text[end] == ' ' || m_text[end] == '\t')) ++end;
  if (end < m_length && m_text[end] == '\r') ++end;
  if (end < m_length && m_text[end] == '\n') ++end;
  if (out) *out = Mid(a, end - a);
  CMvString r(m_text, a);
  r.Append(m_text + end, m_length - end);
  Swap(r);
  return true;
}

void CMvString::RemoveAllOf(const CMvString& set) {
  for (u32 i = 0; i < set.GetLength(); ++i) Replace(CMvString(set[i]), CMvString(), false);
}

void CMvString::RemoveDigits() { RemoveAllOf("0123456789"); }
