// Values to text and back in the engine's fixed notations. Every number is
// written and read in the "C" locale, whatever the process locale is.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#include "os/os_locale.h"
#include "tinctor/foundation/MvString.h"

namespace {

const char kWhite[] = "\n\t \r";

inline bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// strtoul as a 32-bit run-time library reads it: a '-' wraps the magnitude.
bool ReadU32(const char* t, u32& v) {
  const char* p = t;
  while (IsCSpace(*p)) ++p;
  bool neg = false;
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  if (!IsDigit(*p)) return false;
  char* end;
  errno = 0;
  unsigned long long m = mvos::StrToULongLongC(p, &end);
  if (*end || errno == ERANGE || m > 0xFFFFFFFFull) return false;
  v = neg ? u32(0u - u32(m)) : u32(m);
  return true;
}

bool ReadI32(const char* t, i32& v) {
  const char* p = t;
  while (IsCSpace(*p)) ++p;
  const char* q = p;
  if (*q == '+' || *q == '-') ++q;
  if (!IsDigit(*q)) return false;
  char* end;
  errno = 0;
  long long x = mvos::StrToLongLongC(p, &end);
  if (*end || errno == ERANGE || x < INT32_MIN || x > INT32_MAX) return false;
  v = i32(x);
  return true;
}

bool ReadDouble(const char* t, double& v) {
  char* end;
  double x = mvos::StrToDoubleC(t, &end);
  if (end == t || *end) return false;
  v = x;
  return true;
}

const char kAlphabet[] = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

const u8* ReverseAlphabet() {
  static const auto table = [] {
    struct T {
      u8 v[256];
    } t{};
    for (u8 i = 0; i < 64; ++i) t.v[u8(kAlphabet[i])] = i;
    return t;
  }();
  return table.v;
}

inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// ------------------------------------------------------------ writing values

void CMvString::SetByte(u8 v) { Format("%u", unsigned(v)); }
void CMvString::SetInt(i32 v) { Format("%d", v); }
void CMvString::SetUInt(u32 v) { Format("%u", v); }
void CMvString::SetInt64(i64 v) { Format("%lld", static_cast<long long>(v)); }
void CMvString::SetUInt64(u64 v) { Format("%llu", static_cast<unsigned long long>(v)); }
void CMvString::SetBool(bool v) { Set(v ? "1" : "0"); }
void CMvString::SetPoint(const i32 v[2]) { Format("%i,%i", v[0], v[1]); }
void CMvString::SetRect(const i32 v[4]) { Format("%i,%i,%i,%i", v[0], v[1], v[2], v[3]); }
void CMvString::SetPointD(const double v[2]) { Format("%g,%g", v[0], v[1]); }
void CMvString::SetVector3D(const double v[3]) { Format("%g,%g,%g", v[0], v[1], v[2]); }

void CMvString::SetColor(u32 c) {
  int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF, a = c >> 24;
  if (a == 255)
    Format("%i,%i,%i", r, g, b);
  else
    Format("%i,%i,%i,%i", r, g, b, a);
}

void CMvString::SetColorF(const float v[4]) {
  Format("%g, %g, %g, %g", double(v[0]), double(v[1]), double(v[2]), double(v[3]));
}

void CMvString::SetDouble(double v, u32 decimals, bool stripLeadingZero, bool trimZeros) {
  CMvString format;
  format.Format("%%.%uf", decimals);
  Format(format.GetText(), v);
  if (trimZeros) TrimNumberZeros();
  if (stripLeadingZero && m_length >= 2 && m_text[0] == '0') DeleteLeft(1);
}

#define MV_FROM(name, type)               \
  CMvString CMvString::From##name(type v) { \
    CMvString s;                          \
    s.Set##name(v);                       \
    return s;                             \
  }
MV_FROM(Byte, u8)
MV_FROM(Int, i32)
MV_FROM(UInt, u32)
MV_FROM(Int64, i64)
MV_FROM(UInt64, u64)
MV_FROM(Bool, bool)
MV_FROM(Point, const i32*)
MV_FROM(Rect, const i32*)
MV_FROM(PointD, const double*)
MV_FROM(Vector3D, const double*)
MV_FROM(Color, u32)
MV_FROM(ColorF, const float*)
#undef MV_FROM

