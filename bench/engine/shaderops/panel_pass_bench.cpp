// Throughput of the LUT, primary, colour-panel, key and Bayer passes over a
// 4096x2160 float RGBA frame, one thread a side, against the outside
// reference each names, measured in the same run: "MORVEK.LUT.3D" (33^3 and
// 65^3) against OpenColorIO's Lut3DTransform (INTERP_LINEAR),
// "MORVEK.SimplePrimary" (gamma and post-saturation) against its
// CDLTransform; "MnColor.LookAdjustments" (all stages), "MnColor.SecondaryKey"
// (5x5 smoothing, gamma) and "SQDeBayerRGGB" reported alone, in Mpixel/s.
// Arg 0 (or the first arg) picks the 128-bit op table (SSE4.1), 1 the
// 256-bit one (AVX2 with FMA3). ratio_vs_<reference> = reference time /
// our time (above 1 we are faster).
#include <benchmark/benchmark.h>
#include <OpenColorIO/OpenColorIO.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tinctor/foundation/MvHeapBuffer.h"
#include "bench_support.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/kernels/cpu_features.h"
#include "tinctor/kernels/shader/shader_context.h"
#include "tinctor/shaderops/shader_executor.h"
#include "tinctor/shaderops/shader_testing.h"
#include "tinctor/shaderops/shader_variable_scope.h"

namespace OCIO = OCIO_NAMESPACE;
using namespace Tinctor;

using namespace shaderops_bench;

namespace {

// 4096 x 2160 = 8,847,360, kept as a double for the throughput arithmetic.
constexpr double kPixels = double(kW) * kH;

// Built on first use and shared by the reference runs. It is handed out as a mutable reference
// because apply writes its result into the same memory.
std::vector<float>& OcioImage() {
  static std::vector<float> img = [] {
    std::vector<float> v(std::size_t{kW} * kH * 4);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = float(i % 1021) / 1021.0f;
    return v;
  }();
  return img;
}

// One texture to bind. The texels are borrowed, so the vector must outlive the RunPass call, and
// it needs w * h * d * 4 floats because RunPass binds four components a texel.
struct Tex {
  std::uint32_t unit, w, h, d, target;
  const std::vector<float>* texels;
};

// Times a single named pass. The frames are static, so they are allocated once and reused by later
// calls, while the executor is new each time. Filling the op table and binding the textures come
// before the timer, so only Run is counted.
double RunPass(int wide, const char* name, Vars& v, std::vector<std::uint8_t> flags, const std::vector<Tex>& textures,
               bool mosaic = false) {
  static Frame src, dst, raw(true);
  CMvCPUShaderExecutor ex;
  FillOpTableForTesting(ex, StateFor(wide));
  for (const Tex& t : textures) ex.BindTexture(t.unit, t.w, t.h, t.d, t.target, 4, t.texels->data(), false);
  // Pads a short list with zeros: {1, 0, 1} becomes those three values and thirteen zeros. An
  // empty list also ends up with 16 readable entries. flags is a by-value parameter, so the
  // caller's list keeps its length.
  flags.resize(16);
  CMvString n(name);
  CMvFrameBuffer* from = mosaic ? raw.fb.get() : src.fb.get();
  return Seconds([&] { ex.Run(dst.fb.get(), from, &n, 1, &v, true, 1, nullptr, 0, 0, flags.data(), 0); });
}

// Building the processor can cost far more than a small transform, so it is done before the timer
// and only apply is measured.
double Ocio(const OCIO::ConstTransformRcPtr& t) {
  auto cpu = OCIO::Config::CreateRaw()->getProcessor(t)->getDefaultCPUProcessor();
  OCIO::PackedImageDesc desc(OcioImage().data(), kW, kH, 4);
  return Seconds([&] { cpu->apply(desc); });
}

// A 1024 x 16 curve texture of smooth curves in every row and component.
const std::vector<float>& Curves() {
  // The exponent depends on the component only, from 0.8 for the first to 1.1 for the fourth, so
  // all 16 rows are alike. Each curve rises from 0.05 at i = 0 to 0.95 at i = 1023.
  static const std::vector<float> t = [] {
    std::vector<float> v(1024 * 16 * 4);
    for (int r = 0; r < 16; ++r)
      for (int i = 0; i < 1024; ++i)
        for (int c = 0; c < 4; ++c) v[(r * 1024 + i) * 4 + c] = float(std::pow(i / 1023.0, 0.8 + 0.1 * c) * 0.9 + 0.05);
    return v;
  }();
  return t;
}

// Fills our texture and OpenColorIO's LUT with the same node values, so both sides interpolate the
// same cube. Argument 0 is the op table and argument 1 the cube's edge length.
void BM_Lut3D(benchmark::State& st) {
  const int n = int(st.range(1));
  std::vector<float> cube(std::size_t(n) * n * n * 4);
  auto lut = OCIO::Lut3DTransform::Create(n);
  lut->setInterpolation(OCIO::INTERP_LINEAR);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        // Red varies fastest and blue slowest. For n = 33 and (i, j, k) = (1, 2, 3) the texel
        // starts at float ((3 * 33 + 2) * 33 + 1) * 4 = 13336.
        float* t = &cube[((std::size_t(k) * n + j) * n + i) * 4];
        t[0] = float(std::pow(i / (n - 1.0), 1.2)), t[1] = float(j / (n - 1.0)) * 0.9f + 0.05f;
        t[2] = float(std::sqrt(k / (n - 1.0))), t[3] = 1;
        lut->setValue(i, j, k, t[0], t[1], t[2]);
      }
  Vars v;
  // Maps 0..1 onto the centres of the first and last texel instead of the outer edges of the
  // texture. For n = 33 an input of 0 becomes 0.5 / 33 = 0.01515 and an input of 1 becomes 32.5 /
  // 33 = 0.98485.
  const double s = (n - 1.0) / n, o = 0.5 / n;
  v.Set4("__scale1", s, s, s, s), v.Set4("__offset1", o, o, o, o);
  double ours = 0, ref = 0;
  // The comma joins both sums into one loop body, so our pass and the reference take turns within
  // each iteration.
  for (auto _ : st)
    ours += RunPass(int(st.range(0)), "MORVEK.LUT.3D", v, {}, {{1, std::uint32_t(n), std::uint32_t(n), std::uint32_t(n),
                                                                kShaderTexture3D, &cube}}),
        ref += Ocio(lut);
  // ours is the sum over all iterations, hence the factor st.iterations(): two frames in 0.1 s
  // together give about 177 Mpixel/s.
  st.counters["Mpix_per_s"] = kPixels * st.iterations() / ours / 1e6;
  st.counters["ratio_vs_OCIO_Lut3DTransform"] = ref / ours;
}

