#include "tinctor/foundation/MvString.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "os/os_files.h"
#include "os/os_locale.h"
#include "tinctor/foundation/MvCheckSum.h"
#include "tinctor/foundation/MvList.h"

namespace {

inline u32 CStrLen(const char* s) { return u32(std::strlen(s)); }

inline bool InSet(char c, const CMvString& set) {
  return c != 0 && std::memchr(set.GetText(), c, set.GetLength()) != nullptr;
}

}  // namespace

int MvStrICmp(const char* a, const char* b) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
  for (;; ++p, ++q) {
    int x = u8(MvToLower(char(*p)));
    int y = u8(MvToLower(char(*q)));
    if (x != y) return x - y;
    if (x == 0) return 0;
  }
}

// ------------------------------------------------------------ construction

void CMvString::InitCapacity(u32 capacity) {
  u32 size = capacity == kMvWholeText ? capacity : capacity + 1;
  m_buffer = new char[size];
  m_buffer[0] = 0;
  m_text = m_buffer;
  m_length = 0;
  m_allocated = size;
}

CMvString::CMvString() { InitCapacity(32); }

CMvString::CMvString(u32 capacity) { InitCapacity(capacity); }

CMvString::CMvString(const CMvString& other) {
  InitCapacity(other.m_length);
  Set(other.m_text, other.m_length);
}

CMvString::CMvString(CMvString&& other) {
  // The moved-from string keeps a buffer of its own.
  InitCapacity(32);
  Swap(other);
}

CMvString::CMvString(const char* text, u32 length) {
  InitCapacity(32);
  Set(text, length);
}

CMvString::CMvString(char c) {
  InitCapacity(32);
  if (c) {
    m_text[0] = c;
    m_text[1] = 0;
    m_length = 1;
  }
}

CMvString::~CMvString() {
  if (m_allocated) delete[] m_buffer;
}

const CMvString& CMvString::EmptyString() {
  static const CMvString empty;
  return empty;
}

void CMvString::Reserve(u32 size) {
  if (size <= m_allocated) {
    if (u64(m_text - m_buffer) + size > m_allocated) {
      std::memmove(m_buffer, m_text, m_length);
      m_text = m_buffer;
      m_text[m_length] = 0;
    }
    return;
  }
  u64 grown = u64(m_allocated) * 3 / 2;
  u64 want = grown > size ? grown : size;
  if (want < 32) want = 32;
  if (want > 0xFFFFFFFFull) want = 0xFFFFFFFFull;
  char* b = new char[want];  // throws before anything changes
  std::memcpy(b, m_text, m_length);
  b[m_length] = 0;
  if (m_allocated) delete[] m_buffer;
  m_buffer = m_text = b;
  m_allocated = u32(want);
}

char* CMvString::GetBuffer(u32 n) {
  if (n == kMvWholeText) throw std::bad_alloc();
  Reserve(n + 1);
  m_text[n] = 0;
  return m_text;
}

u32 CMvString::ReleaseBuffer() {
  if (m_allocated == 0) return 0;
  m_buffer[m_allocated - 1] = 0;
  m_length = CStrLen(m_text);
  return m_length;
}

void CMvString::Swap(CMvString& other) noexcept {
  std::swap(m_text, other.m_text);
  std::swap(m_buffer, other.m_buffer);
  std::swap(m_length, other.m_length);
  std::swap(m_allocated, other.m_allocated);
}

void CMvString::Empty() {
  m_text = m_buffer;
  if (m_allocated) m_text[0] = 0;
  m_length = 0;
}

// ------------------------------------------------------------ assignment