CMvString CMvString::FromDouble(double v, u32 decimals, bool stripLeadingZero, bool trimZeros) {
  CMvString s;
  s.SetDouble(v, decimals, stripLeadingZero, trimZeros);
  return s;
}

void CMvString::TrimNumberZeros() {
  const char point = '.';  // numbers are always written in the "C" locale
  u32 lead = 0;
  while (lead < m_length && m_text[lead] == '0' && m_text[lead + 1] != point) ++lead;
  if (lead) DeleteLeft(lead);
  if (FindChar(point) != kMvNotFound) {
    while (m_length && m_text[m_length - 1] == '0') DeleteRight(1);
    if (m_length && m_text[m_length - 1] == point) DeleteRight(1);
  }
  if (m_length == 0) Set("0");
}

CMvString CMvString::FromTimecode(double fps, u32 frame) {
  // A rate that is not positive has no seconds: every frame is a frame count.
  i64 s = fps > 0 ? i64(double(frame) / fps) : 0;
  i64 m = s / 60, h = m / 60;
  i64 f = i64(frame) - (fps > 0 ? i64(double(s) * fps) : 0);
  CMvString r;
  r.Format("%02i:%02i:%02i:%02i", int(h), int(m % 60), int(s % 60), int(f));
  return r;
}

// ------------------------------------------------------------ reading values

bool CMvString::ParseUInt(u32& out, u32 min, u32 max) const {
  u32 v;
  if (!ReadU32(m_text, v) || v < min || v > max) return false;
  out = v;
  return true;
}

bool CMvString::ParseByte(u8& out, u8 min, u8 max) const {
  u32 v;
  if (!ParseUInt(v, min, max)) return false;
  out = u8(v);
  return true;
}

bool CMvString::ParseInt(i32& out, i32 min, i32 max) const {
  i32 v;
  if (!ReadI32(m_text, v) || v < min || v > max) return false;
  out = v;
  return true;
}

bool CMvString::ParseInt64(i64& out, i64 min, i64 max) const {
  // Leading white space, a decimal prefix, trailing text ignored; no digits
  // read as 0.
  char* end;
  i64 v = mvos::StrToLongLongC(m_text, &end);
  if (v < min || v > max) return false;
  out = v;
  return true;
}

bool CMvString::ParseUInt64(u64 & out, u64 min, u64 max) const {
  const char* p = m_text;
  while (IsCSpace(*p)) ++p;
  char* end;
  // A negative text wraps; a positive one keeps the full unsigned range.
  u64 v = *p == '-' ? u64(mvos::StrToLongLongC(p, &end)) : u64(mvos::StrToULongLongC(p, &end));
  if (v < min || v > max) return false;
  out = v;
  return true;
}

bool CMvString::ParseDouble(double& out, double min, double max) const {
  double v;
  if (!ReadDouble(m_text, v) || !(v >= min && v <= max)) return false;
  out = v;
  return true;
}

bool CMvString::ParseBool(bool& out) const {
  if (*this == "1" || IsEqualNoCase("true") || IsEqualNoCase("on") || IsEqualNoCase("yes")) {
    out = true;
    return true;
  }
  if (*this == "0" || IsEqualNoCase("false") || IsEqualNoCase("off") || IsEqualNoCase("no")) {
    out = false;
    return true;
  }
  return false;
}

u8 CMvString::AsByte() const {
  u8 v = 0;
  return ParseByte(v) ? v : 0;
}
u32 CMvString::AsUInt() const {
  u32 v = 0;
  return ParseUInt(v) ? v : 0;
}
i32 CMvString::AsInt() const {
  i32 v = 0;
  return ParseInt(v) ? v : 0;
}
i64 CMvString::AsInt64() const {
  i64 v = 0;
  return ParseInt64(v) ? v : 0;
}
u64 CMvString::AsUInt64() const {
  u64 v = 0;
  return ParseUInt64(v) ? v : 0;
}
double CMvString::AsDouble() const {
  double v = 0;
  return ParseDouble(v) ? v : 0.0;
}
bool CMvString::AsBool() const {
  bool v = false;
  return ParseBool(v) && v;
}
u32 CMvString::AsColor() const {
  u32 v = 0;
  return ParseColor(v) ? v : 0;
}

