// Passes with compiled kernels: under a built-in set the run takes the
// compiled form, under the same set with one entry swapped for an equal one
// it takes the op-table kernel, and the two agree bit for bit. Images of
// several sizes (edges, interior rows and blocks, a ragged last block),
// values past [0, 1] and of both signs.
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>

#include "pass_reference.h"
#include "tinctor/frame/MvLogCEncoding.h"
#include "tinctor/shaderops/shader_passes.h"

namespace pass_test {
namespace {

struct SCompiledCase {
  const char* name;
  const char* pass;
  std::function<void(Variables&)> vars;
  std::vector<std::uint8_t> flags;  // empty: none
  std::int32_t mode;
  double lo, hi;  // source values
  bool specials = false;  // some channels NaN, infinite, +-0 or denormal
  std::function<void(CMvCPUShaderExecutor&)> bind = nullptr;  // textures besides the source
};

// The camera log passes' variables as the LogC encoding declares them.
std::function<void(Variables&)> LogCVariables(double ei, bool rgba, bool preGained) {
  return [=](Variables& v) {
    SLogCParameters p;
    p.Reset();
    p.ComputeFromExposureIndex(ei);
    const std::pair<const char*, double> fields[] = {
        {"cutPointParam", p.cutPointParam},   {"blackSignalParam", p.blackSignalParam},
        {"blackOffset", p.blackOffset},       {"linSlope", p.linSlope},
        {"linOffset", p.linOffset},           {"encodingGain", p.encodingGain},
        {"encodingOffset", p.encodingOffset}, {"maxValue", p.maxValue},
        {"graySignalRcp", p.graySignalRcp},   {"maxValueM08", p.maxValueM08},
        {"negMaxValueM08", p.negMaxValueM08}, {"maxValueM08Rcp", p.maxValueM08Rcp},
        {"maxValueGT1", p.maxValueGT1},       {"dSqr", p.dSqr}};
    for (const auto& [n, x] : fields)
      for (const char* c : {".x", ".y", ".z", ".w"})
        if (rgba || c[1] != 'w') v.Set(std::string(n) + c, x);
    if (!rgba) {
      double m[9];
      GetWideGamutMatrix(m, 5600);
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) v.Set("wgMatrixR" + std::to_string(r) + "." + "xyz"[k], m[3 * r + k]);
      for (const char* c : {".x", ".y", ".z"}) v.Set(std::string("invPrescale") + c, preGained ? 0.05 : 1.0);
    }
  };
}

// The HQ debayer's second passes and the camera log passes.
void AddDebayerAndLogCCases(std::vector<SCompiledCase>& cases) {
  const SCompiledCase rows[] = {
      // The second debayer passes over a first pass's (s, G, x code, y code).
      {"HQDeBayerBR", "HQDeBayerBR", nullptr, {}, 0, -0.5, 1.5},
      {"HQDeBayerRB", "HQDeBayerRB", nullptr, {}, 0, -0.5, 1.5},
      // Camera log: the toe and cut, and up past the shoulder (a pre-gained
      // source is scaled by 1/20 first).
      {"LogC RGB EI 400", "AlexaLogC.RGB", LogCVariables(400, false, false), {}, 0, -0.05, 0.2},
      {"LogC RGB EI 400 wide", "AlexaLogC.RGB", LogCVariables(400, false, false), {}, 0, -1, 150},
      {"LogC RGB EI 800 wide", "AlexaLogC.RGB", LogCVariables(800, false, false), {}, 0, -1, 300},
      {"LogC RGB EI 3200 wide", "AlexaLogC.RGB", LogCVariables(3200, false, false), {}, 0, -1, 1000},
      {"LogC RGB EI 3200 below the shoulder", "AlexaLogC.RGB", LogCVariables(3200, false, false), {}, 0, -0.05, 0.2},
      {"LogC RGB EI 3200 about the shoulder", "AlexaLogC.RGB", LogCVariables(3200, false, false), {}, 0, -1, 30},
      {"LogC RGB EI 400 pre-gained", "AlexaLogC.RGB", LogCVariables(400, false, true), {}, 0, -20, 3000},
      {"LogC RGB EI 800 pre-gained", "AlexaLogC.RGB", LogCVariables(800, false, true), {}, 0, -1, 4},
      {"LogC RGB EI 3200 pre-gained", "AlexaLogC.RGB", LogCVariables(3200, false, true), {}, 0, -20, 20000},
      {"LogC RGBA EI 400", "AlexaLogC.RGBA", LogCVariables(400, true, false), {}, 0, -1, 150},
      {"LogC RGBA EI 800", "AlexaLogC.RGBA", LogCVariables(800, true, false), {}, 0, -0.05, 0.2},
      {"LogC RGBA EI 800 pre-gained", "AlexaLogC.RGBA", LogCVariables(800, true, true), {}, 0, -1, 300},
      {"LogC RGBA EI 3200", "AlexaLogC.RGBA", LogCVariables(3200, true, false), {}, 0, -1, 1000},
      {"LogC RGBA EI 3200 about the shoulder", "AlexaLogC.RGBA", LogCVariables(3200, true, false), {}, 0, -0.05, 30},
  };
  cases.insert(cases.end(), std::begin(rows), std::end(rows));
}

// "ColorSpace", and "MORVEK.ColorSpace" for every curve with and without
// exposure and matrix, on values across each curve's cut (kind 3 near
// 0.1497) and of both signs (kind 8's power of non-positive bases).
void AddColorSpaceCases(std::vector<SCompiledCase>& cases) {
  const auto matrix = [](Variables& v) {
    v.Set4("RCoeffs", 0.8, 0.15, 0.05, 0.01), v.Set4("GCoeffs", -0.1, 1.1, 0, -0.02);
    v.Set4("BCoeffs", 0.05, -0.2, 1.15, 0.03);
  };
  cases.push_back({"ColorSpace", "ColorSpace", matrix, {}, 0, -0.5, 1.5});
  cases.push_back({"ColorSpace specials", "ColorSpace", matrix, {}, 0, -2, 2, true});
  const auto morvek = [](Variables& v) {
    v.Set4("Exposure", 1.7, 0.6, 1.1, 1), v.Set4("BlackLevel", -0.01, 0.02, 0.005, 0);
    v.Set4("matrixR", 0.8, 0.15, 0.05, 0.01), v.Set4("matrixG", -0.1, 1.1, 0, 0.02);
    v.Set4("matrixB", 0.05, -0.2, 1.15, -0.03);
  };
  static const char* const kNames[10] = {"MORVEK.ColorSpace kind 0", "kind 1", "kind 2", "kind 3", "kind 4",
                                         "kind 5",  "kind 6", "kind 7", "kind 8", "kind 9 (decodes as 8)"};
  for (int kind = 0; kind <= 9; ++kind)
    for (int f = 0; f < 4; ++f) {
      std::vector<std::uint8_t> flags(8, 0);
      flags[1] = f & 1;  // matrix
      flags[7] = f >> 1;  // exposure
      const char* name = kNames[kind];
      cases.push_back({name, "MORVEK.ColorSpace", morvek, flags, kind, kind == 8 ? -1.0 : -0.3, 1.3});
      cases.push_back({name, "MORVEK.ColorSpace", morvek, flags, kind, -0.3, 1.3, true});
    }
  // The LUT stages (1-D, 1-D into 3-D, 3-D; input, output, both) around a
  // curve, the exposure and the matrix.
  const auto luts = [morvek](Variables& v) {
    morvek(v);
    for (const char* n : {"__scale3", "__scale6"}) v.Set4(n, 0.9, 0.8, 0.85, 1);
    for (const char* n : {"__offset3", "__offset6"}) v.Set4(n, 0.05, 0.1, 0.02, 0);
  };
  const auto bindLuts = [](CMvCPUShaderExecutor& ex) {
    constexpr std::uint32_t n1 = 16, n3 = 5;
    static const std::vector<float> lut1 = [] {
      std::vector<float> t(4 * n1);
      for (std::uint32_t i = 0; i < t.size(); ++i) t[i] = std::sqrt(float(i / 4) / (n1 - 1)) * (1.0f + 0.1f * (i % 4));
      return t;
    }();
    static const std::vector<float> cube = [] {
      std::vector<float> t(4 * n3 * n3 * n3);
      for (std::uint32_t i = 0; i < t.size(); ++i) t[i] = float((i * 37) % 101) / 100.0f;
      return t;
    }();
    for (std::uint32_t u : {3u, 6u}) EXPECT_TRUE(ex.BindTexture(u, n1, 1, 1, kShaderTexture1D, 4, lut1.data(), false));
    for (std::uint32_t u : {4u, 7u}) EXPECT_TRUE(ex.BindTexture(u, n3, n3, n3, kShaderTexture3D, 4, cube.data(), false));
  };
  const std::vector<std::uint8_t> lutFlags[] = {
      {0, 1, 0, 0, 1, 0, 0, 1}, {0, 1, 0, 0, 1, 1, 1, 1}, {0, 1, 0, 0, 1, 1, 0, 1}, {1, 1, 0, 0, 0, 0, 0, 1},
      {1, 1, 1, 1, 0, 0, 0, 1}, {1, 1, 1, 0, 0, 0, 0, 1}, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 1, 1, 0, 0}};
  for (const auto& f : lutFlags)
    for (int kind : {0, 3, 8})
      cases.push_back({"MORVEK.ColorSpace with LUTs", "MORVEK.ColorSpace", luts, f, kind, -0.2, 1.2, false, bindLuts});
  // 3-D and pre-LUT flags without their LUT change nothing.
  cases.push_back({"MORVEK.ColorSpace, flags but no LUT", "MORVEK.ColorSpace", morvek, {0, 1, 1, 1, 0, 1, 1, 1}, 3,
                   0, 1});
}

