// Renders against OpenColorIO 2.1 processors on the same pixels.
#include <OpenColorIO/OpenColorIO.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "fixture.h"
#include "tinctor/script/MvColorCurveManager.h"

using namespace compositing_test;
namespace OCIO = OCIO_NAMESPACE;

namespace {

// A "MORVEK.ColorSpace" layer with the LogC3 input curve (kind 3), exposure,
// black level and a matrix, against the inverse LogCameraTransform of the
// published LogC3 values followed by MatrixTransforms. The curve's constant
// sits 3.2e-5 above the published -b / a (the executor's pass tests show
// it), so the group adds that first. Bound: the power's 7e-4 relative error
// of each linear value carried through exposure and matrix, plus 2e-6.
TEST(CompositingOpenColorIO, ColorSpaceLayerAgainstLogCameraAndMatrices) {
  // The layer picks input curve 3 and indices start at zero, so at least four curves must be
  // registered before a render means anything.
  ASSERT_GE(CMvColorCurveManager::GetInstance().GetCount(), 4u);
  const double cut = 0.010591, a = 5.555556, b = 0.052272, c = 0.247190, d = 0.385537;
  const double E[3] = {1.5, 0.8, 1.2}, BL[3] = {0.01, -0.02, 0.03};
  const double M[3][3] = {{0.9, 0.1, 0.0}, {0.05, 0.9, 0.05}, {0.0, 0.2, 0.8}};
  const u32 w = 23, h = 7;
  std::mt19937 rng(3);
  // The lower bound is the log value at the cut: 5.555556 * 0.010591 + 0.052272 is about 0.111111,
  // its log10 is about -0.95424, and 0.247190 * -0.95424 + 0.385537 is about 0.14966. Every sample
  // therefore lies on the logarithmic part of the curve, the only part the bound further down can
  // invert.
  std::uniform_real_distribution<float> dist(0.1496582f, 1.0f);
  std::vector<float> px(size_t(w) * h * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = i % 4 == 3 ? 1.0f : dist(rng);
  std::unique_ptr<CMvComplexFrameBuffer> frame(CMvComplexFrameBuffer::Create(w, h, FloatRGBA(w)));
  for (u32 y = 0; y < h; ++y) frame->WriteSpanFloat(y, 0, w, &px[size_t(y) * w * 4], true);

  auto group = OCIO::GroupTransform::Create();
  const double brk[3] = {cut, cut, cut};
  auto log = OCIO::LogCameraTransform::Create(brk);
  const double ls[3] = {c, c, c}, lo[3] = {d, d, d}, ns[3] = {a, a, a}, no[3] = {b, b, b};
  // Forward, the transform computes c * log10(a * x + b) + d; the inverse direction set below
  // turns a pixel v into (10^((v - d) / c) - b) / a. For v = 0.385537 the power is 1, so the
  // linear value is 0.947728 / 5.555556, about 0.17059.
  log->setBase(10), log->setLogSideSlopeValue(ls), log->setLogSideOffsetValue(lo);
  log->setLinSideSlopeValue(ns), log->setLinSideOffsetValue(no);
  log->setDirection(OCIO::TRANSFORM_DIR_INVERSE);
  group->appendTransform(log);
  const double curveOffset = -0.00937677 + b / a;
  auto shift = OCIO::MatrixTransform::Create();
  const double so[4] = {curveOffset, curveOffset, curveOffset, 0};
  shift->setOffset(so);
  group->appendTransform(shift);
  auto expo = OCIO::MatrixTransform::Create();
  const double em[16] = {E[0], 0, 0, 0, 0, E[1], 0, 0, 0, 0, E[2], 0, 0, 0, 0, 1};
  // A MatrixTransform adds its offset after multiplying, while the layer adds the black level
  // before the exposure. (v + BL) * E is therefore expanded to v * E + BL * E; red gets the offset
  // 0.01 * 1.5 = 0.015.
  const double eo[4] = {BL[0] * E[0], BL[1] * E[1], BL[2] * E[2], 0};
  expo->setMatrix(em), expo->setOffset(eo);
  group->appendTransform(expo);
  auto mat = OCIO::MatrixTransform::Create();
  // Row-major, with the 3x3 matrix in the upper left and an identity row and column for alpha. It
  // has to be appended last, since a group runs its transforms in the order they were added and
  // the matrix mixes channels that are already exposed.
  const double mm[16] = {M[0][0], M[0][1], M[0][2], 0, M[1][0], M[1][1], M[1][2], 0,
                         M[2][0], M[2][1], M[2][2], 0, 0,       0,       0,       1};
  mat->setMatrix(mm);
  group->appendTransform(mat);
  // OCIO converts this copy in place; px must stay as it was because the error bound is worked out
  // from the input pixels.
  std::vector<float> want = px;
  // Without optimization OCIO neither merges the transforms nor swaps in its fast log and power
  // approximations, whose error would add to the one being bounded.
  auto cpu = OCIO::Config::CreateRaw()->getProcessor(group)->getOptimizedCPUProcessor(OCIO::OPTIMIZATION_NONE);
  OCIO::PackedImageDesc desc(want.data(), w, h, 4);
  cpu->apply(desc);

  CMvCPUCompositingEngine engine;
  CMvSimpleCompDataProvider provider;
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  auto* g = new CMvGradingParamStorage();
  auto* layer = new CMvShaderParamStorage();
  layer->SetName(CMvString("MORVEK.ColorSpace"));
  layer->SetParameter(CMvString("InputCurve"), 3.0, CMvString("0"));
  const char* comp[3] = {".x", ".y", ".z"};
  const char* rows[3] = {"matrixR", "matrixG", "matrixB"};
  for (int i = 0; i < 3; ++i) {
    layer->SetParameter(CMvString("Exposure") + comp[i], E[i], CMvString("1"));
    layer->SetParameter(CMvString("BlackLevel") + comp[i], BL[i], CMvString("0"));
    // The row name selects the output channel and the suffix the input channel: i = 0, j = 1 sets
    // matrixR.y to 0.1, the share of green in red.
    for (int j = 0; j < 3; ++j) layer->SetParameter(CMvString(rows[i]) + comp[j], M[i][j], CMvString("0"));
  }
  g->AddShader(layer);
  provider.RegisterGrading(CMvString("*grading4"), g);
  auto out = Ramp(w, h);
  ASSERT_TRUE(RenderInto(engine, "frame|*grading4", &provider, out.get(), w, h)) << engine.GetLastError();
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) {
      float p[4];
      out->GetPixelFloat(x, y, p);
      const float* q = &want[(size_t(y) * w + x) * 4];
      const float* v = &px[(size_t(y) * w + x) * 4];
      for (int ch = 0; ch < 3; ++ch) {
        // Errors of the three linear inputs may add up, hence the absolute values. With all
        // channels at 0.385537, red weighs its inputs 0.9 * 1.5 + 0.1 * 0.8 = 1.43, which gives
        // 2e-6 + 7e-4 * 1.43 * 0.17059, about 1.73e-4.
        double bound = 2e-6;
        for (int k = 0; k < 3; ++k) {
          const double linear = (std::pow(10.0, (v[k] - d) / c) - b) / a;
          bound += 7e-4 * std::fabs(M[ch][k]) * E[k] * std::fabs(linear);
        }
        ASSERT_NEAR(p[ch], q[ch], bound) << x << "," << y << " ch " << ch;
      }
    }
  // The provider lives until the end of the scope, so its entry is set to null before the grading
  // it points to is deleted.
  provider.RegisterGrading(CMvString("*grading4"), nullptr);
  delete g;
}

}  // namespace

