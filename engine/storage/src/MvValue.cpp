#include "tinctor/storage/MvValue.h"

#include <cfloat>
#include <cmath>

namespace {

CMvString ColorText(u32 rgba) {
  CMvString s;
  const i32 r = i32(rgba & 0xFF), g = i32((rgba >> 8) & 0xFF), b = i32((rgba >> 16) & 0xFF),
            a = i32(rgba >> 24);
  if (a == 255)
    s.Format("%i,%i,%i", r, g, b);
  else
    s.Format("%i,%i,%i,%i", r, g, b, a);
  return s;
}

CMvString PointText(const CMvPoint& p) {
  CMvString s;
  s.Format("%i,%i", p.x, p.y);
  return s;
}

CMvString RectText(const CMvRect& r) {
  CMvString s;
  s.Format("%i,%i,%i,%i", r.left, r.top, r.right, r.bottom);
  return s;
}

CMvString BlobText(const u8* data, u32 size) {
  CMvString s;
  if (data && size) s.EncodeBinary(data, size, true);
  return s;
}

}  // namespace

CMvValue::CMvValue() : IsDouble(false), dValue(0.0), IsDefaultDouble(false), dDefault(0.0), Weak(0) {}
CMvValue::CMvValue(const CMvString& name)
    : Name(name), IsDouble(false), dValue(0.0), IsDefaultDouble(false), dDefault(0.0), Weak(0) {}
CMvValue::CMvValue(const CMvString& name, const CMvString& text) : CMvValue(name) { Value = text; }
CMvValue::CMvValue(const CMvString& name, const char* text) : CMvValue(name) { Value = text ? text : ""; }
CMvValue::CMvValue(const CMvString& name, u8 v) : CMvValue(name) { SetU8(v); }
CMvValue::CMvValue(const CMvString& name, i32 v) : CMvValue(name) { SetInt(v); }
CMvValue::CMvValue(const CMvString& name, u32 v) : CMvValue(name) { SetU32(v); }
CMvValue::CMvValue(const CMvString& name, u64 v) : CMvValue(name) { SetU64(v); }
CMvValue::CMvValue(const CMvString& name, bool v) : CMvValue(name) { SetBool(v); }
CMvValue::CMvValue(const CMvString& name, double v) : CMvValue(name) { SetDouble(v); }
CMvValue::CMvValue(const CMvString& name, const CMvPoint& v) : CMvValue(name) { SetPoint(v); }
CMvValue::CMvValue(const CMvString& name, const CMvRect& v) : CMvValue(name) { SetRect(v); }
CMvValue::CMvValue(const CMvString& name, const CMvTimeCode& v) : CMvValue(name) { SetTimeCode(v); }
CMvValue::CMvValue(const CMvString& name, const u8* data, u32 size) : CMvValue(name) {
  SetBlob(data, size);
}
CMvValue::CMvValue(const CMvString& name, const CMvValue& other)
    : Name(name),
      Value(other.GetText()),
      IsDouble(other.IsDouble),
      dValue(other.dValue),
      Default(other.Default),
      IsDefaultDouble(other.IsDefaultDouble),
      dDefault(other.dDefault),
      Weak(other.Weak) {}

void CMvValue::Assign(const CMvValue& other) {
  Value = other.GetText();
  IsDouble = other.IsDouble;
  dValue = other.dValue;
}

void CMvValue::SetText(const CMvString& text) {
  Value = text;
  IsDouble = false;
}
void CMvValue::SetText(const char* text) { SetText(CMvString(text ? text : "")); }
void CMvValue::SetU8(u8 v) { SetText(CMvString::FromByte(v)); }
void CMvValue::SetInt(i32 v) { SetText(CMvString::FromInt(v)); }
void CMvValue::SetU32(u32 v) { SetText(CMvString::FromUInt(v)); }
void CMvValue::SetU64(u64 v) { SetText(CMvString::FromUInt64(v)); }
void CMvValue::SetBool(bool v) { SetText(CMvString(v ? "1" : "0")); }
void CMvValue::SetColor(u32 rgba) { SetText(ColorText(rgba)); }
void CMvValue::SetPoint(const CMvPoint& v) { SetText(PointText(v)); }
void CMvValue::SetRect(const CMvRect& v) { SetText(RectText(v)); }
void CMvValue::SetTimeCode(const CMvTimeCode& v) { SetText(v.ToString(1)); }
void CMvValue::SetBlob(const u8* data, u32 size) { SetText(BlobText(data, size)); }
void CMvValue::SetDouble(double v) {
  Value.Empty();
  IsDouble = true;
  dValue = v;
}

