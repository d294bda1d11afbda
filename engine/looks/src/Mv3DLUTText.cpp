// The text LUT forms: ".cube", Truelight cube and the 3DL family, with the
// input-node (shaper) line. Numbers are read without the C locale.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "LUTReaders.h"

namespace Tinctor {

namespace {

using Out = std::variant<float*, u32*, i32*, std::string*>;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

void SkipBlanks(std::string_view& s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
}

// from_chars accepts no '+', so the sign is taken by hand, and a second sign is refused because
// from_chars would accept a '-' after it. On failure out is untouched and s has lost only its
// leading blanks.
bool ScanFloat(std::string_view& s, float& out) {
  SkipBlanks(s);
  std::string_view t = s;
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty() || t.front() == '+' || t.front() == '-') return false;
  float v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  if (r.ec == std::errc::invalid_argument) return false;
  // from_chars leaves v at 0 for both overflow and underflow; strtof tells them apart. 1e99
  // becomes infinity and 1e-99 becomes 0.
  if (r.ec == std::errc::result_out_of_range) v = std::strtof(std::string(t.data(), r.ptr).c_str(), nullptr);
  out = negative ? -v : v;
  s.remove_prefix(size_t(r.ptr - s.data()));
  return true;
}

bool ScanDigits(std::string_view& s, u64& value, bool& negative, bool allowSign) {
  SkipBlanks(s);
  std::string_view t = s;
  negative = false;
  if (allowSign && !t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty() || t.front() < '0' || t.front() > '9') return false;
  value = 0;
  while (!t.empty() && t.front() >= '0' && t.front() <= '9') {
    value = value * 10 + u64(t.front() - '0');
    // A further digit keeps it above the limit, so a long number cannot wrap back into range:
    // 4294967296 and 42949672960 both end at the same mark.
    if (value > 0xFFFFFFFFull) value = 0x100000000ull;  // saturates: out of range
    t.remove_prefix(1);
  }
  s = t;
  return true;
}

// A scanf of the reader formats: a blank matches any white space (also
// none), other literals match without regard to case, %f %u %d %s convert.
// The count of conversions that succeeded.
int Scan(std::string_view s, const char* fmt, std::initializer_list<Out> outs) {
  auto out = outs.begin();
  int done = 0;
  for (const char* f = fmt; *f; ++f) {
    if (IsBlank(*f)) {
      SkipBlanks(s);
      continue;
    }
    if (*f != '%') {
      // A mismatch ends the scan but keeps the count. Input left over at the end is ignored too,
      // so LUT_3D_SIZE 33 x still counts 2.
      if (s.empty() || Upper(s.front()) != Upper(*f)) return done;
      s.remove_prefix(1);
      continue;
    }
    ++f;
    if (out == outs.end()) return done;
    bool ok = false;
    switch (*f) {
      case 'f':
        if (auto p = std::get_if<float*>(&*out)) ok = ScanFloat(s, **p);
        break;
      case 'u':
      case 'd': {
        u64 v;
        bool negative;
        if (!ScanDigits(s, v, negative, *f == 'd')) break;
        if (auto p = std::get_if<u32*>(&*out)) {
          if (v > 0xFFFFFFFFull) break;
          **p = u32(v);
          ok = true;
        } else if (auto q = std::get_if<i32*>(&*out)) {
          // A negative magnitude may be one larger, which admits -2147483648; the i64 step avoids
          // overflow when it is negated.
          if (v > (negative ? 0x80000000ull : 0x7FFFFFFFull)) break;
          **q = negative ? i32(-i64(v)) : i32(v);
          ok = true;
        }
        break;
      }
      case 's':
        if (auto p = std::get_if<std::string*>(&*out)) {
          SkipBlanks(s);
          size_t n = 0;
          while (n < s.size() && !IsBlank(s[n])) ++n;
          if (n == 0) break;
          (*p)->assign(s.data(), n);
          s.remove_prefix(n);
          ok = true;
        }
        break;
      default:
        return done;
    }
    if (!ok) return done;
    ++done;
    ++out;
  }
  return done;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Upper(s[i]) != Upper(prefix[i])) return false;
  return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The text up to its first NUL, cut at runs of line ends, each line trimmed;
// empty lines are dropped.
std::vector<std::string_view> Lines(const u8* bytes, u32 length) {
  const char* text = reinterpret_cast<const char*>(bytes);
  const size_t end = strnlen(text, length);
  std::vector<std::string_view> lines;
  size_t i = 0;
  while (i < end) {
    size_t j = i;
    while (j < end && text[j] != '\r' && text[j] != '\n') ++j;
    std::string_view line = Trim(std::string_view(text + i, j - i));
    // The lines are views into bytes, which must outlive them. Dropping empty ones lets the
    // readers call front() without a test.
    if (!line.empty()) lines.push_back(line);
    while (j < end && (text[j] == '\r' || text[j] == '\n')) ++j;
    i = j;
  }
  return lines;
}

void SetDefaultDomain(float mn[4], float mx[4]) {
  for (int c = 0; c < 3; ++c) {
    mn[c] = 0.0f;
    mx[c] = 1.0f;
  }
  mn[3] = mx[3] = 1.0f;
}

// kPass hands the text to the next reader, kFail ends the chain, and kDone means the LUT is
// filled.
enum class EOutcome { kPass, kFail, kDone };

// Makes one pass: anything but comments, titles and range lines before the size line means another
// form, and the entries follow it in file order. Domain values wait in locals because their lines
// may come before the size line that allocates.
EOutcome ReadCube(CMv3DLUT& lut, const std::vector<std::string_view>& lines, u32 requiredDimension) {
  float mn[4], mx[4];
  SetDefaultDomain(mn, mx);
  bool sized = false, complete = false;
  u64 expected = 0, written = 0;
  for (std::string_view line : lines) {
    if (line.front() == '#' || StartsWithNoCase(line, "TITLE")) continue;
    std::string word;
    float v[3];
    if (!complete && Scan(line, " DOMAIN_%s %f %f %f", {&word, &v[0], &v[1], &v[2]}) == 4) {
      float* target = EqualsNoCase(word, "MIN") ? mn : EqualsNoCase(word, "MAX") ? mx : nullptr;
      if (!target) {
        lut.Clear();
        return EOutcome::kFail;
      }
      for (int c = 0; c < 3; ++c) target[c] = v[c];
      continue;
    }
    // An input range sets the domain; it is no size line ("0.0" would read
    // as a size of 0).
    if (!complete && Scan(line, " LUT_%s %f %f", {&word, &v[0], &v[1]}) == 3 &&
        (EqualsNoCase(word, "3D_INPUT_RANGE") || EqualsNoCase(word, "1D_INPUT_RANGE"))) {
      for (int c = 0; c < 3; ++c) {
        mn[c] = v[0];
        mx[c] = v[1];
      }
      continue;
    }
    u32 n = 0;
    if (Scan(line, " LUT_%s %u ", {&word, &n}) == 2) {
      // One size line only: a second one (after the first LUT, or a 1-D
      // shaper section beside a cube) is a form this reader cannot hold.
      if (sized) {
        lut.Clear();
        return EOutcome::kFail;
      }
      // Any word other than 3D_SIZE makes a 1-D table. A size of 33 gives 35937 entries for a cube
      // and 33 for a table.
      const bool cube = EqualsNoCase(word, "3D_SIZE");
      if ((cube && requiredDimension == 1) || (!cube && requiredDimension == 2)) return EOutcome::kFail;
      if (n < 2 || !lut.Allocate(n, cube)) return EOutcome::kFail;
      sized = true;
      expected = cube ? u64(n) * n * n : n;
      continue;
    }
    if (!sized) return EOutcome::kPass;
    if (complete) continue;
    if (Scan(line, " %f %f %f ", {&v[0], &v[1], &v[2]}) != 3) break;
    // Four floats to an entry. Red runs fastest in the file and in memory, so no reordering is
    // needed.
    float* e = lut.data + written * 4;
    e[0] = v[0];
    e[1] = v[1];
    e[2] = v[2];
    e[3] = 1.0f;
    if (++written == expected) complete = true;
  }
  if (!sized) return EOutcome::kPass;
  if (!complete) {
    lut.Clear();
    return EOutcome::kFail;
  }
  lut.SetDomain(mn, mx);
  return EOutcome::kDone;
}

// The smallest power of two not below v: 33 gives 64, 64 stays, 0 gives 1. The cap at 2^31 keeps p
// from wrapping to 0 and looping forever.
u32 NextPowerOfTwo(u32 v) {
  u32 p = 1;
  while (p < v && p < 0x80000000u) p *= 2;
  return p;
}

// The outer loop reads the '#' lines; the InputLUT and Cube sections move i over their own data
// lines. A line without '#' in the outer loop is therefore stray: it fails after the header and
// passes the text on before it.
EOutcome ReadTruelight(CMv3DLUT& lut, const std::vector<std::string_view>& lines, bool upsample,
                       u32 requiredDimension) {
  bool header = false, finished = false;
  i32 lutLength = 0;
  u32 width = 0;
  CMv3DLUT* sub = nullptr;  // the input LUT until the cube holds it
  auto fail = [&](EOutcome o) {
    delete sub;
    lut.Clear();
    return o;
  };
  auto failRead = [&] { return fail(header ? EOutcome::kFail : EOutcome::kPass); };
  size_t i = 0;
  for (; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line == "#") continue;
    if (line.front() != '#') {
      if (header) return fail(EOutcome::kFail);
      return fail(EOutcome::kPass);
    }
    const std::string_view rest = Trim(line.substr(1));
    float version;
    i32 a, b, c;
    if (Scan(rest, " Truelight Cube v%f ", {&version}) == 1) {
      header = true;
      continue;
    }
    if (!header) continue;
    if (Scan(rest, " iDims %d ", {&a}) == 1) {
      if (a != 3) return fail(EOutcome::kFail);
    } else if (Scan(rest, " lutLength %d ", {&a}) == 1) {
      // One entry cannot be sampled (and has no identity test); negative
      // lengths are nonsense.
      if (a > 4096 || a < 0 || a == 1) return fail(EOutcome::kFail);
      lutLength = a;
    } else if (Scan(rest, " oDims %d ", {&a}) == 1) {
      if (requiredDimension == 1 || a != 3) return fail(EOutcome::kFail);
    } else if (Scan(rest, " width %d %d %d", {&a, &b, &c}) == 3) {
      if (a != b || b != c || a > 256 || a < 2) return fail(EOutcome::kFail);
      width = u32(a);
    } else if (EqualsNoCase(rest, "InputLUT")) {
      if (lutLength == 0) continue;
      const u32 L = u32(lutLength);
      CMv3DLUT* target = nullptr;
      // A width line before this section makes the table a shaper for the coming cube; without one
      // it is the whole LUT.
      if (width) {
        delete sub;
        sub = new CMv3DLUT;
        if (!sub->Allocate(L, false)) return fail(EOutcome::kFail);
        target = sub;
      } else {
        if (requiredDimension == 2) return fail(EOutcome::kFail);
        if (!lut.Allocate(L, false)) return fail(EOutcome::kFail);
        target = &lut;
      }
      // The input LUT scales for the cube's final node count.
      const u32 p = NextPowerOfTwo(width);
      // Shaper outputs are moved to texel centres: with s at 64, 0 becomes 0.0078125 and 1 becomes
      // 0.9921875. s must match the size the cube has after the upsampling at the end, hence the
      // same cap of 128. Without a width s is not used.
      const float s = float(upsample ? (p < 128 ? p : 128) : width);
      bool identity = true;
      for (u32 k = 0; k < L; ++k) {
        ++i;
        float v[3];
        if (i >= lines.size() || Scan(lines[i], " %f %f %f ", {&v[0], &v[1], &v[2]}) != 3)
          return failRead();
        float* e = target->data + k * 4;
        for (int ch = 0; ch < 3; ++ch) {
          if (std::fabs(v[ch] - float(k) / float(L - 1)) >= 0.00001f) identity = false;
          e[ch] = width ? v[ch] * (1.0f - 1.0f / s) + 0.5f / s : v[ch];
        }
        e[3] = 1.0f;
      }
      if (!width) {
        lut.SetDomain(0.0f, 1.0f);
        finished = true;
      } else if (identity) {
        delete sub;
        sub = nullptr;
      } else {
        if (upsample && !sub->UpsampleToPowerOfTwo(4096)) return failRead();
        sub->SetDomain(0.0f, 1.0f);
      }
    } else if (EqualsNoCase(rest, "Cube")) {
      if (!width) return failRead();
      if (!lut.Allocate(width, true)) return fail(EOutcome::kFail);
      const u64 count = u64(width) * width * width;
      for (u64 k = 0; k < count; ++k) {
        ++i;
        float v[3];
        if (i >= lines.size() || Scan(lines[i], " %f %f %f ", {&v[0], &v[1], &v[2]}) != 3)
          return failRead();
        float* e = lut.data + k * 4;
        e[0] = v[0];
        e[1] = v[1];
        e[2] = v[2];
        e[3] = 1.0f;
      }
      finished = true;
    } else if (EqualsNoCase(rest, "End")) {
      break;
    }
  }
  if (!finished) return failRead();
  if (lut.is3D && sub) {
    // SetSubLUT takes ownership, so sub is nulled and the delete below does nothing.
    lut.SetSubLUT(sub);
    sub = nullptr;
  }
  delete sub;
  sub = nullptr;
  if (upsample && !lut.UpsampleToPowerOfTwo(128)) return failRead();
  // Read after the upsampling, which can change it. With a shaper the domain is the span of texel
  // centres the shaper puts out; at 64 that is 0.0078125 to 0.9921875.
  const float n = float(lut.size);
  if (lut.subLUT)
    lut.SetDomain(0.5f / n, 1.0f - 0.5f / n);
  else
    lut.SetDomain(0.0f, 1.0f);
  return EOutcome::kDone;
}

