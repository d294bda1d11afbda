// LUT reading and application beside OpenColorIO: Parse of a 65^3 ".cube"
// against OpenColorIO loading the same file afresh, and Apply over a
// 4096x2160 RGB frame through a 33^3 cube against its CPU processor.
#include <OpenColorIO/OpenColorIO.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tinctor/looks/Mv3DLUT.h"

namespace OCIO = OCIO_NAMESPACE;
using Tinctor::CMv3DLUT;

namespace {

// Writes synthetic cube files into a temporary directory and times parsing and applying them
// against OpenColorIO on the same files. main has to create the directory and store its path here
// before any benchmark runs, since CubeFile builds its paths from it, and removes it at the end.
// The ratio counters are our time over OpenColorIO's, so below 1 means we are faster.
std::string g_dir;

std::string CubeFile(uint32_t n) {
  const std::string path = g_dir + "/bench" + std::to_string(n) + ".cube";
  // The framework may call a benchmark function several times; the file is written once and then
  // reused.
  if (std::filesystem::exists(path)) return path;
  std::ostringstream s;
  s.precision(7);
  s << "LUT_3D_SIZE " << n << '\n';
  for (uint32_t b = 0; b < n; ++b)
    for (uint32_t g = 0; g < n; ++g)
      for (uint32_t r = 0; r < n; ++r) {
        // Scales each index to 0..1, so n must be at least 2. Red varies fastest, the order a
        // .cube file uses.
        const float x = float(r) / float(n - 1), y = float(g) / float(n - 1), z = float(b) / float(n - 1);
        // All three results stay within 0..1: for n = 65 and r = 32, x is 0.5 and the first value
        // 0.25.
        s << x * x << ' ' << std::sqrt(y) << ' ' << 0.5f * (z + x * y) << '\n';
      }
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before its path is returned.
  std::ofstream(path) << s.str();
  return path;
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

OCIO::ConstCPUProcessorRcPtr OcioLoad(const std::string& path) {
  // Without clearing the caches and switching off the processor cache, repeated loads would time a
  // lookup instead of reading the file.
  OCIO::ClearAllCaches();
  OCIO::ConfigRcPtr config = OCIO::Config::CreateRaw()->createEditableCopy();
  config->setProcessorCacheFlags(OCIO::PROCESSOR_CACHE_OFF);
  OCIO::FileTransformRcPtr ft = OCIO::FileTransform::Create();
  ft->setSrc(path.c_str());
  ft->setInterpolation(OCIO::INTERP_LINEAR);
  return config->getProcessor(ft)->getDefaultCPUProcessor();
}

template <class F>
double Seconds(F&& f, int reps) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ParseCube65(benchmark::State& state) {
  const std::string path = CubeFile(65);
  const std::string text = ReadAll(path);
  auto parse = [&] {
    // A new object each pass, so its setup and teardown are timed too.
    CMv3DLUT lut;
    if (!lut.Parse(reinterpret_cast<const u8*>(text.data()), u32(text.size()), false, 0, false)) std::abort();
    benchmark::DoNotOptimize(lut.data);
  };
  for (auto _ : state) parse();
  state.SetBytesProcessed(i64(state.iterations()) * i64(text.size()));
  double ours = 0, theirs = 0;
  for (int round = 0; round < 3; ++round) {
    ours += Seconds(parse, 2);
    theirs += Seconds([&] { benchmark::DoNotOptimize(OcioLoad(path)); }, 2);
  }
  state.counters["ratio_vs_ocio"] = ours / theirs;
}
BENCHMARK(BM_ParseCube65)->Unit(benchmark::kMillisecond);

void BM_Apply33(benchmark::State& state) {
  const std::string path = CubeFile(33);
  CMv3DLUT lut;
  if (!lut.LoadFile(CMvString(path.c_str()), false, 0, false)) std::abort();
  const auto ocio = OcioLoad(path);
  const long w = 4096, h = 2160;
  std::vector<float> src(size_t(w * h * 3)), dst(src.size());
  // Scatters repeatable values over 0..1 with both ends possible: i = 1 gives 761 / 999, about
  // 0.762.
  for (size_t i = 0; i < src.size(); ++i) src[i] = float((i * 2654435761u) % 1000) / 999.0f;
  auto ours = [&] {
    for (size_t i = 0; i < src.size(); i += 3) {
      float* p = dst.data() + i;
      p[0] = src[i];
      p[1] = src[i + 1];
      p[2] = src[i + 2];
      // Apply changes the three floats in place, so the pixel is copied to dst first and src stays
      // intact for the next pass.
      lut.Apply(p);
    }
  };
  auto theirs = [&] {
    // OpenColorIO also works in place here, so this copy is timed just as ours is. The sizes
    // match, so nothing is reallocated.
    dst = src;
    OCIO::PackedImageDesc img(dst.data(), w, h, 3);
    ocio->apply(img);
  };
  for (auto _ : state) {
    ours();
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(i64(state.iterations()) * w * h);
  double a = 0, b = 0;
  for (int round = 0; round < 2; ++round) {
    a += Seconds(ours, 1);
    b += Seconds(theirs, 1);
  }
  state.counters["ratio_vs_ocio"] = a / b;
}
// A fixed count, because each pass covers 8,847,360 pixels.
BENCHMARK(BM_Apply33)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  g_dir = (std::filesystem::temp_directory_path() / "lut_bench_XXXXXX").string();
  // mkdtemp replaces the six X characters in the string's own buffer, so g_dir then holds the real
  // path.
  if (!mkdtemp(g_dir.data())) return 1;
  setenv("TINCTOR_APP_FOLDER", g_dir.c_str(), 1);
  setenv("TINCTOR_USER_FOLDER", g_dir.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  // The error_code overload keeps a failed cleanup from throwing.
  std::filesystem::remove_all(g_dir, ec);
  return 0;
}