const char* CMvString::Set(const char* text, u32 length) {
  // The source may lie in this string's own buffer: remember where.
  u64 offset = 0;
  bool own = text && m_allocated && text >= m_buffer && text < m_buffer + m_allocated;
  if (own) offset = u64(text - m_buffer);
  if (!text) {
    Empty();
    return m_text;
  }
  u32 n = length == kMvWholeText ? CStrLen(text) : length;
  if (own) {
    // Within our buffer nothing needs to grow past the bytes that exist.
    m_text = m_buffer;
    const char* src = m_buffer + offset;
    u32 i = 0;
    while (i < n && src[i]) {
      m_text[i] = src[i];
      ++i;
    }
    m_length = i;
    m_text[i] = 0;
    return m_text;
  }
  if (n == kMvWholeText) throw std::bad_alloc();
  // Room first: a failed growth throws with the old text still in place.
  Reserve(n + 1);
  m_text = m_buffer;
  // Copying stops at a NUL inside the n bytes.
  u32 i = u32(strnlen(text, n));
  std::memcpy(m_text, text, i);
  m_length = i;
  m_text[i] = 0;
  return m_text;
}

void CMvString::Append(const char* text, u32 length) {
  if (!text) return;
  u32 n = length == kMvWholeText ? CStrLen(text) : length;
  if (n == 0) return;
  bool own = m_allocated && text >= m_buffer && text < m_buffer + m_allocated;
  if (own) {
    // Appending our own bytes: copy them first, growth may move them.
    std::string copy(text, strnlen(text, n));
    Append(copy.data(), u32(copy.size()));
    return;
  }
  if (u64(m_length) + n + 1 > 0xFFFFFFFFull) throw std::bad_alloc();
  Reserve(m_length + n + 1);
  u32 i = u32(strnlen(text, n));
  std::memcpy(m_text + m_length, text, i);
  m_length += i;
  m_text[m_length] = 0;
}

void CMvString::AppendChar(char c) {
  if (!c) return;
  // Room behind the text is the common case; Reserve only when it is not.
  if (u64(m_text - m_buffer) + m_length + 2 > m_allocated) Reserve(m_length + 2);
  m_text[m_length++] = c;
  m_text[m_length] = 0;
}

CMvString& CMvString::operator=(const CMvString& other) {
  if (this != &other) Set(other.m_text, other.m_length);
  return *this;
}

CMvString& CMvString::operator=(CMvString&& other) noexcept {
  if (this != &other) Swap(other);
  return *this;
}

CMvString& CMvString::operator=(const char* text) {
  Set(text);
  return *this;
}

CMvString& CMvString::operator+=(const CMvString& other) {
  Append(other.m_text, other.m_length);
  return *this;
}

CMvString& CMvString::operator+=(const char* text) {
  Append(text);
  return *this;
}

CMvString& CMvString::operator+=(char c) {
  AppendChar(c);
  return *this;
}

CMvString operator+(const CMvString& a, const CMvString& b) {
  CMvString r(a);
  r.Append(b.GetText(), b.GetLength());
  return r;
}

CMvString operator+(const CMvString& a, const char* b) {
  CMvString r(a);
  r.Append(b);
  return r;
}

CMvString operator+(const char* a, const CMvString& b) {
  CMvString r;
  r.Set(a);
  r.Append(b.GetText(), b.GetLength());
  return r;
}

CMvString operator+(char a, const CMvString& b) {
  CMvString r(a);
  r.Append(b.GetText(), b.GetLength());
  return r;
}

CMvString operator+(const CMvString& a, char b) {
  CMvString r(a);
  r.AppendChar(b);
  return r;
}

void CMvString::SetCharAt(u32 i, char c) {
  if (i >= m_length) return;
  m_text[i] = c;
  if (c == 0) m_length = i;
}

// ------------------------------------------------------------ formatting

namespace {

// Rewrites the Windows length prefixes "I64" (to "ll") and "I32" (to
// nothing) in the conversions of a format.
std::string RewriteWindowsLengths(const char* format) {
  std::string out;
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    out += *p++;
    if (*p == '%') {
      out += *p++;
      continue;
    }
    // flags, width, precision
    while (*p && std::strchr("-+ #0123456789.*'", *p)) out += *p++;
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      out += "ll";
      p += 3;
    } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
      p += 3;
    }
  }
  return out;
}

}  // namespace

u32 CMvString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  u32 n = FormatV(format, args);
  va_end(args);
  return n;
}

