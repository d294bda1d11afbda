// RenderComposition of an 8-bit 4096x2160 frame with an output scale to
// 1920x1080, through an engine that copies a prepared RGBA image into the
// target, beside libswscale scaling the same RGBA image (bilinear) in the same
// run. Counters:
//   ratio_vs_swscale           libswscale's time over the whole render's
//                              (above 1: ours is faster)
//   ratio_resample_vs_swscale  libswscale's time over the render's time less
//                              the engine's copy
// Times are the best of the runs on both sides.
#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "tinctor/composition/MvCompDataProvider.h"
#include "tinctor/composition/MvCompositingEngine.h"
#include "tinctor/composition/MvCompositionRenderer.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"
#include "tinctor/geometry/MvCropScale.h"

namespace {

using Clock = std::chrono::steady_clock;
// The two axes shrink by different factors: 4096 / 1920 is about 2.13 across, 2160 / 1080 is
// exactly 2 down.
constexpr u32 kW = 4096, kH = 2160, kOutW = 1920, kOutH = 1080;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::vector<u8> Image() {
  std::vector<u8> v(size_t(kW) * kH * 4);
  // Keeps bits 24 to 31 of the product, which gives a repeatable, noise-like pattern starting 0,
  // 158, 60, 218.
  for (size_t i = 0; i < v.size(); ++i) v[i] = u8((i * 2654435761u) >> 24);
  return v;
}

// Ignores the expression and the provider and fills the output by memcpy, adding up the time spent
// in `seconds` so the caller can subtract it. It holds only a reference to the image, which must
// outlive it.
class CopyEngine : public IMvCompositingEngine {
 public:
  explicit CopyEngine(const std::vector<u8>& image) : image_(image) {}
  bool QueryFlag1() override { return true; }
  void Hook2() override {}
  u32 GetEngineType() override { return 0; }
  void Hook4() override {}
  bool Render(const CMvString&, IMvCompDataProvider*, const SMvRenderSize&, const SMvRenderSize&,
              const SMvRenderRect&, CMvFrameBuffer* output, void*, void*, bool, u8, bool, double, i32) override {
    const auto t = Clock::now();
    u8** rows = output->GetRows();
    const size_t row = size_t(output->GetWidth()) * 4;
    // The height is clamped to the image but the width is not: the output may be at most kW pixels
    // wide, at 4 bytes each.
    for (u32 y = 0; y < output->GetHeight() && y < kH; ++y) std::memcpy(rows[y], image_.data() + y * kW * 4, row);
    seconds += Since(t);
    return true;
  }
  u32 GetLastError() override { return 0; }
  u32 GetTextureLoadFailed() override { return 0; }
  bool QueryFlag8() override { return false; }
  bool QueryFlag9() override { return false; }
  const CMvString& GetMessage() override { return message_; }
  void* GetHandle11() override { return nullptr; }
  u32 GetPassRunCount() override { return 0; }
  void RemoveOperator(const CMvString&) override {}
  void SetBuffer(CMvThread*, u32, u8) override {}
  Tinctor::CMvComplexFrameBuffer* GetPartnerBuffer(CMvThread*, u32) override { return nullptr; }
  double seconds = 0;

 private:
  const std::vector<u8>& image_;
  CMvString message_;
};

// The context is created once, outside the clock, so building the scaler's filters is not timed.
// Without a context the result is 0, and both ratios then read 0.
double SwscaleBest(const std::vector<u8>& image, int runs) {
  SwsContext* ctx = sws_getContext(kW, kH, AV_PIX_FMT_RGBA, kOutW, kOutH, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr,
                                   nullptr, nullptr);
  if (!ctx) return 0;
  std::vector<u8> out(size_t(kOutW) * kOutH * 4);
  const u8* src[1] = {image.data()};
  const int srcStride[1] = {int(kW * 4)};
  u8* dst[1] = {out.data()};
  const int dstStride[1] = {int(kOutW * 4)};
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto t = Clock::now();
    sws_scale(ctx, src, srcStride, 0, kH, dst, dstStride);
    best = std::min(best, Since(t));
  }
  sws_freeContext(ctx);
  return best;
}

void BM_RenderCompositionScaled(benchmark::State& state) {
  const std::vector<u8> image = Image();
  CMvSimpleFrameBuffer frame;
  // The frame's pixels are never filled in, since CopyEngine takes its bytes from `image`.
  if (!frame.Allocate(kW, kH, 4, true, 0)) {
    state.SkipWithError("no frame");
    return;
  }
  CMvSimpleCompDataProvider provider;
  provider.RegisterFrame(CMvString("frame"), &frame, nullptr);
  SScaleParameters scale;
  CMvString text("W1920 H1080"), message;
  u32 pos = 0;
  // The parse result is not checked here; a scale that did not take effect shows up in the loop as
  // a wrong output size.
  scale.FromText(text, pos, message);
  CopyEngine engine(image);
  double best = 1e9, bestResample = 1e9;
  for (auto _ : state) {
    CMvString expression("frame");
    // Render adds to this count, so it must start from zero for each iteration.
    engine.seconds = 0;
    const auto t = Clock::now();
    CMvFrameBuffer* out = RenderComposition(&engine, expression, &provider, false, 0, nullptr, &scale, false, false);
    // Read before the checks and the delete, so freeing the output is not part of `s`. The caller
    // owns that frame and deletes it on both paths.
    const double s = Since(t);
    if (!out || out->GetWidth() != kOutW || out->GetHeight() != kOutH) {
      delete out;
      state.SkipWithError("render failed");
      return;
    }
    delete out;
    best = std::min(best, s);
    // Each minimum is kept on its own and may come from a different iteration. A 12 ms render with
    // a 3 ms copy counts as 9 ms of resampling; against 18 ms for libswscale the ratios are 1.5
    // and 2.
    bestResample = std::min(bestResample, s - engine.seconds);
  }
  const double sws = SwscaleBest(image, 10);
  state.counters["ratio_vs_swscale"] = sws / best;
  state.counters["ratio_resample_vs_swscale"] = sws / bestResample;
  state.SetLabel("8-bit RGBA 4096x2160 -> 1920x1080; sws_scale rgba bilinear");
}
BENCHMARK(BM_RenderCompositionScaled)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
