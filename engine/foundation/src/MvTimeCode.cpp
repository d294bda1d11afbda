#include "tinctor/foundation/MvTimeCode.h"

#include <cmath>

namespace {

constexpr double kEpsilon = 1e-9;
const char kWhite[] = "\n\t \r";

u32 WholeFps(double fps) {
  const double r = std::floor(std::fabs(fps) + 0.5);
  if (!(r >= 1.0)) return 1;  // also NaN
  return r >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<u32>(r);
}

bool SameRate(double a, double b) { return std::fabs(a - b) < kEpsilon; }

// 64-bit, so that no rate, however absurd, makes a divisor wrap to 0.
struct DropRecord {
  u64 dropped, perMinute, perTenMinutes, perHour;
  explicit DropRecord(u32 n) {
    dropped = CMvTimeCode::DroppedPerMinute(n);
    perMinute = u64{n} * 60 - dropped;
    perTenMinutes = perMinute * 10 + dropped;
    perHour = perTenMinutes * 6;
  }
};

CMvString Num(u32 v) { return CMvString::FromUInt(v); }

u8 Bcd(u32 v) { return static_cast<u8>(((v / 10) % 10) << 4 | (v % 10)); }
u32 FromBcdByte(u32 b) { return ((b >> 4) & 0xF) * 10 + (b & 0xF); }

}  // namespace

u32 CMvTimeCode::DroppedPerMinute(u32 wholeFps) {
  return (wholeFps >= 60 && wholeFps % 30 == 0) ? wholeFps / 30 * 2 : 2;
}

CMvTimeCode::CMvTimeCode(u32 hours, u32 minutes, u32 seconds, u32 frames, double fps, bool dropFrame, bool negative)
    : m_negative(negative),
      m_hours(static_cast<u8>(hours)),
      m_minutes(static_cast<u8>(minutes)),
      m_seconds(static_cast<u8>(seconds)),
      m_frames(static_cast<u8>(frames)),
      m_dropFrame(dropFrame),
      m_fps(fps),
      m_wholeFps(WholeFps(fps)),
      m_invalid(0) {
  if (hours > 23) AddError("TimeCode's Hour value exceeds 23 (" + Num(hours) + ")");
  if (minutes > 59) AddError("TimeCode's Minute value exceeds 59 (" + Num(minutes) + ")");
  if (seconds > 59) AddError("TimeCode's Second value exceeds 59 (" + Num(seconds) + ")");
  if (!(fps > kEpsilon)) {
    if (fps < -kEpsilon) {
      AddError("TimeCode's fps value is < 0 - invalid");
    } else {
      m_fps = 0.0;
    }
  } else if (frames >= m_wholeFps) {
    AddError("TimeCode's Frame value outside range 0.." + Num(m_wholeFps - 1) + "(" + Num(frames) + ")");
  }
  if (dropFrame) {
    if (seconds == 0 && minutes % 10 != 0 && frames < DroppedPerMinute(m_wholeFps))
      AddError("TimeCode's Frame value outside range valid for drop frame TimeCode (" + Num(frames) + ")");
    if (std::fabs(m_fps - 30.0) > kEpsilon) AddWarning("Drop frame unspecified for FPS values other than 30");
  }
}

i32 CMvTimeCode::GetPackedValue() const {
  const u32 v = (u32{m_hours} << 24) + (u32{m_minutes} << 16) + (u32{m_seconds} << 8) + m_frames;
  return static_cast<i32>(m_negative ? 0u - v : v);
}

double CMvTimeCode::RateOr24() const { return (m_fps == 0.0 || m_fps < kEpsilon) ? 24.0 : m_fps; }

void CMvTimeCode::AddError(const CMvString& text) {
  m_errorText.Append(text);
  m_errorText.Append("\n");
  m_invalid = 1;
}

void CMvTimeCode::AddWarning(const CMvString& text) {
  m_errorText.Append(text);
  m_errorText.Append("\n");
}

void CMvTimeCode::SetFrameRate(double fps, bool dropFrame) {
  m_fps = fps;
  m_wholeFps = WholeFps(fps);
  m_dropFrame = dropFrame;
  if (fps < -kEpsilon) AddError("TimeCode's FPS value is < 0 - invalid");
  if (fps > 256) AddError("FPS > 256 is not supported");
  if (dropFrame && std::fabs(fps - 30.0) > kEpsilon) AddWarning("Drop frame unspecified for FPS values other than 30");
}