std::vector<SCompiledCase> Cases() {
  std::vector<SCompiledCase> cases;
  AddColorSpaceCases(cases);
  AddDebayerAndLogCCases(cases);
  // Further passes add their rows here.
  return cases;
}

void Fill(Image& im, std::mt19937& g, double lo, double hi, bool specials) {
  std::uniform_real_distribution<double> u(lo, hi);
  static const float kSpecial[] = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                   0.0f, -0.0f, 1e-40f, -1e-40f, 1e30f, -1e30f};
  std::uniform_int_distribution<std::size_t> pick(0, 3 * std::size(kSpecial));
  for (std::uint32_t y = 0; y < im.height; ++y)
    for (std::uint32_t x = 0; x < im.width; ++x)
      for (int c = 0; c < 4; ++c) {
        const std::size_t k = specials ? pick(g) : std::size(kSpecial);
        im.At(x, y)[c] = k < std::size(kSpecial) ? kSpecial[k] : static_cast<float>(u(g));
      }
}

std::vector<float> RunOnce(const SCompiledCase& c, Image& src, const InjectedSet& set, bool tableKernels) {
  CMvCPUShaderExecutor ex;
  EXPECT_TRUE(Inject(ex, set));
  if (tableKernels) UseOpTableKernelsForTesting(ex);
  if (c.bind) c.bind(ex);
  Variables v;
  if (c.vars) c.vars(v);
  std::vector<std::uint8_t> flags = c.flags;
  flags.resize(8);
  Image dst(src.width, src.height, ((src.width * 4 + 31) / 32) * 32, true);
  CMvString n(c.pass);
  EXPECT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0,
                     c.flags.empty() ? nullptr : flags.data(), c.mode));
  std::vector<float> out;
  for (std::uint32_t y = 0; y < src.height; ++y)
    for (std::uint32_t x = 0; x < src.width; ++x) out.insert(out.end(), dst.At(x, y), dst.At(x, y) + 4);
  return out;
}

