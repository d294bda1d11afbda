/*
 * Times full-frame CPU renders against memcpy and OpenColorIO, and a small graded render with and
 * without a notification before it. Each benchmark registers frames, and where needed a grading,
 * with a provider under the names its expression uses, then renders into an output frame made
 * beforehand. The ratio counters divide the reference's time by the engine's, so above 1 the
 * engine is faster; they come from extra runs after the benchmark loop. The provider is given raw
 * pointers, so a grading is unregistered before it is deleted.
 */
#include <OpenColorIO/OpenColorIO.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "tinctor/compositing/MvCPUCompositingEngine.h"
#include "tinctor/composition/MvCompDataProvider.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/shaderops/shader_executor.h"
#include "tinctor/shaderops/shader_variable_scope.h"

namespace OCIO = OCIO_NAMESPACE;
using Tinctor::CMvComplexFrameBuffer;
using Tinctor::CMvCPUCompositingEngine;

namespace {

constexpr u32 kW = 4096, kH = 2160;

// Fills red with a left-to-right ramp, green with a top-to-bottom ramp, blue with the seed and
// alpha with 0.5 + 0.5 * seed. Outputs are made here as well, so their rows have been written once
// before anything is timed.
std::unique_ptr<CMvComplexFrameBuffer> Frame(u32 w, u32 h, float seed) {
  SFrameBufferFormat f(kFrameTypeRGBA, kPrecision32Float, kChannelOrderRGB, false, false);
  f.AlignLineStride(w);
  std::unique_ptr<CMvComplexFrameBuffer> b(CMvComplexFrameBuffer::Create(w, h, f));
  std::vector<float> row(size_t(w) * 4);
  for (u32 y = 0; y < h; ++y) {
    for (u32 x = 0; x < w; ++x) {
      row[x * 4] = float(x) / w;
      row[x * 4 + 1] = float(y) / h;
      row[x * 4 + 2] = seed;
      row[x * 4 + 3] = 0.5f + 0.5f * seed;
    }
    b->WriteSpanFloat(y, 0, w, row.data(), true);
  }
  return b;
}

// The layer's values as its script leaves them, for a run of the pass alone.
class CLayerValues : public Tinctor::CMvShaderVariableScope {
 public:
  // The order of the tests matters: exact names come before the prefixes that would also match
  // them. "matrixG.y" returns 1.0 from the diagonal test, while "matrixG.x" falls through to the
  // "matrix" prefix and gets 0.0. A name that matches nothing, such as "InputCurve", gets the
  // caller's fallback.
  double GetVariable(const CMvString& name, double fallback) const override {
    const char* n = name.GetText();
    if (!std::strcmp(n, "Exposure.x")) return 1.5;
    if (!std::strncmp(n, "Exposure.", 9)) return 1.0;
    if (!std::strcmp(n, "matrixR.x") || !std::strcmp(n, "matrixG.y") || !std::strcmp(n, "matrixB.z")) return 1.0;
    if (!std::strcmp(n, "matrixR.y")) return 0.1;
    if (!std::strncmp(n, "matrix", 6) || !std::strncmp(n, "BlackLevel.", 11)) return 0.0;
    return fallback;
  }
};

// Returns the mean over `reps`, not the best run, so `reps` must be positive and one slow run
// shifts the result.
double Seconds(const std::function<void()>& f, int reps) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
}

// Both sizes and the rectangle cover the same w x h area, so the render involves no scaling or
// cropping.
bool Render(CMvCPUCompositingEngine& e, const char* expr, IMvCompDataProvider* p, CMvFrameBuffer* out, u32 w, u32 h) {
  const SMvRenderSize s{w, h};
  const SMvRenderRect r{0, 0, i32(w), i32(h)};
  return e.Render(CMvString(expr), p, s, s, r, out, nullptr, nullptr, false, 0, false, 1.0, 2);
}