void CMvValue::SetTextAndNumber(const CMvString& text) {
  Value = text;
  IsDouble = text.ParseDouble(dValue, -DBL_MAX, DBL_MAX);
}

void CMvValue::SetDefaultTextAndNumber(const CMvString& text) {
  Default = text;
  IsDefaultDouble = text.ParseDouble(dDefault, -DBL_MAX, DBL_MAX);
}

bool CMvValue::IsAtDefault(bool caseSensitive) const {
  if (Default.IsEmpty()) return false;
  if (Default.FirstChar() == 'N') return true;
  if (IsDouble && IsDefaultDouble) return std::fabs(dValue - dDefault) <= 1e-9;
  const CMvString& text = GetText();
  return caseSensitive ? text == Default : text.IsEqualNoCase(Default);
}

const CMvString& CMvValue::GetText() const {
  if (IsDouble) Value = CMvString::FromDouble(dValue, 5, false, true);
  return Value;
}

bool CMvValue::ParseInto(const CMvString& text, u8& out) { return text.ParseByte(out); }
bool CMvValue::ParseInto(const CMvString& text, i32& out) { return text.ParseInt(out); }
bool CMvValue::ParseInto(const CMvString& text, u32& out) { return text.ParseUInt(out); }
bool CMvValue::ParseInto(const CMvString& text, u64& out) { return text.ParseUInt64(out); }
bool CMvValue::ParseInto(const CMvString& text, bool& out) { return text.ParseBool(out); }
bool CMvValue::ParseInto(const CMvString& text, double& out) {
  return text.ParseDouble(out, -DBL_MAX, DBL_MAX);
}
bool CMvValue::ParseColorInto(const CMvString& text, u32& out) { return text.ParseColor(out); }
bool CMvValue::ParseInto(const CMvString& text, CMvPoint& out) {
  i32 v[2] = {out.x, out.y};
  const bool ok = text.ParsePoint(v);
  out.x = v[0];
  out.y = v[1];
  return ok;
}
bool CMvValue::ParseInto(const CMvString& text, CMvRect& out) {
  i32 v[4] = {out.left, out.top, out.right, out.bottom};
  const bool ok = text.ParseRect(v);
  out = CMvRect(v[0], v[1], v[2], v[3]);
  return ok;
}

u8 CMvValue::GetU8(u8 deflt) const {
  ParseInto(GetText(), deflt);
  return deflt;
}
i32 CMvValue::GetInt(i32 deflt) const {
  ParseInto(GetText(), deflt);
  return deflt;
}
u32 CMvValue::GetU32(u32 deflt) const {
  ParseInto(GetText(), deflt);
  return deflt;
}
u64 CMvValue::GetU64(u64 deflt) const {
  ParseInto(GetText(), deflt);
  return deflt;
}
bool CMvValue::GetBool(bool deflt) const {
  ParseInto(GetText(), deflt);
  return deflt;
}
double CMvValue::GetDouble(double deflt) const {
  if (IsDouble) return dValue;
  ParseInto(Value, deflt);
  return deflt;
}
u32 CMvValue::GetColor(u32 deflt) const {
  ParseColorInto(GetText(), deflt);
  return deflt;
}
CMvPoint CMvValue::GetPoint(const CMvPoint& deflt) const {
  CMvPoint r = deflt;
  ParseInto(GetText(), r);
  return r;
}
CMvRect CMvValue::GetRect(const CMvRect& deflt) const {
  CMvRect r = deflt;
  ParseInto(GetText(), r);
  return r;
}
CMvTimeCode CMvValue::GetTimeCode(const CMvTimeCode& deflt) const {
  CMvTimeCode tc;
  if (deflt.GetFps() > 1e-9)
    tc.Parse(GetText(), deflt.GetFps(), deflt.IsDropFrame());
  else
    tc.Parse(GetText(), 0.0, false);
  return tc.IsInvalid() ? deflt : tc;
}

u32 CMvValue::GetBlobSize() const { return GetText().DecodedSize(); }

bool CMvValue::GetBlob(u8* buffer, u32 size, u8 fill) const {
  for (u32 i = 0; i < size; ++i) buffer[i] = fill;
  const CMvString& text = GetText();
  const u32 n = text.DecodedSize();
  if (n == 0 || n > size) return false;
  return text.DecodeBinary(buffer, size);
}

CMvString CMvValue::Describe() const {
  CMvString s;
  s.Format("Name=\"%s\" Value=\"%s\" IsDouble=%d dValue=%g | Default=\"%s\" IsDefaultDouble=%d dDefault=%g",
           Name.GetText(), Value.GetText(), int(IsDouble), dValue, Default.GetText(),
           int(IsDefaultDouble), dDefault);
  return s;
}
