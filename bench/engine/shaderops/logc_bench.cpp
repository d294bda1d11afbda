/*
 * Puts one linear image through ApplyLogCEncoding and through an OpenColorIO processor, restoring
 * the pixels of both sides before every iteration. The frame's encoding reaches the shader
 * executor through the function handed to SetPassRunner, which has to be installed before the
 * first call and is removed after the loop. Seconds add up in two sums, which the counters turn
 * into milliseconds an iteration and a ratio.
 */
#include <cstring>
// ApplyLogCEncoding of a 4096x2160 float RGBA frame (EI 800, through a pass
// runner over the executor, one thread) beside OpenColorIO's built-in ALEXA
// LogC processor on the same pixels in the same run. Counter
// ratio_vs_ocio = OpenColorIO's time / ours (above 1 we are faster).
#include <benchmark/benchmark.h>
#include <OpenColorIO/OpenColorIO.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvPassRunner.h"
#include "tinctor/shaderops/shader_executor.h"
#include "tinctor/shaderops/shader_variable_scope.h"
#include "tinctor/storage/MvValue.h"

namespace OCIO = OCIO_NAMESPACE;
using namespace Tinctor;

using namespace shaderops_bench;

namespace {

// Builds a new variable scope and executor on each call, so no state carries over from one run to
// the next.
bool Runner(const SMvPassRun& run) {
  Vars vars;
  for (size_t i = 0; i < run.valueCount; ++i) vars.Set(run.values[i].name.GetText(), run.values[i].value);
  CMvCPUShaderExecutor ex;
  return ex.Run(run.destination, run.source, run.passes, run.passCount, &vars, run.noBlend, run.opacity, nullptr, 0,
                0, nullptr, 0);
}

void Fill(float* p, std::size_t n) {
  // A repeating ramp from 0 to just under 0.03. Its period of 1021 is odd, so the four channels of
  // a pixel keep changing their relation from one repeat to the next.
  for (std::size_t i = 0; i < n; ++i) p[i] = float(i % 1021) / 1021.0f * 0.03f;
}

void BM_ApplyLogCEncoding(benchmark::State& st) {
  SetPassRunner(&Runner);
  const SFrameBufferFormat f(kFrameTypeRGBA, kPrecision32Float, kChannelOrderRGB, false, true, 0, kW * 16);
  std::unique_ptr<CMvComplexFrameBuffer> fb(CMvComplexFrameBuffer::Create(kW, kH, f));
  // Has to agree with the EI800 in the OpenColorIO style name below, or the two sides would time
  // different curves.
  fb->GetProperties().SetValue(new CMvValue("Src.Alexa.ISO", "800"));
  std::vector<float> image(std::size_t{kW} * kH * 4);
  Fill(image.data(), image.size());

  auto t = OCIO::BuiltinTransform::Create();
  t->setStyle("ARRI_ALEXA-LOGC-EI800-AWG_to_ACES2065-1");
  // The style decodes LogC to linear ACES2065-1, so its inverse is the encoding direction.
  t->setDirection(OCIO::TRANSFORM_DIR_INVERSE);
  auto cpu = OCIO::Config::CreateRaw()->getProcessor(t)->getDefaultCPUProcessor();

  double ours = 0, theirs = 0;
  for (auto _ : st) {
    // Encoding changes the frame's own pixels, so they are written back, outside the timers,
    // before each call.
    for (std::uint32_t y = 0; y < kH; ++y)
      std::memcpy(fb->GetRows()[y], image.data() + std::size_t{y} * kW * 4, std::size_t{kW} * 16);
    fb->SetNeedsLogEncoding(true);
    ours += Seconds([&] { benchmark::DoNotOptimize(fb->ApplyLogCEncoding(false, false)); });
    // apply works in place, so it gets a fresh copy, made before its timer starts.
    std::vector<float> copy = image;
    OCIO::PackedImageDesc desc(copy.data(), kW, kH, 4);
    theirs += Seconds([&] { cpu->apply(desc); });
    benchmark::DoNotOptimize(copy.data());
  }
  SetPassRunner(nullptr);
  st.counters["ours_ms"] = ours / double(st.iterations()) * 1e3;
  st.counters["ocio_ms"] = theirs / double(st.iterations()) * 1e3;
  st.counters["ratio_vs_ocio"] = theirs / ours;
}
BENCHMARK(BM_ApplyLogCEncoding)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
