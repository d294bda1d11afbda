// CMvDateTime: seconds since 1970-01-01 UTC; -1 means invalid. Calendar
// fields are local time, the storage text is UTC.
#pragma once

#include <ctime>

#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"

class CMvDateTime {
 public:
  CMvDateTime();  // now
  explicit CMvDateTime(i64 time) : m_time(time) {}

  static CMvDateTime Now();
  // Via the local calendar, as file times are shown; invalid before 1900.
  static CMvDateTime FromFileTime(const timespec& fileTime);
  static CMvDateTime FromComponents(u32 year, u32 month, u32 day, u32 hour, u32 minute, u32 second);
  static void InitTimeZone();

  i64 GetValue() const { return m_time; }
  void SetInvalid() { m_time = -1; }
  bool IsValid() const { return m_time != -1; }
  bool operator==(const CMvDateTime& o) const { return m_time == o.m_time; }
  bool operator!=(const CMvDateTime& o) const { return m_time != o.m_time; }

  u32 GetSecond() const;
  u32 GetMinute() const;
  u32 GetHour() const;
  u32 GetDay() const;
  u32 GetMonth() const;
  u32 GetYear() const;
  u32 GetWeekday() const;
  u32 GetDayOfYear() const;
  u32 GetQuarter() const;

  // Each returns the new time; a value the local conversion rejects, or a
  // field the library cannot hold, leaves the time unchanged.
  i64 SetSecond(u32 v);
  i64 SetMinute(u32 v);
  i64 SetHour(u32 v);
  i64 SetDay(u32 v);
  i64 SetMonth(u32 v);
  i64 SetYear(u32 v);

  CMvString FormatISO() const;
  CMvString FormatDate(bool local) const;
  CMvString FormatTime(bool hours24, bool local) const;
  CMvString FormatLocaleDate() const;
  CMvString FormatLocaleTime() const;
  CMvString FormatLocaleDateTime() const;
  static CMvString GetMonthName(i32 month);

  static CMvDateTime Parse(CMvString text);
  static CMvDateTime ParseDate(CMvString text);

 private:
  bool Local(std::tm& out) const;
  i64 SetField(int std::tm::*field, i64 value);
  CMvString Format(const char* format, bool local, std::size_t buffer) const;

  i64 m_time;
};
