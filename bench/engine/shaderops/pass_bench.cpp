// Throughput of executor runs over a 4096x2160 float RGBA frame, one thread
// a side, each against the outside reference it names measured in the same
// run: "Gain" against memcpy of the frame, "ColorSpace" against
// OpenColorIO's MatrixTransform, "ASC-Combined" against its CDLTransform
// (CDL_NO_CLAMP), "MORVEK.ColorSpace" (LogC3 decoding and a matrix) against
// an inverse LogCameraTransform followed by a MatrixTransform; "Grading",
// the HQ debayer pair and the blur (sigma 2, 10, 50) reported alone.
// Arg 0 runs the 128-bit op table (SSE4.1), arg 1 the 256-bit one (AVX2 with
// FMA3). Counters: ratio_vs_<reference> = reference time / our time (above
// 1 we are faster).
#include <benchmark/benchmark.h>
#include <OpenColorIO/OpenColorIO.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/kernels/cpu_features.h"
#include "tinctor/shaderops/gaussian_blur.h"
#include "tinctor/shaderops/shader_executor.h"
#include "tinctor/shaderops/shader_testing.h"
#include "tinctor/shaderops/shader_variable_scope.h"

namespace OCIO = OCIO_NAMESPACE;
using namespace Tinctor;

using namespace shaderops_bench;

namespace {


// Times one pass that takes no flags and no textures. The two frames are static and shared by the
// benchmarks that call this. The executor and its op table, chosen by argument 0, are rebuilt on
// each call before the timer starts.
double RunPass(benchmark::State& st, const char* name, Vars& v) {
  static Frame src, dst;
  CMvCPUShaderExecutor ex;
  FillOpTableForTesting(ex, StateFor(int(st.range(0))));
  CMvString n(name);
  return Seconds([&] { ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0); });
}

// Times only apply, which works in place on a static image. The config and the processor are made
// before the timer, so their set-up cost stays out of the ratio.
double Ocio(const OCIO::ConstTransformRcPtr& t) {
  static std::vector<float> img(std::size_t{kW} * kH * 4, 0.5f);
  auto config = OCIO::Config::CreateRaw();
  auto cpu = config->getProcessor(t)->getDefaultCPUProcessor();
  OCIO::PackedImageDesc desc(img.data(), kW, kH, 4);
  return Seconds([&] { cpu->apply(desc); });
}

void BM_Gain(benchmark::State& st) {
  Vars v;
  v.Set4("gain", 1.1, 0.9, 1.2, 1);
  // Both vectors are written when they are constructed, so the timed memcpy does not pay for
  // mapping their pages.
  static std::vector<float> a(std::size_t{kW} * kH * 4, 0.5f), b(std::size_t{kW} * kH * 4);
  double ours = 0, ref = 0;
  for (auto _ : st) {
    ours += RunPass(st, "Gain", v);
    // The size is in bytes: 35,389,440 floats * 4 = 141,557,760, one whole RGBA frame.
    ref += Seconds([&] { std::memcpy(b.data(), a.data(), a.size() * 4); });
    // Makes the copied data count as used; otherwise the compiler could drop the memcpy.
    benchmark::DoNotOptimize(b.data());
  }
  st.counters["Mpix_per_s"] = double(kW) * kH * st.iterations() / ours / 1e6;
  st.counters["ratio_vs_memcpy"] = ref / ours;
}

void BM_ColorSpace(benchmark::State& st) {
  Vars v;
  // The fourth number of each row is an offset, which OpenColorIO takes separately through
  // setOffset. Red of a 0.5 grey is 0.5 * (0.8 + 0.15 + 0.05) + 0.01 = 0.51. Matrix and offsets
  // must stay equal to mat and off below.
  v.Set4("RCoeffs", 0.8, 0.15, 0.05, 0.01), v.Set4("GCoeffs", -0.1, 1.1, 0, 0), v.Set4("BCoeffs", 0.05, -0.2, 1.15, 0);
  auto m = OCIO::MatrixTransform::Create();
  const double mat[16] = {0.8, 0.15, 0.05, 0, -0.1, 1.1, 0, 0, 0.05, -0.2, 1.15, 0, 0, 0, 0, 1};
  const double off[4] = {0.01, 0, 0, 0};
  m->setMatrix(mat);
  m->setOffset(off);
  double ours = 0, ref = 0;
  for (auto _ : st) ours += RunPass(st, "ColorSpace", v), ref += Ocio(m);
  st.counters["Mpix_per_s"] = double(kW) * kH * st.iterations() / ours / 1e6;
  st.counters["ratio_vs_OCIO_MatrixTransform"] = ref / ours;
}

