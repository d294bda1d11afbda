// The date and timecode forms of the string.
#include <gtest/gtest.h>

#include <string>

#include "tinctor/foundation/MvDateTime.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTimeCode.h"

namespace {

std::string S(const CMvString& s) { return std::string(s.GetText(), s.GetLength()); }

TEST(ConvertDateTime, UtcTextBothWays) {
  // The rows cover the zero point, the leap day of a century year, and a second count too large
  // for 32 signed bits.
  struct Case {
    i64 seconds;
    const char* text;
  } cases[] = {{0, "1970-01-01 00:00:00"}, {951782400, "2000-02-29 00:00:00"}, {4102444799, "2099-12-31 23:59:59"}};
  for (const auto& c : cases) {
    CMvString s;
    s.SetDateTime(CMvDateTime(c.seconds));
    EXPECT_EQ(S(s), c.text);
    EXPECT_EQ(S(CMvString::FromDateTime(CMvDateTime(c.seconds))), c.text);
    // The odd start value proves that ParseDateTime writes its result, which matters most for the
    // row whose answer is 0.
    CMvDateTime back(12345);
    EXPECT_TRUE(CMvString(c.text).ParseDateTime(back)) << c.text;
    EXPECT_EQ(back.GetValue(), c.seconds) << c.text;
  }
  CMvDateTime bad(5);
  EXPECT_FALSE(CMvString("not a date").ParseDateTime(bad));
  EXPECT_FALSE(bad.IsValid());  // the invalid value is stored anyway
  // The number is the indent in spaces, and the element ends its own line.
  EXPECT_EQ(S(CMvString::XmlElementDateTime("Created", 2, CMvDateTime(0))),
            "  <Created>\"1970-01-01 00:00:00\"</Created>\n");
  // Only a non-empty result is asked of this form; its exact text is not fixed here.
  EXPECT_FALSE(CMvString::FromDateTime(CMvDateTime(0), true).IsEmpty());
}

TEST(ConvertDateTime, TimecodeElement) {
  EXPECT_EQ(S(CMvString::XmlElementTimecode("TC", 0, CMvTimeCode(1, 2, 3, 4, 25.0))), "<TC>\"01:02:03:04\"</TC>\n");
}

}  // namespace
