// Texture binding, fetch and sample tables for rectangle, flipped, 2-D and
// 3-D units in every runnable member; coordinates of any value stay inside
// the texture (exact-size heap texels, so ASan sees any stray read).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>

#include <sys/mman.h>

#include "shader_test_util.h"
#include "tinctor/shaderops/shader_executor.h"

using namespace shader_test;

namespace {

// Binds small textures whose texels encode their own position, runs the fetch and sample members
// on them, and reads back which texel each pixel got. ForEach picks the members of one entry that
// belong to the current pass, sets the rounding mode their set needs and hands them to the test's
// lambda. The lambda casts the pointer to ShaderTexOpFn and passes destination, coordinates and a
// bound unit. Accumulating members deliver their result in ex.accumulator, so tests that run them
// keep a CMvShaderAccumulatorScope alive around the call. The binding tests check only what
// BindTexture accepts and the strides and limits it derives.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class ShaderTextures : public MemberPass {};

// Memory from the aligned operator new[] must go back through the aligned operator delete[]; the
// default deleter of unique_ptr would not match it.
struct Free {
  void operator()(float* p) const { ::operator delete[](p, std::align_val_t(64)); }
};
using Texels = std::unique_ptr<float[], Free>;
// Takes a count of floats, not texels or bytes, and leaves them uninitialised. Nothing is added
// for padding, so a read one texel past the end leaves the block.
Texels Alloc(std::size_t n) { return Texels(static_cast<float*>(::operator new[](n * 4, std::align_val_t(64)))); }

// Calls fn for each registered member of the entry in this pass. InPass also records a failure for
// a member that the processor cannot run, so such a member is not skipped silently.
void ForEach(std::uint32_t entry, const std::function<void(const SShaderOpMember&)>& fn) {
  int n = 0;
  for (const SShaderOpMember& m : ShaderOpMembers()) {
    if (m.entry != entry || !InPass(m)) continue;
    SCOPED_TRACE(m.name);
    // Lives for one iteration: sets that floor by conversion run with the thread rounding down,
    // and the old mode is back before the next member.
    RoundingScope mode(ShaderSetTraits(m.set).floorByConversion);
    fn(m);
    ++n;
  }
  // An entry without any FMA4 member is fine in the FMA4 pass, but in the other pass an empty loop
  // would prove nothing and so fails.
  if (!Fma4Pass()) {
    EXPECT_GT(n, 0);
  }
}

// A W x H rectangle whose texel (x, y) holds (x, y, 100 + x, 1).
constexpr int W = 24, H = 10;
struct Rect {
  Texels t4 = Alloc(W * H * 4), t1 = Alloc(W * H);
  Rect() {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        float* p = &t4[4 * (y * W + x)];
        p[0] = float(x), p[1] = float(y), p[2] = 100.0f + x, p[3] = 1;
        // One float carries both coordinates: texel (3, 2) holds 2003. This stays unambiguous
        // while the width is below 1000.
        t1[y * W + x] = float(1000 * y + x);
      }
  }
};

// One register: eight pixels of four floats, aligned to 64 bytes. It starts at zero, so
// coordinates a test does not set read as 0.
struct alignas(64) Reg {
  float f[32] = {};
};

