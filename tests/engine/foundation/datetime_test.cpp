// CMvDateTime: storage text in UTC, calendar fields in local time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "tinctor/foundation/MvDateTime.h"
#include "tinctor/foundation/MvLocalizeHook.h"

namespace {

// Local time is fixed per test so results do not depend on the machine.
class DateTimeTest : public testing::Test {
 protected:
  // Changing TZ is not enough by itself; InitTimeZone makes the new zone take effect. The zone
  // belongs to the whole process, so SetUp puts UTC back before each test.
  void SetZone(const char* tz) {
    setenv("TZ", tz, 1);
    CMvDateTime::InitTimeZone();
  }
  void SetUp() override { SetZone("UTC0"); }
};

TEST_F(DateTimeTest, StorageText) {
  struct Case {
    const char* text;
    i64 value;  // -1: invalid
    const char* why;
  };
  const Case cases[] = {
      {"2016-10-20 14:05:09", 1476972309, "the worked example"},
      {" 2016-10-20 14:05:09\n", 1476972309, "surrounding white space"},
      {"1970-01-01 00:00:00", 0, "the epoch"},
      {"2016-13-20 14:05:09", -1, "month 13"},
      {"2016-10-32 14:05:09", -1, "day 32"},
      {"2016-10-20 24:05:09", -1, "hour 24"},
      {"2016-10-20 14:60:09", -1, "minute 60"},
      {"2016-10-20 14:05:60", -1, "second 60"},
      {"2016-10-20", -1, "no time part"},
      {"2016-10-20 14:05", -1, "no seconds"},
      {"x016-10-20 14:05:09", -1, "not a number"},
      {"", -1, "empty"},
      {"4294967295-01-01 00:00:00", -1, "a year the calendar cannot hold is not year -1"},
  };
  // Parsing never reports an error separately: a rejected text comes back as the value -1.
  for (const Case& c : cases) {
    EXPECT_EQ(CMvDateTime::Parse(c.text).GetValue(), c.value) << c.why;
  }
  EXPECT_EQ(CMvDateTime(1476972309).FormatISO(), "2016-10-20 14:05:09");
  EXPECT_EQ(CMvDateTime(0).FormatISO(), "1970-01-01 00:00:00");
  EXPECT_EQ(CMvDateTime(-1).FormatISO(), "");
  // POSIX zone strings count hours west of Greenwich, so "JST-9" is nine hours ahead of UTC.
  SetZone("JST-9");
  EXPECT_EQ(CMvDateTime::Parse("2016-10-20 14:05:09").GetValue(), 1476972309) << "storage text is UTC";
  EXPECT_EQ(CMvDateTime(1476972309).FormatISO(), "2016-10-20 14:05:09");
  EXPECT_EQ(CMvDateTime(1476972309).FormatDate(true), "2016-10-20");
  // The second argument picks local time or UTC: 14:05:09 UTC is 23:05:09 nine hours ahead. The
  // first picks the 24-hour clock.
  EXPECT_EQ(CMvDateTime(1476972309).FormatTime(true, true), "23:05:09");
  EXPECT_EQ(CMvDateTime(1476972309).FormatTime(true, false), "14:05:09");
}

TEST_F(DateTimeTest, FormatsAndInvalid) {
  // On the 12-hour clock hour 0 is written as 12 AM, and 13 as 01 PM.
  EXPECT_EQ(CMvDateTime(0).FormatTime(false, false), "12:00:00:AM");
  EXPECT_EQ(CMvDateTime(13 * 3600 + 5).FormatTime(false, false), "01:00:05:PM");
  EXPECT_EQ(CMvDateTime(0).FormatDate(false), "1970-01-01");
  const CMvDateTime invalid(-1);
  EXPECT_EQ(invalid.FormatDate(true), "");
  EXPECT_EQ(invalid.FormatTime(true, true), "");
  EXPECT_EQ(invalid.FormatLocaleDate(), "");
  EXPECT_EQ(invalid.FormatLocaleDateTime(), "");
  EXPECT_FALSE(CMvDateTime(0).FormatLocaleDateTime().IsEmpty());
  EXPECT_EQ(CMvDateTime(0).FormatLocaleDate(), "01/01/70") << "C locale %x";
  EXPECT_EQ(CMvDateTime(0).FormatLocaleTime(), "00:00:00");
  // Getters give their defaults for an invalid value.
  EXPECT_EQ(invalid.GetSecond(), 0u);
  // Day, month and quarter count from 1, so their default is 1, while the year falls back to 0.
  EXPECT_EQ(invalid.GetDay(), 1u);
  EXPECT_EQ(invalid.GetMonth(), 1u);
  EXPECT_EQ(invalid.GetYear(), 0u);
  EXPECT_EQ(invalid.GetQuarter(), 1u);
  EXPECT_TRUE(invalid == CMvDateTime(-1));
  EXPECT_TRUE(CMvDateTime(5) != CMvDateTime(6));
}

TEST_F(DateTimeTest, CalendarFieldsAndSetters) {
  // In this zone daylight saving runs from the second Sunday of March to the first Sunday of
  // November, so 20 November is on standard time, UTC-5.
  SetZone("EST5EDT,M3.2.0,M11.1.0");
  const CMvDateTime d = CMvDateTime::FromComponents(2016, 11, 20, 14, 5, 9);
  EXPECT_EQ(d.GetYear(), 2016u);
  EXPECT_EQ(d.GetMonth(), 11u);
  EXPECT_EQ(d.GetDay(), 20u);
  EXPECT_EQ(d.GetHour(), 14u);
  EXPECT_EQ(d.GetMinute(), 5u);
  EXPECT_EQ(d.GetSecond(), 9u);
  EXPECT_EQ(d.GetWeekday(), 0u) << "a Sunday";
  // Days of the year count from 0. The first ten months of leap year 2016 have 305 days, so 20
  // November is the 325th day and has index 324.
  EXPECT_EQ(d.GetDayOfYear(), 324u);
  EXPECT_EQ(d.GetQuarter(), 4u);
  EXPECT_EQ(d.GetValue(), 1479668709) << "14:05:09 EST is 19:05:09 UTC";

  CMvDateTime jan = CMvDateTime::FromComponents(2016, 1, 10, 12, 0, 0);
  // A setter returns the resulting value, already carried over into the next month where needed.
  const i64 set = jan.SetDay(32);
  EXPECT_EQ(set, jan.GetValue());
  EXPECT_EQ(jan.GetMonth(), 2u) << "day 32 of January is the 1st of February";
  EXPECT_EQ(jan.GetDay(), 1u);
  // The date moves from 1 February, standard time, to 1 July, daylight time. Keeping the old UTC
  // offset would show 13 o'clock instead of 12.
  jan.SetMonth(7);
  EXPECT_EQ(jan.GetHour(), 12u) << "daylight saving decided by the library: same wall time";
  jan.SetYear(2020);
  jan.SetHour(23);
  jan.SetMinute(59);
  // The date is now 1 July 2020, 23:59. Second 60 carries through minute, hour and day to midnight
  // on 2 July.
  jan.SetSecond(60);
  EXPECT_EQ(jan.FormatDate(true), "2020-07-02");
  EXPECT_EQ(jan.FormatTime(true, true), "00:00:00");

  CMvDateTime bad(-1);
  EXPECT_EQ(bad.SetDay(3), -1) << "a value the library cannot convert stays as it was";
  const i64 before = jan.GetValue();
  // As a signed 32-bit number this would be -1, a day the calendar library accepts and would
  // normalise, so the range has to be checked before the conversion.
  EXPECT_EQ(jan.SetDay(0xFFFFFFFFu), before) << "a field the library cannot hold changes nothing";
  EXPECT_EQ(jan.SetYear(0xFFFFFFFFu), before);
  EXPECT_EQ(CMvDateTime::FromComponents(0xFFFFFFFFu, 1, 1, 0, 0, 0).GetValue(), -1);

  const CMvDateTime midnight = CMvDateTime::ParseDate("2016-10-20");
  EXPECT_EQ(midnight.GetHour(), 0u);
  EXPECT_EQ(midnight.FormatDate(true), "2016-10-20");
  EXPECT_EQ(midnight.GetValue(), 1476936000) << "local midnight (EDT)";
  // ParseDate takes a date alone; a time part after it makes the whole text invalid.
  EXPECT_EQ(CMvDateTime::ParseDate("2016-10-20 14:05:09").GetValue(), -1);
  EXPECT_EQ(CMvDateTime::ParseDate("2016-00-20").GetValue(), -1);
}

TEST_F(DateTimeTest, FileTimes) {
  // The nanoseconds are dropped, not rounded.
  EXPECT_EQ(CMvDateTime::FromFileTime(timespec{1476972309, 999}).GetValue(), 1476972309);
  // In the UTC zone set by SetUp this falls on 30 December 1899.
  EXPECT_EQ(CMvDateTime::FromFileTime(timespec{-2209075200LL - 86400, 0}).GetValue(), -1) << "before 1900";
}

TEST_F(DateTimeTest, MonthNames) {
  const char* names[] = {"Invalid Month", "January", "February", "March",     "April",   "May",      "June",
                         "July",          "August",  "September", "October", "November", "December", "Invalid Month"};
  // The loop goes one past each end of the calendar, so 0 and 13 check the fallback name.
  for (int m = 0; m <= 13; ++m) EXPECT_EQ(CMvDateTime::GetMonthName(m), names[m]) << m;
  EXPECT_EQ(CMvDateTime::GetMonthName(-5), "Invalid Month");
}

// Returns the key in brackets, so a test can see that the hook was given the whole key, including
// the default text after '='.
CMvString Shout(const CMvString& key) {
  CMvString s("[");
  s.Append(key);
  s.Append("]");
  return s;
}

TEST_F(DateTimeTest, MonthNamesGoThroughTheLocaliser) {
  SetLocalizeHook(&Shout);
  EXPECT_EQ(CMvDateTime::GetMonthName(3), "[$$$/Months/March=March]");
  EXPECT_EQ(CMvDateTime::GetMonthName(13), "[$$$/Months/Invalid=Invalid Month]");
  // The hook is global and SetUp does not reset it, so it is removed here. Without it the text
  // after '=' is the result.
  SetLocalizeHook(nullptr);
  EXPECT_EQ(CMvDateTime::GetMonthName(3), "March");
  // This text does not start with "$$$/", so its '=' is ordinary text.
  EXPECT_EQ(LocalizeText("plain text=kept"), "plain text=kept") << "only keys are cut at '='";
}

TEST_F(DateTimeTest, NowIsCurrent) {
  const i64 before = static_cast<i64>(std::time(nullptr));
  const i64 now = CMvDateTime::Now().GetValue();
  const i64 after = static_cast<i64>(std::time(nullptr));
  // The clock is read on both sides of the call, so the check holds even when a second ticks over
  // in between.
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
  // A default-constructed value is the current time, not an invalid one.
  EXPECT_GE(CMvDateTime().GetValue(), before);
}

}  // namespace
