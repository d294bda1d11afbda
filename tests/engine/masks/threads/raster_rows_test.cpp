// RasterizeRows on several threads against the one-thread row loop, bit for
// bit, and its cancel flag.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "../mask_scenes.h"
#include "tinctor/masks/MvShadingMask.h"

using Tinctor::CMvShadingMask;
using CContour = CMvShadingMask::CContour;
using CPointPair = CContour::CPointPair;

namespace {

constexpr float kUntouched = -7.0f;

// The benchmark's scenes, and random linear rings that overlap, one of them
// negative, with falloffs off the vector path (exponents other than 1).
constexpr int kOverlapping = mask_scenes::kSceneCount, kSceneCount = kOverlapping + 1;
const char* const kSceneNames[] = {"ellipse", "vignette", "four_feathered", "polygon500", "overlapping"};
using mask_scenes::kEllipse;
using mask_scenes::kFourFeathered;
using mask_scenes::kPolygon500;
using mask_scenes::kVignette;

std::unique_ptr<CMvShadingMask> TestScene(int scene, int w, int h) {
  std::unique_ptr<CMvShadingMask> m;
  if (scene < kOverlapping) {
    m = mask_scenes::MakeScene(scene, w, h);
  } else {
    m = std::make_unique<CMvShadingMask>(CMvShadingMask::kFree);
    CMvShadingMask::CData* d = m->GetData();
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double weights[] = {0.0, 0.3, 0.5, 1.0}, exponents[] = {1.0, 0.4, 2.0};
    for (int k = 0; k < 5; ++k) {
      CContour* c = k ? new CContour : d->GetAt(0);
      if (k) d->Add(c);
      const double cx = w * (0.3 + 0.4 * u(rng)), cy = h * (0.3 + 0.4 * u(rng));
      const int n = 5 + int(rng() % 60);
      for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * (i + 0.8 * u(rng)) / n, r = (0.15 + 0.3 * u(rng)) * h;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a), o = 0.08 * h * u(rng);
        mask_scenes::AddPair(c, x, y, x + o * std::cos(a), y + o * std::sin(a), 0, 0, 0, 0, false);
        CPointPair* p = c->currentSet->pairs.GetTail();
        p->values[CPointPair::kWeight] = weights[rng() % 4];
        p->values[CPointPair::kExponent] = exponents[rng() % 3];
        p->SetKeys(0.0);
      }
      c->positive = k == 3 ? 0 : 1;
    }
  }
  const i32 rect[4] = {0, 0, w, h};
  m->PrepareRaster(rect, false);
  return m;
}

// The one-thread loop that RasterizeRows stands in for.
void RowLoop(CMvShadingMask& m, double yFirst, double yScale, double yOffset, double x0, double x1, u32 width,
             u32 firstRow, u32 rows, float* buf) {
  for (u32 r = 0; r < rows; ++r)
    m.RasterizeLine((yFirst + r) * yScale + yOffset, x0, x1, width, firstRow + r, buf, false);
}

struct SSize {
  int w, h;
};

// Every scene at sizes below and above the threaded limit, on 1, 2, 3 and 8
// threads, over a prefilled buffer (pixels no span reaches keep it). Each
// mask is rasterised threaded first, so the threaded path also meets the
// cell index and edge classes still unmade.
TEST(RasterizeRows, EqualsTheRowLoop) {
  const SSize sizes[] = {{1, 1}, {7, 3}, {333, 217}, {1920, 1080}};
  for (int scene = 0; scene < kSceneCount; ++scene)
    for (const SSize& s : sizes) {
      const size_t n = size_t(s.w) * s.h;
      std::vector<float> want(n, kUntouched);
      for (u32 threads : {1u, 2u, 3u, 8u}) {
        auto m = TestScene(scene, s.w, s.h);
        std::vector<float> got(n, kUntouched);
        ASSERT_TRUE(m->RasterizeRows(0, 1, 0.5, 0.0, s.w, u32(s.w), 0, u32(s.h), got.data(), threads));
        if (threads == 1) RowLoop(*m, 0, 1, 0.5, 0.0, s.w, u32(s.w), 0, u32(s.h), want.data());
        ASSERT_EQ(std::memcmp(got.data(), want.data(), n * sizeof(float)), 0)
            << kSceneNames[scene] << " " << s.w << "x" << s.h << " threads " << threads;
      }
      if (s.w < 100) continue;
      // The scene reaches a good part of the image, banded scenes with
      // values between 0 and 1.
      size_t written = 0, between = 0;
      for (float v : want) {
        written += v != kUntouched;
        between += v > 0.f && v < 1.f;
      }
      EXPECT_GT(written, n / 10) << kSceneNames[scene];
      if (scene != kPolygon500) {
        EXPECT_GT(between, n / 100) << kSceneNames[scene];
      }
    }
}