void CMvTimeCode::ConvertFrameRate(double newFps, bool dropFrame) {
  if (!(std::fabs(m_fps) >= kEpsilon)) return;
  const double frames = std::floor(m_frames * newFps / m_fps + 0.5);
  // Stored as the low byte, as the constructor stores it; a result no
  // integer holds (a huge or negative rate) saturates instead of being
  // converted out of range.
  if (frames >= 0.0 && frames <= 4294967295.0) m_frames = static_cast<u8>(static_cast<u32>(frames));
  else m_frames = frames > 0.0 ? 0xFF : 0;
  SetFrameRate(newFps, dropFrame);
}

u32 CMvTimeCode::FramesPerDay(double fps, bool dropFrame) {
  const u32 n = WholeFps(fps);
  if (!dropFrame) return static_cast<u32>(u64{n} * 86400);
  const DropRecord r(n);
  return static_cast<u32>(u64{r.perMinute} * 1440 + 144 * u64{r.dropped});
}

i32 CMvTimeCode::ToFrameCount() const {
  const u64 n = m_wholeFps;
  u64 c;
  if (!m_dropFrame) {
    c = ((u64{m_hours} * 60 + m_minutes) * 60 + m_seconds) * n + m_frames;
  } else {
    const DropRecord r(m_wholeFps);
    c = u64{m_hours} * r.perHour + u64{m_minutes / 10u} * r.perTenMinutes + u64{m_minutes % 10u} * r.perMinute +
        u64{m_seconds} * n + m_frames;
  }
  const u32 v = static_cast<u32>(c);
  return static_cast<i32>(m_negative ? 0u - v : v);
}

CMvTimeCode CMvTimeCode::FromFrameCount(i32 count, double fps, bool dropFrame) {
  if (!(fps > 0)) {
    CMvTimeCode tc(0, 0, 0, 0, 0.0, false, false);
    tc.AddError("Invalid frames per second value (must be greater than 0)");
    return tc;
  }
  const u32 magnitude = count < 0 ? 0u - static_cast<u32>(count) : static_cast<u32>(count);
  const u64 n = WholeFps(fps);
  u64 hours, minutes, rest;
  if (!dropFrame) {
    const u64 c = magnitude % (n * 86400);
    hours = c / (n * 3600);
    const u64 r = c % (n * 3600);
    minutes = r / (n * 60);
    rest = r % (n * 60);
  } else {
    const DropRecord rec(static_cast<u32>(n));
    const u64 c = magnitude % (rec.perMinute * 1440 + 144 * rec.dropped);
    hours = c / rec.perHour;
    const u64 r = c % rec.perHour;
    const u64 tens = r / rec.perTenMinutes;
    const u64 r2 = r % rec.perTenMinutes;
    const u64 k = r2 < rec.dropped ? r2 : rec.dropped;
    minutes = tens * 10 + (r2 - k) / rec.perMinute;
    rest = (r2 - k) % rec.perMinute + k;
  }
  return CMvTimeCode(static_cast<u32>(hours), static_cast<u32>(minutes), static_cast<u32>(rest / n),
                     static_cast<u32>(rest % n), fps, dropFrame, count < 0);
}

bool CMvTimeCode::operator==(const CMvTimeCode& o) const {
  return ToFrameCount() == o.ToFrameCount() && m_dropFrame == o.m_dropFrame && SameRate(RateOr24(), o.RateOr24());
}

namespace {
bool Unspecified(const CMvTimeCode& t) { return !(t.GetFps() > kEpsilon) && !(t.GetFps() < -kEpsilon); }

CMvTimeCode Combine(CMvTimeCode a, CMvTimeCode b, bool add) {
  if (Unspecified(a) != Unspecified(b)) {
    if (Unspecified(a)) a.SetFrameRate(b.GetFps(), b.IsDropFrame());
    else b.SetFrameRate(a.GetFps(), a.IsDropFrame());
  }
  const u32 x = static_cast<u32>(a.ToFrameCount()), y = static_cast<u32>(b.ToFrameCount());
  const double rate = Unspecified(a) ? 24.0 : a.GetFps();
  return CMvTimeCode::FromFrameCount(static_cast<i32>(add ? x + y : x - y), rate, a.IsDropFrame());
}
}  // namespace

