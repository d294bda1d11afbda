// The fast frame buffer's debayer of a 4096x2160 16-bit RGGB mosaic (HQ, SQ,
// LQ and the half-size split, through a fast pass runner over the executor,
// one thread) beside libswscale's bayer_rggb16le to rgba64le on the same
// mosaic in the same run. Counter ratio_vs_swscale = libswscale's time /
// ours (above 1 we are faster), both writing memory already mapped;
// first_ms is our untimed first development. Qualities whose passes are
// not built yet are skipped.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "bench_support.h"
#include "tinctor/frame/MvPassRunner.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"
#include "tinctor/geometry/MvCropScale.h"
#include "tinctor/settings/MvGlobalSettings.h"
#include "tinctor/shaderops/shader_executor.h"
#include "tinctor/shaderops/shader_passes.h"
#include "tinctor/shaderops/shader_variable_scope.h"

using namespace Tinctor;

using namespace shaderops_bench;

namespace {

bool Runner(const SMvFastPassRun& run) {
  Vars vars;
  for (size_t i = 0; i < run.valueCount; ++i) vars.Set(run.values[i].name.GetText(), run.values[i].value);
  CMvCPUShaderExecutor ex;
  return ex.RunOnFastFrameBuffers(run.destination, run.source, run.passes, run.passCount, &vars, run.noBlend,
                                  run.opacity, nullptr, 0, 0, nullptr, 0);
}

const std::vector<std::uint16_t>& Raw() {
  static const std::vector<std::uint16_t> raw = [] {
    std::vector<std::uint16_t> r(std::size_t{kW} * kH);
    for (u32 y = 0; y < kH; ++y)
      for (u32 x = 0; x < kW; ++x)
        r[std::size_t{y} * kW + x] = std::uint16_t((x * 37 + y * 91 + (x ^ y) * 13) & 0xFFFF);
    return r;
  }();
  return raw;
}

// Quality: 0 HQ, 1 SQ, 2 LQ, 3 the half-size split.
void BM_FastDebayer(benchmark::State& st) {
  static const char* const kNames[4] = {"HQ", "SQ", "LQ", "half"};
  const int q = int(st.range(0));
  if ((q == 1 && !FindShaderPass(CMvString("SQDeBayerRGGB"))) ||
      (q == 2 && !FindShaderPass(CMvString("LQDeBayerRGGB")))) {
    st.SkipWithError((std::string(kNames[q]) + "DeBayer passes are not built yet").c_str());
    return;
  }
  st.SetLabel(kNames[q]);
  SetFastPassRunner(&Runner);
  CMvFastFrameBuffer mosaic;
  mosaic.Describe(kW, kH, true, 4, 15, 33, false, false);
  mosaic.SetBayerPattern(3);
  mosaic.Allocate();
  const std::vector<std::uint16_t>& raw = Raw();
  for (u32 y = 0; y < kH; ++y)
    std::memcpy(mosaic.GetPlaneData(0) + u64(y) * mosaic.GetLineStride(), raw.data() + std::size_t{y} * kW, kW * 2);
  SScaleParameters scale;
  if (q == 1 || q == 2) {
    scale.width.Set(q == 1 ? kW * 0.6 : kW * 0.3, false);
    scale.height.Set(q == 1 ? kH * 0.6 : kH * 0.3, false);
  }
  const SScaleParameters* sp = q == 0 ? nullptr : &scale;

  SwsContext* sws = sws_getContext(int(kW), int(kH), AV_PIX_FMT_BAYER_RGGB16LE, int(kW), int(kH), AV_PIX_FMT_RGBA64LE,
                                   SWS_POINT, nullptr, nullptr, nullptr);
  std::vector<std::uint16_t> out(std::size_t{kW} * kH * 4);
  const std::uint8_t* src[4] = {reinterpret_cast<const std::uint8_t*>(raw.data()), nullptr, nullptr, nullptr};
  const int srcStride[4] = {int(kW * 2), 0, 0, 0};
  std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(out.data()), nullptr, nullptr, nullptr};
  const int dstStride[4] = {int(kW * 8), 0, 0, 0};

  double ours = 0, theirs = 0;
  bool ok = true;
  // One development before the timed ones: libswscale writes into a vector
  // already touched, and ours then writes planes whose memory is mapped too
  // (first_ms: that first development, which faults the planes in).
  double first = 0;
  {
    std::unique_ptr<CMvFastFrameBuffer> work(mosaic.Clone(1));
    first = Seconds([&] { ok = work->Debayer(sp, nullptr, false, q == 3, true); });
  }
  for (auto _ : st) {
    std::unique_ptr<CMvFastFrameBuffer> work(mosaic.Clone(1));
    ours += Seconds([&] { ok = ok && work->Debayer(sp, nullptr, false, q == 3, true); });
    theirs += Seconds([&] { sws_scale(sws, src, srcStride, 0, int(kH), dst, dstStride); });
    benchmark::DoNotOptimize(out.data());
  }
  sws_freeContext(sws);
  SetFastPassRunner(nullptr);
  if (!ok) st.SkipWithError("the debayer failed");
  st.counters["first_ms"] = first * 1e3;
  st.counters["ours_ms"] = ours / double(st.iterations()) * 1e3;
  st.counters["swscale_ms"] = theirs / double(st.iterations()) * 1e3;
  st.counters["ratio_vs_swscale"] = theirs / ours;
}
BENCHMARK(BM_FastDebayer)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // The debayer reads process settings: over folders of this run only.
  std::string dir = (std::filesystem::temp_directory_path() / "fast_debayer_bench_XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  for (const char* sub : {"/app", "/user"}) std::filesystem::create_directories(dir + sub);
  setenv("TINCTOR_APP_FOLDER", (dir + "/app").c_str(), 1);
  setenv("TINCTOR_USER_FOLDER", (dir + "/user").c_str(), 1);
  CMvGlobalSettings::GetInstance().saveOnExit = false;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