// Both sides get the same numbers. Red of a 0.5 grey gives 0.5 * 1.1 + 0.01 = 0.56, and 0.56 to
// the power 1.2 is about 0.499 before saturation.
void BM_AscCombined(benchmark::State& st) {
  Vars v;
  v.Set4("slope", 1.1, 0.9, 1.05, 1), v.Set4("offset", 0.01, -0.02, 0, 0), v.Set4("power", 1.2, 0.8, 1.1, 1);
  v.Set4("saturation", 1.1, 1.1, 1.1, 1);
  auto cdl = OCIO::CDLTransform::Create();
  const double slope[3] = {1.1, 0.9, 1.05}, offset[3] = {0.01, -0.02, 0}, power[3] = {1.2, 0.8, 1.1};
  cdl->setSlope(slope), cdl->setOffset(offset), cdl->setPower(power), cdl->setSat(1.1);
  // Keeps OpenColorIO from clamping to 0..1, so the reference does no clamping work that would
  // distort the ratio.
  cdl->setStyle(OCIO::CDL_NO_CLAMP);
  double ours = 0, ref = 0;
  for (auto _ : st) ours += RunPass(st, "ASC-Combined", v), ref += Ocio(cdl);
  st.counters["Mpix_per_s"] = double(kW) * kH * st.iterations() / ours / 1e6;
  st.counters["ratio_vs_OCIO_CDLTransform"] = ref / ours;
}

// Compares one pass that decodes and applies a matrix with a group of two OpenColorIO transforms.
// It calls the executor directly because RunPass has no way to hand over flags.
void BM_MorvekColorSpace(benchmark::State& st) {
  Vars v;
  v.Set4("matrixR", 0.8, 0.15, 0.05, 0), v.Set4("matrixG", -0.1, 1.1, 0, 0), v.Set4("matrixB", 0.05, -0.2, 1.15, 0);
  static Frame src, dst;
  std::uint8_t flags[8] = {0, 1, 0, 0, 0, 0, 0, 0};
  // LogC3 at EI 800.
  const double brk[3] = {0.010591, 0.010591, 0.010591};
  // The break is given in linear light. At 0.010591 the log side yields 0.247190 * log10(5.555556
  // * 0.010591 + 0.052272) + 0.385537 = 0.1497, so codes above about 0.1497 decode through the
  // exponential and lower ones through the straight segment.
  auto log = OCIO::LogCameraTransform::Create(brk);
  const double ls[3] = {0.247190, 0.247190, 0.247190}, lo[3] = {0.385537, 0.385537, 0.385537};
  const double ns[3] = {5.555556, 5.555556, 5.555556}, no[3] = {0.052272, 0.052272, 0.052272};
  log->setBase(10), log->setLogSideSlopeValue(ls), log->setLogSideOffsetValue(lo);
  log->setLinSideSlopeValue(ns), log->setLinSideOffsetValue(no);
  // The forward direction goes from linear to log, so decoding needs the inverse.
  log->setDirection(OCIO::TRANSFORM_DIR_INVERSE);
  auto m = OCIO::MatrixTransform::Create();
  const double mat[16] = {0.8, 0.15, 0.05, 0, -0.1, 1.1, 0, 0, 0.05, -0.2, 1.15, 0, 0, 0, 0, 1};
  m->setMatrix(mat);
  auto group = OCIO::GroupTransform::Create();
  // A group applies its transforms in the order they were appended. The decoding must come first,
  // since the matrix is meant for linear values and not for log codes.
  group->appendTransform(log), group->appendTransform(m);
  double ours = 0, ref = 0;
  for (auto _ : st) {
    // The executor is built and its table filled in every iteration, but before the timer, so only
    // Run counts.
    CMvCPUShaderExecutor ex;
    FillOpTableForTesting(ex, StateFor(int(st.range(0))));
    CMvString n("MORVEK.ColorSpace");
    ours += Seconds([&] { ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, flags, 3); });
    ref += Ocio(group);
  }
  st.counters["Mpix_per_s"] = double(kW) * kH * st.iterations() / ours / 1e6;
  st.counters["ratio_vs_OCIO_LogCamera_Matrix"] = ref / ours;
}

