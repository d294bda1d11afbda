// ns per 8-pixel block of representative shader operations in both operation
// sets beside the same work as a scalar loop built -O3 for the set's own
// processor (SSE4.1 for the 128-bit set, AVX2 for the 256-bit), and a 33^3 3-D
// LUT applied to a 4096x2160 float image beside OpenColorIO's CPU processor
// on the same image, in the same run. Counters give the ratios.
#include <benchmark/benchmark.h>

#include <OpenColorIO/OpenColorIO.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <utility>
#include <vector>

#include "scalar_loops.h"
#include "tinctor/shaderops/shader_executor.h"
#include "tinctor/shaderops/shader_testing.h"

namespace OCIO = OCIO_NAMESPACE;
using namespace Tinctor;

namespace {

// Memory from the aligned operator new[] must go back through the aligned operator delete[] with
// the same alignment, which a plain unique_ptr<float[]> would not do.
struct Free {
  void operator()(float* p) const { ::operator delete[](p, std::align_val_t(64)); }
};
using Floats = std::unique_ptr<float[], Free>;
// n counts floats, not bytes, and the memory comes back uninitialised.
Floats Alloc(std::size_t n) { return Floats(static_cast<float*>(::operator new[](n * 4, std::align_val_t(64)))); }

// The 128-bit set as an SSE4.1 processor gets it, and this processor's own table.
SMvCpuState Sse41State() {
  // Starts from the real processor state and keeps only the features up to SSE4.2; every other
  // entry of keep stays false, so the table filled from this state cannot choose AVX code.
  SMvCpuState s = GetCpuState();
  bool keep[kCpuFeatureCount] = {};
  for (CpuFeature f : {kCpuMMX, kCpuSSE, kCpuSSE2, kCpuSSE3, kCpuSSSE3, kCpuSSE41, kCpuSSE42}) keep[f] = true;
  RestrictFeatureSet(s, 0, keep);
  return s;
}
// The restricted state is worked out once and kept. Any set other than 0 means the running
// processor's own state.
const SMvCpuState& StateFor(int set) {
  static const SMvCpuState sse41 = Sse41State();
  return set == 0 ? sse41 : GetCpuState();
}
const char* SetLabel(int set) { return set == 0 ? "128-bit set" : "256-bit set"; }

// Reads the clock once before and once after all repetitions, so its cost is spread over reps
// calls. The result is the mean in nanoseconds.
template <class F>
double NsPerCall(F f, int reps) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / reps;
}

constexpr int kN = 33;

Floats MakeCube(int n) {
  Floats cube = Alloc(std::size_t(n) * n * n * 4);
  // The fixed seed gives the same cube in every run and for both op tables.
  std::mt19937 g(3);
  for (int i = 0; i < n * n * n * 4; ++i) cube[i] = std::uniform_real_distribution<float>(0, 1)(g);
  return cube;
}

// An executor with the chosen op table, filled registers and the cube bound at texture unit 1. The
// cube stays a member because the executor is given a bare pointer to it, and the scalar lookup
// reads the same texels.
struct Fixture {
  CMvCPUShaderExecutor ex;
  Floats cube = MakeCube(kN);
  explicit Fixture(int set) {
    FillOpTableForTesting(ex, StateFor(set));
    std::mt19937 g(1);
    for (int r = 0; r < 32; ++r)
      for (float& f : ex.registers[r]) f = std::uniform_real_distribution<float>(0.01f, 1.0f)(g);
    ex.BindTexture(1, kN, kN, kN, kShaderTexture3D, 4, cube.get(), false);
  }
};