CMvTimeCode operator+(const CMvTimeCode& a, const CMvTimeCode& b) { return Combine(a, b, true); }
CMvTimeCode operator-(const CMvTimeCode& a, const CMvTimeCode& b) { return Combine(a, b, false); }

CMvTimeCode& CMvTimeCode::operator+=(u32 frames) {
  *this = FromFrameCount(static_cast<i32>(static_cast<u32>(ToFrameCount()) + frames), RateOr24(), IsDropFrame());
  return *this;
}

void CMvTimeCode::AddSeconds(u32 seconds) {
  *this = FromFrameCount(static_cast<i32>(static_cast<u32>(ToFrameCount()) + m_wholeFps * seconds), RateOr24(),
                         IsDropFrame());
}

u32 CMvTimeCode::ToBCD() const {
  return u32{Bcd(m_hours)} << 24 | u32{Bcd(m_minutes)} << 16 | u32{Bcd(m_seconds)} << 8 | Bcd(m_frames);
}

u32 CMvTimeCode::ToBCDReversed() const {
  return u32{Bcd(m_frames)} << 24 | u32{Bcd(m_seconds)} << 16 | u32{Bcd(m_minutes)} << 8 | Bcd(m_hours);
}

CMvTimeCode CMvTimeCode::FromBCD(u32 bcd) {
  return CMvTimeCode(FromBcdByte(bcd >> 24), FromBcdByte((bcd >> 16) & 0xFF), FromBcdByte((bcd >> 8) & 0xFF),
                     FromBcdByte(bcd & 0xFF), 0.0, false, false);
}

CMvTimeCode CMvTimeCode::FromBCDReversed(u32 bcd, double fps, bool dropFrame) {
  return CMvTimeCode(FromBcdByte(bcd & 0xFF), FromBcdByte((bcd >> 8) & 0xFF), FromBcdByte((bcd >> 16) & 0xFF),
                     FromBcdByte(bcd >> 24), fps, dropFrame, false);
}

CMvTimeCode CMvTimeCode::FromSMPTE12M(u64 w, double fps, bool dropFrame, u32* userBits) {
  auto bits = [w](int at, int count) { return static_cast<u32>((w >> at) & ((1u << count) - 1)); };
  const u32 frames = bits(8, 2) * 10 + bits(0, 4);
  const u32 seconds = bits(24, 3) * 10 + bits(16, 4);
  const u32 minutes = bits(40, 3) * 10 + bits(32, 4);
  const u32 hours = bits(56, 2) * 10 + bits(48, 4);
  if (userBits) {
    u32 u = 0;
    for (int g = 0; g < 8; ++g) u |= bits(4 + 8 * g, 4) << (4 * g);
    *userBits = u;
  }
  return CMvTimeCode(hours, minutes, seconds, frames, fps, dropFrame, false);
}

u32 CMvTimeCode::ToPacked32() const {
  const i32 count = ToFrameCount();
  const u32 magnitude = count < 0 ? 0u - static_cast<u32>(count) : static_cast<u32>(count);
  u32 code = 0;
  if (SameRate(m_fps, 24)) code = 1;
  else if (SameRate(m_fps, 30)) code = 2;
  else if (SameRate(m_fps, 60)) code = 3;
  return (magnitude & 0xFFFFFFu) | code << 24 | (m_dropFrame ? 1u << 28 : 0u);
}

CMvTimeCode CMvTimeCode::FromPacked32(u32 packed) {
  static const double kRates[] = {25, 24, 30, 60};
  const u32 code = (packed >> 24) & 0xF;
  const double fps = code >= 1 && code <= 3 ? kRates[code] : 25.0;
  return FromFrameCount(static_cast<i32>(packed & 0xFFFFFFu), fps, (packed >> 28) & 1u);
}

CMvTimeCode CMvTimeCode::FromDecimal(i32 value, double fps, bool dropFrame) {
  const u32 a = value < 0 ? 0u - static_cast<u32>(value) : static_cast<u32>(value);
  return CMvTimeCode(a / 1000000, a / 10000 % 100, a / 100 % 100, a % 100, fps, dropFrame, value < 0);
}

CMvTimeCode CMvTimeCode::FromDecimalText(const CMvString& text, double fps, bool dropFrame) {
  i32 v = 0;
  if (!text.ParseInt(v, INT32_MIN, INT32_MAX)) v = 0;
  return FromDecimal(v, fps, dropFrame);
}

