// The command line: defaults, refusals, and a help text that names every option and variant.
#include <gtest/gtest.h>

#include "FixtureTable.h"
#include "clipgen/Options.h"

using namespace clipgen;

namespace {

// The help flag is dropped here, so a test that needs it calls ParseOptions itself. Each caller
// passes a fresh Options, so no value carries over from an earlier line.
bool Parse(const std::string& line, Options& o, std::string& error) {
  bool help = false;
  return ParseOptions(clipgen_fixtures::SplitOptions(line), o, error, help);
}

TEST(Options, DefaultsOfTheWriter) {
  Options o;
  std::string error;
  // Only the output file is given, since a line without one is refused.
  ASSERT_TRUE(Parse("-o x.mxf", o, error)) << error;
  EXPECT_EQ(o.camera, Camera::F65);
  EXPECT_EQ(o.width, 4096u);
  EXPECT_EQ(o.height, 2160u);
  EXPECT_EQ(o.rate.numerator, 24000);
  EXPECT_EQ(o.rate.denominator, 1001);
  EXPECT_EQ(o.frames, 12u);
  EXPECT_EQ(o.channels, 4u);
  EXPECT_EQ(o.bits, 24u);
  EXPECT_EQ(o.recordingMode, 0x10);
  // The manifest name is the whole output name with .json added; the .mxf stays.
  EXPECT_EQ(o.ManifestPath(), "x.mxf.json");
  EXPECT_EQ(o.EffectiveUdam(), 0);
}

// An explicit --udam wins over the camera's own value, and none is reported as -1.
TEST(Options, UdamFollowsTheCameraUnlessGiven) {
  const std::pair<const char*, int> cases[] = {{"--camera f65", 0},          {"--camera f55", 2},
                                               {"--camera f5", 1},           {"--camera fs700", 3},
                                               {"--camera f55 --udam 3", 3}, {"--camera f5 --udam none", -1}};
  for (const auto& [args, udam] : cases) {
    Options o;
    std::string error;
    ASSERT_TRUE(Parse(std::string("-o x.mxf ") + args, o, error)) << args << ": " << error;
    EXPECT_EQ(o.EffectiveUdam(), udam) << args;
  }
}

TEST(Options, RefusesWhatTheFormatCannotHold) {
  // Each line must fail for its own reason. In the last one, a local item's 16-bit length allows
  // 65535 bytes, under 11 for each of 6000 entries.
  const char* cases[] = {
      "--camera f65 --size 2048x1080",
      "--size 1920x1080",
      "--rate 29.97",
      "--rate 30",
      "--channels 9",
      "--bits 20",
      "--packing 12p",                          // needs 12-bit samples
      "--sample-bits 12 --packing 12p --payload-size 63x32",  // odd width
      "--broken nothing-like-this",
      "--recording-mode 0x10000",
      "--cdl 1,1,1",
      "--frames 0",
      "--black 600 --white 500",
      "--unknown 1",
      "--frames",
      "--metadata off --broken anc-seq",      // nothing to break
      "--udam none --broken dark-black-1",
      "--channels 0 --broken bits20",
      "--frames 6000 --broken vbr-index",     // entries no longer fit a local item
  };
  for (const char* c : cases) {
    Options o;
    std::string error;
    // The output file is supplied here, so its absence cannot be what causes the refusal.
    EXPECT_FALSE(Parse(std::string("-o x.mxf ") + c, o, error)) << c;
    EXPECT_FALSE(error.empty()) << c;
  }
  Options o;
  std::string error;
  EXPECT_FALSE(Parse("--camera f55", o, error)) << "no output file";
}

TEST(Options, HelpNamesEveryOptionAndBrokenVariant) {
  const std::string help = HelpText();
  // The blank after -o keeps it from matching inside a longer word.
  const char* options[] = {"-o ", "--manifest", "--camera", "--size", "--aspect", "--rate", "--frames",
                           "--channels", "--bits", "--sound-container", "--timecode", "--creation",
                           "--recording-mode", "--metadata", "--iso", "--ei", "--wb", "--awb", "--gamma",
                           "--cdl", "--attributes", "--black", "--white", "--udam", "--sample-bits",
                           "--packing", "--cfa", "--payload-size", "--body-partitions", "--seed", "--broken",
                           "--help"};
  for (const char* opt : options) EXPECT_NE(help.find(opt), std::string::npos) << opt;
  for (const auto& b : BrokenVariants()) {
    // The indent and the blank after the name tie the match to the variant's own entry: bits4
    // would not be found in bits40.
    EXPECT_NE(help.find(std::string("      ") + b.name + " "), std::string::npos) << b.name;
    Options o;
    std::string error;
    // Each variant has to parse with the defaults alone, which leave it the sound, metadata and
    // UDAM set it may need to break.
    ASSERT_TRUE(Parse(std::string("-o x.mxf --broken ") + b.name, o, error)) << b.name << ": " << error;
    EXPECT_EQ(o.broken, b.id);
    // Name to id and back must give the same text, so a table entry and BrokenName cannot drift
    // apart.
    EXPECT_STREQ(BrokenName(o.broken), b.name);
  }
  Options o;
  std::string error;
  bool help_flag = false;
  // Help is accepted without an output file, unlike any other line here.
  ASSERT_TRUE(ParseOptions({"--help"}, o, error, help_flag));
  EXPECT_TRUE(help_flag);
}

}  // namespace