// vs_scalar: the scalar loop built for the set's own processor (SSE4.1 for
// the 128-bit set, AVX2 for the 256-bit one) over the operations; above 1
// the operations are faster.
void Report(benchmark::State& st, double nsPerBlock, double scalarAvx2Ns, double scalarSse41Ns) {
  st.counters["ns_per_block"] = nsPerBlock;
  st.counters["scalar_O3_AVX2_ns"] = scalarAvx2Ns;
  st.counters["scalar_O3_SSE41_ns"] = scalarSse41Ns;
  // Compares against the scalar build that matches the set being run. For set 0, a scalar time of
  // 40 ns against 10 ns a block gives 4.
  st.counters["vs_scalar"] = (st.range(0) == 0 ? scalarSse41Ns : scalarAvx2Ns) / nsPerBlock;
}

// The operations' time a block, by the same clock as the scalar loops.
template <class F>
double TimeLoop(benchmark::State& st, F f) {
  // The clock is read outside the loop, so the figure includes the small overhead of the loop
  // itself. st.iterations() is read after the loop, when the count is final.
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : st) f();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / double(st.iterations());
}

// Both builds of a scalar loop, ns a call.
template <class F, class G>
std::pair<double, double> ScalarNs(F avx2, G sse41) {
  // About a million calls each (1 << 20 = 1,048,576). A braced list is evaluated from left to
  // right, so the AVX2 build runs first.
  return {NsPerCall(avx2, 1 << 20), NsPerCall(sse41, 1 << 20)};
}

// Multiplies eight RGBA pixels by a 4x4 matrix, using one dot product for each output component.
void BM_Matrix4x4(benchmark::State& st) {
  Fixture fx(int(st.range(0)));
  auto dot4 = fx.ex.Op<ShaderOpFn>(kShaderOpDot4Component);
  float* const* r = fx.ex.registerPtr;
  const double ns = TimeLoop(st, [&] {
    // componentPtr has four entries a register, so 4 * 10 + i is component i of register 10.
    // Registers 40 to 43 serve as the matrix rows.
    for (int i = 0; i < 4; ++i) dot4(fx.ex.componentPtr[4 * 10 + i], r[1], r[40 + i], nullptr);
    // Marks the result as used, so the work in the loop is kept.
    benchmark::DoNotOptimize(r[10][0]);
  });
  alignas(64) float m[16], out[32];
  std::memcpy(m, r[40], 16);
  const auto [avx2, sse41] =
      ScalarNs([&] { shader_bench::ScalarMatrix(out, r[1], m); benchmark::DoNotOptimize(out[0]); },
               [&] { shader_bench_sse41::ScalarMatrix(out, r[1], m); benchmark::DoNotOptimize(out[0]); });
  Report(st, ns, avx2, sse41);
  st.SetLabel(SetLabel(int(st.range(0))));
}

// Looks up eight pixels in the cube. The scalar loops take the same coordinates from register 1
// and the same texels, so both sides do equal work.
void BM_Sample3D(benchmark::State& st) {
  Fixture fx(int(st.range(0)));
  auto sample = fx.ex.Op<ShaderTexOpFn>(kShaderOpSampleTrilinear3D);
  float* const* r = fx.ex.registerPtr;
  const double ns = TimeLoop(st, [&] {
    sample(r[10], r[1], &fx.ex.textureUnits[1]);
    benchmark::DoNotOptimize(r[10][0]);
  });
  // Room for a block of 8 pixels with 4 components.
  alignas(64) float out[32];
  const auto [avx2, sse41] = ScalarNs(
      [&] { shader_bench::ScalarTrilinear(out, r[1], fx.cube.get(), kN); benchmark::DoNotOptimize(out[0]); },
      [&] { shader_bench_sse41::ScalarTrilinear(out, r[1], fx.cube.get(), kN); benchmark::DoNotOptimize(out[0]); });
  Report(st, ns, avx2, sse41);
  st.SetLabel(SetLabel(int(st.range(0))));
}