namespace {

// A 33^3 bake (order 0, red fastest) written as .cube and applied by
// FileTransform (INTERP_LINEAR) against Render of the same grading. The
// grading is affine (exposure, black level, matrix), which trilinear
// interpolation reproduces: float rounding only.
TEST(CompositingOpenColorIO, BakedGradingThroughFileTransformMatchesTheRender) {
  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char folder[] = "/tmp/compositing_bake_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/baked.cube";
  auto* g = new CMvGradingParamStorage();
  auto* layer = new CMvShaderParamStorage();
  layer->SetName(CMvString("MORVEK.ColorSpace"));
  layer->SetParameter(CMvString("Exposure.x"), 1.25, CMvString("1"));
  layer->SetParameter(CMvString("Exposure.z"), 0.75, CMvString("1"));
  layer->SetParameter(CMvString("BlackLevel.y"), 0.02, CMvString("0"));
  layer->SetParameter(CMvString("matrixR.y"), 0.2, CMvString("0"));
  layer->SetParameter(CMvString("matrixB.x"), -0.1, CMvString("0"));
  g->AddShader(layer);
  CMvCPUCompositingEngine engine;
  const u32 n = 33;
  float* lattice = engine.BakeGrading(*g, true, n, nullptr, 0, CMvString(), nullptr);
  ASSERT_NE(lattice, nullptr) << engine.GetLastError();
  {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "LUT_3D_SIZE %u\n", n);
    // The lattice is already in the order a .cube file expects, so it is written straight through:
    // entry 33 is red 0, green 1, blue 0. Nine significant digits bring each float back exactly
    // when the text is parsed, so the file adds no error of its own.
    for (u32 i = 0; i < n * n * n; ++i)
      std::fprintf(f, "%.9g %.9g %.9g\n", lattice[i * 3], lattice[i * 3 + 1], lattice[i * 3 + 2]);
    std::fclose(f);
  }
  delete[] lattice;