bool CMvString::ParsePoint(i32 out[2]) const {
  if (CountChar(',') != 1) return false;
  u32 comma = FindChar(',');
  if (!Left(comma).ParseInt(out[0])) return false;
  return Mid(comma + 1).ParseInt(out[1]);
}

bool CMvString::ParseRect(i32 out[4]) const {
  if (CountChar(',') != 3) return false;
  u32 from = 0;
  for (int k = 0; k < 4; ++k) {
    u32 comma = k < 3 ? FindChar(',', from) : m_length;
    if (!Mid(from, comma - from).ParseInt(out[k])) return false;
    from = comma + 1;
  }
  return true;
}

bool CMvString::ParsePointD(double out[2]) const {
  if (CountChar(',') != 1) return false;
  u32 comma = FindChar(',');
  double a, b;
  if (!Left(comma).ParseDouble(a) || !Mid(comma + 1).ParseDouble(b)) return false;
  out[0] = a;
  out[1] = b;
  return true;
}

bool CMvString::ParseVector3D(double out[3]) const {
  if (CountChar(',') != 2) return false;
  u32 c1 = FindChar(','), c2 = FindChar(',', c1 + 1);
  double a, b, c;
  if (!Left(c1).ParseDouble(a) || !Mid(c1 + 1, c2 - c1 - 1).ParseDouble(b) || !Mid(c2 + 1).ParseDouble(c))
    return false;
  out[0] = a;
  out[1] = b;
  out[2] = c;
  return true;
}

bool CMvString::ParseColor(u32& out) const {
  CMvString copy(*this);
  copy.Trim(kWhite);
  if (copy.IsEmpty()) return false;
  if (!copy.ContainsChar(',')) {
    // Binary text of up to four bytes, red first; longer text is no colour
    // block and reads as a number or a name.
    u32 size = copy.DecodedSize();
    if (size != 0 && size <= 4) {
      u32 v = 0xFF000000u;
      u8 bytes[4] = {0, 0, 0, 0xFF};
      copy.DecodeBinary(bytes, 4);
      v = u32(bytes[0]) | (u32(bytes[1]) << 8) | (u32(bytes[2]) << 16) | (u32(bytes[3]) << 24);
      out = v;
      return true;
    }
    u32 number;
    if (copy.ParseUInt(number)) {
      out = number;
      return true;
    }
    u32 mask = 0xFFFFFFFFu;
    bool dark = false, light = false;
    for (bool matched = true; matched;) {
      matched = false;
      if (copy.RemovePrefix("transparent", false)) {
        mask &= 0x80FFFFFFu;
        matched = true;
      } else if (copy.RemovePrefix("dark", false)) {
        dark = true;
        light = false;
        matched = true;
      } else if (copy.RemovePrefix("light", false)) {
        light = true;
        dark = false;
        matched = true;
      } else if (copy.RemovePrefix("medium", false)) {
        dark = light = false;
        matched = true;
      }
      if (matched) copy.Trim(kWhite);
    }
    static const struct {
      const char* name;
      u32 value;
    } kNames[] = {{"black", 0xFF000000u}, {"white", 0xFFFFFFFFu},   {"red", 0xFF0000FFu},
                  {"green", 0xFF00FF00u}, {"blue", 0xFFFF0000u},    {"cyan", 0xFFFFFF00u},
                  {"magenta", 0xFFFF00FFu}, {"yellow", 0xFF00FFFFu}};
    for (const auto& n : kNames) {
      if (copy.IsEqualNoCase(n.name)) {
        u32 v = n.value & mask;
        if (dark) v &= 0xFF808080u;
        if (light) v |= 0x00808080u;
        out = v;
        return true;
      }
    }
    return false;
  }
  u32 comp[4] = {0, 0, 0, 255};
  CMvString part;
  for (int k = 0; k < 4 && copy.NextToken(",", part); ++k) {
    part.Trim(kWhite);
    if (part.Left(2).IsEqualNoCase("0x")) {
      u8 byte = 0;
      if (!part.Mid(2).DecodeBinary(&byte, 1)) return false;
      comp[k] = byte;
      continue;
    }
    u32 n;
    if (!part.ParseUInt(n)) {
      double d;
      if (!part.ParseDouble(d)) return false;
      double scaled = std::trunc(d * 255.0);
      // Out of range either way: reads as above 255 once unsigned.
      n = (scaled >= 0 && scaled <= 255) ? u32(scaled) : 256;
    }
    comp[k] = n > 255 ? 255 : n;
  }
  out = comp[0] | (comp[1] << 8) | (comp[2] << 16) | (comp[3] << 24);
  return true;
}

