/*
 * Wraps a time in seconds, with -1 as the invalid value, and converts it to and from calendar
 * fields and text. The getters and setters work in local time by splitting the value into a
 * std::tm, and the setters join it again. Text goes the same way: Parse reads its fields as UTC,
 * matching FormatISO, while ParseDate takes a day as local midnight. A failed conversion yields an
 * invalid object, or leaves the value as it was in a setter.
 */
#include "tinctor/foundation/MvDateTime.h"

#include <climits>

#include "../os/os_time.h"
#include "tinctor/foundation/MvLocalizeHook.h"

namespace {

const char kWhite[] = "\n\t \r";

// The calendar fields as the library takes them; false when one does not fit
// its int (a year of 4294967295 would otherwise come out as year -1).
bool ToFields(u32 year, u32 month, u32 day, u32 hour, u32 minute, u32 second, std::tm& t) {
  if (year > static_cast<u32>(INT_MAX) || month > static_cast<u32>(INT_MAX) || day > static_cast<u32>(INT_MAX) ||
      hour > static_cast<u32>(INT_MAX) || minute > static_cast<u32>(INT_MAX) || second > static_cast<u32>(INT_MAX))
    return false;
  t = std::tm{};
  // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
  t.tm_year = static_cast<int>(year) - 1900;
  t.tm_mon = static_cast<int>(month) - 1;
  t.tm_mday = static_cast<int>(day);
  t.tm_hour = static_cast<int>(hour);
  t.tm_min = static_cast<int>(minute);
  t.tm_sec = static_cast<int>(second);
  return true;
}

// Takes the next field off the front of rest, so a chain of calls walks through the text from left
// to right. A null delimiter marks the last field and takes all that remains, which makes trailing
// characters part of the number to be parsed.
bool ParseField(CMvString& rest, const char* delimiter, u32& out, u32 min, u32 max) {
  CMvString token;
  if (delimiter) {
    if (!rest.NextToken(delimiter, token)) return false;
  } else {
    token = rest;
  }
  return token.ParseUInt(out, min, max);
}

}  // namespace

CMvDateTime::CMvDateTime() : m_time(mvos::CurrentTime()) {}

CMvDateTime CMvDateTime::Now() { return CMvDateTime(mvos::CurrentTime()); }

void CMvDateTime::InitTimeZone() { mvos::ReadTimeZone(); }

CMvDateTime CMvDateTime::FromComponents(u32 year, u32 month, u32 day, u32 hour, u32 minute, u32 second) {
  std::tm t;
  if (!ToFields(year, month, day, hour, minute, second, t)) return CMvDateTime(-1);
  // A negative flag leaves it to the library to find out whether daylight saving applies at that
  // local time.
  t.tm_isdst = -1;
  return CMvDateTime(mvos::FromLocal(t));
}

// Goes through the local fields and back, so the nanoseconds are dropped. Times whose local year
// lies before 1900 come out invalid.
CMvDateTime CMvDateTime::FromFileTime(const timespec& fileTime) {
  std::tm t{};
  if (!mvos::ToLocal(static_cast<i64>(fileTime.tv_sec), t) || t.tm_year < 0) return CMvDateTime(-1);
  return FromComponents(static_cast<u32>(t.tm_year + 1900), static_cast<u32>(t.tm_mon + 1), static_cast<u32>(t.tm_mday),
                        static_cast<u32>(t.tm_hour), static_cast<u32>(t.tm_min), static_cast<u32>(t.tm_sec));
}

// Shared gate of the getters: on false they return their fallback and do not look at the fields.
bool CMvDateTime::Local(std::tm& out) const { return m_time != -1 && mvos::ToLocal(m_time, out); }

u32 CMvDateTime::GetSecond() const { std::tm t; return Local(t) ? static_cast<u32>(t.tm_sec) : 0; }
u32 CMvDateTime::GetMinute() const { std::tm t; return Local(t) ? static_cast<u32>(t.tm_min) : 0; }
u32 CMvDateTime::GetHour() const { std::tm t; return Local(t) ? static_cast<u32>(t.tm_hour) : 0; }
// Day and month fall back to 1 rather than 0, so an invalid time still gives numbers that exist in
// a calendar.
u32 CMvDateTime::GetDay() const { std::tm t; return Local(t) ? static_cast<u32>(t.tm_mday) : 1; }
u32 CMvDateTime::GetMonth() const { std::tm t; return Local(t) ? static_cast<u32>(t.tm_mon + 1) : 1; }
u32 CMvDateTime::GetYear() const { std::tm t; return Local(t) ? static_cast<u32>(t.tm_year + 1900) : 0; }
u32 CMvDateTime::GetWeekday() const { std::tm t; return Local(t) ? static_cast<u32>(t.tm_wday) : 0; }
u32 CMvDateTime::GetDayOfYear() const { std::tm t; return Local(t) ? static_cast<u32>(t.tm_yday) : 0; }
// March gives (3 + 2) / 3 = 1 and April (4 + 2) / 3 = 2. An invalid time has month 1 and so lands
// in quarter 1.
u32 CMvDateTime::GetQuarter() const { return (GetMonth() + 2) / 3; }