TEST(CompiledKernels, BuiltInSetsAreRecognisedAndASwappedEntryIsNot) {
  for (const InjectedSet& set : InjectedSets()) {
    CMvCPUShaderExecutor ex;
    if (!Inject(ex, set)) continue;
    const std::string n = set.name;
    const EShaderOpLevel want = n == "SSE4.1" ? EShaderOpLevel::Sse41
                                : n == "AVX2+FMA3" ? EShaderOpLevel::Avx2
                                                   : EShaderOpLevel::None;
    EXPECT_EQ(MatchShaderOpLevel(ex.opTable), want) << n;
    UseOpTableKernelsForTesting(ex);
    EXPECT_EQ(MatchShaderOpLevel(ex.opTable), EShaderOpLevel::None) << n;
  }
}

TEST(CompiledKernels, AgreeBitForBitWithTheOpTableKernels) {
  std::mt19937 g(7);
  for (const SCompiledCase& c : Cases()) {
    ASSERT_NE(FindShaderPass(CMvString(c.pass)), nullptr) << c.pass;
    EXPECT_NE(FindShaderPass(CMvString(c.pass))->compiled, nullptr) << c.pass;
    for (const auto& [w, h] : {std::pair{16u, 16u}, {24u, 10u}, {40u, 24u}, {53u, 19u}}) {
      Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
      Fill(src, g, c.lo, c.hi, c.specials);
      for (const InjectedSet& set : InjectedSets()) {
        if (set.portable) continue;
        {
          CMvCPUShaderExecutor probe;
          if (!Inject(probe, set) || MatchShaderOpLevel(probe.opTable) == EShaderOpLevel::None) continue;
        }
        SCOPED_TRACE(testing::Message() << c.name << " on " << set.name << ", " << w << "x" << h);
        const std::vector<float> compiled = RunOnce(c, src, set, false);
        const std::vector<float> table = RunOnce(c, src, set, true);
        ASSERT_EQ(compiled.size(), table.size());
        for (std::size_t i = 0; i < compiled.size(); ++i) {
          // Where two NaNs meet in an add or multiply, which one survives
          // follows the operand order the compiler picked: any NaN then.
          if (c.specials && std::isnan(compiled[i]) && std::isnan(table[i])) continue;
          ASSERT_EQ(std::memcmp(&compiled[i], &table[i], 4), 0)
              << "pixel " << i / 4 % w << "," << i / 4 / w << " ch " << i % 4 << ": " << compiled[i] << " vs " << table[i];
        }
      }
    }
  }
}

}  // namespace
}  // namespace pass_test
