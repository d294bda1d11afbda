// Numbers are written and read the same under a comma-decimal locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "tinctor/foundation/MvString.h"

namespace {

std::string S(const CMvString& s) { return std::string(s.GetText(), s.GetLength()); }

// Builds de_DE.UTF-8 into a private folder with localedef when the system
// has none; empty when no comma-decimal locale can be had.
std::string CommaLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
    if (std::setlocale(LC_ALL, name)) {
      std::setlocale(LC_ALL, "C");
      return name;
    }
  char tmpl[] = "/tmp/mvlocale_XXXXXX";
  if (!mkdtemp(tmpl)) return "";
  std::string dir = tmpl;
  std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0 && std::system(("test -d '" + dir + "/de_DE.UTF-8'").c_str()) != 0)
    return "";
  setenv("LOCPATH", dir.c_str(), 1);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) return "";
  std::setlocale(LC_ALL, "C");
  return "de_DE.UTF-8";
}

TEST(Locale, NumbersIgnoreACommaDecimalLocale) {
  std::string name = CommaLocale();
  if (name.empty()) GTEST_SKIP() << "no comma-decimal locale available (localedef failed)";
  ASSERT_NE(std::setlocale(LC_ALL, name.c_str()), nullptr);
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  ASSERT_EQ(std::string(probe), "0,5") << "the locale does not use a decimal comma";

  EXPECT_EQ(S(CMvString::FromDouble(1.25, 3)), "1.25");
  EXPECT_EQ(S(CMvString::FromDouble(0.5, 2, true)), ".5");
  double pd[2] = {0.5, -1.5};
  EXPECT_EQ(S(CMvString::FromPointD(pd)), "0.5,-1.5");
  float cf[4] = {0.5f, 1, 0, 0.25f};
  EXPECT_EQ(S(CMvString::FromColorF(cf)), "0.5, 1, 0, 0.25");
  CMvString f;
  f.Format("%g|%.2f|%d", 2.5, 3.25, 1000000);
  EXPECT_EQ(S(f), "2.5|3.25|1000000");

  double d = 0;
  EXPECT_TRUE(CMvString("2.75").ParseDouble(d));
  EXPECT_EQ(d, 2.75);
  EXPECT_FALSE(CMvString("2,75").ParseDouble(d));
  double v[3];
  EXPECT_TRUE(CMvString("0.5,1.5,2").ParseVector3D(v));
  EXPECT_EQ(v[1], 1.5);
  u32 c = 0;
  EXPECT_TRUE(CMvString("1.0,0.5,0,0.5").ParseColor(c));
  EXPECT_EQ(c, 0x7F007FFFu);
  std::setlocale(LC_ALL, "C");
}

}  // namespace
