// Numbers are written and read the same under a comma-decimal locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tinctor/foundation/MvString.h"

namespace {

std::string S(const CMvString& s) { return std::string(s.GetText(), s.GetLength()); }

// Builds de_DE.UTF-8 into a private folder with localedef when the system
// has none; empty when no comma-decimal locale can be had.
std::string CommaLocale(std::string& builtDir) {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
    if (std::setlocale(LC_ALL, name)) {
      // A successful setlocale has already switched the process, so "C" is restored before the
      // name is returned.
      std::setlocale(LC_ALL, "C");
      return name;
    }
  char tmpl[] = "/tmp/mvlocale_XXXXXX";
  if (!mkdtemp(tmpl)) return "";
  std::string dir = tmpl;
  // Handed to the caller before the build starts, so the folder is removed even if a later step
  // fails.
  builtDir = dir;
  std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
  // localedef can return non-zero for mere warnings, so a failure counts only if the locale's
  // folder is absent too.
  if (std::system(cmd.c_str()) != 0 && std::system(("test -d '" + dir + "/de_DE.UTF-8'").c_str()) != 0)
    return "";
  // glibc looks for locales in LOCPATH, so this has to be set before the next setlocale.
  setenv("LOCPATH", dir.c_str(), 1);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) return "";
  std::setlocale(LC_ALL, "C");
  return "de_DE.UTF-8";
}

// Puts the "C" locale back and removes a locale built for the test.
struct SLocaleCleanup {
  std::string dir;
  ~SLocaleCleanup() {
    std::setlocale(LC_ALL, "C");
    if (dir.empty()) return;
    unsetenv("LOCPATH");
    // The overload with an error code does not throw on a file-system error, which matters in a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

TEST(Locale, NumbersIgnoreACommaDecimalLocale) {
  // Declared first, so a skip or a failed ASSERT also restores the locale.
  SLocaleCleanup cleanup;
  std::string name = CommaLocale(cleanup.dir);
  if (name.empty()) GTEST_SKIP() << "no comma-decimal locale available (localedef failed)";
  ASSERT_NE(std::setlocale(LC_ALL, name.c_str()), nullptr);
  char probe[16];
  // Proves that the C library really prints a comma now; otherwise the checks below would pass
  // without testing anything.
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  ASSERT_EQ(std::string(probe), "0,5") << "the locale does not use a decimal comma";

  EXPECT_EQ(S(CMvString::FromDouble(1.25, 3)), "1.25");
  // With true as the last argument the zero before the point is dropped.
  EXPECT_EQ(S(CMvString::FromDouble(0.5, 2, true)), ".5");
  double pd[2] = {0.5, -1.5};
  EXPECT_EQ(S(CMvString::FromPointD(pd)), "0.5,-1.5");
  float cf[4] = {0.5f, 1, 0, 0.25f};
  EXPECT_EQ(S(CMvString::FromColorF(cf)), "0.5, 1, 0, 0.25");
  CMvString f;
  f.Format("%g|%.2f|%d", 2.5, 3.25, 1000000);
  EXPECT_EQ(S(f), "2.5|3.25|1000000");
  const char* windows = "%I64d|%I64u|%.3f";  // a run-time format goes through the rewrite
  f.Format(windows, -5000000000LL, 18000000000000000000ULL, 0.125);
  EXPECT_EQ(S(f), "-5000000000|18000000000000000000|0.125");
  CMvString t("0010.500");
  t.TrimNumberZeros();
  EXPECT_EQ(S(t), "10.5");
  double v3[3] = {0.25, 1e-7, -2.5};
  EXPECT_EQ(S(CMvString::FromVector3D(v3)), "0.25,1e-07,-2.5");
  EXPECT_EQ(S(CMvString::XmlElementDouble("Gain", 0, 1.5, 15)), "<Gain>\"1.5\"</Gain>\n");

  double d = 0;
  EXPECT_TRUE(CMvString("2.75").ParseDouble(d));
  EXPECT_EQ(d, 2.75);
  // The comma is refused outright; the text is not read as 2 with the rest ignored.
  EXPECT_FALSE(CMvString("2,75").ParseDouble(d));
  i32 i = 0;
  EXPECT_TRUE(CMvString(" -12").ParseInt(i));
  EXPECT_EQ(i, -12);
  i64 big = 0;
  EXPECT_TRUE(CMvString("9000000000").ParseInt64(big));
  EXPECT_EQ(big, 9000000000LL);
  u32 u = 0;
  EXPECT_FALSE(CMvString("1.000").ParseUInt(u));  // no grouping either
  float cf4[4];
  EXPECT_TRUE(CMvString("0.5, 0.25, 1, 0.75").ParseColorF(cf4));
  EXPECT_EQ(cf4[3], 0.75f);
  double v[3];
  EXPECT_TRUE(CMvString("0.5,1.5,2").ParseVector3D(v));
  EXPECT_EQ(v[1], 1.5);
  u32 c = 0;
  EXPECT_TRUE(CMvString("1.0,0.5,0,0.5").ParseColor(c));
  // The first number goes to the lowest byte: 1.0 gives FF, 0.5 gives 7F (127.5 cut to 127), 0
  // gives 00, and the last 0.5 gives 7F at the top.
  EXPECT_EQ(c, 0x7F007FFFu);
  std::setlocale(LC_ALL, "C");
}

}  // namespace