u32 CMvString::FormatV(const char* format, va_list args) {
  if (!format) {
    Empty();
    return 0;
  }
  std::string rewritten;
  if (std::strstr(format, "%I")) {
    rewritten = RewriteWindowsLengths(format);
    format = rewritten.c_str();
  }
  // Formatted aside first: the arguments may point into this string.
  char small[1024];
  va_list copy;
  va_copy(copy, args);
  int n = mvos::FormatC(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) {
    Empty();
    return 0;
  }
  if (u64(n) < sizeof small) {
    Set(small, u32(n));
    return m_length;
  }
  if (u64(n) + 1 > 0xFFFFFFFEull) throw std::bad_alloc();
  std::string big(size_t(n) + 1, '\0');
  va_copy(copy, args);
  n = mvos::FormatC(big.data(), big.size(), format, copy);
  va_end(copy);
  if (n < 0) {
    Empty();
    return 0;
  }
  Set(big.data(), u32(n));
  return m_length;
}

// ------------------------------------------------------------ comparison

bool CMvString::operator==(const char* text) const {
  if (!text) return m_length == 0;
  return std::strcmp(m_text, text) == 0;
}

bool CMvString::operator==(const CMvString& other) const {
  return m_length == other.m_length && std::memcmp(m_text, other.m_text, m_length) == 0;
}

bool CMvString::IsEqualNoCase(const char* text) const {
  return MvStrICmp(m_text, text ? text : "") == 0;
}