// Unsigned decimal tokens only (no sign), for the node and triple lines.
int ScanUInts(std::string_view s, u32* out, int most) {
  // Returns the number of tokens, even past most, so a longer line is not mistaken for a triple. A
  // token such as 12.5 or -3 gives -1.
  int n = 0;
  for (;;) {
    SkipBlanks(s);
    if (s.empty()) return n;
    u64 v;
    bool negative;
    if (!ScanDigits(s, v, negative, false) || (!s.empty() && !IsBlank(s.front())) || v > 0xFFFFFFFFull)
      return -1;
    if (n < most) out[n] = u32(v);
    ++n;
  }
}

EOutcome Read3DL(CMv3DLUT& lut, const std::vector<std::string_view>& lines, bool upsample,
                 u32 requiredDimension) {
  // Both count floats, four to an entry. expected is 0 until the node count is known, which
  // selects between header and data handling below.
  u64 expected = 0, written = 0;
  // Stays 1 when no header line sets it; the range is then worked out from largest at the end.
  float scale = 1.0f;
  u32 largest = 0;
  u64 bluePos = 0, greenPos = 0, redPos = 0;
  auto fail = [&] {
    lut.Clear();
    return EOutcome::kFail;
  };
  auto cubeFloats = [&] { return u64(lut.size) * lut.size * lut.size * 4; };
  bool done = false;
  for (std::string_view line : lines) {
    if (done) break;
    if (line == "#") continue;
    if (line.front() == '#') {
      if (expected != 0) continue;
      const std::string_view rest = line.substr(1);
      u32 a, b, c;
      if (Scan(rest, " LUT_SIZE : %u %u %u ", {&a, &b, &c}) == 3) {
        if (requiredDimension == 1 || a != b || b != c || a > 256 || a < 2) return fail();
        if (!lut.Allocate(a, true)) return fail();
        scale = 1.0f / 1023.0f;
        expected = cubeFloats();
      } else if (Scan(rest, " entries = %u ", {&a}) == 1) {
        // The number counts intervals: 32 gives 33 nodes to an axis. The last test refuses 0.
        if (requiredDimension == 1 || a > 128 || !IsPowerOfTwo(a) || a + 1 < 2) return fail();
        if (!lut.Allocate(a + 1, true)) return fail();
        scale = 1.0f / 1023.0f;
        expected = cubeFloats();
      } else {
        const std::string_view t = Trim(rest);
        if (!t.empty() && t.front() >= '0' && t.front() <= '9') {
          CMvString nodes(std::string(t).c_str());
          // Not strict, because this may be a plain remark: 10 bit stops at the word, returns true
          // and leaves the size at 0.
          if (!lut.ParseInputShaper(nodes, upsample, false)) return fail();
          if (lut.size) expected = cubeFloats();
        }
      }
      continue;
    }
    if (expected == 0) {
      std::string word;
      u32 i = 0, o = 0;
      // The format eats 3DME, so the word of 3DMESH is SH.
      if (Scan(line, " 3DME%s ", {&word}) == 1) {
        if (word != "SH" && word != "SHHW") break;
        if (requiredDimension == 1) return fail();
        continue;
      }
      if (Scan(line, " Mesh %u %u", {&i, &o}) == 2) {
        // An output depth of 0 bits divides by zero, one above 31 shifts
        // past the word.
        if (i > 7 || o == 0 || o > 31) return fail();
        // Mesh 5 12 gives 33 nodes and a scale of 1/4095.
        if (!lut.Allocate((1u << i) + 1, true)) return fail();
        scale = float(1.0 / (double((1ull << o)) - 1.0));
        expected = cubeFloats();
        continue;
      }
      CMvString nodes(std::string(line).c_str());
      if (!lut.ParseInputShaper(nodes, upsample, true)) {
        lut.Clear();
        return EOutcome::kPass;
      }
      expected = cubeFloats();
      continue;
    }
    u32 v[4];
    if (ScanUInts(line, v, 4) == 3) {
      for (int c = 0; c < 3; ++c) largest = v[c] > largest ? v[c] : largest;
      // The file runs blue fastest, memory red fastest, so the offset is built from three
      // positions in floats. For 2 nodes the writes go to 0, 16, 8, 24, 4, 20, 12, 28.
      float* e = lut.data + redPos + greenPos + bluePos;
      e[0] = float(v[0]) * scale;
      e[1] = float(v[1]) * scale;
      e[2] = float(v[2]) * scale;
      e[3] = 1.0f;
      written += 4;
      bluePos += lut.sliceStride;
      if (bluePos >= expected) {
        bluePos = 0;
        greenPos += lut.rowStride;
        if (greenPos >= lut.sliceStride) {
          greenPos = 0;
          redPos += 4;
          if (redPos >= lut.rowStride) done = true;
        }
      }
      continue;
    }
    // A shaper or any entry so far rules out another node line, so reading ends, and the count
    // test below decides.
    if (lut.subLUT || written != 0) break;
    // An input-node line after a sizing header must give the same node
    // count: the values expected stay as they were.
    const u32 before = lut.size;
    CMvString nodes(std::string(line).c_str());
    if (!lut.ParseInputShaper(nodes, upsample, true)) {
      lut.Clear();
      return EOutcome::kPass;
    }
    if (lut.size != before) return fail();
  }
  if (expected == 0) {
    lut.Clear();
    return EOutcome::kPass;
  }
  if (written < expected) return fail();
  // At scale 1 the entries still hold raw integers. The range is the smallest 2^n - 1, from 1023
  // up, that holds the largest: 900 gives 1/1023 and 4095 gives 1/4095. A 64-bit p cannot wrap for
  // a 32-bit maximum. Alpha is left at 1.
  if (scale > 0.9f) {
    u64 p = 1024;
    while (p <= largest) p *= 2;
    const float k = 1.0f / float(p - 1);
    for (u64 j = 0; j < expected; j += 4)
      for (int c = 0; c < 3; ++c) lut.data[j + c] *= k;
  }
  if (upsample && !lut.UpsampleToPowerOfTwo(128)) return fail();
  const float n = float(lut.size);
  if (lut.subLUT)
    lut.SetDomain(0.5f / n, 1.0f - 0.5f / n);
  else
    lut.SetDomain(0.0f, 1.0f);
  return EOutcome::kDone;
}

}  // namespace