TEST(ShaderTextureBinding, RefusesWhatNoFetchCouldServe) {
  CMvCPUShaderExecutor ex;
  // Only 64 floats back even the 256^3 binding below. That works because this test computes
  // strides and limits but never fetches.
  static float data[64];
  EXPECT_FALSE(ex.BindTexture(0, 4, 4, 1, kShaderTexture2D, 4, data, false));
  EXPECT_FALSE(ex.BindTexture(3, 4, 4, 1, kShaderTexture2D, 3, data, false));
  EXPECT_FALSE(ex.BindTexture(8, 4, 4, 1, kShaderTexture2D, 4, data, false));
  // 257 x 256 x 256 is just over 2^24 texels and is refused, while 256^3, exactly 2^24, is
  // accepted further down.
  EXPECT_FALSE(ex.BindTexture(2, 257, 256, 256, kShaderTexture3D, 4, data, false));
  EXPECT_FALSE(ex.BindTexture(2, 65536, 65536, 1, kShaderTexture3D, 4, data, false));  // wraps to 0 in 32 bits
  EXPECT_FALSE(ex.BindTexture(2, 0, 4, 1, kShaderTextureRectangle, 4, data, false));
  EXPECT_FALSE(ex.BindTexture(2, 4, 4, 1, kShaderTextureRectangle, 4, nullptr, false));
  EXPECT_FALSE(ex.BindTexture(2, 0x20000000u, 1, 1, kShaderTexture1D, 4, data, false));  // stride beyond 32 bits
  EXPECT_TRUE(ex.BindTexture(0, 4, 4, 1, kShaderTextureRectangle, 4, data, false));
  EXPECT_TRUE(ex.BindTexture(2, 256, 256, 256, kShaderTexture3D, 4, data, false));
  // Slice stride in bytes: 256 texels of 16 bytes make a row of 4096, and 256 rows make 1048576.
  EXPECT_EQ(ex.textureUnits[2].sliceStride[3], 256 * 16 * 256);
  EXPECT_EQ(ex.textureUnits[2].areaWH[0], 65536.0f);
  ASSERT_TRUE(ex.BindTexture(5, 100, 3, 1, kShaderTexture2D, 4, data, false));
  // For a 2-D unit the row stride is a shift count: 100 texels take 1600 bytes, and the next power
  // of two is 2048 = 2^11.
  EXPECT_EQ(ex.textureUnits[5].rowStride[0], 11);  // 2 + 9, 2^9 >= 400
  EXPECT_EQ(ex.textureUnits[5].rowStride[1], 0);
  ASSERT_TRUE(ex.BindTexture(6, 4, 4, 1, kShaderTextureRectangle, 1, data, true));
  // Flipping starts at the last row and walks backwards: row 3 of a 4 x 4 one-channel image begins
  // at float 12, and each row steps by -16 bytes.
  EXPECT_EQ(ex.textureUnits[6].data, data + 12);
  EXPECT_EQ(ex.textureUnits[6].rowStride[0], -16);
  // The limits keep the integer part inside: 3.499 still falls in texel 3 of 4, and 2.99 falls in
  // texel 2, whose neighbour 3 is the last one.
  EXPECT_FLOAT_EQ(ex.textureUnits[6].maxNearestX[2], 3.499f);
  EXPECT_FLOAT_EQ(ex.textureUnits[6].maxLinearY[1], 2.99f);
}

