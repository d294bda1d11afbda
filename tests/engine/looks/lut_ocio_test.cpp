// The text LUT readers against OpenColorIO's FileTransform on the same files:
// nodes within 1e-6 and random in-domain points within 1e-5, with the known
// differences asserted as differences.
#include <OpenColorIO/OpenColorIO.h>

#include <random>
#include <sstream>

#include "lut_test_support.h"

namespace OCIO = OCIO_NAMESPACE;
using Tinctor::CMv3DLUT;

namespace {

// Several tests write files under fixed names, so the process-wide caches are cleared and the
// config's own processor cache is switched off. Otherwise a processor built from an earlier file
// at the same path could answer for the new one.
OCIO::ConstCPUProcessorRcPtr OcioFor(const std::string& path) {
  OCIO::ClearAllCaches();
  OCIO::ConfigRcPtr config = OCIO::Config::CreateRaw()->createEditableCopy();
  config->setProcessorCacheFlags(OCIO::PROCESSOR_CACHE_OFF);
  OCIO::FileTransformRcPtr ft = OCIO::FileTransform::Create();
  ft->setSrc(path.c_str());
  // Node points agree under any interpolation; the random points between nodes need both sides to
  // interpolate linearly along each axis.
  ft->setInterpolation(OCIO::INTERP_LINEAR);
  return config->getProcessor(ft)->getDefaultCPUProcessor();
}

// The LUT comes back through a reference because ASSERT_TRUE needs a function that returns void.
void Ours(const std::string& path, CMv3DLUT& lut) {
  ASSERT_TRUE(lut.LoadFile(CMvString(path.c_str()), false, 0, false)) << path;
}

// Largest difference over the given points.
float MaxDifference(const CMv3DLUT& lut, const OCIO::ConstCPUProcessorRcPtr& ocio,
                    const std::vector<std::array<float, 3>>& points) {
  float worst = 0;
  for (const auto& p : points) {
    // Both calls overwrite their argument, so each side gets its own copy of the point.
    float a[3] = {p[0], p[1], p[2]}, b[3] = {p[0], p[1], p[2]};
    lut.Apply(a);
    ocio->applyRGB(b);
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(a[c] - b[c]));
  }
  return worst;
}

// Lattice points with red fastest and blue slowest, the line order of a ".cube" file, which
// CubeText relies on. n must be at least 2 because of the division by n - 1. With n = 9 and the
// range 0 to 2, r = 1 gives 0.25.
std::vector<std::array<float, 3>> Nodes(uint32_t n, float lo, float hi) {
  std::vector<std::array<float, 3>> v;
  for (uint32_t b = 0; b < n; ++b)
    for (uint32_t g = 0; g < n; ++g)
      for (uint32_t r = 0; r < n; ++r)
        v.push_back({lo + (hi - lo) * float(r) / float(n - 1), lo + (hi - lo) * float(g) / float(n - 1),
                     lo + (hi - lo) * float(b) / float(n - 1)});
  return v;
}

std::vector<std::array<float, 3>> Random(float lo, float hi) {
  // The fixed seed gives the same 1000 points on each run, so a failure can be repeated.
  std::mt19937 rng(40);
  std::uniform_real_distribution<float> d(lo, hi);
  std::vector<std::array<float, 3>> v(1000);
  for (auto& p : v) p = {d(rng), d(rng), d(rng)};
  return v;
}

// A smooth, non-separable colour mapping to fill the lattices with.
std::array<float, 3> Look(float r, float g, float b) {
  // Each output mixes its inputs differently, so swapped axes or channels show up as a difference.
  // Inputs in 0..1 give outputs in 0..1, which lets ThreeDL scale them to integers; (1, 1, 1)
  // gives 0.95, 1.0 and 0.9. g must not be negative because of the square root.
  return {0.1f + 0.8f * r * r + 0.05f * g, std::sqrt(g) * 0.9f + 0.1f * b * r, 0.2f + 0.5f * b + 0.2f * r * g};
}

std::string CubeText(uint32_t n, float lo, float hi) {
  std::ostringstream s;
  // Nine significant digits carry a float through text unchanged, so printing adds nothing to the
  // 1e-6 node tolerance.
  s.precision(9);
  s << "# made for the comparison\nDOMAIN_MIN " << lo << ' ' << lo << ' ' << lo << "\nDOMAIN_MAX " << hi << ' ' << hi
    << ' ' << hi << "\nLUT_3D_SIZE " << n << '\n';
  // The entries are taken over 0..1 whatever the domain is. With hi = 2 the node at input 2 holds
  // Look at 1, so a reader that ignored DOMAIN_MAX would miss by far more than the tolerance.
  for (const auto& p : Nodes(n, 0, 1)) {
    const auto v = Look(p[0], p[1], p[2]);
    s << v[0] << ' ' << v[1] << ' ' << v[2] << '\n';
  }
  return s.str();
}