  const u32 w = 31, h = 5;
  std::mt19937 rng(5);
  // Samples stay inside the cube's 0 to 1 domain; beyond it the lookup would clamp while the
  // affine grading keeps going.
  std::uniform_real_distribution<float> dist(0.0f, 1.0f);
  std::vector<float> px(size_t(w) * h * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = i % 4 == 3 ? 1.0f : dist(rng);
  std::unique_ptr<CMvComplexFrameBuffer> frame(CMvComplexFrameBuffer::Create(w, h, FloatRGBA(w)));
  for (u32 y = 0; y < h; ++y) frame->WriteSpanFloat(y, 0, w, &px[size_t(y) * w * 4], true);
  CMvSimpleCompDataProvider provider;
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  provider.RegisterGrading(CMvString("*grading5"), g);
  auto out = Ramp(w, h);
  ASSERT_TRUE(RenderInto(engine, "frame|*grading5", &provider, out.get(), w, h)) << engine.GetLastError();

  // OCIO caches loaded files by path, so the caches are emptied and the processor cache is turned
  // off to make sure the table just written is the one applied.
  OCIO::ClearAllCaches();
  auto config = OCIO::Config::CreateRaw()->createEditableCopy();
  config->setProcessorCacheFlags(OCIO::PROCESSOR_CACHE_OFF);
  auto file = OCIO::FileTransform::Create();
  file->setSrc(path.c_str());
  file->setInterpolation(OCIO::INTERP_LINEAR);
  std::vector<float> want = px;
  auto cpu = config->getProcessor(file)->getDefaultCPUProcessor();
  OCIO::PackedImageDesc desc(want.data(), w, h, 4);
  cpu->apply(desc);
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) {
      float p[4];
      out->GetPixelFloat(x, y, p);
      // Alpha is left out because a .cube file holds three channels.
      for (int ch = 0; ch < 3; ++ch) ASSERT_NEAR(p[ch], want[(size_t(y) * w + x) * 4 + ch], 2e-6) << x << "," << y;
    }
  provider.RegisterGrading(CMvString("*grading5"), nullptr);
  delete g;
  // rmdir removes only an empty folder, so the file goes first.
  std::remove(path.c_str());
  rmdir(folder);
}

}  // namespace