// The filtered samples read texel i + 1 of every filtered axis and 16-byte
// texels; what would make them read past the data is refused at binding.
TEST(ShaderTextureBinding, RefusesWhatNoFilteredSampleCouldServe) {
  CMvCPUShaderExecutor ex;
  static float data[64];
  struct Case {
    std::uint32_t w, h, d, target, channels;
    bool ok;
  };
  // A 1-D or 2-D texture needs two texels in x only, since 2-D sampling filters along the row; a
  // 3-D one needs two on every axis. Rectangles are not filtered and may be 1 x 1 with either
  // channel count.
  const Case cases[] = {
      {1, 1, 1, kShaderTexture1D, 4, false},  {2, 1, 1, kShaderTexture1D, 4, true},
      {2, 1, 1, kShaderTexture1D, 1, false},  {1, 4, 1, kShaderTexture2D, 4, false},
      {2, 1, 1, kShaderTexture2D, 4, true},   {4, 4, 1, kShaderTexture2D, 1, false},
      {1, 2, 2, kShaderTexture3D, 4, false},  {2, 1, 2, kShaderTexture3D, 4, false},
      {2, 2, 1, kShaderTexture3D, 4, false},  {2, 2, 2, kShaderTexture3D, 4, true},
      {2, 2, 2, kShaderTexture3D, 1, false},  {1, 1, 1, kShaderTextureRectangle, 4, true},
      {1, 1, 1, kShaderTextureRectangle, 1, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ex.BindTexture(2, c.w, c.h, c.d, c.target, c.channels, data, false), c.ok)
        << c.w << "x" << c.h << "x" << c.d << " target " << c.target << " channels " << c.channels;
}

// The smallest cube the binder takes, in an exact-size heap block: every
// member stays inside it at the far corner (ASan sees any stray read).
TEST_P(ShaderTextures, SmallestAcceptedTexturesAreSampledInside) {
  Texels cube = Alloc(2 * 2 * 2 * 4), line = Alloc(2 * 4), rows = Alloc(2 * 4);
  // Texel i holds i = r + 2g + 4b in every channel, so the value is linear along each axis. At
  // 0.99 on all three axes the sample is 0.99 * 7 = 6.93.
  for (int i = 0; i < 32; ++i) cube[i] = float(i / 4);
  for (int i = 0; i < 8; ++i) line[i] = rows[i] = float(i / 4);
  CMvCPUShaderExecutor ex;
  ASSERT_TRUE(ex.BindTexture(1, 2, 2, 2, kShaderTexture3D, 4, cube.get(), false));
  ASSERT_TRUE(ex.BindTexture(2, 2, 1, 1, kShaderTexture1D, 4, line.get(), false));
  ASSERT_TRUE(ex.BindTexture(3, 2, 1, 1, kShaderTexture2D, 4, rows.get(), false));
  for (std::uint32_t e : {kShaderOpSampleTrilinear3D, kShaderOpSampleLinear1D, kShaderOpSampleRowLinear2D}) {
    const bool cube3 = e == kShaderOpSampleTrilinear3D;
    const std::uint32_t unit = cube3 ? 1 : e == kShaderOpSampleLinear1D ? 2 : 3;
    Reg a;  // the far edge and beyond; the 2-D row coordinate stays inside
    // Pixels 0 to 3 sit at 1.0 and pixels 4 to 7 at infinity; both must stop at the same limit.
    for (int k = 0; k < 8; ++k)
      for (int c = 0; c < 3; ++c) a.f[4 * k + c] = c == 1 && !cube3 ? 0.5f : (k < 4 ? 1.0f : kInf);
    ForEach(e, [&](const SShaderOpMember& m) {
      Reg d;
      reinterpret_cast<ShaderTexOpFn>(m.fn)(d.f, a.f, &ex.textureUnits[unit]);
      // 0.99 of the way to the far texel on each axis.
      const float want = cube3 ? 0.99f * (1 + 2 + 4) : 0.99f;
      for (int k = 0; k < 8; ++k) EXPECT_NEAR(d.f[4 * k], want, 1e-4) << k;
    });
  }
}

TEST_P(ShaderTextures, ClampedFetchesPickTheNearestTexelInside) {
  Rect rect;
  CMvCPUShaderExecutor ex;
  ASSERT_TRUE(ex.BindTexture(1, W, H, 1, kShaderTextureRectangle, 4, rect.t4.get(), false));
  ASSERT_TRUE(ex.BindTexture(2, W, H, 1, kShaderTextureRectangle, 4, rect.t4.get(), true));
  ASSERT_TRUE(ex.BindTexture(3, W, H, 1, kShaderTextureRectangle, 1, rect.t1.get(), false));
  struct Case {
    float x, y;
    int tx, ty;
  };
  // Coordinates are in texels and their fraction is dropped, so 2.9 gives texel 2. Values below 0
  // and NaN go to texel 0, values past the end to the last one.
  const Case cases[8] = {{-5, -5, 0, 0},       {W + 10.0f, H, W - 1, H - 1}, {2.9f, 0.2f, 2, 0},   {kNaN, 1.5f, 0, 1},
                         {W - 0.5f, 0, W - 1, 0}, {1e30f, -kInf, W - 1, 0},     {kInf, kNaN, W - 1, 0}, {-1e30f, 1e30f, 0, H - 1}};
  Reg coords;
  for (int k = 0; k < 8; ++k) coords.f[4 * k] = cases[k].x, coords.f[4 * k + 1] = cases[k].y;
  for (std::uint32_t e : {kShaderOpFetchTexelClamped4, kShaderOpAccFetchTexelClamped4}) {
    ForEach(e, [&](const SShaderOpMember& m) {
      CMvShaderAccumulatorScope scope(ex);
      Reg d;
      reinterpret_cast<ShaderTexOpFn>(m.fn)(d.f, coords.f, &ex.textureUnits[1]);
      // The accumulator is not cleared between the two fetches below, so the second check passes
      // only if the fetch replaces the old content instead of adding to it.
      const float* got = e == kShaderOpFetchTexelClamped4 ? d.f : ex.accumulator;
      for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(got[4 * k], cases[k].tx) << k;
        EXPECT_EQ(got[4 * k + 1], cases[k].ty) << k;
      }
      // Flipped: row 0 of the fetch is the image's last row.
      reinterpret_cast<ShaderTexOpFn>(m.fn)(d.f, coords.f, &ex.textureUnits[2]);
      for (int k = 0; k < 8; ++k) EXPECT_EQ(got[4 * k + 1], H - 1 - cases[k].ty) << k;
    });
  }
  ForEach(kShaderOpFetchTexelClamped1, [&](const SShaderOpMember& m) {
    Reg d;
    // The single-channel fetch writes one float per pixel, here into component 2. The -1 fill
    // shows whether components 0 and 3 were touched.
    for (float& f : d.f) f = -1;
    reinterpret_cast<ShaderTexOpFn>(m.fn)(d.f + 2, coords.f, &ex.textureUnits[3]);
    for (int k = 0; k < 8; ++k) {
      EXPECT_EQ(d.f[4 * k + 2], 1000.0f * cases[k].ty + cases[k].tx) << k;
      EXPECT_EQ(d.f[4 * k], -1.0f);
      EXPECT_EQ(d.f[4 * k + 3], -1.0f);
    }
  });
}