std::string Write(const std::string& name, const std::string& text) {
  return luttest::WriteFile(name, std::vector<uint8_t>(text.begin(), text.end()));
}

TEST(LutAgainstOcio, Cube3D) {
  for (float hi : {1.0f, 2.0f}) {
    const std::string path = Write("cmp" + std::to_string(int(hi)) + ".cube", CubeText(9, 0.0f, hi));
    CMv3DLUT lut;
    Ours(path, lut);
    const auto ocio = OcioFor(path);
    EXPECT_LT(MaxDifference(lut, ocio, Nodes(9, 0, hi)), 1e-6f) << hi;
    EXPECT_LT(MaxDifference(lut, ocio, Random(0, hi)), 1e-5f) << hi;
  }
}

TEST(LutAgainstOcio, Cube1DWithInputRange) {
  std::ostringstream s;
  s << "LUT_1D_SIZE 5\nLUT_1D_INPUT_RANGE 0 2\n";
  // Nodes lie at inputs 0, 0.5, 1, 1.5 and 2. Red runs 0, 0.1, 0.4, 0.9, 1.6, so a clamp of the
  // output to 1 would be noticed, and the three channels follow different curves.
  for (int i = 0; i < 5; ++i) s << 0.1 * i * i << ' ' << 0.2 * i << ' ' << 1 - 0.1 * i << '\n';
  const std::string path = Write("cmp1d.cube", s.str());
  CMv3DLUT lut;
  Ours(path, lut);
  const auto ocio = OcioFor(path);
  EXPECT_LT(MaxDifference(lut, ocio, Random(0, 2)), 1e-5f);
}

// Below the domain OpenColorIO clamps; within one step we extrapolate.
TEST(LutAgainstOcio, BelowDomainDiffers) {
  const std::string path = Write("below.cube", CubeText(9, 0.0f, 1.0f));
  CMv3DLUT lut;
  Ours(path, lut);
  const auto ocio = OcioFor(path);
  // Half a node step below zero, -0.0625, in red only. Red rises by 0.8 / 64 = 0.0125 over the
  // first cell, so extrapolating half a step differs from clamping by about 0.00625, well above
  // the 1e-3 asked for.
  const float below = -0.5f / 8;
  EXPECT_GT(MaxDifference(lut, ocio, {{below, 0.5f, 0.5f}}), 1e-3f);
}

// Writes blue fastest and red slowest, the reverse of CubeText. The file holds maxOut itself,
// since green reaches 1.0 at the last node; that matters because a plain file's scale is inferred
// from its largest integer.
std::string ThreeDL(uint32_t n, uint32_t maxOut, bool mesh, const std::string& inputLine) {
  std::ostringstream s;
  // The first Mesh number is the power of two of the cell count: 4 for 17 nodes, 3 for 9. The
  // depth is fixed at 12 bits, so a mesh file needs maxOut 4095.
  if (mesh) s << "3DMESH\nMesh " << (n == 17 ? 4 : 3) << " 12\n";
  s << inputLine << '\n';
  for (uint32_t r = 0; r < n; ++r)
    for (uint32_t g = 0; g < n; ++g)
      for (uint32_t b = 0; b < n; ++b) {
        const auto v = Look(float(r) / float(n - 1), float(g) / float(n - 1), float(b) / float(n - 1));
        s << std::lround(v[0] * float(maxOut)) << ' ' << std::lround(v[1] * float(maxOut)) << ' '
          << std::lround(v[2] * float(maxOut)) << '\n';
      }
  return s.str();
}

// Rounds to the nearest code: 9 nodes up to 1023 give 0 128 256 384 512 639 767 895 1023. The line
// ends in a space; ThreeDL adds the line break.
std::string EvenLine(uint32_t n, uint32_t last) {
  std::string s;
  for (uint32_t k = 0; k < n; ++k) s += std::to_string(std::lround(double(k) * last / (n - 1))) + " ";
  return s;
}

TEST(LutAgainstOcio, ThreeDL) {
  struct Case {
    const char* name;
    uint32_t n, maxOut;
    bool mesh;
  };
  const Case cases[] = {{"plain 1023", 9, 1023, false}, {"plain 4095", 9, 4095, false}, {"mesh 12 bits", 17, 4095, true}};
  for (const Case& c : cases) {
    // The file name is built from n and maxOut, so two cases with the same pair would share one
    // file.
    const std::string path = Write(std::string("cmp_") + std::to_string(c.n) + std::to_string(c.maxOut) + ".3dl",
                                   ThreeDL(c.n, c.maxOut, c.mesh, EvenLine(c.n, 1023)));
    CMv3DLUT lut;
    Ours(path, lut);
    const auto ocio = OcioFor(path);
    EXPECT_LT(MaxDifference(lut, ocio, Nodes(c.n, 0, 1)), 1e-6f) << c.name;
    EXPECT_LT(MaxDifference(lut, ocio, Random(0, 1)), 1e-5f) << c.name;
  }
}

