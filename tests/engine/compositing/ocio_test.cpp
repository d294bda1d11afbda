// Renders against OpenColorIO 2.1 processors on the same pixels.
#include <OpenColorIO/OpenColorIO.h>

#include <cmath>
#include <random>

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
  ASSERT_GE(CMvColorCurveManager::GetInstance().GetCount(), 4u);
  const double cut = 0.010591, a = 5.555556, b = 0.052272, c = 0.247190, d = 0.385537;
  const double E[3] = {1.5, 0.8, 1.2}, BL[3] = {0.01, -0.02, 0.03};
  const double M[3][3] = {{0.9, 0.1, 0.0}, {0.05, 0.9, 0.05}, {0.0, 0.2, 0.8}};
  const u32 w = 23, h = 7;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> dist(0.1496582f, 1.0f);
  std::vector<float> px(size_t(w) * h * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = i % 4 == 3 ? 1.0f : dist(rng);
  std::unique_ptr<CMvComplexFrameBuffer> frame(CMvComplexFrameBuffer::Create(w, h, FloatRGBA(w)));
  for (u32 y = 0; y < h; ++y) frame->WriteSpanFloat(y, 0, w, &px[size_t(y) * w * 4], true);

  auto group = OCIO::GroupTransform::Create();
  const double brk[3] = {cut, cut, cut};
  auto log = OCIO::LogCameraTransform::Create(brk);
  const double ls[3] = {c, c, c}, lo[3] = {d, d, d}, ns[3] = {a, a, a}, no[3] = {b, b, b};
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
  const double eo[4] = {BL[0] * E[0], BL[1] * E[1], BL[2] * E[2], 0};
  expo->setMatrix(em), expo->setOffset(eo);
  group->appendTransform(expo);
  auto mat = OCIO::MatrixTransform::Create();
  const double mm[16] = {M[0][0], M[0][1], M[0][2], 0, M[1][0], M[1][1], M[1][2], 0,
                         M[2][0], M[2][1], M[2][2], 0, 0,       0,       0,       1};
  mat->setMatrix(mm);
  group->appendTransform(mat);
  std::vector<float> want = px;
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
    for (int j = 0; j < 3; ++j) layer->SetParameter(CMvString(rows[i]) + comp[j], M[i][j], CMvString("0"));
  }
  g->AddLayer(layer);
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
        double bound = 2e-6;
        for (int k = 0; k < 3; ++k) {
          const double linear = (std::pow(10.0, (v[k] - d) / c) - b) / a;
          bound += 7e-4 * std::fabs(M[ch][k]) * E[k] * std::fabs(linear);
        }
        ASSERT_NEAR(p[ch], q[ch], bound) << x << "," << y << " ch " << ch;
      }
    }
  provider.RegisterGrading(CMvString("*grading4"), nullptr);
  delete g;
}

}  // namespace
