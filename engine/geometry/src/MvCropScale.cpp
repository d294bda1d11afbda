/*
 * Turns crop and scale settings into pixel rectangles and sizes, and converts both to and from a
 * command-line text form. A value may be unset, absolute or a percentage of the source size. For a
 * crop, Span resolves one axis, ComputeOwnRect joins two axes and applies clipping and aspect, and
 * ComputeRect follows the chain, measuring each crop inside the rectangle of the one before. Pixel
 * arithmetic runs in 64 bits and is clamped on the way back to 32. The FromText parsers consume
 * the caller's string, and an error position is the length consumed so far.
 */
#include "tinctor/geometry/MvCropScale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tinctor/foundation/MvLocalizeHook.h"

namespace {

// Chains longer than this are taken to be cycles and cut there.
constexpr int kMaxChain = 256;

// Far beyond any i32 edge, and small enough that sums of a few of them stay in range.
constexpr i64 kI64Limit = i64(1) << 40;

// floor(x + 0.5), saturated well inside i64 so sums of a few stay exact; NaN gives 0.
i64 Nearest(double x) {
  // Halves go up: 2.5 gives 3 and -2.5 gives -2. NaN has to be caught before the limits, because
  // it fails both comparisons and would reach the integer cast.
  const double r = std::floor(x + 0.5);
  if (std::isnan(r)) return 0;
  if (r >= double(kI64Limit)) return kI64Limit;
  if (r <= -double(kI64Limit)) return -kI64Limit;
  return i64(r);
}

// A negative result becomes 0 instead of wrapping to a huge size.
u32 NearestU32(double x) { return u32(std::clamp<i64>(Nearest(x), 0, UINT32_MAX)); }

i32 ToI32(i64 v) { return i32(std::clamp<i64>(v, INT32_MIN, INT32_MAX)); }

// 25% of a size of 200 is 50, while a plain 25 stays 25. Callers test IsSet first.
double Percent(const SMvParamValue& v, double size) {
  return v.IsPercent() ? v.value / 100.0 * size : v.value;
}

// The equality test is there for infinities: equal ones subtract to NaN, which fails the tolerance
// test.
bool Near(double a, double b) { return std::fabs(a - b) <= 1e-9 || a == b; }

bool IsZeroOrUnset(const SMvParamValue& v) { return !v.IsSet() || Near(v.value, 0.0); }

// A plain 100 does not count, since only a percentage is full at every source size.
bool IsFullPercent(const SMvParamValue& v) {
  return !v.IsSet() || (v.IsPercent() && Near(v.value, 100.0));
}

// One axis of a crop: [start, end) from the two margins and the size.
void Span(const SMvParamValue& lo, const SMvParamValue& hi, const SMvParamValue& size, bool aspect,
          i64 n, i64& start, i64& end) {
  const double dn = double(n);
  // With an aspect, width and height are the terms of a ratio, not pixel sizes, so they must not
  // size the span.
  const bool sized = size.IsSet() && !aspect;
  if (!lo.IsSet() && !hi.IsSet()) {
    if (!sized) {
      start = 0;
      end = n;
    } else {
      const i64 w = Nearest(Percent(size, dn));
      // With no margin the span is centred. For n = 101 and w = 40 it is [30, 70): the division
      // drops the half, so the odd pixel falls at the far side.
      start = (n - w) / 2;
      end = start + w;
    }
  } else if (!lo.IsSet()) {
    const i64 r = Nearest(Percent(hi, dn));
    // With only the far margin the span hangs from that edge: n = 100, margin 10 and size 30 give
    // [60, 90).
    end = n - r;
    start = sized ? end - Nearest(Percent(size, dn)) : 0;
  } else {
    // The near margin anchors the span. If a size is given too, the far margin is ignored.
    start = Nearest(Percent(lo, dn));
    if (sized)
      end = start + Nearest(Percent(size, dn));
    else
      end = hi.IsSet() ? n - Nearest(Percent(hi, dn)) : n;
  }
}

// One crop of the chain, without its next.
bool ComputeOwnRect(const SCropParameters& c, u32 w, u32 h, CMvRect& r, bool noClip) {
  const CMvRect full(0, 0, ToI32(w), ToI32(h));
  i64 l, t, rr, b;
  Span(c.left, c.right, c.width, c.aspect, w, l, rr);
  Span(c.top, c.bottom, c.height, c.aspect, h, t, b);
  r = CMvRect(ToI32(l), ToI32(t), ToI32(rr), ToI32(b));
  // With noClip the intersection is not run, so the rectangle may reach outside the frame. Each
  // failure path below hands back the full frame along with false.
  if (!noClip && !r.Intersect(full)) {
    r = full;
    return false;
  }
  if (r.IsEmpty()) {
    r = full;
    return false;
  }
  if (c.aspect) {
    const double a = c.width.value, bb = c.height.value;
    // Unusable ratio terms are refused here, before they become divisors.
    if (a < 1e-5 || bb < 1e-5) {
      r = full;
      return false;
    }
    const i64 rw = i64(r.right) - r.left, rh = i64(r.bottom) - r.top;
    // The larger quotient marks the side that limits the fit, and the other side is shrunk around
    // its centre. A 400x200 rectangle at 1:1 has fx = 0.0025 and fy = 0.005, so the width becomes
    // 200 and the span 100 to 300.
    const double fx = a / double(rw), fy = bb / double(rh);
    if (fy > fx) {
      const i64 nw = Nearest(double(rw) * fx / fy);
      const i64 nl = r.left + (rw - nw) / 2;
      r.left = ToI32(nl);
      r.right = ToI32(nl + nw);
    } else {
      const i64 nh = Nearest(double(rh) * fy / fx);
      const i64 nt = r.top + (rh - nh) / 2;
      r.top = ToI32(nt);
      r.bottom = ToI32(nt + nh);
    }
    // Rounding can remove a side: 1000:1 on 100x100 gives a height of 0.1, which rounds to 0.
    if (r.IsEmpty()) {
      r = full;
      return false;
    }
  }
  return true;
}

// Writes out only on success, so a failed token leaves the caller's value alone.
bool ParseNonNegative(const CMvString& token, double& out) {
  double v;
  if (!token.ParseDouble(v, 0.0, DBL_MAX)) return false;
  out = v;
  return true;
}

// Drops a trailing '%'; true when there was one.
bool TakePercent(CMvString& token) {
  if (token.LastChar() != '%') return false;
  token.DeleteRight(1);
  return true;
}

void AppendValue(CMvString& out, const char* letter, const SMvParamValue& v) {
  out += letter;
  out += CMvString::FromDouble(v.value, 15, false, true);
  out += v.IsPercent() ? "% " : " ";
}

// The position is the length consumed so far: 10 characters before and 4 left give 6. The result
// is false in every case, so parsers can return the call directly.
bool Fail(const char* key, const char* suffix, u32 before, const CMvString& rest, u32& errorPos,
          CMvString& message) {
  message = LocalizeText(key);
  if (suffix) message += suffix;
  errorPos = before - rest.GetLength();
  return false;
}

}  // namespace