i32 CMvString::CompareExact(const char* text) const {
  int r = std::strcmp(m_text, text ? text : "");
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

i32 CMvString::Compare(const CMvString& other, u32 mode, bool numberAware) const {
  if (mode == 2) {
    if (m_length == 0) return other.m_length ? -1 : 0;
    if (other.m_length == 0) return 1;
    CMvString a(*this), b(other);
    a.NormalizePath();
    b.NormalizePath();
    if (a.LastChar() == '/') a.DeleteRight(1);
    if (b.LastChar() == '/') b.DeleteRight(1);
    return a.Compare(b, 1, numberAware);
  }
  auto plain = [mode](const char* x, const char* y) -> i32 {
    int r = mode == 0 ? std::strcmp(x, y) : MvStrICmp(x, y);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  };
  if (numberAware) {
    CMvString a(*this), b(other);
    CMvDeletingList<u32> na, nb;
    a.ExtractNumbers(na);
    b.ExtractNumbers(nb);
    if (plain(a.m_text, b.m_text) == 0 && na.GetCount() == nb.GetCount()) {
      CMvListNode* p = na.GetHeadPosition();
      CMvListNode* q = nb.GetHeadPosition();
      while (p && q) {
        u32 x = *na.GetNext(p);
        u32 y = *nb.GetNext(q);
        // Unsigned order: a 32-bit difference would wrap for large numbers.
        if (x != y) return x < y ? -1 : 1;
      }
      return 0;
    }
  }
  return plain(m_text, other.m_text);
}

namespace {
bool BytesEqual(const char* a, const char* b, u32 n, bool caseSensitive) {
  if (caseSensitive) return std::memcmp(a, b, n) == 0;
  for (u32 i = 0; i < n; ++i)
    if (MvToUpper(a[i]) != MvToUpper(b[i])) return false;
  return true;
}
}  // namespace

bool CMvString::StartsWith(const CMvString& prefix, bool caseSensitive) const {
  if (prefix.m_length == 0) return m_length == 0;
  if (prefix.m_length > m_length) return false;
  return BytesEqual(m_text, prefix.m_text, prefix.m_length, caseSensitive);
}

bool CMvString::EndsWith(const CMvString& suffix, bool caseSensitive) const {
  if (suffix.m_length == 0) return m_length == 0;
  if (suffix.m_length > m_length) return false;
  return BytesEqual(m_text + m_length - suffix.m_length, suffix.m_text, suffix.m_length, caseSensitive);
}

bool CMvString::RemovePrefix(const CMvString& prefix, bool caseSensitive) {
  if (!StartsWith(prefix, caseSensitive)) return false;
  DeleteLeft(prefix.m_length);
  return true;
}

// ------------------------------------------------------------ search

u32 CMvString::FindChar(char c, u32 start) const {
  if (start >= m_length) return kMvNotFound;
  const void* p = std::memchr(m_text + start, c, m_length - start);
  return p ? u32(static_cast<const char*>(p) - m_text) : kMvNotFound;
}

u32 CMvString::DoFind(const char* s, u32 slen, u32 start) const {
  if (slen == 0 || start >= m_length || slen > m_length - start) return kMvNotFound;
  for (u32 i = start; i + slen <= m_length; ++i)
    if (m_text[i] == s[0] && std::memcmp(m_text + i, s, slen) == 0) return i;
  return kMvNotFound;
}

u32 CMvString::DoReverseFind(const char* s, u32 slen, u32 start) const {
  if (slen == 0 || m_length == 0 || slen > m_length) return kMvNotFound;
  u32 from = start < m_length - 1 ? start : m_length - 1;
  // The occurrence must lie entirely inside the text.
  if (from > m_length - slen) from = m_length - slen;
  for (u32 i = from + 1; i-- > 0;)
    if (std::memcmp(m_text + i, s, slen) == 0) return i;
  return kMvNotFound;
}

u32 CMvString::Find(const char* s, u32 start, bool caseSensitive) const {
  if (!s || !*s) return kMvNotFound;
  if (caseSensitive) return DoFind(s, CStrLen(s), start);
  CMvString a(*this), b(s);
  a.MakeUpper();
  b.MakeUpper();
  return a.DoFind(b.m_text, b.m_length, start);
}

u32 CMvString::ReverseFind(const char* s, u32 start, bool caseSensitive) const {
  if (!s || !*s) return kMvNotFound;
  if (caseSensitive) return DoReverseFind(s, CStrLen(s), start);
  CMvString a(*this), b(s);
  a.MakeUpper();
  b.MakeUpper();
  return a.DoReverseFind(b.m_text, b.m_length, start);
}

u32 CMvString::FindOneOf(const char* set, u32 start) const {
  if (!set) return kMvNotFound;
  for (u32 i = start; i < m_length; ++i)
    if (std::strchr(set, m_text[i])) return i;
  return kMvNotFound;
}

u32 CMvString::ReverseFindChar(char c, u32 start) const {
  if (m_length == 0) return kMvNotFound;
  u32 from = start < m_length - 1 ? start : m_length - 1;
  for (u32 i = from + 1; i-- > 0;)
    if (m_text[i] == c) return i;
  return kMvNotFound;
}

u32 CMvString::ReverseFindOneOf(const char* set, u32 start) const {
  if (m_length == 0 || !set) return kMvNotFound;
  u32 from = start < m_length - 1 ? start : m_length - 1;
  for (u32 i = from + 1; i-- > 0;)
    if (std::strchr(set, m_text[i])) return i;
  return kMvNotFound;
}

u32 CMvString::CountChar(char c) const {
  u32 n = 0;
  for (u32 i = 0; i < m_length; ++i) n += m_text[i] == c;
  return n;
}

bool CMvString::ContainsOnly(const CMvString& set) const {
  for (u32 i = 0; i < m_length; ++i)
    if (!InSet(m_text[i], set)) return false;
  return true;
}

u32 CMvString::GetHash(bool ignoreCase) const {
  if (!ignoreCase) return CMvCRC32CheckSum::Compute(m_text, m_length);
  return CMvCRC32CheckSum::ComputeUpperCase(m_text, m_length);
}

// ------------------------------------------------------------ editing

CMvString CMvString::Left(u32 n) const { return CMvString(m_text, n < m_length ? n : m_length); }

CMvString CMvString::Mid(u32 start, u32 count) const {
  if (start >= m_length) return CMvString();
  u32 rest = m_length - start;
  return CMvString(m_text + start, count < rest ? count : rest);
}

CMvString CMvString::Right(u32 n) const {
  if (n >= m_length) return CMvString(*this);
  return CMvString(m_text + m_length - n, n);
}

CMvString CMvString::Repeat(char c, u32 n) {
  if (n == 0 || c == 0) return CMvString();
  CMvString r(n);
  std::memset(r.m_text, c, n);
  r.m_text[n] = 0;
  r.m_length = n;
  return r;
}

void CMvString::DeleteLeft(u32 n) {
  if (n > m_length) {
    Empty();
    return;
  }
  m_text += n;
  m_length -= n;
}

void CMvString::DeleteRight(u32 n) {
  if (n > m_length) {
    Empty();
    return;
  }
  m_length -= n;
  m_text[m_length] = 0;
}

void CMvString::Trim(const CMvString& set) {
  u32 end = m_length;
  while (end > 0 && InSet(m_text[end - 1], set)) --end;
  if (end != m_length) {
    m_length = end;
    m_text[end] = 0;
  }
  u32 start = 0;
  while (start < m_length && InSet(m_text[start], set)) ++start;
  if (start) DeleteLeft(start);
}

void CMvString::RemoveChars(const CMvString& set) {
  u32 w = 0;
  for (u32 r = 0; r < m_length; ++r)
    if (!InSet(m_text[r], set)) m_text[w++] = m_text[r];
  m_length = w;
  m_text[w] = 0;
}

u32 CMvString::ReplaceChar(char from, char to) {
  u32 n = 0;
  if (from == 0) return 0;
  for (u32 i = 0; i < m_length; ++i)
    if (m_text[i] == from) {
      m_text[i] = to;
      ++n;
    }
  if (to == 0 && n) m_length = CStrLen(m_text);  // a NUL ends the text
  return n;
}

bool CMvString::Replace(const CMvString& find, const CMvString& with, bool caseSensitive) {
  if (find.m_length == 0) return false;
  if (!caseSensitive && find.m_length < 256) {
    bool hasCase = false;
    for (u32 i = 0; i < find.m_length; ++i) {
      unsigned char c = u8(find.m_text[i]);
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80) hasCase = true;
    }
    if (!hasCase) caseSensitive = true;
  }
  if (find.m_length == 1 && with.m_length == 1 &&
      (caseSensitive || MvToUpper(find.m_text[0]) == MvToLower(find.m_text[0])))
    return ReplaceChar(find.m_text[0], with.m_text[0]) != 0;
  CMvString result;
  u32 from = 0;
  bool any = false;
  for (;;) {
    u32 p = Find(find.m_text, from, caseSensitive);
    if (p == kMvNotFound) break;
    any = true;
    result.Append(m_text + from, p - from);
    result.Append(with.m_text, with.m_length);
    from = p + find.m_length;
  }
  if (!any) return false;
  result.Append(m_text + from, m_length - from);
  Swap(result);
  return true;
}