TEST_P(ShaderTextures, RowFetchesEqualEightClampedFetchesAndStayInside) {
  Rect rect;
  CMvCPUShaderExecutor ex;
  ASSERT_TRUE(ex.BindTexture(1, W, H, 1, kShaderTextureRectangle, 4, rect.t4.get(), false));
  ASSERT_TRUE(ex.BindTexture(3, W, H, 1, kShaderTextureRectangle, 1, rect.t1.get(), true));
  CMvShaderAccumulatorScope scope(ex);
  struct Case {
    float x, y;
    int tx, ty;
  };
  // A run of eight must start no later than W - 8 = 16, which is where 1e30 ends up. 3e9 does not
  // fit a signed 32-bit integer, so the clamp has to act on the float before conversion.
  const Case cases[] = {{16.5f, 3.5f, 16, 3}, {3.9f, 2.2f, 3, 2}, {0, 0, 0, 0},
                        {1e30f, kInf, W - 8, H - 1}, {kNaN, -kInf, 0, 0}, {-3e9f, 3e9f, 0, H - 1}};
  for (std::uint32_t e : {kShaderOpFetchTexelRow4, kShaderOpAccFetchTexelRow4, kShaderOpFetchTexelRow1}) {
    ForEach(e, [&](const SShaderOpMember& m) {
      for (const Case& c : cases) {
        Reg coords, d;
        for (int k = 0; k < 8; ++k) coords.f[4 * k] = c.x + k * 1000.0f, coords.f[4 * k + 1] = c.y;  // only pixel 0 counts
        if (e == kShaderOpFetchTexelRow1) {
          reinterpret_cast<ShaderTexOpFn>(m.fn)(d.f + 1, coords.f, &ex.textureUnits[3]);
          // Unit 3 is bound flipped, so fetch row 3 is image row 6 and the first case expects 6016
          // to 6023.
          for (int k = 0; k < 8; ++k) EXPECT_EQ(d.f[4 * k + 1], 1000.0f * (H - 1 - c.ty) + c.tx + k) << c.x;
          continue;
        }
        reinterpret_cast<ShaderTexOpFn>(m.fn)(d.f, coords.f, &ex.textureUnits[1]);
        const float* got = e == kShaderOpFetchTexelRow4 ? d.f : ex.accumulator;
        for (int k = 0; k < 8; ++k) {
          EXPECT_EQ(got[4 * k], c.tx + k) << c.x;
          EXPECT_EQ(got[4 * k + 1], c.ty) << c.y;
        }
      }
    });
  }
}

