// The interpreter against an independent Python reading of the same random
// expressions (fixed seed): equal bit for bit, NaN where Python gives NaN,
// and failing where the rules fail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tinctor/script/MvScriptParser.h"

namespace {

TEST(ScriptDifferential, MatchesPythonBitForBit) {
  // mkdtemp writes the final name over the X characters, so this has to be a writable array.
  char folder[] = "/tmp/script_differential_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // A failed ASSERT returns from the test at once; the destructor removes the folder on that path
  // too.
  struct Cleanup {
    const char* path;
    ~Cleanup() { std::filesystem::remove_all(path); }
  } cleanup{folder};
  const std::string out = std::string(folder) + "/cases.txt";
  // The 20000 is the number of cases and has to agree with the count checked at the end.
  const std::string command = std::string(SCRIPT_PYTHON) + " " + SCRIPT_ORACLE + " " + out + " 20000 35";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  CMvScriptParser parser;
  // These names and values have to match the ones the Python side uses, or the results drift
  // apart.
  const struct {
    const char* name;
    double value;
  } variables[] = {{"a", 1.5}, {"b", -2.0}, {"c", 0.0}, {"big", 3e9}, {"tiny", 1e-13}, {"v.y", 0.75}};
  for (const auto& v : variables) ASSERT_TRUE(parser.DeclareVariable(v.name, nullptr, v.value));

  std::ifstream in(out);
  std::string line;
  int cases = 0, failures = 0, mismatches = 0;
  while (std::getline(in, line)) {
    // The last tab separates the result, so tabs inside an expression do no harm.
    const size_t tab = line.rfind('\t');
    ASSERT_NE(tab, std::string::npos);
    const std::string text = line.substr(0, tab), expected = line.substr(tab + 1);
    ++cases;
    double value = 0;
    u32 offset = 0;
    const bool ok = parser.Evaluate(text.c_str(), &value, &offset);
    if (expected == "fail") {
      ++failures;
      if (ok) ++mismatches;
      EXPECT_FALSE(ok) << text;
      continue;
    }
    ASSERT_TRUE(ok) << text << " stopped at " << offset;
    // NaN is tested by kind, because its sign and payload bits may differ between the two.
    if (expected == "nan") {
      EXPECT_TRUE(std::isnan(value)) << text;
      continue;
    }
    const double want = std::strtod(expected.c_str(), nullptr);
    // Comparing the bits tells 0.0 from -0.0, which == would treat as equal.
    u64 a, b;
    std::memcpy(&a, &value, 8);
    std::memcpy(&b, &want, 8);
    if (a != b) ++mismatches;
    EXPECT_EQ(a, b) << text << ": " << value << " vs " << want;
    if (mismatches > 20) break;
  }
  EXPECT_EQ(cases, 20000);
  EXPECT_GT(failures, 50);  // the failing rules are exercised
}

}  // namespace