bool SMvParamValue::operator==(const SMvParamValue& o) const {
  return Near(value, o.value) && percent == o.percent;
}

// ---------------------------------------------------------------- crop

bool SCropParameters::operator==(const SCropParameters& o) const {
  // Only this crop's own fields are compared; next takes no part.
  return left == o.left && top == o.top && right == o.right && bottom == o.bottom &&
         width == o.width && height == o.height && aspect == o.aspect;
}

// Holds when no crop in the chain can change a frame of unknown size. An absolute width therefore
// counts as a change, even if it happens to equal the frame.
bool SCropParameters::IsIdentity() const {
  const SCropParameters* c = this;
  for (int depth = 0; c && depth < kMaxChain; ++depth, c = c->next) {
    if (c->aspect) return false;
    if (!IsZeroOrUnset(c->left) || !IsZeroOrUnset(c->top) || !IsZeroOrUnset(c->right) ||
        !IsZeroOrUnset(c->bottom))
      return false;
    if (!IsFullPercent(c->width) || !IsFullPercent(c->height)) return false;
  }
  return true;
}

bool SCropParameters::IsConsistent(bool* fl, bool* ft, bool* fr, bool* fb, bool* fw, bool* fh,
                                   bool* faw, bool* fah) const {
  bool* flags[8] = {fl, ft, fr, fb, fw, fh, faw, fah};
  // All flags are cleared first, so the caller sees only what this call raises. Each pointer may
  // be null.
  for (bool* f : flags)
    if (f) *f = false;
  auto raise = [](bool* f, bool v) {
    if (f) *f = v;
  };
  if (aspect) {
    if (width.IsSet() && height.IsSet() && width.value >= 1e-5 && height.value >= 1e-5) return true;
    raise(faw, !width.IsSet());
    raise(fah, !height.IsSet());
    return false;
  }
  bool ok = true;
  // Two of the three values already fix the axis, so a third could contradict them; all three are
  // flagged because any one could be the surplus.
  if (top.IsSet() && bottom.IsSet() && height.IsSet()) {
    raise(ft, true);
    raise(fb, true);
    raise(fh, true);
    ok = false;
  }
  if (left.IsSet() && right.IsSet() && width.IsSet()) {
    raise(fl, true);
    raise(fr, true);
    raise(fw, true);
    ok = false;
  }
  return ok;
}