// A band inside a larger buffer, with the compositing engine's scaled and
// shifted lines and an x range wider than the mask: rows outside the band
// stay untouched, and the band equals the loop over the same rows (over a
// zeroed band when the rows are cleared as they go).
TEST(RasterizeRows, BandOfABufferWithScaledLines) {
  const u32 w = 700, h = 400, first = 37, rows = 301;
  for (int scene = 0; scene < kSceneCount; ++scene) {
    auto m = TestScene(scene, 640, 360);
    std::vector<float> got(size_t(w) * h, kUntouched), want(got), wantCleared(got);
    const double yFirst = -12, yScale = 0.9, yOffset = 3.3, x0 = -31.5, x1 = 668.25;
    RowLoop(*m, yFirst, yScale, yOffset, x0, x1, w, first, rows, want.data());
    std::fill(wantCleared.begin() + ptrdiff_t(first) * w, wantCleared.begin() + ptrdiff_t(first + rows) * w, 0.f);
    RowLoop(*m, yFirst, yScale, yOffset, x0, x1, w, first, rows, wantCleared.data());
    for (bool clear : {false, true})
      for (u32 threads : {1u, 2u, 3u, 8u}) {
        std::fill(got.begin(), got.end(), kUntouched);
        ASSERT_TRUE(
            m->RasterizeRows(yFirst, yScale, yOffset, x0, x1, w, first, rows, got.data(), threads, nullptr, clear));
        ASSERT_EQ(std::memcmp(got.data(), (clear ? wantCleared : want).data(), got.size() * sizeof(float)), 0)
            << kSceneNames[scene] << " threads " << threads << " clear " << clear;
      }
  }
}

// The threaded path leaves the contours' span arrays alone: collect mode
// afterwards gives the spans it gave before.
TEST(RasterizeRows, LeavesCollectedSpansAlone) {
  auto m = TestScene(kFourFeathered, 400, 300);
  std::vector<std::vector<CContour::SSpan>> before;
  for (u32 i = 0; i < m->GetData()->GetCount(); ++i) {
    CContour* c = m->GetData()->GetAt(i);
    m->RasterizeContourLine(c, 150.5, 0, 400, 400, 0, nullptr, true);
    before.emplace_back(c->spans, c->spans + c->spanCount);
  }
  std::vector<float> buf(400 * 300, 0.f);
  ASSERT_TRUE(m->RasterizeRows(0, 1, 0.5, 0, 400, 400, 0, 300, buf.data(), 4));
  for (u32 i = 0; i < m->GetData()->GetCount(); ++i) {
    CContour* c = m->GetData()->GetAt(i);
    ASSERT_EQ(c->spanCount, before[i].size());
    EXPECT_EQ(std::memcmp(c->spans, before[i].data(), before[i].size() * sizeof(CContour::SSpan)), 0);
  }
}