// A texture narrower than the run repeats its last texel instead of reading
// past its end (the heap block is exact, so ASan would see a stray read).
TEST_P(ShaderTextures, RowFetchesOfNarrowTexturesStayInside) {
  Texels t4 = Alloc(5 * 2 * 4), t1 = Alloc(5 * 2);
  for (int i = 0; i < 10; ++i) {
    for (int c = 0; c < 4; ++c) t4[4 * i + c] = float(i);
    t1[i] = float(i);
  }
  CMvCPUShaderExecutor ex;
  ASSERT_TRUE(ex.BindTexture(1, 5, 2, 1, kShaderTextureRectangle, 4, t4.get(), false));
  ASSERT_TRUE(ex.BindTexture(2, 5, 2, 1, kShaderTextureRectangle, 1, t1.get(), true));
  CMvShaderAccumulatorScope scope(ex);
  for (std::uint32_t e : {kShaderOpFetchTexelRow4, kShaderOpAccFetchTexelRow4, kShaderOpFetchTexelRow1}) {
    ForEach(e, [&](const SShaderOpMember& m) {
      for (float y : {0.5f, 1.5f, 1e30f}) {
        Reg coords, d;
        // No start leaves eight texels in a row of five, so the run begins at 0 although x is 3.5.
        // Row 1 gives 5, 6, 7, 8, 9, 9, 9, 9.
        coords.f[0] = 3.5f, coords.f[1] = y;
        const bool one = e == kShaderOpFetchTexelRow1;
        reinterpret_cast<ShaderTexOpFn>(m.fn)(d.f, coords.f, &ex.textureUnits[one ? 2 : 1]);
        const float* got = e == kShaderOpAccFetchTexelRow4 ? ex.accumulator : d.f;
        const int row = y < 1 ? 0 : 1;
        // The one-channel unit is flipped, so its fetch row 0 is memory row 1.
        const int memRow = one ? 1 - row : row;
        for (int k = 0; k < 8; ++k) EXPECT_EQ(got[4 * k], float(memRow * 5 + std::min(k, 4))) << y << " " << k;
      }
    });
  }
}

// Texel offsets beyond 2 GiB: the last row of a 3 GiB rectangle (untouched
// pages of a reserved mapping cost no memory).
TEST_P(ShaderTextures, OffsetsBeyondTwoGigabytesReachTheirTexel) {
  constexpr std::uint32_t kWide = 16384, kRows = 12288;  // 256 KiB rows, 3 GiB
  const std::size_t bytes = std::size_t{kWide} * 16 * kRows;
  void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (map == MAP_FAILED) GTEST_SKIP() << "no 3 GiB of address space";
  float* data = static_cast<float*>(map);
  // Texel 3 of the last row lies 12287 * 262144 + 48 = 3220963376 bytes in, beyond 2^31; an offset
  // held in a signed 32-bit integer would turn negative.
  float* last = data + (std::size_t{kRows} - 1) * kWide * 4 + 4 * 3;
  for (int k = 0; k < 8; ++k) last[4 * k] = 7.0f + k;
  CMvCPUShaderExecutor ex;
  ASSERT_TRUE(ex.BindTexture(1, kWide, kRows, 1, kShaderTextureRectangle, 4, data, false));
  ASSERT_TRUE(ex.BindTexture(2, kWide, kRows, 1, kShaderTextureRectangle, 4, data, true));
  CMvShaderAccumulatorScope scope(ex);
  for (std::uint32_t e : {kShaderOpFetchTexelRow4, kShaderOpFetchTexelClamped4, kShaderOpAccFetchTexelClamped4}) {
    ForEach(e, [&](const SShaderOpMember& m) {
      for (int unit : {1, 2}) {
        Reg coords, d;
        for (int k = 0; k < 8; ++k) {
          // Pixel k asks for texel 3 + k. A row fetch counts up from pixel 0 and a clamped fetch
          // uses each pixel's own coordinate, so both kinds must return 7 to 14.
          coords.f[4 * k] = 3.5f + k;
          coords.f[4 * k + 1] = unit == 1 ? kRows - 0.5f : 0.5f;  // the flipped unit's row 0 is the last
        }
        reinterpret_cast<ShaderTexOpFn>(m.fn)(d.f, coords.f, &ex.textureUnits[unit]);
        const float* got = e == kShaderOpAccFetchTexelClamped4 ? ex.accumulator : d.f;
        for (int k = 0; k < 8; ++k) EXPECT_EQ(got[4 * k], 7.0f + k) << unit << " " << k;
      }
    });
  }
  munmap(map, bytes);
}