// Feeds the pass and the CDL the same slope, offset, power and saturation. A number changed on one
// side has to be changed on the other. postgain stays at 1 because the CDL has no such stage.
void BM_SimplePrimary(benchmark::State& st) {
  const double slope[3] = {1.1, 0.9, 1.05}, offset[3] = {0.01, -0.02, 0}, power[3] = {1.2, 0.8, 1.1};
  Vars v;
  v.Set4("pregain", slope[0], slope[1], slope[2], 1), v.Set4("preoffset", offset[0], offset[1], offset[2], 0);
  v.Set4("postgain", 1, 1, 1, 1), v.Set4("gamma", power[0], power[1], power[2], 1);
  v.Set4("luminance", 0.2126, 0.7152, 0.0722, 0), v.Set4("postsaturation", 1.1, 1.1, 1.1, 1);
  auto cdl = OCIO::CDLTransform::Create();
  cdl->setSlope(slope), cdl->setOffset(offset), cdl->setPower(power), cdl->setSat(1.1);
  // Without this style the CDL would clamp to 0..1, which is extra work and a different result for
  // values outside that range.
  cdl->setStyle(OCIO::CDL_NO_CLAMP);
  double ours = 0, ref = 0;
  for (auto _ : st) ours += RunPass(int(st.range(0)), "MORVEK.SimplePrimary", v, {1, 0, 1}, {}), ref += Ocio(cdl);
  st.counters["Mpix_per_s"] = kPixels * st.iterations() / ours / 1e6;
  st.counters["ratio_vs_OCIO_CDLTransform"] = ref / ours;
}

// Runs a pass that has no reference. The curve texture is bound at unit 2 for every pass sent
// through here, and mosaic makes RunPass read its single-plane frame instead of the RGBA one.
void Alone(benchmark::State& st, const char* name, Vars& v, std::vector<std::uint8_t> flags, bool mosaic) {
  double ours = 0;
  for (auto _ : st)
    ours += RunPass(int(st.range(0)), name, v, flags, {{2, 1024, 16, 1, kShaderTexture2D, &Curves()}}, mosaic);
  st.counters["Mpix_per_s"] = kPixels * st.iterations() / ours / 1e6;
}

void BM_LookAdjustments(benchmark::State& st) {
  Vars v;
  v.Set4("Vibrance", 0.4, 0, 0, 0), v.Set4("Saturation", 1.1, 0, 0, 0), v.Set4("lumaCoeff", 0.2126, 0.7152, 0.0722, 0);
  Alone(st, "MnColor.LookAdjustments", v, {1, 1, 1, 0, 1, 0}, false);
}

void BM_SecondaryKey(benchmark::State& st) {
  Vars v;
  v.Set4("invert", 0, 0, 0, 0), v.Set4("maxDiff5", 0.05, 0.1, 0, 0), v.Set4("strength", 0.8, 0.8, 0.8, 0.8);
  Alone(st, "MnColor.SecondaryKey", v, {1, 0}, false);
}

// Needs neither variables nor flags; the last argument selects the mosaic as source.
void BM_SqDebayer(benchmark::State& st) {
  Vars v;
  Alone(st, "SQDeBayerRGGB", v, {}, true);
}

}  // namespace

// Each pair is {op table, cube edge}, read back as range(0) and range(1). The iteration count is
// fixed because a frame takes long enough to time on its own.
BENCHMARK(BM_Lut3D)->Args({0, 33})->Args({1, 33})->Args({0, 65})->Args({1, 65})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SimplePrimary)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LookAdjustments)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SecondaryKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SqDebayer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