// Builds a single-plane float mosaic and develops it into an RGBA frame. A row is 4096 * 4 = 16384
// bytes.
void BM_HqDebayer(benchmark::State& st) {
  const SFrameBufferFormat f(kFrameTypeIntensity, kPrecision32Float, kChannelOrderRGB, false, true, 0, kW * 4);
  static std::unique_ptr<CMvComplexFrameBuffer> mosaic(CMvComplexFrameBuffer::Create(kW, kH, f));
  static Frame dst;
  for (std::uint32_t y = 0; y < kH; ++y) {
    float* row = reinterpret_cast<float*>(mosaic->GetRows()[y]);
    // Values run from 0 to 996 / 997. They step by 13 along a row and 7 down a column, modulo 997,
    // so neighbouring samples differ and the picture is not flat.
    for (std::uint32_t x = 0; x < kW; ++x) row[x] = float((x * 13 + y * 7) % 997) / 997.0f;
  }
  // Both names go to a single Run in this order, so the time covers the pair and whatever the
  // executor does between them.
  CMvString names[2] = {"HQDeBayerCG", "HQDeBayerBR"};
  double ours = 0;
  for (auto _ : st) {
    CMvCPUShaderExecutor ex;
    FillOpTableForTesting(ex, StateFor(int(st.range(0))));
    ours += Seconds([&] { ex.Run(dst.fb.get(), mosaic.get(), names, 2, nullptr, true, 1, nullptr, 0, 0, nullptr, 0); });
  }
  st.counters["Mpix_per_s"] = double(kW) * kH * st.iterations() / ours / 1e6;
}

// The settings are arbitrary but consistent with each other, because several are precomputed from
// others and must change together.
void BM_Grading(benchmark::State& st) {
  Vars v;
  for (const char* z : {"Low", "Mid", "High", "Custom"}) {
    v.Set4(std::string("contrastGain") + z, 1.1, 1, 0.9, 1);
    v.Set4(std::string("offsetGain") + z, 0.5, 0.5, 0.5, 0.5);
  }
  // The last value is the reciprocal of one minus midHigh: 1 / (1 - 0.6) = 2.5. Changing midHigh
  // means recomputing it.
  v.Set4("rcpLowMid", 2, 0, 0, 0), v.Set4("midHigh", 0.6, 0, 0, 0), v.Set4("rcpOneMinusMidHigh", 2.5, 0, 0, 0);
  // The second value is the rounded reciprocal of the first, 1 / 0.3 = 3.3.
  v.Set4("toleranceHLS", 0.3, 0.3, 0.3, 0), v.Set4("oneOverToleranceHLS", 3.3, 3.3, 3.3, 0);
  v.Set4("middleHLS", 0.5, 0.5, 0.5, 0), v.Set4("center", 4, 4, 4, 4), v.Set4("side", 2, 2, 2, 2);
  // invSum normalises a 3x3 smoothing: one centre of 4, four sides of 2 and four corners of 1 add
  // up to 16, and 1 / 16 = 0.0625. With other weights and the same invSum the smoothing would
  // brighten or darken the picture.
  v.Set4("corner", 1, 1, 1, 1), v.Set4("invSum", 0.0625, 0.0625, 0.0625, 0.0625);
  double ours = 0;
  for (auto _ : st) ours += RunPass(st, "Grading", v);
  st.counters["Mpix_per_s"] = double(kW) * kH * st.iterations() / ours / 1e6;
}

// Calls GaussianBlur directly on one float plane, without an executor, so argument 0 is the sigma
// here and not an op table. The strides are in bytes, kW * 4 for one float a pixel.
void BM_Blur(benchmark::State& st) {
  static std::vector<float> img(std::size_t{kW} * kH, 0.5f), out(std::size_t{kW} * kH);
  double ours = 0;
  for (auto _ : st)
    ours += Seconds([&] { GaussianBlur(img.data(), kW * 4, out.data(), kW * 4, kW, kH, double(st.range(0)), 3); });
  st.counters["Mpix_per_s"] = double(kW) * kH * st.iterations() / ours / 1e6;
}

}  // namespace

// The argument reaches StateFor through range(0). The fixed iteration counts keep the run short
// and are already included in the Mpix_per_s sums.
BENCHMARK(BM_Gain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ColorSpace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AscCombined)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MorvekColorSpace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HqDebayer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Grading)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
// These arguments are sigmas.
BENCHMARK(BM_Blur)->Arg(2)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