bool CMvString::ParseColorF(float out[4]) const {
  u32 commas = CountChar(',');
  if (commas > 3) return false;
  double v[4] = {0, 0, 0, 1.0};
  CMvString parts[4];
  u32 from = 0;
  for (u32 k = 0; k <= commas; ++k) {
    u32 comma = k < commas ? FindChar(',', from) : m_length;
    parts[k] = Mid(from, comma - from);
    parts[k].Trim(kWhite);
    from = comma + 1;
  }
  for (u32 k = 0; k <= commas; ++k) {
    if (k == 3 && parts[k].IsEmpty()) break;  // an empty alpha keeps 1
    if (!parts[k].ParseDouble(v[k])) return false;
  }
  float r[4];
  switch (commas) {
    case 0: r[0] = r[1] = r[2] = float(v[0]); r[3] = 1.0f; break;
    case 1: r[0] = r[1] = r[2] = float(v[0]); r[3] = float(v[1]); break;
    case 2: r[0] = float(v[0]); r[1] = float(v[1]); r[2] = float(v[2]); r[3] = 1.0f; break;
    default: r[0] = float(v[0]); r[1] = float(v[1]); r[2] = float(v[2]); r[3] = float(v[3]); break;
  }
  std::memcpy(out, r, sizeof r);
  return true;
}

bool CMvString::ParseIPv4(u8* out) const {
  CMvString rest(*this), part;
  u8 bytes[4];
  int k = 0;
  while (k < 4 && rest.NextToken(".", part)) {
    part.Trim(kWhite);
    if (part.GetLength() > 3 || !part.ParseByte(bytes[k])) return false;
    ++k;
  }
  if (k < 4) return false;
  if (out) std::memcpy(out, bytes, 4);
  return true;
}