// Takes the logarithm of one component for eight pixels. Registers interleave RGBA, which is why
// the scalar loop steps through the same data four floats at a time.
void BM_Log2(benchmark::State& st) {
  Fixture fx(int(st.range(0)));
  auto op = fx.ex.Op<ShaderOpFn>(kShaderOpLog2Component);
  float* const* r = fx.ex.registerPtr;
  const double ns = TimeLoop(st, [&] {
    op(r[10], r[1], nullptr, nullptr);
    benchmark::DoNotOptimize(r[10][0]);
  });
  alignas(64) float out[32];
  const auto [avx2, sse41] =
      ScalarNs([&] { shader_bench::ScalarLog2(out, r[1]); benchmark::DoNotOptimize(out[0]); },
               [&] { shader_bench_sse41::ScalarLog2(out, r[1]); benchmark::DoNotOptimize(out[0]); });
  Report(st, ns, avx2, sse41);
  st.SetLabel(SetLabel(int(st.range(0))));
}

// Register 1 holds the bases and register 2 the exponents. The scalar loops read the same two
// registers.
void BM_Pow(benchmark::State& st) {
  Fixture fx(int(st.range(0)));
  auto op = fx.ex.Op<ShaderOpFn>(kShaderOpPowComponent);
  float* const* r = fx.ex.registerPtr;
  const double ns = TimeLoop(st, [&] {
    op(r[10], r[1], r[2], nullptr);
    benchmark::DoNotOptimize(r[10][0]);
  });
  alignas(64) float out[32];
  const auto [avx2, sse41] =
      ScalarNs([&] { shader_bench::ScalarPow(out, r[1], r[2]); benchmark::DoNotOptimize(out[0]); },
               [&] { shader_bench_sse41::ScalarPow(out, r[1], r[2]); benchmark::DoNotOptimize(out[0]); });
  Report(st, ns, avx2, sse41);
  st.SetLabel(SetLabel(int(st.range(0))));
}

// No iteration count is given for these four, so the library chooses one long enough for
// operations of a few nanoseconds.
BENCHMARK(BM_Matrix4x4)->Arg(0)->Arg(1);
BENCHMARK(BM_Sample3D)->Arg(0)->Arg(1);
BENCHMARK(BM_Log2)->Arg(0)->Arg(1);
BENCHMARK(BM_Pow)->Arg(0)->Arg(1);

// A 33^3 LUT over a 4096x2160 RGBA float image, one thread, as an executor
// pass runs it: row fetch of the source, mapping to texel centres, the
// trilinear sample, the store, and the coordinate step.
constexpr int kW = 4096, kH = 2160;

// Source and destination of the whole-frame test, 141,557,760 bytes each. Only the source is
// filled here.
struct Image {
  Floats src = Alloc(std::size_t(kW) * kH * 4), dst = Alloc(std::size_t(kW) * kH * 4);
  Image() {
    std::mt19937 g(9);
    for (std::size_t i = 0; i < std::size_t(kW) * kH * 4; ++i) src[i] = std::uniform_real_distribution<float>(0, 1)(g);
  }
};
// Created on first use, so both op tables work on the same pixels and the random fill is paid
// once.
Image& TheImage() {
  static Image img;
  return img;
}

