// Mask rasterisation of full frames beside Cairo's antialiased fill of the
// same flattened polygons and a memset of the same float buffer, in one run:
// on one thread (the row loop) and through RasterizeRows with the compositing
// engine's thread count, after a memset or clearing rows as it goes. The run
// ends with "ratio vs Cairo" lines: one thread, "ratio vs memset", "threaded
// ratio vs Cairo" and "rows cleared by the threads" (our time divided by
// theirs; below 1 is faster). Cairo fills the outer outline of a banded
// contour; the last figure of a banded scene holds the cleared rows against
// Cairo filling its inner outline over the outer one as well.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mask_scenes.h"
#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/settings/MvGlobalSettings.h"

using Tinctor::CMvShadingMask;
using CContour = CMvShadingMask::CContour;
using SVertexPair = CContour::SVertexPair;

namespace {

using namespace mask_scenes;

std::unique_ptr<CMvShadingMask> MakeScene(int scene, int w, int h) {
  std::unique_ptr<CMvShadingMask> m = mask_scenes::MakeScene(scene, w, h);
  const i32 rect[4] = {0, 0, w, h};
  m->PrepareRaster(rect, false);
  return m;
}

void Rasterize(CMvShadingMask& m, int w, int h, float* buf) {
  std::memset(buf, 0, sizeof(float) * size_t(w) * h);
  for (int r = 0; r < h; ++r) m.RasterizeLine(r + 0.5, 0.0, double(w), u32(w), u32(r), buf, false);
}

// The buffer cleared, then every row on RasterThreads() threads; with
// `cleared` each worker clears its rows as it goes instead (what the
// compositing engine does).
void Threaded(benchmark::State& state, int scene, bool cleared) {
  const int w = int(state.range(0)), h = int(state.range(1));
  std::unique_ptr<CMvShadingMask> m = MakeScene(scene, w, h);
  std::vector<float> buf(size_t(w) * h);
  const u32 threads = CMvShadingMask::RasterThreads();
  for (auto _ : state) {
    if (!cleared) std::memset(buf.data(), 0, sizeof(float) * buf.size());
    if (!m->RasterizeRows(0, 1, 0.5, 0.0, double(w), u32(w), 0, u32(h), buf.data(), threads, nullptr, cleared))
      state.SkipWithError("RasterizeRows failed");
    benchmark::DoNotOptimize(buf.data());
  }
  state.counters["threads"] = threads;
  state.SetItemsProcessed(state.iterations() * w * h);
}

void OursThreaded(benchmark::State& state, int scene) { Threaded(state, scene, false); }
void OursThreadedCleared(benchmark::State& state, int scene) { Threaded(state, scene, true); }

void Ours(benchmark::State& state, int scene) {
  const int w = int(state.range(0)), h = int(state.range(1));
  std::unique_ptr<CMvShadingMask> m = MakeScene(scene, w, h);
  std::vector<float> buf(size_t(w) * h);
  for (auto _ : state) {
    Rasterize(*m, w, h, buf.data());
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}

// The same flattened outlines (outer ring of banded contours, inner ring
// otherwise), filled antialiased into an A8 surface; with `both`, a banded
// contour's inner ring is filled over its outer one.
void CairoFill(benchmark::State& state, int scene, bool both) {
  const int w = int(state.range(0)), h = int(state.range(1));
  std::unique_ptr<CMvShadingMask> m = MakeScene(scene, w, h);
  std::vector<std::vector<std::pair<double, double>>> rings;
  for (u32 i = 0; i < m->GetData()->GetCount(); ++i) {
    CContour* c = m->GetData()->GetAt(i);
    std::vector<std::pair<double, double>> outer, inner;
    bool banded = false;
    for (CMvListNode* n = c->vertices.GetHeadPosition(); n; n = n->next) {
      const SVertexPair* v = CMvList<SVertexPair>::ItemOf(n);
      outer.emplace_back(v->outerX, v->outerY);
      inner.emplace_back(v->innerX, v->innerY);
      banded = banded || v->detached;
    }
    rings.push_back(outer);
    if (both && banded) rings.push_back(inner);
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  for (auto _ : state) {
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    for (const auto& ring : rings) {
      cairo_new_path(cr);
      for (size_t i = 0; i < ring.size(); ++i)
        (i ? cairo_line_to : cairo_move_to)(cr, ring[i].first, ring[i].second);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
    cairo_surface_flush(s);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  state.SetItemsProcessed(state.iterations() * w * h);
}

void Cairo(benchmark::State& state, int scene) { CairoFill(state, scene, false); }
void CairoBothOutlines(benchmark::State& state, int scene) { CairoFill(state, scene, true); }

void Memset(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  std::vector<float> buf(size_t(w) * h);
  for (auto _ : state) {
    std::memset(buf.data(), 0, sizeof(float) * buf.size());
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(Ours, ellipse, kEllipse)->Apply(Sizes);
BENCHMARK_CAPTURE(OursThreaded, ellipse, kEllipse)->Apply(Sizes)->UseRealTime();
BENCHMARK_CAPTURE(OursThreadedCleared, ellipse, kEllipse)->Apply(Sizes)->UseRealTime();
BENCHMARK_CAPTURE(Cairo, ellipse, kEllipse)->Apply(Sizes);
BENCHMARK_CAPTURE(CairoBothOutlines, ellipse, kEllipse)->Apply(Sizes);
BENCHMARK_CAPTURE(Ours, vignette, kVignette)->Apply(Sizes);
BENCHMARK_CAPTURE(OursThreaded, vignette, kVignette)->Apply(Sizes)->UseRealTime();
BENCHMARK_CAPTURE(OursThreadedCleared, vignette, kVignette)->Apply(Sizes)->UseRealTime();
BENCHMARK_CAPTURE(Cairo, vignette, kVignette)->Apply(Sizes);
BENCHMARK_CAPTURE(CairoBothOutlines, vignette, kVignette)->Apply(Sizes);
BENCHMARK_CAPTURE(Ours, four_feathered, kFourFeathered)->Apply(Sizes);
BENCHMARK_CAPTURE(OursThreaded, four_feathered, kFourFeathered)->Apply(Sizes)->UseRealTime();
BENCHMARK_CAPTURE(OursThreadedCleared, four_feathered, kFourFeathered)->Apply(Sizes)->UseRealTime();
BENCHMARK_CAPTURE(Cairo, four_feathered, kFourFeathered)->Apply(Sizes);
BENCHMARK_CAPTURE(CairoBothOutlines, four_feathered, kFourFeathered)->Apply(Sizes);
BENCHMARK_CAPTURE(Ours, polygon500, kPolygon500)->Apply(Sizes);
BENCHMARK_CAPTURE(OursThreaded, polygon500, kPolygon500)->Apply(Sizes)->UseRealTime();
BENCHMARK_CAPTURE(OursThreadedCleared, polygon500, kPolygon500)->Apply(Sizes)->UseRealTime();
BENCHMARK_CAPTURE(Cairo, polygon500, kPolygon500)->Apply(Sizes);
BENCHMARK(Memset)->Apply(Sizes);

class CRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean")
        m_times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    for (const char* scene : kSceneNames)
      for (const char* size : {"1920/1080", "3840/2160"}) {
        auto o = m_times.find(std::string("Ours/") + scene + "/" + size);
        auto c = m_times.find(std::string("Cairo/") + scene + "/" + size);
        auto t = m_times.find(std::string("OursThreaded/") + scene + "/" + size + "/real_time");
        auto tc = m_times.find(std::string("OursThreadedCleared/") + scene + "/" + size + "/real_time");
        auto z = m_times.find(std::string("Memset/") + size);
        if (o == m_times.end() || c == m_times.end() || z == m_times.end()) continue;
        std::printf("ratio vs Cairo, %-16s %-10s %.3f   ratio vs memset %.1f", scene, size, o->second / c->second,
                    o->second / z->second);
        if (t != m_times.end())
          std::printf("   threaded ratio vs Cairo %.3f (%u threads)", t->second / c->second,
                      CMvShadingMask::RasterThreads());
        if (tc != m_times.end()) std::printf("   rows cleared by the threads %.3f", tc->second / c->second);
        auto b = m_times.find(std::string("CairoBothOutlines/") + scene + "/" + size);
        if (tc != m_times.end() && b != m_times.end())
          std::printf("   (vs both outlines filled %.3f)", tc->second / b->second);
        std::printf("\n");
      }
  }

 private:
  std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
  // The widgets read the global settings: keep them in a folder of this run.
  char dir[] = "/tmp/masks_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  setenv("TINCTOR_USER_FOLDER", (std::string(dir) + "/user").c_str(), 1);
  setenv("TINCTOR_APP_FOLDER", (std::string(dir) + "/app").c_str(), 1);
  Tinctor::CMvGlobalSettings::GetInstance().saveOnExit = false;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  std::system((std::string("rm -rf '") + dir + "'").c_str());
  return 0;
}