bool CMvString::NormalizeIPv4() {
  u8 b[4];
  if (!ParseIPv4(b)) return false;
  Format("%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return true;
}

// ------------------------------------------------------------ binary text

u32 CMvString::EncodeBinary(const u8* data, u32 size, bool hex) {
  static const char kHex[] = "0123456789ABCDEF";
  if (hex) {
    if (u64(size) * 2 + 1 > 0xFFFFFFFEull) throw std::bad_alloc();
    char* out = GetBuffer(size * 2);
    for (u32 i = 0; i < size; ++i) {
      out[2 * i] = kHex[data[i] >> 4];
      out[2 * i + 1] = kHex[data[i] & 15];
    }
    out[size * 2] = 0;
    m_length = size * 2;
    return m_length;
  }
  u64 n = 1 + 4ull * (size / 3) + (size % 3 == 1 ? 2 : size % 3 == 2 ? 3 : 0);
  if (n + 1 > 0xFFFFFFFEull) throw std::bad_alloc();
  char* out = GetBuffer(u32(n));
  char* w = out;
  *w++ = 'X';
  u32 i = 0;
  for (; i + 3 <= size; i += 3) {
    u32 v = data[i] | (u32(data[i + 1]) << 8) | (u32(data[i + 2]) << 16);
    *w++ = kAlphabet[v & 63];
    *w++ = kAlphabet[(v >> 6) & 63];
    *w++ = kAlphabet[(v >> 12) & 63];
    *w++ = kAlphabet[v >> 18];
  }
  if (size - i == 1) {
    *w++ = kAlphabet[data[i] & 63];
    *w++ = kAlphabet[data[i] >> 6];
  } else if (size - i == 2) {
    u32 v = data[i] | (u32(data[i + 1]) << 8);
    *w++ = kAlphabet[v & 63];
    *w++ = kAlphabet[(v >> 6) & 63];
    *w++ = kAlphabet[v >> 12];
  }
  *w = 0;
  m_length = u32(w - out);
  return m_length;
}

u32 CMvString::DecodedSize() const {
  if (m_length && m_text[0] == 'X') {
    u32 t = (m_length - 1) % 4, g = (m_length - 1) / 4;
    if (t == 1) return 0;
    return 3 * g + (t == 2 ? 1 : t == 3 ? 2 : 0);
  }
  if (m_length % 2) return 0;
  for (u32 i = 0; i < m_length; ++i)
    if (HexValue(m_text[i]) < 0) return 0;
  return m_length / 2;
}

bool CMvString::DecodeBinary(u8* out, u32 capacity) const {
  u32 size = DecodedSize();
  if (size == 0 || capacity < size) return false;
  if (m_text[0] == 'X') {
    const u8* rev = ReverseAlphabet();
    const u8* p = reinterpret_cast<const u8*>(m_text + 1);
    u32 o = 0;
    u32 groups = (m_length - 1) / 4;
    for (u32 g = 0; g < groups; ++g, p += 4) {
      u32 v = rev[p[0]] | (u32(rev[p[1]]) << 6) | (u32(rev[p[2]]) << 12) | (u32(rev[p[3]]) << 18);
      out[o++] = u8(v);
      out[o++] = u8(v >> 8);
      out[o++] = u8(v >> 16);
    }
    u32 t = (m_length - 1) % 4;
    if (t == 2) {
      out[o++] = u8(rev[p[0]] | (rev[p[1]] << 6));
    } else if (t == 3) {
      u32 v = rev[p[0]] | (u32(rev[p[1]]) << 6) | (u32(rev[p[2]]) << 12);
      out[o++] = u8(v);
      out[o++] = u8(v >> 8);
    }
    return true;
  }
  for (u32 i = 0; i < size; ++i) out[i] = u8((HexValue(m_text[2 * i]) << 4) | HexValue(m_text[2 * i + 1]));
  return true;
}

// ------------------------------------------------------------ XML and HTML

namespace {
const struct {
  char c;
  const char* entity;
} kEntities[] = {{'&', "&amp;"}, {'"', "&quot;"}, {'<', "&lt;"}, {'>', "&gt;"}};
}  // namespace

CMvString CMvString::XmlEscaped() const {
  CMvString r(m_length + 16);
  for (u32 i = 0; i < m_length; ++i) {
    const char* e = nullptr;
    for (const auto& x : kEntities)
      if (x.c == m_text[i]) e = x.entity;
    if (e)
      r.Append(e);
    else
      r.AppendChar(m_text[i]);
  }
  return r;
}

CMvString CMvString::XmlUnescaped() const {
  CMvString r(m_length);
  u32 from = 0;
  for (;;) {
    u32 p = FindChar('&', from);
    if (p == kMvNotFound) break;
    r.Append(m_text + from, p - from);
    bool done = false;
    for (const auto& x : kEntities) {
      u32 n = u32(std::strlen(x.entity));
      if (std::strncmp(m_text + p, x.entity, n) == 0) {
        r.AppendChar(x.c);
        from = p + n;
        done = true;
        break;
      }
    }
    if (!done) {
      r.AppendChar('&');
      from = p + 1;
    }
  }
  r.Append(m_text + from, m_length - from);
  return r;
}

CMvString CMvString::XmlElement(const CMvString& name, u32 indent, const CMvString& value) {
  CMvString r(indent + 2 * name.GetLength() + value.GetLength() + 8);
  r = Spaces(indent);
  r += "<";
  r += name;
  r += ">\"";
  r += value;
  r += "\"</";
  r += name;
  r += ">\n";
  return r;
}

CMvString CMvString::XmlElementText(const CMvString& name, u32 indent, const char* value) {
  return XmlElement(name, indent, CMvString(value));
}
CMvString CMvString::XmlElementBool(const CMvString& name, u32 indent, bool value) {
  return XmlElement(name, indent, FromBool(value));
}
CMvString CMvString::XmlElementByte(const CMvString& name, u32 indent, u8 value) {
  return XmlElement(name, indent, FromByte(value));
}
CMvString CMvString::XmlElementInt(const CMvString& name, u32 indent, i32 value) {
  return XmlElement(name, indent, FromInt(value));
}
CMvString CMvString::XmlElementUInt(const CMvString& name, u32 indent, u32 value) {
  return XmlElement(name, indent, FromUInt(value));
}
CMvString CMvString::XmlElementDouble(const CMvString& name, u32 indent, double value, u32 decimals,
                                      bool stripLeadingZero) {
  return XmlElement(name, indent, FromDouble(value, decimals, stripLeadingZero, true));
}
CMvString CMvString::XmlElementPoint(const CMvString& name, u32 indent, const i32 v[2]) {
  return XmlElement(name, indent, FromPoint(v));
}
CMvString CMvString::XmlElementRect(const CMvString& name, u32 indent, const i32 v[4]) {
  return XmlElement(name, indent, FromRect(v));
}
CMvString CMvString::XmlElementPointD(const CMvString& name, u32 indent, const double v[2]) {
  return XmlElement(name, indent, FromPointD(v));
}
CMvString CMvString::XmlElementVector3D(const CMvString& name, u32 indent, const double v[3]) {
  return XmlElement(name, indent, FromVector3D(v));
}
CMvString CMvString::XmlElementColor(const CMvString& name, u32 indent, u32 rgba) {
  return XmlElement(name, indent, FromColor(rgba));
}
CMvString CMvString::XmlElementColorF(const CMvString& name, u32 indent, const float v[4]) {
  return XmlElement(name, indent, FromColorF(v));
}

CMvString CMvString::ToHtmlParagraphs() const {
  CMvString escaped(*this);
  escaped.Replace("&", "&amp;");
  escaped.Replace("<", "&lt;");
  escaped.Replace(">", "&gt;");
  CMvString r(escaped.GetLength() + 8 * (escaped.CountChar('\n') + 1));
  r = "<p>";
  for (u32 i = 0; i < escaped.GetLength(); ++i) {
    if (escaped.m_text[i] == '\n')
      r += "</p><p>";
    else
      r.AppendChar(escaped.m_text[i]);
  }
  r += "</p>";
  return r;
}

CMvString CMvString::HtmlPageHeader(const CMvString& title, const CMvString& styleSheet) {
  CMvString r("<HTML><HEAD><TITLE>");
  r += title;
  r += "</TITLE>\n";
  if (!styleSheet.IsEmpty()) {
    r += "<link REL=\"stylesheet\" HREF=\"";
    r += styleSheet;
    r += "\" TYPE=\"text/css\">\n";
  }
  r += "<body topmargin=\"20\" leftmargin=\"20\" bgcolor=\"#FFFFFF\">\n";
  return r;
}

CMvString CMvString::HelpStyleSheet() {
  return CMvString(
      "a:link { color: #0033BB; text-decoration: none; }\n"
      "a:visited { color: #4477EE; text-decoration: none; }\n"
      "a:active { color: #745733; }\n"
      "a:hover { color: #000000; text-decoration: underline; }\n"
      "p, ul, ol, div, td, th, address, blockquote, nobr, b, i, table, tr "
      "{ font-family: Arial, Helvetica, Geneva; font-size: 10pt; }\n"
      "h1 { font-family: Arial, Helvetica, Geneva; font-size: 20pt; }\n"
      "h2 { font-family: Arial, Helvetica, Geneva; font-size: 13pt; }\n"
      "h3 { font-family: Arial, Helvetica, Geneva; font-size: 12pt; }\n"
      "li { list-style-type: disc; font-size: 10pt; }\n"
      "body { scrollbar-arrow-color: #000000; scrollbar-base-color: #FFFFFF; "
      "scrollbar-dark-shadow-color: #FFFFFF; scrollbar-face-color: #FFFFFF; "
      "scrollbar-track-color: #FFFFFF; scrollbar-3dlight-color: #FFFFFF; "
      "scrollbar-highlight-color: #999999; scrollbar-shadow-color: #999999; }\n");
}