bool CMvString::ReplaceAt(u32 pos, u32 findLength, const CMvString& with) {
  CMvString result(m_text, pos);
  result.Append(with.m_text, with.m_length);
  result.Append(m_text + pos + findLength, m_length - pos - findLength);
  Swap(result);
  return true;
}

bool CMvString::ReplaceFirst(const CMvString& find, const CMvString& with, bool caseSensitive) {
  u32 p = Find(find.m_text, 0, caseSensitive);
  return p != kMvNotFound && ReplaceAt(p, find.m_length, with);
}

bool CMvString::ReplaceLast(const CMvString& find, const CMvString& with, bool caseSensitive) {
  u32 p = ReverseFind(find.m_text, kMvNotFound, caseSensitive);
  return p != kMvNotFound && ReplaceAt(p, find.m_length, with);
}

void CMvString::Indent(u32 n) {
  if (n == 0) return;
  CMvString pad = Spaces(n);
  CMvString result(m_length + n * (CountChar('\n') + 1));
  result.Append(pad);
  for (u32 i = 0; i < m_length; ++i) {
    result.AppendChar(m_text[i]);
    if (m_text[i] == '\n') result.Append(pad);
  }
  Swap(result);
}

void CMvString::NormalizeLineEnds(u32 mode) {
  if (mode <= 1) {
    u32 w = 0;
    for (u32 r = 0; r < m_length; ++r) {
      char c = m_text[r];
      if (c == '\r') {
        if (r + 1 < m_length && m_text[r + 1] == '\n') ++r;
        m_text[w++] = '\n';
      } else if (c == '\n') {
        if (r + 1 < m_length && m_text[r + 1] == '\r') ++r;
        m_text[w++] = '\n';
      } else {
        m_text[w++] = c;
      }
    }
    m_length = w;
    m_text[w] = 0;
    return;
  }
  // Every line end, pair or lone, becomes "\r\n".
  CMvString result(m_length + CountChar('\n') + CountChar('\r') + 1);
  for (u32 r = 0; r < m_length; ++r) {
    char c = m_text[r];
    if (c == '\r' || c == '\n') {
      char other = c == '\r' ? '\n' : '\r';
      if (r + 1 < m_length && m_text[r + 1] == other) ++r;
      result.m_text[result.m_length++] = '\r';
      result.m_text[result.m_length++] = '\n';
    } else {
      result.m_text[result.m_length++] = c;
    }
  }
  result.m_text[result.m_length] = 0;
  Swap(result);
}

