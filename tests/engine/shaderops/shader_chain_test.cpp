// Accumulator chains through the op tables this processor can build, and the
// accumulator's thread-local home across threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "shader_test_util.h"
#include "tinctor/shaderops/shader_executor.h"
#include "tinctor/shaderops/shader_testing.h"

using namespace shader_test;

namespace {

// Runs short sequences of shader ops, picked by table position, and checks the register each
// sequence ends in. Tables builds one processor state per operation set the host supports. The
// first two tests fill an executor's op table from each state, open an accumulator scope on it,
// and then call ops that hand their value on through the accumulator. A chain is plain data:
// encoded operands, a result register and the pixel expected there. The last test runs
// default-built executors in six threads. The scope is opened before the first op and outlives the
// last one.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Tables of every operation set this processor runs.
std::vector<std::pair<std::string, SMvCpuState>> Tables() {
  const SMvCpuState& host = GetCpuState();
  std::vector<std::pair<std::string, SMvCpuState>> out;
  // Adds one labelled state, or nothing if the host lacks any listed feature, so a processor
  // without FMA gets a shorter list and no failure. k starts all false, so a feature left out of
  // keep counts as off.
  auto with = [&](const char* label, std::initializer_list<CpuFeature> keep) {
    SMvCpuState s = host;
    bool k[kCpuFeatureCount] = {};
    for (CpuFeature f : keep) k[f] = true;
    for (CpuFeature f : keep)
      if (!host.effectiveFeatures[0][f]) return;
    RestrictFeatureSet(s, 0, k);
    // The copy inherits this flag from the host; clearing it gives every table the same value,
    // whatever the host state held.
    s.avoidAvxOperations = false;
    out.emplace_back(label, s);
  };
  with("SSE2", {kCpuSSE, kCpuSSE2});
  with("SSE3", {kCpuSSE, kCpuSSE2, kCpuSSE3});
  with("SSE4.1", {kCpuSSE, kCpuSSE2, kCpuSSE3, kCpuSSSE3, kCpuSSE41});
  with("AVX", {kCpuSSE, kCpuSSE2, kCpuSSE3, kCpuSSSE3, kCpuSSE41, kCpuAVX});
  with("AVX2 FMA", {kCpuSSE, kCpuSSE2, kCpuSSE3, kCpuSSSE3, kCpuSSE41, kCpuAVX, kCpuAVX2, kCpuFMA});
  return out;
}

struct Step {
  std::uint32_t pos;
  int dst, a, b, c;  // register*4 + component; -1 none
};
struct Chain {
  const char* what;
  std::vector<Step> steps;
  int result;                 // register to check
  std::array<float, 4> want;  // in every pixel
};

// R(1, 3) is 1 * 4 + 3 = 7, which the test turns back into register 7 / 4 = 1 and component 7 % 4
// = 3. A component above 3 would land in the next register.
constexpr int R(int reg, int comp = 0) { return reg * 4 + comp; }

// A register holds 32 floats, eight pixels of four components, and all eight pixels get the same
// value.
void Fill(float* reg, std::array<float, 4> v) {
  for (int k = 0; k < 8; ++k) std::copy(v.begin(), v.end(), reg + 4 * k);
}

TEST(ShaderChains, AccumulatorChainsGiveTheirExpressions) {
  // The first chain in numbers: registers 1, 2 and 3 give 2*3+1, 0.5*3-0.75, -1*2+0.5 and 4*3+0.5,
  // that is 7, 0.75, -1.5 and 12.5. The max with register 4 changes none of them, and the
  // saturating store leaves 1, 0.75, 0 and 1.
  const std::vector<Chain> chains = {
      {"sat(max(a*b + c, d)) written once", {{68, -1, R(1), R(2), R(3)}, {72, -1, -1, R(4), -1}, {84, R(10), -1, -1, -1}}, 10,
       {1.0f, 0.75f, 0.0f, 1.0f}},
      {"component product broadcast", {{97, -1, R(1), R(2), -1}, {81, -1, -1, -1, -1}, {55, R(10), -1, -1, -1}}, 10,
       {6, 6, 6, 6}},
      {"broadcast store then store", {{94, -1, R(1), R(2), -1}, {79, R(11), -1, -1, -1}, {55, R(10), -1, -1, -1}}, 10,
       {5, 5, 5, 5}},
      {"sat(y - w) into z only", {{100, -1, R(1, 1), R(1, 3), -1}, {114, R(12, 2), -1, -1, -1}}, 12, {9, 9, 0.0f, 9}},
      {"Mul at 61 feeds the accumulator", {{61, R(11), R(1), R(2), -1}, {58, -1, -1, R(2), -1}, {55, R(10), -1, -1, -1}},
       10, {9, 4.5f, 0, 15}},
      {"Sub at 65 then abs", {{65, R(11), R(1), R(2), -1}, {82, R(10), -1, -1, -1}}, 10, {1, 2.5f, 3, 1}},
      {"XYXY at 77 then multiply", {{77, R(11), R(1), -1, -1}, {59, R(10), -1, R(2), -1}}, 10, {6, 1.5f, 4, 1.5f}},
      {"load floor", {{87, -1, R(5), -1, -1}, {55, R(10), -1, -1, -1}}, 10, {-1, -3, 2, -1}},
      {"negate, abs, keep sign", {{117, -1, R(6, 0), -1, -1}, {113, -1, -1, -1, -1}, {96, R(12, 0), -1, R(7, 0), -1}}, 12,
       {0.0f, 9, 9, 9}},
      {"max with NaN, then floor store", {{106, -1, R(6, 1), R(7, 1), -1}, {111, R(12, 1), -1, -1, -1}}, 12, {9, 0, 9, 9}},
      {"floor of -2.5", {{94, -1, R(5, 1), R(6, 0), -1}, {111, R(12, 3), -1, -1, -1}}, 12, {9, 9, 9, -3}},
      // A plain feeding entry leaves the value in its destination register:
      // later forms read it there, also while writing over it.
      {"Mul at 61, multiply store into another register, store",
       {{61, R(11), R(1), R(2), -1}, {59, R(13), -1, R(2), -1}, {55, R(10), -1, -1, -1}}, 10, {18, 4.5f, -4, 36}},
      {"Mul at 61, multiply store over it, add store",
       {{61, R(11), R(1), R(2), -1}, {59, R(11), -1, R(2), -1}, {56, R(10), -1, R(1), -1}}, 10, {20, 5, -5, 40}},
      {"a load after a plain Sub", {{65, R(11), R(1), R(2), -1}, {57, -1, R(2), R(2), -1}, {55, R(10), -1, -1, -1}},
       10, {6, 6, 4, 6}},
      {"mad, min, sub store", {{68, -1, R(2), R(2), R(1)}, {75, -1, -1, R(3), -1}, {63, R(10), -1, R(4), -1}}, 10,
       {6, -1.5f, 4.5f, 0}},
  };
  for (auto& [label, state] : Tables()) {
    SCOPED_TRACE(label);
    CMvCPUShaderExecutor ex;
    FillOpTableForTesting(ex, state);
    CMvShaderAccumulatorScope scope(ex);
    // Locals go in reverse order, so the rounding scope ends first, then the accumulator scope,
    // and the executor last.
    RoundingScope mode(ex.roundDownFloor != 0);
    for (const Chain& ch : chains) {
      SCOPED_TRACE(ch.what);
      Fill(ex.registers[1], {2, 0.5f, -1, 4});
      Fill(ex.registers[2], {3, 3, 2, 3});
      Fill(ex.registers[3], {1, -0.75f, 0.5f, 0.5f});
      Fill(ex.registers[4], {-5, 0.75f, -4, 0.5f});
      Fill(ex.registers[5], {-0.5f, -2.5f, 2.0f, -1.0f});
      Fill(ex.registers[6], {0.0f, kNaN, 0, 0});
      Fill(ex.registers[7], {1.0f, 0.25f, 0, 0});
      // The nines mark untouched floats. A chain that stores one component of register 12 expects
      // 9 in the other three, so a store that writes too widely fails.
      for (int r = 10; r <= 12; ++r) Fill(ex.registers[r], {9, 9, 9, 9});
      // A negative code becomes a null pointer, which tells the op that the operand is not used.
      auto p = [&](int v) -> float* { return v < 0 ? nullptr : ex.registers[v / 4] + v % 4; };
      for (std::size_t i = 0; i < ch.steps.size(); ++i) {
        const Step& s = ch.steps[i];
        ex.Op<ShaderOpFn>(s.pos)(p(s.dst), p(s.a), p(s.b), p(s.c));
        // Only registers 10 and 12 are watched, so a step before the last may write its
        // intermediate value to 11 or 13.
        if (i + 1 < ch.steps.size()) {  // the result registers stay untouched until the last step
          for (int r : {10, 12})
            for (int k = 0; k < 32; ++k) ASSERT_EQ(ex.registers[r][k], 9.0f);
        }
      }
      for (int k = 0; k < 8; ++k)
        for (int c = 0; c < 4; ++c) {
          const float got = ex.registers[ch.result][4 * k + c];
          // Plain equality also accepts a negative zero where 0.0f is wanted, so the sign needs
          // the separate check below.
          EXPECT_TRUE(Same(got, ch.want[c]) || got == ch.want[c]) << "pixel " << k << " component " << c << ": " << got;
        }
      // Runs after every chain, but only the negate and abs chain writes this float; in the others
      // it still holds 9, whose sign bit is clear too.
      EXPECT_EQ(ToBits(ex.registers[12][0]) >> 31, 0u) << "abs after negate keeps a positive zero";
    }
  }
}

TEST(ShaderChains, FetchesFeedTheAccumulator) {
  alignas(64) static float tex[16 * 4 * 4];
  // The texel at column x, row y holds (x, y, 1, 2), so a fetched value tells which texel was
  // read.
  for (int i = 0; i < 16 * 4; ++i) {
    tex[4 * i] = float(i % 16), tex[4 * i + 1] = float(i / 16), tex[4 * i + 2] = 1, tex[4 * i + 3] = 2;
  }
  for (auto& [label, state] : Tables()) {
    SCOPED_TRACE(label);
    CMvCPUShaderExecutor ex;
    FillOpTableForTesting(ex, state);
    ASSERT_TRUE(ex.BindTexture(1, 16, 4, 1, kShaderTextureRectangle, 4, tex, false));
    CMvShaderAccumulatorScope scope(ex);
    RoundingScope mode(ex.roundDownFloor != 0);
    for (int k = 0; k < 8; ++k) {
      float* c = ex.registers[1] + 4 * k;
      // Pixel k points at the middle of column 3 + k, row 2. The last pixel reaches column 10,
      // inside the 16 columns, so no edge handling comes into play.
      c[0] = 3.5f + k, c[1] = 2.5f, c[2] = c[3] = 0;
    }
    Fill(ex.registers[2], {10, 20, 30, 40});
    for (std::uint32_t fetch : {89u, 91u, 90u, 92u}) {
      auto f = ex.Op<ShaderTexOpFn>(fetch);
      f(ex.registers[11], ex.registers[1], &ex.textureUnits[1]);
      // Adds register 2 to what the fetch left in the accumulator: pixel 0 gives 3 + 10 = 13 and 2
      // + 20 = 22.
      ex.Op<ShaderOpFn>(56)(ex.registers[10], nullptr, ex.registers[2], nullptr);
      for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(ex.registers[10][4 * k], 13.0f + k) << fetch;
        EXPECT_EQ(ex.registers[10][4 * k + 1], 22.0f) << fetch;
        if (fetch == 90 || fetch == 92) {
          EXPECT_EQ(ex.registers[11][4 * k], 3.0f + k) << fetch;
        }
      }
    }
  }
}

