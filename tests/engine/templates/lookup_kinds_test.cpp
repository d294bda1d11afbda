// Every kind's bake and published values against an independent Python
// reading of the formulas (lookup_oracle.py), run at test time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "lookup_support.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/templates/MvLookupFunctions.h"

using lookup_test::SVec;

namespace {

// One bake to compare. The variables are declared as v0, v1 and so on, so their position in the
// list is what ties a value to its role in the formula; reordering them changes the case.
struct SCase {
  const char* why;
  u32 kind;
  const char* channels;
  std::vector<SVec> variables;
  std::vector<std::pair<const char*, const char*>> params;
};

// The 17 variables of kind 6 with the mode first, so that the two modes are compared on otherwise
// equal values.
const std::vector<SVec> kExposure(double mode) {
  return {{mode}, {1.5}, {0.9}, {0.7}, {0.5}, {1.3}, {1.2}, {0.8}, {0.9},
          {0.3},  {0.4}, {1.4}, {1.1}, {0.2}, {0.1}, {0.5}, {0.6}};
}

// The test walks this list twice, once to write the inputs and once to read the results. Results
// are matched by line position alone, so both walks must see the same order.
const std::vector<SCase>& Cases() {
  static const std::vector<SCase> cases = {
      {"hue band of 10 degrees around 0, hard edge", 0, "0r,0g,0b", {{1, 0, 0}, {0}, {10}, {0}}, {}},
      {"three soft ranges", 0, "1r,1g,1b", {{1, 1, 1}, {120, 0.5, 0.3}, {30, 0.2, 0.1}, {15, 0.1, 0.05}}, {}},
      {"hue band across 360", 0, "0r,0g,0b", {{1, 0, 0}, {350}, {20}, {5}}, {}},
      {"low-mid-high quarters", 1, "0r,0g,0b", {{0.25}, {0.75}}, {}},
      {"low-mid-high at the clamped ends", 1, "2r,0a,1b", {{0.00005}, {0.99995}}, {}},
      {"hue-sat without parameters", 2, "0r", {}, {}},
      {"hue-sat curve with bounds", 2, "0g",
       {},
       {{"T", "linear,value:0.5@0;1.5@0.5;1@1"}, {"TMin", "0.2"}, {"TMax", "1.8"}}},
      {"hue-sat with two keys only takes the default", 2, "0b", {}, {{"T", "linear,value:0.5@0;1.5@1"}}},
      {"RGB curves without parameters", 3, "0r,0g,0b,0a", {}, {}},
      {"RGB curves from parameters", 3, "0r,0g,0b,1a",
       {},
       {{"TRed", "linear,value:0@0;0.8@1"},
        {"TGreen", "linear,value:0.1@0;0.5@0.5;1@1"},
        {"TLuminance", "linear,value:0.2@0;0.9@1"}}},
      {"tone curves without parameters", 4, "0r,0g,0b,0a", {}, {}},
      {"tone curves from parameters", 4, "0r,0g,0b,0a",
       {},
       {{"TBlue", "linear,value:0@0;0.7@0.5;1@1"}, {"TLuma", "linear,value:0.1@0;1@1"}}},
      {"wheels, fitted", 5, "0r,0g,0b",
       {{0}, {0.1, 0, -0.1}, {0.05, 0.1, 0}, {0.2, -0.1, 0}, {0.1}, {0.2}, {1}},
       {}},
      {"wheels, not fitted", 5, "0r,0g,0b",
       {{0}, {0.1, 0, -0.1}, {0.05, 0.1, 0}, {0.2, -0.1, 0}, {0.1}, {0.2}, {0}},
       {}},
      {"wheels, linear mode", 5, "0r,0g,0b",
       {{1}, {0.1, 0, -0.1}, {0.05, 0.1, 0}, {0.2, -0.1, 0}, {0.1}, {0.2}, {0}},
       {}},
      {"exposure, every step", 6, "0r,0g,0b,0a", kExposure(0), {}},
      {"exposure, linear mode", 6, "0r,0g,1b,1a", kExposure(1), {}},
      {"exposure, identity", 6, "0r,0g,0b,0a",
       {{0}, {1}, {1}, {1}, {0}, {1}, {1}, {1}, {1}, {0}, {0}, {1}, {1}, {0}, {0}, {0}, {0}},
       {}},
      {"exposure2, every step", 7, "0r,0g",
       {{0}, {1.4}, {0.9}, {0.6}, {1.3}, {1.2}, {0.8}, {0.9}, {1.4}, {1.1}, {0.2}, {0.1}},
       {}},
      {"exposure2, linear mode", 7, "0b,0a",
       {{1}, {1.4}, {0.9}, {-0.6}, {1.3}, {1.2}, {0.8}, {0.9}, {1.4}, {1.1}, {0.2}, {0.1}},
       {}},
      {"split toning", 8, "0r,0g,0b",
       {{0.8}, {1.2, 1.0, 0.8}, {0.9, 1.0, 1.3}, {0.2}, {0.3}, {0.7}, {0.5}},
       {}},
      {"split toning with grey tints", 8, "0r,0g,0b", {{1}, {1, 1, 1}, {1, 1, 1}, {0.2}, {0.3}, {0.7}, {0.5}}, {}},
      {"fade", 9, "0r,0g", {{0.1}, {0.2}, {0.3}, {0.1}}, {}},
      {"contrast 0 is flat", 10, "0r", {{0}, {0}}, {}},
      {"contrast up", 10, "0a", {{0}, {0.7}}, {}},
      {"contrast down, linear mode", 10, "3g", {{1}, {-0.5}}, {}},
      {"soft knee", 11, "0r", {{1.5}, {0.4}}, {}},
      {"soft knee with end slope", 11, "0r", {{1.5}, {0.4}, {0.3}}, {}},
      {"soft knee below unity gain", 11, "0b", {{0.8}, {0.3}}, {}},
  };
  return cases;
}

// Declared for every case, whatever its kind; the oracle's line decides which of them are checked.
const char* const kPublished[] = {"WheelsMinGain", "WheelsMinOffset", "WheelsMaxGain", "WheelsMaxOffset",
                                  "ExposureMin",   "ExposureMax",     "contrastMinMax"};

// Names(3) gives "v0,v1,v2", matching the names declared in the test; Names(0) gives an empty
// list.
std::string Names(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += (i ? ",v" : "v") + std::to_string(i);
  return s;
}

// A relative tolerance of about four float epsilons, with a floor of 1e-12 that takes over below
// roughly 2e-6. Around 2 a difference of 9.6e-7 passes. NaN matches only NaN, and infinities are
// compared directly because their difference would be NaN.
bool Near(double expected, double actual) {
  if (std::isnan(expected) || std::isnan(actual)) return std::isnan(expected) && std::isnan(actual);
  if (std::isinf(expected) || std::isinf(actual)) return expected == actual;
  const double scale = std::fmax(std::fabs(expected), std::fabs(actual));
  return std::fabs(expected - actual) <= std::fmax(scale * 4.8e-7, 1e-12);
}

// Writes all cases to one file, runs the Python script once, then bakes each case and compares it
// with its line of the result.
TEST(LookupKinds, MatchThePythonReading) {
  lookup_test::CTempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const std::string in = folder.Path() + "/cases.txt", out = folder.Path() + "/expected.txt";
  {
    // The block closes the stream, so the file is complete before the script opens it.
    std::ofstream f(in);
    // 17 significant digits carry a double through text unchanged, so both sides start from the
    // same inputs.
    f.precision(17);
    for (const SCase& c : Cases()) {
      // One line per case: kind, variables, parameters. The case with two keys becomes
      // "2||T=linear,value:0.5@0;1.5@1&". Parameters end in '&' because the curve text itself
      // contains ',' and ';'. The channels are not written, so the oracle knows nothing of rows
      // and components.
      f << c.kind << '|';
      for (const SVec& v : c.variables) f << v.x << ' ' << v.y << ' ' << v.z << ' ' << v.w << ';';
      f << '|';
      for (const auto& p : c.params) f << p.first << '=' << p.second << '&';
      f << '\n';
    }
  }
  const std::string command = std::string(LOOKUP_PYTHON) + " " + LOOKUP_ORACLE + " " + in + " " + out;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream expected(out);
  for (const SCase& c : Cases()) {
    SCOPED_TRACE(c.why);
    std::string line;
    ASSERT_TRUE(std::getline(expected, line));
    // Before the bar stand the table entries, after it the published values as name=value pairs.
    const size_t bar = line.find('|');
    std::istringstream values(line.substr(0, bar)), published(line.substr(bar + 1));

    CMvShaderLookupTable proto(0u);
    proto.AddFunction(c.kind, c.channels, Names(c.variables.size()).c_str());
    ASSERT_EQ(proto.GetFunctionCount(), 1u);
    CMvShaderLookupTable table(&proto);
    CMvScriptParser parser;
    for (size_t i = 0; i < c.variables.size(); ++i) lookup_test::Declare(parser, "v" + std::to_string(i), c.variables[i]);
    for (const char* name : kPublished) parser.DeclareVariable(name, nullptr);
    Tinctor::CMvShaderParamStorage params;
    for (const auto& p : c.params) params.SetParameter(p.first, CMvString(p.second), CMvString(""));
    ASSERT_TRUE(table.Update(&parser, &params, "T"));

    const CMvShaderLookupTable::CFunction* f = table.GetFunction(0);
    int bad = 0;
    // The expected numbers run through all 1024 entries of the function's first channel, then the
    // second, and so on. For "2r,0a,1b" the first block is compared with row 2, red: the place in
    // the channel list selects the block, the channel text only where the entry is stored.
    for (u32 ch = 0; ch < f->GetChannelCount(); ++ch)
      for (u32 i = 0; i < 1024; ++i) {
        double want;
        ASSERT_TRUE(values >> want);
        const float got = lookup_test::Entry(table, f->GetChannel(ch), i);
        // The counter rises on a mismatch only. The first five are printed and the check after the
        // loops fails for any number, so 1024 wrong entries give five messages and a total.
        if (!Near(want, got) && bad++ < 5)
          ADD_FAILURE() << "channel " << ch << " entry " << i << ": " << got << " want " << want;
      }
    EXPECT_EQ(bad, 0);
    std::string pair;
    while (published >> pair) {
      const size_t eq = pair.find('=');
      const std::string name = pair.substr(0, eq);
      // strtod also accepts "nan" and "inf", which Near can then compare.
      const double want = std::strtod(pair.c_str() + eq + 1, nullptr);
      EXPECT_TRUE(Near(want, parser.GetVariable(name.c_str(), -12345.0))) << name << " want " << want;
    }
  }
}

// Shaping functions at points where the formulas' branches meet.
TEST(LookupShape, BranchPoints) {
  using namespace MvLookupShape;
  // NaN and inputs below 0 give 0, and inputs above 1 give 1.
  EXPECT_EQ(ToLinear22(std::nan("")), 0.0);
  EXPECT_EQ(ToLinear22(-1), 0.0);
  EXPECT_EQ(ToLinear22(3), 1.0);
  EXPECT_EQ(FromLinear22(0), 0.0);
  // With a gain below 1 there is no shoulder to form, and the result is the plain product 0.5 *
  // 0.5.
  EXPECT_EQ(SoftGain(0.5, 0.5, 0.2, false), 0.25);
  EXPECT_DOUBLE_EQ(SoftGain(1.0, 2.0, 0.2, false), 1.0);  // the shoulder meets 1 at v = 1
  EXPECT_DOUBLE_EQ(SoftGain(0.05, 2.0, 0.2, false), 0.1);  // below the knee: plain gain
  // A third argument of 0 leaves the input as it is, even with a strength of 3.
  EXPECT_EQ(SCurve(0.5, 3, 0), 0.5);
  EXPECT_EQ(HalfSCurve(1.0, 3), 2.0);
  EXPECT_DOUBLE_EQ(HermiteKnee(1.0, 2.0, 0.3, 0.4), 1.0);
  // The weight is held to 0..1 and NaN acts as 0: the result is then the first value, 1, while a
  // weight of 7 gives the second, 3.
  EXPECT_EQ(Mix(1, 3, std::nan("")), 1.0);
  EXPECT_EQ(Mix(1, 3, 7), 3.0);
  EXPECT_EQ(HermiteBasis(1, 5, 7), 1.0);
}

}  // namespace