// Masks rasterised from several threads at once: one call has the kept
// threads, the others find them busy and work alone; all equal the loop.
TEST(RasterizeRows, CallsFromSeveralThreadsAtOnce) {
  const int w = 480, h = 270;
  std::vector<std::vector<float>> want;
  for (int scene = 0; scene < kSceneCount; ++scene) {
    auto m = TestScene(scene, w, h);
    want.emplace_back(size_t(w) * h, 0.f);
    RowLoop(*m, 0, 1, 0.5, 0, w, w, 0, h, want.back().data());
  }
  std::vector<int> mismatches(kSceneCount, 0);
  std::vector<std::thread> callers;
  for (int scene = 0; scene < kSceneCount; ++scene)
    callers.emplace_back([&, scene] {
      auto m = TestScene(scene, w, h);
      std::vector<float> got(size_t(w) * h);
      for (int round = 0; round < 6; ++round) {
        std::fill(got.begin(), got.end(), 0.f);
        if (!m->RasterizeRows(0, 1, 0.5, 0, w, w, 0, h, got.data(), 4) ||
            std::memcmp(got.data(), want[size_t(scene)].data(), got.size() * sizeof(float)) != 0)
          ++mismatches[size_t(scene)];
      }
    });
  for (std::thread& t : callers) t.join();
  for (int scene = 0; scene < kSceneCount; ++scene) EXPECT_EQ(mismatches[size_t(scene)], 0) << kSceneNames[scene];
}

// A flag already set: false, and not one pixel written (the band only
// zeroed when rows are cleared as they go).
TEST(RasterizeRows, CancelledBeforeTheStartWritesNothing) {
  for (bool clear : {false, true})
    for (u32 threads : {1u, 8u}) {
      auto m = TestScene(kVignette, 333, 217);
      std::atomic<u8> cancel{1};
      std::vector<float> buf(333 * 230, kUntouched);
      EXPECT_FALSE(m->RasterizeRows(0, 1, 0.5, 0, 333, 333, 5, 217, buf.data(), threads, &cancel, clear));
      for (size_t i = 0; i < buf.size(); ++i) {
        const bool inBand = i >= 5 * 333 && i < 222 * 333;
        ASSERT_EQ(buf[i], clear && inBand ? 0.f : kUntouched) << "threads " << threads << " clear " << clear;
      }
    }
}

// A flag set from another thread while the rows are being made: every row is
// then either finished (equal to the loop's) or untouched, and true comes
// only when all rows are finished. Rows cleared as they go: finished rows
// equal the loop's over zeros, the others are 0.
TEST(RasterizeRows, CancelledMidwayLeavesWholeRows) {
  const u32 w = 3840, h = 2160;
  auto m = TestScene(kVignette, int(w), int(h));
  std::vector<float> wantOver[2] = {std::vector<float>(size_t(w) * h, kUntouched),
                                    std::vector<float>(size_t(w) * h, 0.f)};
  for (auto& want : wantOver) RowLoop(*m, 0, 1, 0.5, 0, w, w, 0, h, want.data());
  int cancelled = 0;
  for (int delayUs : {0, 20, 100, 400, 1500})
    for (bool clear : {false, true}) {
      const std::vector<float>& want = wantOver[clear];
      const float blank = clear ? 0.f : kUntouched;
      std::vector<float> got(size_t(w) * h, kUntouched);
      std::atomic<u8> cancel{0};
      std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        cancel.store(1);
      });
      const bool done = m->RasterizeRows(0, 1, 0.5, 0, w, w, 0, h, got.data(), 2, &cancel, clear);
      canceller.join();
      cancelled += !done;
      u32 finished = 0;
      for (u32 r = 0; r < h; ++r) {
        const float* g = got.data() + size_t(r) * w;
        const bool same = std::memcmp(g, want.data() + size_t(r) * w, w * sizeof(float)) == 0;
        bool untouched = true;
        for (u32 x = 0; x < w && untouched; ++x) untouched = g[x] == blank;
        ASSERT_TRUE(same || untouched) << "row " << r << " delay " << delayUs << " clear " << clear;
        finished += same && !untouched;
      }
      if (done) {
        EXPECT_EQ(finished, h) << "delay " << delayUs << " clear " << clear;
      }
    }
  EXPECT_GT(cancelled, 0);
}

}  // namespace