void BM_OverAgainstMemcpy(benchmark::State& state) {
  CMvCPUCompositingEngine engine;
  CMvSimpleCompDataProvider provider;
  // Seeds 0.25 and 0.75 give alphas of 0.625 and 0.875, so neither input is fully opaque or fully
  // transparent.
  auto A = Frame(kW, kH, 0.25f), B = Frame(kW, kH, 0.75f), out = Frame(kW, kH, 0.0f);
  provider.RegisterFrame(CMvString("A"), A.get(), nullptr);
  provider.RegisterFrame(CMvString("B"), B.get(), nullptr);
  // Taken from the stride so that any row padding is copied too; without padding it is 4096 * 16 *
  // 2160 = 141,557,760 bytes.
  const size_t bytes = size_t(A->GetLineStride()) * kH;
  std::vector<u8> dst(bytes);
  for (auto _ : state) {
    if (!Render(engine, "A|B|*over 1", &provider, out.get(), kW, kH)) state.SkipWithError("render failed");
    benchmark::ClobberMemory();
  }
  // The loop has already rendered this expression, so first-render costs stay out of this mean.
  const double ours = Seconds([&] { Render(engine, "A|B|*over 1", &provider, out.get(), kW, kH); }, 3);
  const double ref = Seconds(
      [&] {
        std::memcpy(dst.data(), A->GetConstData(), bytes);
        benchmark::DoNotOptimize(dst.data());
      },
      3);
  state.counters["ratio_to_memcpy"] = ref / ours;  // 1 = as fast as memcpy
}
BENCHMARK(BM_OverAgainstMemcpy)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ColorSpaceGradingAgainstOCIO(benchmark::State& state) {
  CMvCPUCompositingEngine engine;
  CMvSimpleCompDataProvider provider;
  auto frame = Frame(kW, kH, 0.5f), out = Frame(kW, kH, 0.0f);
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  auto* grading = new Tinctor::CMvGradingParamStorage();
  // The layer is handed to the grading and not deleted here; only the grading is, at the end.
  auto* layer = new Tinctor::CMvShaderParamStorage();
  layer->SetName(CMvString("MORVEK.ColorSpace"));
  layer->SetParameter(CMvString("InputCurve"), 3.0, CMvString("0"));
  layer->SetParameter(CMvString("Exposure.x"), 1.5, CMvString("1"));
  layer->SetParameter(CMvString("matrixR.y"), 0.1, CMvString("0"));
  grading->AddShader(layer);
  provider.RegisterGrading(CMvString("*grading1"), grading);
  for (auto _ : state) {
    if (!Render(engine, "frame|*grading1", &provider, out.get(), kW, kH)) state.SkipWithError("render failed");
  }
  const double ours = Seconds([&] { Render(engine, "frame|*grading1", &provider, out.get(), kW, kH); }, 3);
  auto group = OCIO::GroupTransform::Create();
  const double lin[3] = {0.18, 0.18, 0.18};
  auto log = OCIO::LogCameraTransform::Create(lin);
  group->appendTransform(log);
  auto m = OCIO::MatrixTransform::Create();
  // Row-major, with the red exposure folded into the matrix: red out = 1.5 * R + 0.1 * G, so R =
  // 0.4 and G = 0.5 give 0.65. Keep it in step with the layer's parameters above.
  const double mat[16] = {1.5, 0.1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  m->setMatrix(mat);
  group->appendTransform(m);
  auto config = OCIO::Config::CreateRaw();
  auto cpu = config->getProcessor(group)->getDefaultCPUProcessor();
  std::vector<float> pixels(size_t(kW) * kH * 4);
  // Every timed apply starts from the frame's pixels: applied in place again,
  // the group would run on its own negative output, which takes only the
  // linear segment and is about three times as fast.
  auto applySeconds = [&](const OCIO::ConstCPUProcessorRcPtr& p) {
    double total = 0;
    for (int rep = 0; rep < 3; ++rep) {
      // `pixels` has tightly packed rows of kW * 4 floats, the layout PackedImageDesc assumes when
      // given no strides.
      for (u32 y = 0; y < kH; ++y) frame->ReadSpanFloat(y, 0, kW, pixels.data() + size_t(y) * kW * 4);
      // A single repetition per call keeps the refill outside the clock.
      total += Seconds(
          [&] {
            OCIO::PackedImageDesc desc(pixels.data(), kW, kH, 4);
            p->apply(desc);
          },
          1);
    }
    return total / 3;
  };
  const double ref = applySeconds(cpu);
  state.counters["ratio_to_ocio"] = ref / ours;  // >= 1: at least as fast
  // That group encodes (linear to log, base 2) where the layer decodes LogC3;
  // the group decoding LogC3 (EI 800) before the same matrix does the layer's
  // work.
  auto decode = OCIO::GroupTransform::Create();
  const double brk[3] = {0.010591, 0.010591, 0.010591};
  auto logc3 = OCIO::LogCameraTransform::Create(brk);
  const double ls[3] = {0.247190, 0.247190, 0.247190}, lo[3] = {0.385537, 0.385537, 0.385537};
  const double ns[3] = {5.555556, 5.555556, 5.555556}, no[3] = {0.052272, 0.052272, 0.052272};
  logc3->setBase(10), logc3->setLogSideSlopeValue(ls), logc3->setLogSideOffsetValue(lo);
  logc3->setLinSideSlopeValue(ns), logc3->setLinSideOffsetValue(no);
  // The slopes and offsets describe linear to log: 0.247190 * log10(5.555556 * x + 0.052272) +
  // 0.385537, which takes 0.18 to about 0.391. The inverse direction turns 0.391 back into 0.18,
  // which is the decoding wanted here.
  logc3->setDirection(OCIO::TRANSFORM_DIR_INVERSE);
  decode->appendTransform(logc3);
  decode->appendTransform(m);
  state.counters["ratio_to_ocio_logc3"] = applySeconds(config->getProcessor(decode)->getDefaultCPUProcessor()) / ours;
  // The layer's pass run by an executor of its own from the frame into a
  // second buffer: the render's time beyond it is the engine's share.
  Tinctor::CMvCPUShaderExecutor executor;
  // These values must agree with the parameters set on the layer above (exposure 1.5 on red,
  // matrixR.y 0.1), or the pass and the render would do different work.
  CLayerValues values;
  auto passOut = Frame(kW, kH, 0.0f);
  const CMvString pass("MORVEK.ColorSpace");
  std::uint8_t flags[8] = {0, 1, 0, 0, 0, 0, 0, 1};  // matrix, exposure
  auto runPass = [&] { executor.Run(passOut.get(), frame.get(), &pass, 1, &values, false, 1.0f, nullptr, 0, 0, flags, 3); };
  // One untimed run first, so the executor's first-call costs do not count in `alone`.
  runPass();
  const double alone = Seconds(runPass, 3);
  state.counters["render_ms"] = ours * 1e3;
  state.counters["pass_ms"] = alone * 1e3;
  // The difference of two separately measured means, so noise can push it below zero when the
  // engine's share is small.
  state.counters["besides_pass_ms"] = (ours - alone) * 1e3;
  // The provider lives until the function returns, so its entry is set to null before the grading
  // goes away.
  provider.RegisterGrading(CMvString("*grading1"), nullptr);
  delete grading;
}
BENCHMARK(BM_ColorSpaceGradingAgainstOCIO)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SmallRenderFirst(benchmark::State& state) {
  CMvSimpleCompDataProvider provider;
  // 64 x 32 is 2,048 pixels, 1/4320 of the large frame, so the fixed cost per render weighs far
  // more than the pixel work.
  auto frame = Frame(64, 32, 0.5f), out = Frame(64, 32, 0.0f);
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  auto* grading = new Tinctor::CMvGradingParamStorage();
  auto* layer = new Tinctor::CMvShaderParamStorage();
  layer->SetName(CMvString("MORVEK.ColorSpace"));
  grading->AddShader(layer);
  provider.RegisterGrading(CMvString("*grading1"), grading);
  const bool cached = state.range(0) != 0;
  CMvCPUCompositingEngine engine;
  for (auto _ : state) {
    // With argument 0 each render follows a notification for the grading, whose own cost is timed
    // too; with argument 1 the renders simply repeat.
    if (!cached) GradingNotifications.NotifyThird(grading);
    Render(engine, "frame|*grading1", &provider, out.get(), 64, 32);
  }
  provider.RegisterGrading(CMvString("*grading1"), nullptr);
  delete grading;
}
BENCHMARK(BM_SmallRenderFirst)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