bool SCropParameters::HasEffectiveCrop() const {
  const SCropParameters* c = this;
  for (int depth = 0; c && depth < kMaxChain; ++depth, c = c->next) {
    // The aspect mark alone does not count as a crop; at least one value must be set.
    const bool any = c->left.IsSet() || c->top.IsSet() || c->right.IsSet() || c->bottom.IsSet() ||
                     c->width.IsSet() || c->height.IsSet();
    if (any && c->IsConsistent(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
      return true;
  }
  return false;
}

bool SCropParameters::ComputeRect(u32 w, u32 h, CMvRect& out, bool noClip) const {
  // A crop that falls back to the full frame ends there: the crops after it
  // were meant for a rectangle it did not make.
  if (!ComputeOwnRect(*this, w, h, out, noClip)) return false;
  const SCropParameters* c = next;
  for (int depth = 1; c && depth < kMaxChain; ++depth, c = c->next) {
    CMvRect s;
    // The next crop sees the current rectangle as its whole frame, and its result is then shifted
    // by the current origin. From (100, 50, 300, 250), a left margin of 10% is 20 of 200 and gives
    // (120, 50, 300, 250).
    const u32 rw = u32(std::max<i64>(0, i64(out.right) - out.left));
    const u32 rh = u32(std::max<i64>(0, i64(out.bottom) - out.top));
    const bool own = ComputeOwnRect(*c, rw, rh, s, noClip);
    out = CMvRect(ToI32(i64(out.left) + s.left), ToI32(i64(out.top) + s.top),
                  ToI32(i64(out.left) + s.right), ToI32(i64(out.top) + s.bottom));
    if (!own) break;  // that crop kept its whole rectangle; the ones after it do not apply
  }
  return true;
}

bool SCropParameters::FromText(CMvString& text, u32& errorPos, CMvString& message) {
  *this = SCropParameters();
  message.Empty();
  // Padding makes the colon a token of its own, so "3:2" reads as three tokens. The length is
  // taken afterwards, so error positions refer to the padded text.
  text.Replace(":", " : ");
  const u32 before = text.GetLength();
  const CMvString spaces(" ");
  CMvString token;
  // Empty text fails with an empty message.
  if (!text.NextToken(spaces, token)) {
    errorPos = before - text.GetLength();
    return false;
  }
  // Bare numbers fill these in order; the step after the loop may move them.
  SMvParamValue* positional[4] = {&left, &top, &width, &height};
  u32 count = 0;
  bool specified = false;
  for (bool more = true; more; more = text.NextToken(spaces, token)) {
    token.MakeLower();
    const char first = token.FirstChar();
    if (first == ':') {
      aspect = 1;
      continue;
    }
    // A minus sign is not in the set, so "-5" is taken as a letter followed by 5 and ends as an
    // unknown specifier.
    const bool isNumber = CMvString("01234567890.").ContainsChar(first);
    char letter = 0;
    if (isNumber) {
      if (specified)
        return Fail("$$$/Errors/CropResample/UseSpecifierTLRBWHOnNumberInCropParameter=Use specifier T L R B W H on number in crop parameter",
                    nullptr, before, text, errorPos, message);
    } else {
      letter = first;
      token.DeleteLeft(1);
      if (token.IsEmpty())
        return Fail("$$$/Errors/CropResample/MissingParameterInCropCommandLine=Missing parameter in crop command line",
                    nullptr, before, text, errorPos, message);
    }
    const bool percent = TakePercent(token);
    if (token.IsEmpty())
      return Fail("$$$/Errors/CropResample/MissingParameterInCropCommandLine=Missing parameter in crop command line",
                  nullptr, before, text, errorPos, message);
    double v;
    if (!ParseNonNegative(token, v))
      return Fail("$$$/Errors/CropResample/NumberExpectedInCropParameter=Number expected in crop parameter",
                  nullptr, before, text, errorPos, message);
    if (isNumber) {
      if (count == 4)
        return Fail("$$$/Errors/CropResample/TooManyParametersInCrop=Too many parameters in crop", nullptr,
                    before, text, errorPos, message);
      positional[count++]->Set(v, percent);
    } else {
      SMvParamValue* target = nullptr;
      switch (letter) {
        case 'l': target = &left; break;
        case 't': target = &top; break;
        case 'r': target = &right; break;
        case 'b': target = &bottom; break;
        case 'w': target = &width; break;
        case 'h': target = &height; break;
        default: {
          const char name[4] = {':', ' ', letter, 0};
          return Fail("$$$/Errors/CropResample/UnknownSpecifierInCropCommandLine=Unknown specifier in crop command line",
                      name, before, text, errorPos, message);
        }
      }
      target->Set(v, percent);
      specified = true;
    }
    // Text that now starts with '-' stays unread in the caller's string.
    if (text.IsEmpty() || text.FirstChar() == '-') break;
  }
  // One or two bare numbers mean a size, not an offset: "200 100" ends as width 200 and height 100
  // with left and top unset, and "3:2" as the ratio 3 to 2. Once a letter was used nothing moves,
  // so in "10 W50" the 10 stays left.
  if (!specified) {
    if (count == 0) {
      errorPos = before - text.GetLength();
      return false;
    }
    if (count <= 2) {
      width = left;
      left.Unset();
      if (count == 2) {
        height = top;
        top.Unset();
      }
    } else if (aspect) {
      return Fail("$$$/Errors/CropResample/AspectRatioCropNeedsTLRBWHSpecifierOrNoMoreThanTwoParameters=Aspect ratio crop needs T L R B W H specifiers or no more than two parameters",
                  nullptr, before, text, errorPos, message);
    }
  }
  errorPos = 0;
  return true;
}

// The text is taken by value, so the caller's string is not consumed. The caller owns the returned
// crop; a failed parse gives null.
SCropParameters* SCropParameters::CreateFromText(CMvString text, u32& errorPos, CMvString& message) {
  SCropParameters* c = new SCropParameters();
  if (!c->FromText(text, errorPos, message)) {
    delete c;
    return nullptr;
  }
  return c;
}

// Each value carries its letter, so reading the text back does not depend on the position rules
// for bare numbers.
CMvString SCropParameters::ToText() const {
  CMvString out;
  if (left.IsSet()) AppendValue(out, "L", left);
  if (top.IsSet()) AppendValue(out, "T", top);
  if (width.IsSet()) AppendValue(out, "W", width);
  if (aspect && width.IsSet() && height.IsSet()) out += ": ";
  if (height.IsSet()) AppendValue(out, "H", height);
  if (right.IsSet()) AppendValue(out, "R", right);
  if (bottom.IsSet()) AppendValue(out, "B", bottom);
  if (out.LastChar() == ' ') out.DeleteRight(1);
  return out;
}

// ---------------------------------------------------------------- scale

bool SScaleParameters::operator==(const SScaleParameters& o) const {
  return width == o.width && height == o.height && fit == o.fit;
}

void SScaleParameters::Reset() {
  width.Unset();
  height.Unset();
  fit = 0;
}

// Fit need not be checked: with both sides full or unset the common factor is 1 as well.
bool SScaleParameters::IsIdentity() const { return IsFullPercent(width) && IsFullPercent(height); }

void SScaleParameters::ComputeSize(u32 sw, u32 sh, u32* outWidth, u32* outHeight) const {
  u32 w, h;
  if (fit) {
    // An unset side counts as factor 1, so fit with one side given can shrink but not enlarge.
    double sx = 1.0, sy = 1.0;
    if (width.IsSet()) sx = width.IsPercent() ? width.value * 0.01 : width.value / double(sw);
    if (height.IsSet()) sy = height.IsPercent() ? height.value * 0.01 : height.value / double(sh);
    // The smaller factor keeps both sides within bounds: 400x200 into W100 H100 has factors 0.25
    // and 0.5, and gives 100x50.
    const double s = std::min(sx, sy);
    if (s > 1e-9) {
      w = NearestU32(double(sw) * s);
      h = NearestU32(double(sh) * s);
    } else {
      w = sw;
      h = sh;
    }
  } else {
    w = width.IsSet() ? NearestU32(Percent(width, sw)) : sw;
    h = height.IsSet() ? NearestU32(Percent(height, sh)) : sh;
    // A side that comes out as 0 follows the other by the source ratio: W200 H0 on 400x100 gives
    // 200x50. An unset side keeps the source size instead. The product is formed in 64 bits
    // because two 32-bit sizes can overflow 32.
    if (w == 0) {
      if (h != 0) {
        w = NearestU32(double(u64(h) * sw) / double(sh));
      } else {
        w = sw;
        h = sh;
      }
    } else if (h == 0) {
      h = NearestU32(double(u64(w) * sh) / double(sw));
    }
  }
  if (outWidth) *outWidth = w;
  if (outHeight) *outHeight = h;
}

bool SScaleParameters::FromText(CMvString& text, u32& errorPos, CMvString& message) {
  Reset();
  message.Empty();
  const u32 before = text.GetLength();
  const CMvString blanks(" \t\n\r");
  CMvString token;
  bool number = false, specified = false;
  while (text.NextToken(blanks, token)) {
    if (token.IsEqualNoCase("fit")) {
      fit = 1;
    } else {
      char letter = 0;
      const char first = token.FirstChar();
      if (first == 'W' || first == 'w' || first == 'H' || first == 'h') {
        // A letter after a bare number is refused, but a bare number after a letter takes the
        // first side still unset: "H50 200" gives height 50 and width 200.
        if (number && !specified)
          return Fail("$$$/Errors/CropResample/USeSpecifierWHOnNumberInScaleParameter=Use specifier W H on number in scale parameter",
                      nullptr, before, text, errorPos, message);
        letter = MvToLower(first);
        token.DeleteLeft(1);
        specified = true;
      }
      const bool percent = TakePercent(token);
      if (token.IsEmpty())
        return Fail("$$$/Errors/CropResample/MissingParameterInScaleCommandLine=Missing parameter in scale command line",
                    nullptr, before, text, errorPos, message);
      double v;
      if (!ParseNonNegative(token, v))
        return Fail("$$$/Errors/CropResample/NumberExpectedInScaleParameters=Number expected in scale parameters",
                    nullptr, before, text, errorPos, message);
      SMvParamValue* target;
      if (letter == 'w')
        target = &width;
      else if (letter == 'h')
        target = &height;
      else if (!width.IsSet())
        target = &width;
      else if (!height.IsSet())
        target = &height;
      else
        return Fail("$$$/Errors/CropResample/TooManyParameterInScaleCommandLine=Too many parameter in scale command line",
                    nullptr, before, text, errorPos, message);
      target->Set(v, percent);
      number = true;
    }
    if (text.FirstChar() == '-') break;
  }
  // At least one number is required, so "fit" alone returns false with an empty message.
  errorPos = number ? 0 : before - text.GetLength();
  return number;
}

// Works on its own copy of the text; the caller owns the result, which is null when parsing fails.
SScaleParameters* SScaleParameters::CreateFromText(CMvString text, u32& errorPos, CMvString& message) {
  SScaleParameters* s = new SScaleParameters();
  if (!s->FromText(text, errorPos, message)) {
    delete s;
    return nullptr;
  }
  return s;
}

CMvString SScaleParameters::ToText() const {
  CMvString out;
  if (fit) out += "fit ";
  if (width.IsSet()) AppendValue(out, "W", width);
  if (height.IsSet()) AppendValue(out, "H", height);
  if (out.LastChar() == ' ') out.DeleteRight(1);
  return out;
}
