// The colour transformation: its text forms, the three load errors, Fill and
// Apply, and the LUT reader's script fallback with its limits.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "lut_test_support.h"
#include "tinctor/geometry/MvAnimation.h"
#include "tinctor/looks/Mv3DLUT.h"
#include "tinctor/looks/MvColorTransformation.h"
#include "tinctor/storage/MvError.h"

using Tinctor::CMv3DLUT;
using Tinctor::CMvColorTransformation;

namespace {

// A scratch directory that lives as long as the object, so a test that returns early from a failed
// ASSERT still cleans up after itself.
class Folder {
 public:
  Folder() {
    // mkdtemp overwrites the six X in place, so the template has to be in path_ first. It creates
    // the last level alone: the parent "files" folder must exist, or the constructor aborts. The
    // luttest:: prefix is needed because a plain Folder names this class here.
    path_ = luttest::Folder() + "/files/transform_XXXXXX";
    if (!mkdtemp(path_.data())) std::abort();
  }
  ~Folder() {
    std::error_code ec;
    // The error_code overload reports a failed removal through ec instead of throwing out of the
    // destructor.
    std::filesystem::remove_all(path_, ec);
  }
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string p = path_ + "/" + name;
    // The stream is a temporary, destroyed at the end of the statement. That flushes and closes
    // the file, so a reader given the returned path sees the whole text.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Loads text as a transformation; the error text, or "" on success.
std::string LoadText(CMvColorTransformation& t, const std::string& text) {
  CMvError* error = nullptr;
  const bool ok = t.Load(CMvString(text.c_str()), error, false, true);
  std::string message;
  // The message is copied before the error is deleted. The caller of Load owns the error, and
  // deleting a null one does nothing.
  if (error) message = static_cast<const char*>(error->GetMessage());
  delete error;
  if (ok) {
    // A load that succeeds must not leave an error behind as well.
    EXPECT_TRUE(message.empty());
  }
  return ok ? std::string() : message;
}

// Returns the stored key's value, not an interpolated one. Neighbouring 10-bit codes lie 1/1023
// (about 0.00098) apart, so the 1e-9 tolerance absorbs rounding without reaching the wrong key. If
// no key matches, the NAN equals nothing, so the caller's equality check fails too.
double KeyAt(const CMvAnimation* c, double time) {
  for (u32 i = 0; i < c->GetKeyCount(); ++i)
    if (std::fabs(c->GetKeys()[i].time - time) < 1e-9) return c->GetKeys()[i].value;
  ADD_FAILURE() << "no key at " << time;
  return NAN;
}

// The quotes are empty because LoadText passes text rather than a path, so there is no file to
// name.
const char* const kUnknown = "Lookup table \"\" could not be loaded: unknown format.";

TEST(ColorTransformation, DefaultLogCurveFromReferenceWhiteAlone) {
  CMvColorTransformation t;
  ASSERT_EQ(LoadText(t, "ReferenceWhite 685\n"), "");
  ASSERT_FALSE(t.script);
  for (const CMvAnimation* c : {t.red, t.green, t.blue}) {
    // One key for each 10-bit code, 0 to 1023, with the code divided by 1023 as the key's time.
    EXPECT_EQ(c->GetKeyCount(), 1024u);
    // Black is not given in the text, yet code 95 and the code below it are both 0: the curve is
    // clamped under its black level.
    EXPECT_EQ(KeyAt(c, 95.0 / 1023), 0.0);
    EXPECT_EQ(KeyAt(c, 94.0 / 1023), 0.0);
    EXPECT_DOUBLE_EQ(KeyAt(c, 120.0 / 1023), 1.0 / 255);  // 1.27 truncated
    EXPECT_EQ(KeyAt(c, 685.0 / 1023), 1.0);
    EXPECT_EQ(KeyAt(c, 1.0), 1.0);
  }
  // Alpha does not take the log curve. It has two keys, like the identity curves in the bypass
  // test.
  EXPECT_EQ(t.alpha->GetKeyCount(), 2u);
}

TEST(ColorTransformation, SoftClipBendsAboveTheKnee) {
  CMvColorTransformation t;
  // The three lines also cover three ways to separate a name from its value: a bare equals sign,
  // one with spaces around it, and a space.
  ASSERT_EQ(LoadText(t, "GammaLog=1.7\nSoftClip = 50\nReferenceBlack 95\n"), "");
  // The knee lies SoftClip codes below white. White is left at 685, so it is 685 - 50 = 635. Code
  // 700 is above white and must still be higher than the knee, which a plain clip at the knee
  // would not give.
  const double knee = KeyAt(t.red, 635.0 / 1023);
  EXPECT_LT(knee, 1.0);
  EXPECT_GT(KeyAt(t.red, 700.0 / 1023), knee);
  EXPECT_LE(KeyAt(t.red, 1.0), 1.0);
}

TEST(ColorTransformation, BypassGivesIdentityAndNeedsABooleanWord) {
  CMvColorTransformation t;
  // BypassLUT wins over the GammaLog given before it: the curves are two-key identities, not
  // 1024-key log curves.
  ASSERT_EQ(LoadText(t, "GammaLog 3\nBypassLUT 1\n"), "");
  for (const CMvAnimation* c : {t.red, t.green, t.blue, t.alpha}) {
    ASSERT_EQ(c->GetKeyCount(), 2u);
    EXPECT_DOUBLE_EQ(c->Evaluate(0.25), 0.25);
  }
  EXPECT_EQ(LoadText(t, "BypassLUT perhaps\n"), kUnknown);
  // The misspelt name is the input under test; spelled correctly, the line would load as in the
  // first test.
  EXPECT_EQ(LoadText(t, "RefrenceWhite 685\n"), kUnknown);
  // The same object held curves from the first load, so a null red shows that a failed load drops
  // the earlier result.
  EXPECT_FALSE(t.red);
}

// Parameters no log curve can be made of fail the form.
TEST(ColorTransformation, LogParametersWithoutACurveFail) {
  // With white at 685, a SoftClip of 700 would put the knee at 685 - 700 = -15.
  for (const char* text : {"SoftClip 700\n",                            // knee below code 0
                           "ReferenceBlack 685\n",                      // black at white
                           "ReferenceBlack 700\n",                      // black above white
                           "GammaDisplay 0\n", "GammaLog 0\n"}) {
    CMvColorTransformation t;
    EXPECT_EQ(LoadText(t, text), kUnknown) << text;
  }
}

TEST(ColorTransformation, TableOfOneChannelFeedsAllThree) {
  std::string text = "# a comment\nLUT: 1 256\n";
  // The header gives the channel count and the entries per channel. A # starts a comment, both on
  // its own line and after a value.
  for (int i = 0; i < 256; ++i) text += std::to_string(i) + " # entry\n";
  CMvColorTransformation t;
  ASSERT_EQ(LoadText(t, text), "");
  for (const CMvAnimation* c : {t.red, t.green, t.blue}) {
    // 256 entries give 257 keys: the last value is repeated at code 256, so the curve stays level
    // after the table ends. Times are still codes over 1023, while the values are divided by 255
    // here.
    ASSERT_EQ(c->GetKeyCount(), 257u);
    EXPECT_DOUBLE_EQ(KeyAt(c, 255.0 / 1023), 1.0);
    EXPECT_DOUBLE_EQ(KeyAt(c, 256.0 / 1023), 1.0);
    EXPECT_DOUBLE_EQ(KeyAt(c, 51.0 / 1023), 51.0 / 255);
  }
  // The divisor follows the largest value.
  for (auto [top, divisor] : {std::pair{1023, 1023.0}, std::pair{4000, 65535.0}}) {
    CMvColorTransformation u;
    // Values come channel after channel: red 0 and top, green 0 and 1, blue 0 and 2. One divisor
    // serves all three, so with a top of 4000 the blue entry becomes 2 / 65535 although blue
    // itself holds nothing larger than 2.
    ASSERT_EQ(LoadText(u, "LUT: 3 2\n0\n" + std::to_string(top) + "\n0\n1\n0\n2\n"), "");
    EXPECT_DOUBLE_EQ(KeyAt(u.red, 1.0 / 1023), top / divisor);
    EXPECT_DOUBLE_EQ(KeyAt(u.blue, 1.0 / 1023), 2 / divisor);
  }
  CMvColorTransformation v;
  // 70000 is above the largest divisor, 65535.
  EXPECT_EQ(LoadText(v, "LUT: 1 3\n0\n70000\n1\n"), kUnknown);
  // The header promises three entries and two follow.
  EXPECT_EQ(LoadText(v, "LUT: 1 3\n0\n1\n"), kUnknown);
}

TEST(ColorTransformation, LookupCurveExpressions) {
  struct Case {
    const char* text;
    bool loads;
    // Both numbers are read just for rows that load; the other rows carry zeros.
    double at;  // input evaluated on the red curve
    double red;
  };
  // Each curve is a kind, a leading number and value@time keys. StepV holds 0.25 until its next
  // key at 0.5, hence 0.25 at 0.4. Tuples are accepted as Hermite keys, but a parenthesised value
  // in Linear is refused. The last row announces four curves and gives three.
  const Case cases[] = {
      {"Lookup(4, CSpline(1, 0@0, 1@1), CSpline(1, 0@0, 1@1), CSpline(1, 0@0, 1@1), Linear(0, 0@0, 1@1))",
       true, 0.3, 0.3},
      {"Lookup(4, Linear(5, 0@0, 1@1), Linear(1, 0@0, 1@1), Linear(1, 0@0, 1@1), Linear(1, 0@0, 1@1))",
       false, 0, 0},
      {"Lookup(4, StepV(9, 0, 0.25@0, 0.75@0.5), Linear(1, 0@0, 1@1), Linear(1, 0@0, 1@1), "
       "Linear(1, 0@0, 1@1))",
       true, 0.4, 0.25},
      {"Lookup(4, Stepx(9, 0, 0.25@0), Linear(1, 0@0, 1@1), Linear(1, 0@0, 1@1), Linear(1, 0@0, 1@1))",
       false, 0, 0},
      {"Lookup(4, Linear(1, (0)@0, 1@1), Linear(1, 0@0, 1@1), Linear(1, 0@0, 1@1), Linear(1, 0@0, 1@1))",
       false, 0, 0},
      {"Lookup(4, Hermite(0, (0, 50, 50)@0, (1, 50, 50)@1), Linear(1, 0@0, 1@1), Linear(1, 0@0, 1@1), "
       "Linear(1, 0@0, 1@1))",
       true, 0.5, 0.5},
      {"Lookup(4, Linear(1, 0@0, 1@1), Linear(1, 0@0, 1@1), Linear(1, 0@0, 1@1))", false, 0, 0},
  };
  for (const Case& c : cases) {
    CMvColorTransformation t;
    const std::string error = LoadText(t, c.text);
    // This has to be an ASSERT: after an unexpected failure red would be null, and the next check
    // dereferences it.
    ASSERT_EQ(error.empty(), c.loads) << c.text;
    if (c.loads) {
      EXPECT_NEAR(t.red->Evaluate(c.at), c.red, 1e-9) << c.text;
    }
  }
}

TEST(ColorTransformation, ColumnsNormaliseTimesAndValues) {
  std::string text;
  // Each line is one input with a column per channel: red rises by 4, green falls by 4 and blue
  // stays at 7. Tabs and spaces both separate columns.
  for (int i = 0; i < 256; ++i) text += std::to_string(i * 4) + "\t" + std::to_string(1023 - i * 4) + " 7\n";
  CMvColorTransformation t;
  ASSERT_EQ(LoadText(t, text), "");
  EXPECT_DOUBLE_EQ(KeyAt(t.red, 1.0), 1020.0 / 1023);
  EXPECT_DOUBLE_EQ(KeyAt(t.green, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(KeyAt(t.blue, 128.0 / 255), 7.0 / 1023);
  // The number of columns may not change from one line to the next.
  EXPECT_EQ(LoadText(t, "1 2\n3 4 5\n"), kUnknown);
}

// One line spans no inputs (its time cannot be scaled to 1); an empty text
// still gives curves without keys.
TEST(ColorTransformation, OneColumnLineFailsAndEmptyTextGivesKeylessCurves) {
  CMvColorTransformation t;
  EXPECT_EQ(LoadText(t, "10 20 30\n"), kUnknown);
  ASSERT_EQ(LoadText(t, ""), "");
  ASSERT_TRUE(t.red);
  EXPECT_EQ(t.red->GetKeyCount(), 0u);
}

// Outputs the script never assigns keep their input (alpha too), never 0.
TEST(ColorTransformation, ScriptOutputsWithoutValueKeepTheInput) {
  // The tag's name is free, and a closing tag that differs or is absent does not stop the script
  // from loading.
  for (const char* text : {"<MORVEKScript>red = in * 0.5;</MORVEKScript>",
                           "<x>red = in * 0.5;</morvekcript>", "<x> red = in * 0.5; "}) {
    CMvColorTransformation t;
    ASSERT_EQ(LoadText(t, text), "") << text;
    ASSERT_TRUE(t.script);
    float px[8] = {0.8f, 0.3f, 0.2f, 0.6f, 0.4f, 1.0f, 0.0f, 0.9f};
    // The count is in pixels of four floats. The script runs once per channel with in set to that
    // channel's value, so red becomes 0.8 * 0.5 = 0.4.
    t.Apply(px, 2);
    EXPECT_FLOAT_EQ(px[0], 0.4f);
    EXPECT_FLOAT_EQ(px[1], 0.3f);  // the run for green sets red only
    EXPECT_FLOAT_EQ(px[2], 0.2f);
    EXPECT_FLOAT_EQ(px[3], 0.6f);
    EXPECT_FLOAT_EQ(px[4], 0.2f);
    EXPECT_FLOAT_EQ(px[7], 0.9f);
    float rgb[9];
    ASSERT_TRUE(t.Fill(rgb, 3));
    // Three entries sample the inputs 0, 0.5 and 1 as RGB triples. Index 3 is the middle red, 0.5
    // * 0.5; index 4 is the middle green, which keeps its input; index 8 is the last blue.
    EXPECT_FLOAT_EQ(rgb[3], 0.25f);
    EXPECT_FLOAT_EQ(rgb[4], 0.5f);
    EXPECT_FLOAT_EQ(rgb[8], 1.0f);
  }
}

TEST(ColorTransformation, ScriptThatDoesNotCompileIsNoScript) {
  CMvColorTransformation t;
  EXPECT_EQ(LoadText(t, "<MORVEKScript>red = ((in;</MORVEKScript>"), kUnknown);
  EXPECT_EQ(LoadText(t, "<MORVEKScript>  </MORVEKScript>"), kUnknown);
}

TEST(ColorTransformation, ApplyStopsAtAFailedRun) {
  CMvColorTransformation t;
  // Inputs up to 0.7 skip the endless loop and set all outputs to 0. A higher input loops until
  // the interpreter's limit ends the run.
  ASSERT_EQ(LoadText(t, "<s>if (in > 0.7) { while (1) { } } red = 0; green = 0; blue = 0; alpha = 0;"), "");
  float px[8] = {0.1f, 0.1f, 0.1f, 0.1f, 0.9f, 0.1f, 0.1f, 0.1f};
  t.Apply(px, 2);
  EXPECT_EQ(px[0], 0.0f);
  EXPECT_EQ(px[4], 0.9f);
  // Green's 0.1 would pass the script and become 0 if it were run. Keeping 0.1 shows that Apply
  // stops at the failed red run before it.
  EXPECT_EQ(px[5], 0.1f);  // left as it was
}

TEST(ColorTransformation, LoadErrorsNameTheFile) {
  Folder folder;
  const std::string missing = folder.Path() + "/missing.lut";
  CMvColorTransformation t;
  CMvError* error = nullptr;
  EXPECT_FALSE(t.Load(CMvString(missing.c_str()), error, true, false));
  ASSERT_TRUE(error);
  EXPECT_EQ(std::string(static_cast<const char*>(error->GetMessage())),
            "Lookup table \"" + missing + "\" could not be loaded: file not found.");
  EXPECT_EQ(error->GetSeverity(), 2u);
  delete error;
  // Without the reset the pointer would keep the deleted address, and the next ASSERT_TRUE(error)
  // would pass on it.
  error = nullptr;
  const std::string odd = folder.Write("odd.lut", "not a lookup table\n");
  EXPECT_FALSE(t.Load(CMvString(odd.c_str()), error, true, false));
  ASSERT_TRUE(error);
  EXPECT_EQ(std::string(static_cast<const char*>(error->GetMessage())),
            "Lookup table \"" + odd + "\" could not be loaded: unknown format.");
  delete error;
}

TEST(ColorTransformation, LutFilesGiveACubeOrCurvesOverTheDomain) {
  Folder folder;
  std::string cube = "LUT_3D_SIZE 2\n";
  // Bit 0 of i is red, bit 1 green and bit 2 blue, so red varies fastest; i = 5 writes "1 0 1".
  // Each corner maps to itself, which makes the cube an identity.
  for (int i = 0; i < 8; ++i) cube += std::to_string(i & 1) + " " + std::to_string((i >> 1) & 1) + " " +
                                      std::to_string(i >> 2) + "\n";
  const std::string cubePath = folder.Write("c.cube", cube);
  // Three entries over the range 0 to 2 fall on inputs 0, 1 and 2, so the curves' key times go
  // beyond 1.
  const std::string tablePath = folder.Write("t.cube", "LUT_1D_INPUT_RANGE 0 2\nLUT_1D_SIZE 3\n0 0 0\n0.25 0.5 1\n1 1 1\n");
  CMvColorTransformation t;
  CMvError* error = nullptr;
  ASSERT_TRUE(t.Load(CMvString(cubePath.c_str()), error, true, false));
  EXPECT_TRUE(t.HasLUT());
  float px[4] = {0.25f, 0.5f, 0.75f, 0.3f};
  t.Apply(px, 1);
  EXPECT_NEAR(px[0], 0.25f, 1e-6);
  EXPECT_EQ(px[3], 0.3f);
  ASSERT_TRUE(t.Load(CMvString(tablePath.c_str()), error, true, false));
  // Loading the table into the same object must drop the cube from the load before.
  EXPECT_FALSE(t.HasLUT());
  EXPECT_DOUBLE_EQ(KeyAt(t.green, 1.0), 0.5);
  EXPECT_DOUBLE_EQ(KeyAt(t.blue, 2.0), 1.0);
  EXPECT_FALSE(error);
}

// The LUT reader's last resort: text sampled into 1024 entries.
TEST(LutScriptFallback, TextFormsBecomeATableOnlyWhenScriptsAreAllowed) {
  const std::string text = "<MORVEKScript>red = in * 0.5; blue = 1 - in;</MORVEKScript>";
  const auto* bytes = reinterpret_cast<const u8*>(text.data());
  CMv3DLUT lut;
  ASSERT_TRUE(lut.Parse(bytes, u32(text.size()), false, 0, true));
  EXPECT_FALSE(lut.is3D);
  ASSERT_EQ(lut.size, 1024u);
  // Entries are four floats each. The last one samples in = 1: red is 0.5, the unassigned green
  // and alpha keep 1, and blue is 1 - 1 = 0.
  EXPECT_FLOAT_EQ(lut.data[1023 * 4 + 0], 0.5f);
  EXPECT_FLOAT_EQ(lut.data[1023 * 4 + 1], 1.0f);
  EXPECT_FLOAT_EQ(lut.data[1023 * 4 + 2], 0.0f);
  EXPECT_FLOAT_EQ(lut.data[1023 * 4 + 3], 1.0f);
  EXPECT_EQ(lut.domainMax[0], 1.0f);
  EXPECT_TRUE(lut.Parse(bytes, u32(text.size()), false, 1, true));
  // The same bytes that load with 0 or 1 as the fourth argument are refused with 2. The refusal
  // also empties the table left by the previous call.
  EXPECT_FALSE(lut.Parse(bytes, u32(text.size()), false, 2, true));
  EXPECT_EQ(lut.size, 0u);
  EXPECT_FALSE(lut.Parse(bytes, u32(text.size()), false, 0, false));
  const std::string log = "ReferenceWhite 685\n";
  // The fallback takes the parameter form too, not just scripts.
  ASSERT_TRUE(lut.Parse(reinterpret_cast<const u8*>(log.data()), u32(log.size()), false, 0, true));
  EXPECT_EQ(lut.data[0], 0.0f);
  EXPECT_EQ(lut.data[1023 * 4], 1.0f);
}

// An empty text loads as keyless curves: as a LUT it would be black.
TEST(LutScriptFallback, KeylessCurvesAreNoLut) {
  CMv3DLUT lut;
  const u8 blank[] = {' ', '\n'};
  EXPECT_FALSE(lut.Parse(blank, 2, false, 0, true));
  EXPECT_EQ(lut.size, 0u);
}

// A script that never ends stops at the interpreter's limit and fails the read.
TEST(LutScriptFallback, RunPastTheStatementLimitFails) {
  // With inputs at i / 1023, entries 1022 (0.99902) and 1023 pass 0.999 and loop. The entries
  // before them succeed, so the size of 0 shows that a partly sampled table is thrown away.
  const std::string text = "<MORVEKScript>red = in; if (in > 0.999) { while (1) { } }</MORVEKScript>";
  CMv3DLUT lut;
  EXPECT_FALSE(lut.Parse(reinterpret_cast<const u8*>(text.data()), u32(text.size()), false, 0, true));
  EXPECT_EQ(lut.size, 0u);
}

TEST(LutScriptFallback, ScriptMadeEntriesAreNeverServedWithoutScripts) {
  Folder folder;
  const std::string path = folder.Write("look.lut", "<MORVEKScript>red = in * in;</MORVEKScript>");
  CMv3DLUT::SetCacheBudget(u64(1) << 30);
  CMv3DLUT a;
  ASSERT_TRUE(a.LoadFile(CMvString(path.c_str()), false, 0, true));
  EXPECT_TRUE(a.IsShared());
  CMv3DLUT b;
  // The table made for a is still shared at this point, so a cache that looked at the path alone
  // would wrongly hand it to b.
  EXPECT_FALSE(b.LoadFile(CMvString(path.c_str()), false, 0, false));
  EXPECT_EQ(b.size, 0u);
  CMv3DLUT c;
  EXPECT_TRUE(c.LoadFile(CMvString(path.c_str()), false, 0, true));
  EXPECT_TRUE(c.IsShared());
  // The budget is static, so it is put back to 0 for whatever runs next in this process.
  CMv3DLUT::SetCacheBudget(0);
}

}  // namespace

// The environment has to be registered before RUN_ALL_TESTS, and its teardown runs after the last
// test. GoogleTest takes ownership of the pointer, so it is not deleted here.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new luttest::FolderCleanup);
  return RUN_ALL_TESTS();
}
