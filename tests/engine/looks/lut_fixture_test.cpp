// Binary LUT fixtures written by a Python struct script from the formats'
// field tables equal OpenColorIO's reading of the same lattice as ".cube";
// the "VLX3" fixture is enciphered by openssl at test time.
#include <OpenColorIO/OpenColorIO.h>
#include <stdio.h>

#include <random>

#include "lut_test_support.h"
#include "tinctor/foundation/MvCipher.h"

#ifndef LUT_FIXTURE_SCRIPT
#error LUT_FIXTURE_SCRIPT must name the fixture script
#endif

namespace OCIO = OCIO_NAMESPACE;
using Tinctor::CMv3DLUT;

namespace {

class LutFixtures : public ::testing::Test {
 protected:
  // Runs once for the whole suite, as the script writes every fixture in one go. It gets the key
  // as 64 hex digits, made from the same seed as the reader's default.
  static void SetUpTestSuite() {
    dir_ = luttest::Folder() + "/fixtures";
    std::filesystem::create_directories(dir_);
    u8 key[32];
    CMvMersenneTwister(981229201u).GenerateBytes(key, sizeof key);
    char hex[65];
    for (int i = 0; i < 32; ++i) snprintf(hex + 2 * i, 3, "%02x", key[i]);
    const std::string cmd = std::string("python3 ") + LUT_FIXTURE_SCRIPT + " " + dir_ + " " + hex;
    // A failing command is only recorded here. SetUp then skips each test, so a machine without
    // the tools reports skips and not failures.
    made_ = std::system(cmd.c_str()) == 0;
  }
  void SetUp() override {
    if (!made_) GTEST_SKIP() << "python3 or openssl missing";
  }

  // Returns the largest difference in any channel between the engine's reading of the binary file
  // and OpenColorIO's reading of the cube file.
  static float Worst(const std::string& binary, const std::string& cube, uint32_t n) {
    CMv3DLUT lut;
    EXPECT_TRUE(lut.LoadFile(CMvString((dir_ + "/" + binary).c_str()), false, 0, false)) << binary;
    // A wrong size returns a value far above every tolerance, so the caller's comparison fails
    // without sampling a LUT of unexpected shape.
    if (lut.size != n) return 1e9f;
    OCIO::ClearAllCaches();
    OCIO::ConfigRcPtr config = OCIO::Config::CreateRaw()->createEditableCopy();
    config->setProcessorCacheFlags(OCIO::PROCESSOR_CACHE_OFF);
    OCIO::FileTransformRcPtr ft = OCIO::FileTransform::Create();
    ft->setSrc((dir_ + "/" + cube).c_str());
    ft->setInterpolation(OCIO::INTERP_LINEAR);
    const auto ocio = config->getProcessor(ft)->getDefaultCPUProcessor();
    // The fixed seed gives every run the same points, so a failure can be repeated.
    std::mt19937 rng(40);
    std::uniform_real_distribution<float> u(0, 1);
    float worst = 0;
    // The first n * n * n points are the nodes themselves, and 1000 random points between them
    // follow. With n = 5, point 7 is (2/4, 1/4, 0).
    for (int i = 0; i < 1000 + int(n * n * n); ++i) {
      float p[3];
      if (i < int(n * n * n)) {
        p[0] = float(i % n) / float(n - 1);
        p[1] = float(i / n % n) / float(n - 1);
        p[2] = float(i / n / n) / float(n - 1);
      } else {
        p[0] = u(rng), p[1] = u(rng), p[2] = u(rng);
      }
      float a[3] = {p[0], p[1], p[2]}, b[3] = {p[0], p[1], p[2]};
      lut.Apply(a);
      ocio->applyRGB(b);
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(a[c] - b[c]));
    }
    return worst;
  }

  static inline std::string dir_;
  static inline bool made_ = false;
};

TEST_F(LutFixtures, EngineFormsEqualTheCube) {
  EXPECT_LT(Worst("mvtx.bin", "lattice.cube", 5), 1e-5f);
  EXPECT_LT(Worst("vlx2.bin", "lattice.cube", 5), 1e-5f);
  // 4 nodes give 64 * 12 = 768 bytes, which is whole 16-byte blocks. 5 nodes would give 1500,
  // which is not.
  EXPECT_LT(Worst("vlx3.bin", "lattice4.cube", 4), 1e-5f);
}

TEST_F(LutFixtures, ThreeLutEqualsTheTenBitCube) {
  // The reference is the ten-bit lattice, because rounding to 1/1023 can move a value by about
  // 0.0005, far more than the tolerance allows.
  EXPECT_LT(Worst("3lut_big.bin", "lattice10.cube", 5), 1e-5f);
  EXPECT_LT(Worst("3lut_little.bin", "lattice10.cube", 5), 1e-5f);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new luttest::FolderCleanup);
  return RUN_ALL_TESTS();
}