// Integer maxima between 1024 and 2047: we scale by 1/2047, OpenColorIO by 1/1023.
TEST(LutAgainstOcio, ThreeDLScalingDiffers) {
  const std::string path = Write("scale.3dl", ThreeDL(9, 1500, false, EvenLine(9, 1023)));
  CMv3DLUT lut;
  Ours(path, lut);
  const auto ocio = OcioFor(path);
  // At white the stored blue is 0.9 * 1500 = 1350. We return 1350 / 2047 and OpenColorIO 1350 /
  // 1023, so the quotient cancels the stored integer and leaves the two scales alone.
  float a[3] = {1, 1, 1}, b[3] = {1, 1, 1};
  lut.Apply(a);
  ocio->applyRGB(b);
  EXPECT_NEAR(a[2] / b[2], 1023.0f / 2047.0f, 1e-4);
}

TEST(LutAgainstOcio, LookFile) {
  std::string hex;
  for (const auto& p : Nodes(5, 0, 1)) {
    const auto v = Look(p[0], p[1], p[2]);
    for (float f : v) {
      // The bytes go out in memory order, two digits each, so 1.0f becomes 0000803F on a
      // little-endian machine. Five nodes per axis make 125 * 3 * 8 = 3000 digits.
      uint8_t bytes[4];
      std::memcpy(bytes, &f, 4);
      char two[3];
      for (uint8_t x : bytes) {
        snprintf(two, sizeof two, "%02X", x);
        hex += two;
      }
    }
  }
  const std::string path = Write("cmp.look", "<?xml version=\"1.0\" ?>\n<look>\n  <LUT>\n    <size>\"5\"</size>\n"
                                             "    <data>\"" + hex + "\"</data>\n  </LUT>\n</look>\n");
  CMv3DLUT lut;
  Ours(path, lut);
  const auto ocio = OcioFor(path);
  EXPECT_LT(MaxDifference(lut, ocio, Nodes(5, 0, 1)), 1e-6f);
  EXPECT_LT(MaxDifference(lut, ocio, Random(0, 1)), 1e-5f);
}

// An uneven input line: we map codes to texel centres through a sub-LUT,
// OpenColorIO applies the line forward as a shaper; they differ between nodes.
TEST(LutAgainstOcio, UnevenInputLineDiffers) {
  // The second node sits at code 10 where even spacing would put it at 127; the others follow k *
  // 1023 / 8, rounded down. That one displaced node is enough to make the reader build a sub-LUT.
  std::string line = "0 10";
  for (int k = 2; k < 9; ++k) line += " " + std::to_string(k * 1023 / 8);
  const std::string path = Write("uneven.3dl", ThreeDL(9, 1023, false, line));
  CMv3DLUT lut;
  Ours(path, lut);
  ASSERT_NE(lut.subLUT, nullptr);
  const auto ocio = OcioFor(path);
  EXPECT_GT(MaxDifference(lut, ocio, Random(0, 1)), 1e-3f);
}

// Lower-case hexadecimal digits: OpenColorIO reads them, we drop them (and
// then the data is short, so the file fails).
TEST(LutAgainstOcio, LowerCaseHexDiffers) {
  std::string hex;
  for (const auto& p : Nodes(2, 0, 1))
    for (float f : Look(p[0], p[1], p[2])) {
      uint8_t bytes[4];
      std::memcpy(bytes, &f, 4);
      char two[3];
      for (uint8_t x : bytes) {
        snprintf(two, sizeof two, "%02x", x);
        hex += two;
      }
    }
  const std::string path = Write("lower.look", "<?xml version=\"1.0\" ?>\n<look>\n  <LUT>\n    <size>\"2\"</size>\n"
                                               "    <data>\"" + hex + "\"</data>\n  </LUT>\n</look>\n");
  CMv3DLUT lut;
  EXPECT_FALSE(lut.LoadFile(CMvString(path.c_str()), false, 0, false));
  // OpenColorIO reading the same file shows that its structure is sound, so our refusal comes from
  // the case of the digits.
  const auto ocio = OcioFor(path);
  float rgb[3] = {1, 1, 1};
  ocio->applyRGB(rgb);
  const auto want = Look(1, 1, 1);
  EXPECT_NEAR(rgb[0], want[0], 1e-6);
}

}  // namespace

// The environment is registered before the tests run, so the folder and the settings variables
// exist before the first one. GoogleTest owns and deletes the object.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new luttest::FolderCleanup);
  return RUN_ALL_TESTS();
}