TEST_P(ShaderTextures, FilteredSamplesFollowTheTexelCentres) {
  CMvCPUShaderExecutor ex;
  Texels two = Alloc(8), line = Alloc(11 * 4);
  for (int i = 0; i < 4; ++i) two[i] = 0, two[4 + i] = 1;
  for (int i = 0; i < 11 * 4; ++i) line[i] = float(i / 4) * 10 + i % 4;
  ASSERT_TRUE(ex.BindTexture(1, 2, 1, 1, kShaderTexture1D, 4, two.get(), false));
  ASSERT_TRUE(ex.BindTexture(2, 11, 1, 1, kShaderTexture1D, 4, line.get(), false));
  ForEach(kShaderOpSampleLinear1D, [&](const SShaderOpMember& m) {
    auto f = reinterpret_cast<ShaderTexOpFn>(m.fn);
    Reg a, d;
    // A coordinate s lands at s * 2 - 0.5 texels, held between 0 and 0.99. So 0.25 gives 0 and 0.5
    // gives 0.5, while 0.75 would reach 1.0 and stops at 0.99.
    const float s[8] = {0.25f, 0.5f, 1.0f, kNaN, -kInf, kInf, 1e30f, 0.75f};
    for (int k = 0; k < 8; ++k) a.f[4 * k + 3] = s[k];
    // Passing a.f + 3 makes component 3 the coordinate, with the usual step of four floats from
    // pixel to pixel.
    f(d.f, a.f + 3, &ex.textureUnits[1]);
    const float want[8] = {0, 0.5f, 0.99f, 0, 0, 0.99f, 0.99f, 0.99f};
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(d.f[4 * k + 2], want[k], 1e-5) << s[k];
    // At a texel centre the filter returns the texel itself, 10i + 1 in channel 1. The last texel
    // is left out: the limit of 9.99 would give 100.9 there, not 101.
    for (int i = 0; i + 1 < 11; ++i) {
      for (int k = 0; k < 8; ++k) a.f[4 * k] = (i + 0.5f) / 11;
      f(d.f, a.f, &ex.textureUnits[2]);
      EXPECT_NEAR(d.f[1], i * 10 + 1, 1e-4) << i;
    }
  });

  // 2-D: 5 wide, 6 rows at a power-of-two pitch; texel (x, r) = (x, r, 0, 0).
  ASSERT_TRUE(ex.BindTexture(3, 5, 6, 1, kShaderTexture2D, 4, two.get(), false));  // only for its pitch
  // Five texels take 80 bytes, rounded up to 128 = 2^7, so the pitch is 1 << 5 = 32 floats. It is
  // read back from the unit so that the data below follows the binder's layout.
  const int pitch = 1 << (ex.textureUnits[3].rowStride[0] - 2);  // in floats
  // Five full pitches plus the 20 floats of the last row: the final row has no padding behind it,
  // so reading past its end leaves the block.
  Texels rows = Alloc(std::size_t(pitch) * 5 + 5 * 4);
  for (int r = 0; r < 6; ++r)
    for (int x = 0; x < 5; ++x) {
      float* p = rows.get() + r * pitch + 4 * x;
      p[0] = float(x), p[1] = float(r), p[2] = p[3] = 0;
    }
  ASSERT_TRUE(ex.BindTexture(3, 5, 6, 1, kShaderTexture2D, 4, rows.get(), false));
  ForEach(kShaderOpSampleRowLinear2D, [&](const SShaderOpMember& m) {
    Reg a, d;
    const float t[8] = {0.5f / 6, 1.5f / 6, 2.5f / 6, 5.5f / 6, 5.0f, -3.0f, kNaN, kInf};
    // The row is the integer part of t * 6, held between 0 and 5, with NaN going to 0. Rows are
    // not blended, hence the exact comparison below.
    const int row[8] = {0, 1, 2, 5, 5, 0, 0, 5};
    for (int k = 0; k < 8; ++k) a.f[4 * k] = 0.5f, a.f[4 * k + 1] = t[k];
    reinterpret_cast<ShaderTexOpFn>(m.fn)(d.f, a.f, &ex.textureUnits[3]);
    for (int k = 0; k < 8; ++k) {
      EXPECT_NEAR(d.f[4 * k], 2.0f, 1e-5) << k;
      EXPECT_EQ(d.f[4 * k + 1], row[k]) << k;
    }
  });
}