// Each thread runs its own executor; the thread-local slot keeps their
// accumulators apart, and a nested scope restores the outer one.
TEST(ShaderChains, ThreadsKeepTheirOwnAccumulators) {
  std::vector<std::thread> threads;
  // Sized before the threads start and written by each thread only at its own index, so no lock is
  // needed; the counts are read after the joins.
  std::vector<int> failures(6, 0);
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([t, &failures] {
      CMvCPUShaderExecutor ex;
      CMvShaderAccumulatorScope scope(ex);
      RoundingScope mode(ex.roundDownFloor != 0);
      for (int round = 0; round < 2000; ++round) {
        const float v = float(t * 1000 + round);
        Fill(ex.registers[1], {v, v, v, v});
        ex.Op<ShaderOpFn>(57)(nullptr, ex.registers[1], ex.registers[97], nullptr);  // v + 1
        if (round % 7 == 0) {
          CMvCPUShaderExecutor inner;
          // The inner op leaves -1 + -1 = -2 in the inner accumulator. If the outer one were not
          // back in place afterwards, the store below would yield -1 instead of v + 2.
          CMvShaderAccumulatorScope nested(inner);
          Fill(inner.registers[1], {-1, -1, -1, -1});
          inner.Op<ShaderOpFn>(57)(nullptr, inner.registers[1], inner.registers[1], nullptr);
        }
        ex.Op<ShaderOpFn>(56)(ex.registers[2], nullptr, ex.registers[97], nullptr);  // + 1
        // Float 17 is component 1 of pixel 4. The largest sum is 6999 + 2, which a float holds
        // exactly, so an exact comparison is sound.
        if (ex.registers[2][17] != v + 2.0f) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 6; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
  // This thread opens no scope in the test, so its own slot must be empty whatever the workers
  // did.
  EXPECT_EQ(ShaderAccumulatorSlot(), nullptr);
}

}  // namespace