// Walks the frame in blocks of eight pixels, calling the operations directly. The caller must have
// bound the image at unit 0 and the cube at unit 1, and set registers 40 and 41.
double RunTinctor(CMvCPUShaderExecutor& ex, Image& img) {
  auto fetch = ex.Op<ShaderTexOpFn>(kShaderOpFetchTexelRow4);
  auto mad = ex.Op<ShaderOpFn>(kShaderOpMad);
  auto sample = ex.Op<ShaderTexOpFn>(kShaderOpSampleTrilinear3D);
  auto move = ex.Op<ShaderOpFn>(kShaderOpMove);
  auto add = ex.Op<ShaderOpFn>(kShaderOpAddComponent);
  float* const* r = ex.registerPtr;
  CMvShaderAccumulatorScope scope(ex);
  const auto t0 = std::chrono::steady_clock::now();
  for (int y = 0; y < kH; ++y) {
    for (int k = 0; k < 8; ++k) {
      float* c = r[124] + 4 * k;
      // Register 124 holds the centres of eight neighbouring pixels, 0.5 to 7.5 in x. It is set
      // again for every row because the loop below moves x along.
      c[0] = k + 0.5f, c[1] = y + 0.5f, c[2] = c[3] = 0;
    }
    float* out = img.dst.get() + std::size_t(y) * kW * 4;
    // 4096 / 8 = 512 whole blocks, so no remainder is handled. With a width that is not a multiple
    // of 8, the last move would write past the end of the row.
    for (int x = 0; x < kW; x += 8) {
      fetch(r[0], r[124], &ex.textureUnits[0]);
      // Scales by register 40 and adds register 41, which turns colours into texel-centre
      // coordinates before the lookup.
      mad(r[1], r[0], r[40], r[41]);
      sample(r[120], r[1], &ex.textureUnits[1]);
      move(out + 4 * x, r[120], nullptr, nullptr);
      // Advances only the x coordinates, so y stays on the current row. Without this step each
      // fetch would read the row's first block again.
      add(r[124], r[124], r[126], nullptr);
    }
  }
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

// apply works in place, so the source is copied to the destination first. The copy lies outside
// the timed stretch and also touches the destination's pages.
double RunOcio(Image& img, const OCIO::ConstCPUProcessorRcPtr& cpu) {
  std::memcpy(img.dst.get(), img.src.get(), std::size_t(kW) * kH * 16);
  OCIO::PackedImageDesc desc(img.dst.get(), kW, kH, 4);
  const auto t0 = std::chrono::steady_clock::now();
  cpu->apply(desc);
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Lut3DImage(benchmark::State& st) {
  Image& img = TheImage();
  Floats cube = MakeCube(kN);
  auto lut = OCIO::Lut3DTransform::Create(kN);
  lut->setInterpolation(OCIO::INTERP_LINEAR);
  for (int b = 0; b < kN; ++b)
    for (int g = 0; g < kN; ++g)
      for (int r = 0; r < kN; ++r) {
        // Red varies fastest, the layout the 3-D texture is sampled in: (r, g, b) = (0, 1, 0)
        // starts at float 4 * 33 = 132. Both sides therefore hold the same LUT.
        const float* t = &cube[4 * ((b * kN + g) * kN + r)];
        lut->setValue(r, g, b, t[0], t[1], t[2]);
      }
  auto cpu = OCIO::Config::CreateRaw()->getProcessor(lut)->getDefaultCPUProcessor();

  CMvCPUShaderExecutor ex;
  FillOpTableForTesting(ex, StateFor(int(st.range(0))));
  // Units 0 and 1 are the ones RunTinctor reads. The buffers are only borrowed, so img and cube
  // must live until the loop ends.
  ex.BindTexture(0, kW, kH, 1, kShaderTextureRectangle, 4, img.src.get(), false);
  ex.BindTexture(1, kN, kN, kN, kShaderTexture3D, 4, cube.get(), false);
  // Together with register 41 this maps 0..1 to texel centres: 1 * 32 / 33 + 0.5 / 33 = 0.98485,
  // the centre of the last texel.
  ex.SetConstantScalar(40, (kN - 1.0) / kN);
  ex.SetConstantScalar(41, 0.5 / kN);
  double ours = 0, theirs = 0;
  int n = 0;
  for (auto _ : st) {
    ours += RunTinctor(ex, img);
    // Keeps the reference out of the time the library reports; the counters use their own sums.
    st.PauseTiming();
    theirs += RunOcio(img, cpu);
    st.ResumeTiming();
    ++n;
  }
  const double pixels = double(kW) * kH;
  st.counters["ns_per_pixel"] = ours / n / pixels;
  st.counters["ocio_ns_per_pixel"] = theirs / n / pixels;
  // Our time over the reference's, so below 1 means we are faster, the opposite sense to
  // vs_scalar.
  st.counters["ratio_vs_OpenColorIO"] = ours / theirs;
  st.SetLabel(SetLabel(int(st.range(0))));
}
BENCHMARK(BM_Lut3DImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