TEST_P(ShaderTextures, TrilinearSamplesOfAnIdentityCube) {
  constexpr int N = 17;
  Texels cube = Alloc(N * N * N * 4);
  for (int b = 0; b < N; ++b)
    for (int g = 0; g < N; ++g)
      for (int r = 0; r < N; ++r) {
        float* p = &cube[4 * ((b * N + g) * N + r)];
        // Each lattice point stores its own index / 16, so a sample reads back the position at
        // which it was taken.
        p[0] = r / 16.0f, p[1] = g / 16.0f, p[2] = b / 16.0f, p[3] = 1;
      }
  CMvCPUShaderExecutor ex;
  ASSERT_TRUE(ex.BindTexture(4, N, N, N, kShaderTexture3D, 4, cube.get(), false));
  ForEach(kShaderOpSampleTrilinear3D, [&](const SShaderOpMember& m) {
    Reg a, d;
    const float in[8][3] = {{0.5f, 0.5f, 0.5f}, {1, 1, 1},     {0, 0, 0},       {0.25f, 0.5f, 0.75f},
                            {kNaN, kInf, -kInf}, {1e30f, -1e30f, 3e9f}, {0.1f, 0.9f, 0.3f}, {2, -1, 0.5f}};
    for (int k = 0; k < 8; ++k)
      for (int c = 0; c < 3; ++c) a.f[4 * k + c] = in[k][c];
    Reg same = a;
    reinterpret_cast<ShaderTexOpFn>(m.fn)(d.f, a.f, &ex.textureUnits[4]);
    // In-place use must give the same result, so a member may not overwrite coordinates that it
    // still has to read.
    reinterpret_cast<ShaderTexOpFn>(m.fn)(same.f, same.f, &ex.textureUnits[4]);  // destination = coordinates
    for (int i = 0; i < 32; ++i) EXPECT_TRUE(Same(d.f[i], same.f[i])) << i;
    auto expect = [](float c) {
      // The texel-centre mapping stops 0.99 of a texel short of the far edge.
      const float u = std::isnan(c) ? 0.0f : std::min(std::max(c * 17 - 0.5f, 0.0f), 15.99f);
      return u / 16.0f;
    };
    for (int k = 0; k < 8; ++k)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(d.f[4 * k + c], expect(in[k][c]), 2e-6) << k << " " << c;
    // Input 1 maps to 16.5 texels and is held at 15.99, giving 0.999375 and not 1.
    EXPECT_NEAR(d.f[4], 15.99f / 16, 2e-6);
    // Input 0.5 maps to 8 texels exactly, a lattice point, so 8 / 16 must come back without any
    // rounding error.
    EXPECT_EQ(d.f[0], 0.5f);
  });
}

// Bool runs each TEST_P twice, as "Others" and "FMA4"; the plain TEST binding checks run once.
INSTANTIATE_TEST_SUITE_P(Members, ShaderTextures, ::testing::Bool(), PassName);

}  // namespace