void CMvString::ExtractNumbers(CMvDeletingList<u32>& numbers) {
  u32 w = 0;
  bool inRun = false;
  u32 value = 0;
  for (u32 r = 0; r < m_length; ++r) {
    char c = m_text[r];
    if (c >= '0' && c <= '9') {
      value = inRun ? value * 10 + u32(c - '0') : u32(c - '0');
      inRun = true;
    } else {
      if (inRun) numbers.AddTail(new u32(value));
      inRun = false;
      m_text[w++] = c;
    }
  }
  if (inRun) numbers.AddTail(new u32(value));
  m_length = w;
  m_text[w] = 0;
}

// ------------------------------------------------------------ case

void CMvString::MakeLower() {
  for (u32 i = 0; i < m_length; ++i) m_text[i] = MvToLower(m_text[i]);
}

void CMvString::MakeUpper() {
  for (u32 i = 0; i < m_length; ++i) m_text[i] = MvToUpper(m_text[i]);
}

void CMvString::MatchCase(const CMvString& model) {
  if (model.m_length == 0 || m_length == 0) return;
  bool upper = false;
  for (u32 i = 0; i < m_length; ++i) {
    if (i < model.m_length) upper = model.m_text[i] == MvToUpper(model.m_text[i]);
    m_text[i] = upper ? MvToUpper(m_text[i]) : MvToLower(m_text[i]);
  }
}

// ------------------------------------------------------------ tokens

bool CMvString::NextToken(const CMvString& delimiters, CMvString& token, bool respectQuotes, char escape) {
  if (m_length == 0) return false;
  token.Empty();
  u32 start = 0;
  while (start < m_length && InSet(m_text[start], delimiters)) ++start;
  if (start == m_length) {
    Empty();
    return false;
  }
  u32 end = m_length;
  u32 from = start;
  for (;;) {
    u32 p = FindOneOf(delimiters.m_text, from);
    if (p == kMvNotFound) break;
    if (escape && p > 0 && m_text[p - 1] == escape) {
      from = p + 1;
      continue;
    }
    if (respectQuotes) {
      u32 q1 = FindChar('"', 0);
      u32 q2 = q1 == kMvNotFound ? kMvNotFound : FindChar('"', q1 + 1);
      if (q1 == kMvNotFound || q1 >= p || (q2 != kMvNotFound && q2 <= p)) {
        end = p;
        break;
      }
      if (q2 == kMvNotFound) break;  // runs to the end
      from = q2 + 1;
      continue;
    }
    end = p;
    break;
  }
  token.Set(m_text + start, end - start);
  u32 next = end;
  while (next < m_length && InSet(m_text[next], delimiters)) ++next;
  DeleteLeft(next);
  return true;
}

// ------------------------------------------------------------ files

bool CMvString::LoadFile(CMvString path, bool raw) {
  path.NormalizePath();
  if (path.IsEmpty()) return false;
  std::string data;
  if (mvos::ReadWholeFile(path.GetText(), 0xFFFFFFFEull, data) != mvos::ReadResult::kOk) return false;
  // The text ends at the file's first NUL byte.
  Set(data.data(), u32(data.size()));
  if (!raw) NormalizeLineEnds(1);
  return true;
}

bool CMvString::SaveFile(CMvString path, bool /*binary*/) const {
  // Text mode writes "\n" unchanged on this system.
  path.NormalizePath();
  if (path.IsEmpty()) return false;
  return mvos::WriteWholeFile(path.GetText(), m_text, m_length);
}