CMvTimeCode CMvTimeCode::FromDigits(CMvString text, double fps, bool dropFrame) {
  bool negative = false;
  if (text.CharAt(0) == '-') {
    negative = true;
    text.DeleteLeft(1);
  } else if (text.CharAt(0) == '+') {
    text.DeleteLeft(1);
  }
  if (text.IsEmpty()) {
    CMvTimeCode tc(0, 0, 0, 0, 0.0, false, false);
    tc.AddError("Empty timecode");
    return tc;
  }
  CMvString digits = text.Left(8);
  if (digits.GetLength() < 8) {
    CMvString padded = CMvString::Repeat('0', 8 - digits.GetLength());
    padded.Append(digits);
    digits = padded;
  }
  u32 f[4];
  for (int i = 0; i < 4; ++i)
    if (!digits.Mid(2 * i, 2).ParseUInt(f[i])) f[i] = 0;
  return CMvTimeCode(f[0], f[1], f[2], f[3], fps, dropFrame, negative);
}

CMvString CMvTimeCode::ToString(i32 mode) const {
  CMvString s;
  if (mode == 2 && m_hours == 0) {
    if (m_minutes != 0) s.Format("%02i:%02i:%02i", m_minutes, m_seconds, m_frames);
    else s.Format("%02i:%02i", m_seconds, m_frames);
  } else {
    s.Format("%02i:%02i:%02i:%02i", m_hours, m_minutes, m_seconds, m_frames);
  }
  if (m_negative) {
    CMvString sign("-");
    sign.Append(s);
    s = sign;
  }
  if (mode != 0 && mode != 2 && m_fps > kEpsilon) {
    s.Append(" (");
    s.Append(CMvString::FromDouble(m_fps, 15, false, true));
    s.Append(" fps");
    if (m_dropFrame) s.Append(", DropFrame");
    s.Append(")");
  }
  return s;
}

void CMvTimeCode::Parse(const CMvString& text, double fps, bool dropFrame) {
  u32 field[4] = {0, 0, 0, 0};
  bool negative = false;
  auto fail = [&](const CMvString& message) {
    *this = CMvTimeCode(field[0], field[1], field[2], field[3], fps, dropFrame, negative);
    AddError(message);
  };
  auto quoted = [&](const char* head) {
    CMvString m(head);
    m.Append(text);
    m.Append("'");
    return m;
  };

  CMvString rest = text;
  rest.Trim(kWhite);
  CMvString token;
  if (!rest.NextToken(" ", token)) return fail(quoted("Invalid timecode format string: '"));
  token.Trim(kWhite);
  if (token.CharAt(0) == '-') {
    negative = true;
    token.DeleteLeft(1);
  }
  static const char* const kFieldMessages[4] = {
      "Invalid timecode format string (hours): '", "Invalid timecode format string (minutes): '",
      "Invalid timecode format string (seconds): '", "Invalid timecode format string (frames): '"};
  for (int i = 0; i < 4; ++i) {
    CMvString part;
    if (i < 3) {
      if (!token.NextToken(":", part)) return fail(quoted("Invalid timecode format string: '"));
    } else {
      part = token;
    }
    part.Trim(kWhite);
    u32 v;
    if (!part.ParseUInt(v)) return fail(quoted(kFieldMessages[i]));
    field[i] = v;
  }

  rest.Trim(kWhite);
  CMvString rate;
  if (rest.NextToken("(), ", rate)) {
    rate.Trim("FPSfps");
    double parsed;
    if (!rate.ParseDouble(parsed, 0.0, 1.7976931348623157e308))
      return fail(quoted("Invalid fps specification in timecode format string: '"));
    fps = parsed;
    if (rest.Left(3).IsEqualNoCase("fps")) rest.DeleteLeft(3);
    rest.Trim(" ,)\n\t\r");
    if (!rest.IsEmpty()) {
      if (!rest.IsEqualNoCase("DropFrame")) {
        CMvString m("Invalid drop frame specification in timecode format string - expected DropFrame instead of '");
        m.Append(rest);
        m.Append("'");
        return fail(m);
      }
      dropFrame = true;
    }
  }
  *this = CMvTimeCode(field[0], field[1], field[2], field[3], fps, dropFrame, negative);
}