// Changes one field of the local time and rebuilds the value from all of them. The pointer to
// member lets the setters share this code. If the new fields cannot be converted, m_time stays as
// it was; the return value is the current time in either case.
i64 CMvDateTime::SetField(int std::tm::*field, i64 value) {
  std::tm t{};
  // A field the library's int cannot hold leaves the value as it is.
  if (value < INT_MIN || value > INT_MAX || !Local(t)) return m_time;
  t.*field = static_cast<int>(value);
  // The flag read by Local belongs to the old date. Kept when moving from January to July, it
  // could shift the result by an hour.
  t.tm_isdst = -1;
  const i64 v = mvos::FromLocal(t);
  if (v != -1) m_time = v;
  return m_time;
}

i64 CMvDateTime::SetSecond(u32 v) { return SetField(&std::tm::tm_sec, v); }
i64 CMvDateTime::SetMinute(u32 v) { return SetField(&std::tm::tm_min, v); }
i64 CMvDateTime::SetHour(u32 v) { return SetField(&std::tm::tm_hour, v); }
i64 CMvDateTime::SetDay(u32 v) { return SetField(&std::tm::tm_mday, v); }
// The subtraction is done in 64 bits, so month 0 becomes -1 instead of wrapping to a huge unsigned
// number.
i64 CMvDateTime::SetMonth(u32 v) { return SetField(&std::tm::tm_mon, i64{v} - 1); }
i64 CMvDateTime::SetYear(u32 v) { return SetField(&std::tm::tm_year, i64{v} - 1900); }

CMvString CMvDateTime::Format(const char* format, bool local, std::size_t buffer) const {
  if (m_time == -1) return CMvString();
  std::tm t{};
  if (!(local ? mvos::ToLocal(m_time, t) : mvos::ToUtc(m_time, t))) return CMvString();
  return CMvString(mvos::FormatTime(format, t, buffer).c_str());
}

// The last argument has to hold the text and its terminating null: 19 characters and 1 here, 10
// and 1 for the date, 8 and 1 or 11 and 1 for the time.
CMvString CMvDateTime::FormatISO() const { return Format("%Y-%m-%d %H:%M:%S", false, 20); }
CMvString CMvDateTime::FormatDate(bool local) const { return Format("%Y-%m-%d", local, 11); }
CMvString CMvDateTime::FormatTime(bool hours24, bool local) const {
  return hours24 ? Format("%H:%M:%S", local, 9) : Format("%I:%M:%S:%p", local, 12);
}
CMvString CMvDateTime::FormatLocaleDate() const { return Format("%x", true, 256); }
CMvString CMvDateTime::FormatLocaleTime() const { return Format("%X", true, 256); }
CMvString CMvDateTime::FormatLocaleDateTime() const { return Format("%c", true, 256); }

CMvString CMvDateTime::GetMonthName(i32 month) {
  static const char* const kKeys[] = {
      "$$$/Months/Invalid=Invalid Month", "$$$/Months/January=January",   "$$$/Months/February=February",
      "$$$/Months/March=March",           "$$$/Months/April=April",       "$$$/Months/May=May",
      "$$$/Months/June=June",             "$$$/Months/July=July",         "$$$/Months/August=August",
      "$$$/Months/September=September",   "$$$/Months/October=October",   "$$$/Months/November=November",
      "$$$/Months/December=December"};
  // Entry 0 holds the text for numbers outside 1 to 12, which lets the month index the table
  // directly.
  return LocalizeText(kKeys[(month >= 1 && month <= 12) ? month : 0]);
}

CMvDateTime CMvDateTime::Parse(CMvString text) {
  text.Trim(kWhite);
  u32 year, month, day, hour, minute, second;
  // The order of the calls is the order of the fields in the text. The first failure ends the
  // chain, and the variables not yet filled are then never read.
  if (!ParseField(text, "-", year, 0, 0xFFFFFFFFu) || !ParseField(text, "-", month, 1, 12) ||
      !ParseField(text, " ", day, 1, 31) || !ParseField(text, ":", hour, 0, 23) ||
      !ParseField(text, ":", minute, 0, 59) || !ParseField(text, nullptr, second, 0, 59))
    return CMvDateTime(-1);
  std::tm t;
  if (!ToFields(year, month, day, hour, minute, second, t)) return CMvDateTime(-1);
  return CMvDateTime(mvos::FromUtc(t));
}

CMvDateTime CMvDateTime::ParseDate(CMvString text) {
  text.Trim(kWhite);
  u32 year, month, day;
  if (!ParseField(text, "-", year, 0, 0xFFFFFFFFu) || !ParseField(text, "-", month, 1, 12) ||
      !ParseField(text, nullptr, day, 1, 31))
    return CMvDateTime(-1);
  return FromComponents(year, month, day, 0, 0, 0);
}
