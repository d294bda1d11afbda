// Files written by OpenColorIO's ociobakelut in each ".cube", ".3dl" and
// Truelight format it lists, read by us and by OpenColorIO's FileTransform.
#include <OpenColorIO/OpenColorIO.h>

#include <cmath>
#include <random>
#include <sstream>

#include "lut_test_support.h"

namespace OCIO = OCIO_NAMESPACE;
using Tinctor::CMv3DLUT;

namespace {

// A raw config brings no colour conversion of its own, so the processor holds the LUT file and
// nothing else.
OCIO::ConstCPUProcessorRcPtr OcioFor(const std::string& path) {
  OCIO::ClearAllCaches();
  OCIO::ConfigRcPtr config = OCIO::Config::CreateRaw()->createEditableCopy();
  config->setProcessorCacheFlags(OCIO::PROCESSOR_CACHE_OFF);
  OCIO::FileTransformRcPtr ft = OCIO::FileTransform::Create();
  ft->setSrc(path.c_str());
  ft->setInterpolation(OCIO::INTERP_LINEAR);
  return config->getProcessor(ft)->getDefaultCPUProcessor();
}

// The source: a smooth 9^3 cube by hand.
std::string Source() {
  std::ostringstream s;
  s.precision(9);
  s << "LUT_3D_SIZE 9\n";
  // Red varies fastest, as ".cube" requires. There are no domain lines, so the cube covers the
  // default 0..1.
  for (int b = 0; b < 9; ++b)
    for (int g = 0; g < 9; ++g)
      for (int r = 0; r < 9; ++r) {
        const float x = r / 8.0f, y = g / 8.0f, z = b / 8.0f;
        s << 0.1f + 0.8f * x * x + 0.05f * y << ' ' << 0.9f * std::sqrt(y) + 0.1f * z * x << ' '
          << 0.2f + 0.5f * z + 0.2f * x * y << '\n';
      }
  return s.str();
}

// Returns the path of the baked file, or an empty string when the command fails; callers must test
// for that before loading. The names go into a shell command unquoted, so format and name must
// hold no spaces or shell characters.
std::string Bake(const std::string& format, const std::string& name) {
  const std::string src = luttest::WriteFile("bake_src.cube", [] {
    // The text is kept in a local because begin and end must come from one string; two calls of
    // Source would give iterators into different ones.
    const std::string t = Source();
    return std::vector<uint8_t>(t.begin(), t.end());
  }());
  const std::string out = luttest::Folder() + "/files/" + name;
  const std::string cmd = "ociobakelut --lut " + src + " --format " + format + " --cubesize 17 " + out +
                          " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0 ? out : std::string();
}

// Kept apart because the two maxima are held to different tolerances: 1e-6 at nodes, 1e-5 between
// them.
struct Diff {
  float nodes = 0, random = 0;
};

Diff Compare(const CMv3DLUT& lut, const OCIO::ConstCPUProcessorRcPtr& ocio) {
  Diff d;
  auto one = [&](float r, float g, float b) {
    float a[3] = {r, g, b}, o[3] = {r, g, b};
    lut.Apply(a);
    ocio->applyRGB(o);
    float worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(a[c] - o[c]));
    return worst;
  };
  // The 17 steps match "--cubesize 17" in Bake, so these points fall exactly on the baked nodes.
  // Change the two together, or the strict node tolerance would be applied between nodes.
  for (int b = 0; b < 17; ++b)
    for (int g = 0; g < 17; ++g)
      for (int r = 0; r < 17; ++r) d.nodes = std::max(d.nodes, one(r / 16.0f, g / 16.0f, b / 16.0f));
  std::mt19937 rng(40);
  std::uniform_real_distribution<float> u(0, 1);
  // C++ leaves the order of the three draws open, so compilers may assign them to different
  // channels. The comparison holds for any point in 0..1, so this does not matter.
  for (int i = 0; i < 1000; ++i) d.random = std::max(d.random, one(u(rng), u(rng), u(rng)));
  return d;
}

class LutOcioBake : public ::testing::Test {
 protected:
  // A skip raised in SetUp keeps the test body from running, so a machine without the tool reports
  // skipped tests and not failed bakes.
  void SetUp() override {
    if (std::system("command -v ociobakelut >/dev/null 2>&1") != 0) GTEST_SKIP() << "ociobakelut is not installed";
  }
};

TEST_F(LutOcioBake, FormatsWeReadAlike) {
  for (const char* format : {"iridas_cube", "flame", "lustre"}) {
    // The first letter picks the extension: "iridas_cube" is written as ".cube", "flame" and
    // "lustre" as ".3dl".
    const std::string path = Bake(format, std::string("baked_") + format + (format[0] == 'i' ? ".cube" : ".3dl"));
    ASSERT_FALSE(path.empty()) << format;
    CMv3DLUT lut;
    ASSERT_TRUE(lut.LoadFile(CMvString(path.c_str()), false, 0, false)) << format;
    const Diff d = Compare(lut, OcioFor(path));
    EXPECT_LT(d.nodes, 1e-6f) << format;
    EXPECT_LT(d.random, 1e-5f) << format;
  }
}

// Resolve's form without a shaper holds one size line and reads alike.
TEST_F(LutOcioBake, ResolveCube) {
  const std::string path = Bake("resolve_cube", "baked_resolve.cube");
  ASSERT_FALSE(path.empty());
  CMv3DLUT lut;
  ASSERT_TRUE(lut.LoadFile(CMvString(path.c_str()), false, 0, false));
  const Diff d = Compare(lut, OcioFor(path));
  EXPECT_LT(d.nodes, 1e-6f);
  EXPECT_LT(d.random, 1e-5f);
}

// Truelight input LUTs are written in cube coordinates (0 to w - 1), which
// OpenColorIO reads as such; we read them as 0..1 values, so the cube is
// entered only in its first cell.
TEST_F(LutOcioBake, TruelightInputLutUnitsDiffer) {
  // With 17 nodes the baked input LUT stores the middle input 0.5 as 8, where a reader of 0..1
  // values expects 0.5.
  const std::string path = Bake("truelight", "baked.cub");
  ASSERT_FALSE(path.empty());
  CMv3DLUT lut;
  ASSERT_TRUE(lut.LoadFile(CMvString(path.c_str()), false, 0, false));
  EXPECT_EQ(lut.size, 17u);
  ASSERT_NE(lut.subLUT, nullptr);  // not an identity in 0..1 units
  // Asserts a large gap between the readers, so a change of units on either side will fail here
  // and be noticed.
  EXPECT_GT(Compare(lut, OcioFor(path)).random, 0.05f);
}

}  // namespace

// Registering the environment also removes the baked files with the run's folder at the end.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new luttest::FolderCleanup);
  return RUN_ALL_TESTS();
}