// Turns a node list into an unfilled cube with one node per number, plus a shaper when the spacing
// is uneven; the caller writes the entries. strict decides what a non-number or falling token
// means: false when set, otherwise true with the LUT unchanged.
bool CMv3DLUT::ParseInputShaper(CMvString& line, bool powerOfTwoTarget, bool strict) {
  std::vector<u32> nodes;
  std::string_view s(line.GetText(), line.GetLength());
  for (;;) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    if (s.empty()) break;
    size_t n = 0;
    while (n < s.size() && s[n] != ' ' && s[n] != '\t') ++n;
    const CMvString token(std::string(s.substr(0, n)).c_str());
    s.remove_prefix(n);
    u32 v;
    if (!token.ParseUInt(v) || (!nodes.empty() && v < nodes.back())) return !strict;
    nodes.push_back(v);
  }
  if (nodes.empty()) return false;
  const u32 c = u32(nodes.size());
  // The minimum of 4 keeps a line of three values from being read as nodes.
  if (c < 4 || c > 256) return false;
  const u32 last = nodes.back();
  // The input range: a last node of 1023 or 1024 gives 1024 positions.
  const u32 P = last <= 1 ? 1 : NextPowerOfTwo(last);
  if (P > 4096) return false;
  // The even spacing. 17 nodes over 1024 positions give 63.9375, so node 4 belongs at 255.75; at
  // 200 it lies more than 1 below that and a shaper is built.
  const double d = double(P - 1) / double(c - 1);
  bool even = true;
  for (u32 k = 0; k < c; ++k)
    if (double(k) * d - double(nodes[k]) > 1.0) even = false;
  CMv3DLUT* sub = nullptr;
  if (!even) {
    sub = new CMv3DLUT;
    if (!sub->Allocate(P, false)) {
      delete sub;
      return false;
    }
    const u32 n = powerOfTwoTarget ? NextPowerOfTwo(c) : c;
    const float step = 1.0f / float(n);
    // Node k maps to its texel centre (k + 0.5) / n: with 17 nodes and no power-of-two target,
    // 0.0294 for the first and 0.9706 for the last.
    float a = 0.5f / float(n);
    auto put = [&](u32 at) {
      float* e = sub->data + u64(at) * 4;
      e[0] = e[1] = e[2] = a;
      e[3] = 1.0f;
    };
    for (u32 j = 0; j < nodes[0] && j < P; ++j) put(j);
    for (u32 k = 1; k < c; ++k) {
      // A repeated node has no inputs between to fill and would divide by zero; the output jumps a
      // whole step.
      if (nodes[k] == nodes[k - 1]) {
        a += step;
        continue;
      }
      // Spreads one step over the interval, so a is at the next centre when the loop ends.
      const float inc = step / float(nodes[k] - nodes[k - 1]);
      for (u32 j = nodes[k - 1]; j < nodes[k] && j < P; ++j) {
        put(j);
        a += inc;
      }
    }
    for (u32 j = last; j < P; ++j) put(j);
    sub->SetDomain(0.0f, 1.0f);
  }
  // Allocated last, so a list refused above leaves the LUT as it was.
  if (!Allocate(c, true)) {
    delete sub;
    return false;
  }
  SetSubLUT(sub);
  return true;
}

// XML is told by its content first. The script form comes last, needs the caller's leave and is
// not tried when a cube is required.
bool ParseTextForms(CMv3DLUT& lut, const u8* bytes, u32 length, bool upsample, u32 requiredDimension,
                    bool allowScript) {
  if (LooksLikeLookXML(bytes, length)) return ParseLookXML(lut, bytes, length);
  const std::vector<std::string_view> lines = Lines(bytes, length);
  // Each reader takes the text, refuses it, or passes it to the next.
  EOutcome outcome = ReadCube(lut, lines, requiredDimension);
  if (outcome == EOutcome::kPass) outcome = ReadTruelight(lut, lines, upsample, requiredDimension);
  if (outcome == EOutcome::kPass) outcome = Read3DL(lut, lines, upsample, requiredDimension);
  if (outcome != EOutcome::kPass) return outcome == EOutcome::kDone;
  if (allowScript && requiredDimension != 2) {
    CMvString text(reinterpret_cast<const char*>(bytes), length);
    if (lut.ParseScript(text)) return true;
  }
  lut.Clear();
  return false;
}

}  // namespace Tinctor
