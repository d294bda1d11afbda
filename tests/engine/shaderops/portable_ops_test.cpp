// The portable set against the scalar reference with the traits it claims
// (exact floors, no fused multiply-adds), entry by entry, and its stated
// differences from the vector sets.
#include <gtest/gtest.h>
#include <immintrin.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "tinctor/kernels/shader/shader_portable.h"
#include "tinctor/kernels/shader/shader_registry.h"
#include "tinctor/shaderops/shader_executor.h"

namespace {

using namespace Tinctor;

// Six registers of 32 floats, eight four-component pixels each. r[0] is the destination, r[1] to
// r[3] are the operands, r[5] seeds the accumulator. A register is 128 bytes, so the struct's
// 64-byte alignment holds for each of them.
struct alignas(64) Regs {
  float r[6][32];
};

struct Fixture {
  CMvCPUShaderExecutor ex;
  ShaderOpAny table[kShaderOpCount];
  std::vector<float> texels;
  Fixture() : texels(4 * 256) {
    std::mt19937 g(3);
    for (float& t : texels) t = std::uniform_real_distribution<float>(-1.0f, 1.0f)(g);
    FillPortableShaderOpTable(table);
    EXPECT_TRUE(ex.BindTexture(1, 8, 1, 1, kShaderTexture1D, 4, texels.data(), false));
    EXPECT_TRUE(ex.BindTexture(2, 8, 4, 1, kShaderTexture2D, 4, texels.data(), false));
    EXPECT_TRUE(ex.BindTexture(3, 3, 3, 3, kShaderTexture3D, 4, texels.data(), false));
    EXPECT_TRUE(ex.BindTexture(4, 16, 4, 1, kShaderTextureRectangle, 4, texels.data(), false));
    EXPECT_TRUE(ex.BindTexture(5, 16, 4, 1, kShaderTextureRectangle, 1, texels.data(), false));
  }
  // Entries 0 to 2 get the 1D, 2D and 3D textures, 31 and 32 the single-channel rectangle, the
  // rest the four-channel one. Entries that are no fetch get a unit too, which Call does not pass
  // on.
  const SShaderTextureUnit* UnitFor(std::uint32_t p) const {
    if (p == 0) return &ex.textureUnits[1];
    if (p == 1) return &ex.textureUnits[2];
    if (p == 2) return &ex.textureUnits[3];
    if (p == 31 || p == 32) return &ex.textureUnits[5];
    return &ex.textureUnits[4];
  }
};

// A table entry is a type-erased pointer; it has to be cast back to the signature of its kind
// before the call, so p must be the index fn was taken from.
void Call(ShaderOpAny fn, std::uint32_t p, const SShaderCall& c) {
  switch (ShaderOpKind(p)) {
    case EShaderOpKind::Float: reinterpret_cast<ShaderOpFn>(fn)(c.dst, c.a, c.b, c.c); break;
    case EShaderOpKind::Texture: reinterpret_cast<ShaderTexOpFn>(fn)(c.dst, c.a, c.unit); break;
    case EShaderOpKind::Swizzle:
      reinterpret_cast<ShaderSwizzleOpFn>(fn)(c.dst, c.a, c.imm[0], c.imm[1], c.imm[2], c.imm[3]);
      break;
    case EShaderOpKind::Mask: reinterpret_cast<ShaderMaskOpFn>(fn)(c.dst, c.a, c.imm[0]); break;
  }
}

bool IsFetch(std::uint32_t p) { return ShaderOpKind(p) == EShaderOpKind::Texture; }
// Where the portable set's rule differs from the vector sets' by design.
bool IsDot(std::uint32_t p) { return p == 21 || (p >= 48 && p <= 50); }

TEST(PortableOps, EveryEntryFollowsTheReferenceOfExactFloorsAndSeparateRounding) {
  Fixture f;
  const SShaderTraits traits{false, false, EShaderDotOrder::Shuffle};
  std::mt19937 g(11);
  for (std::uint32_t p = 0; p < kShaderOpCount; ++p) {
    SCOPED_TRACE(testing::Message() << "entry " << p << " " << ShaderOpName(p));
    ASSERT_NE(f.table[p], nullptr);
    // Forty rounds step through the 16 immediates of entry 29 two and a half times, and through
    // the 16 pairs of first and second swizzle component as often: round 6 gives 8 and 4.
    for (int round = 0; round < 40; ++round) {
      Regs in, got, want;
      for (auto& reg : in.r)
        for (float& v : reg) {
          // Entries 0 to 2 sample at normalised coordinates, so -0.2 to 1.2 passes both edges. The
          // other fetches count in texels: -1 to 12 passes both edges of the four rows.
          v = p <= 2 ? std::uniform_real_distribution<float>(-0.2f, 1.2f)(g)
              : IsFetch(p) ? std::uniform_real_distribution<float>(-1.0f, 12.0f)(g)
                           : std::uniform_real_distribution<float>(-4.0f, 4.0f)(g);
        }
      // Both sides start from the same destination, so components an entry leaves alone must match
      // as well; in stays unwritten for the special cases below.
      std::memcpy(&got, &in, sizeof in);
      std::memcpy(&want, &in, sizeof in);
      alignas(64) float accGot[32], accWant[32];
      for (int i = 0; i < 32; ++i) accGot[i] = accWant[i] = in.r[5][i];
      const std::uint32_t imm[4] = {p == 29 ? 16u * (round % 16) : 4u * (round % 4), 4u * (round / 4 % 4), 8, 12};
      SShaderCall cg{got.r[0], got.r[1], got.r[2], got.r[3], f.UnitFor(p), {imm[0], imm[1], imm[2], imm[3]}};
      SShaderCall cw{want.r[0], want.r[1], want.r[2], want.r[3], f.UnitFor(p), {imm[0], imm[1], imm[2], imm[3]}};
      {
        // The entry finds its accumulator through the scope, the reference takes its own as an
        // argument. The block ends the scope before the reference runs.
        CMvShaderAccumulatorScope scope(accGot);
        Call(f.table[p], p, cg);
      }
      // The copies (61, 65, 77, 90, 92) are the entries they copy.
      const std::uint32_t same = p == 61 ? 11 : p == 65 ? 10 : p == 77 ? 27 : p == 90 ? 3 : p == 92 ? 4 : p;
      ShaderOpReference(same, traits, cw, accWant);
      for (int i = 0; i < 32; ++i) {
        float w = want.r[0][i];
        if (p <= 2 && i % 4 == 3) w = 1.0f;            // linear fetches set w to 1
        if (p == 22 && i % 4 == 3) w = in.r[0][i];     // XPD keeps d.w
        if (p == 53) w = i % 4 ? in.r[0][i] : in.r[1][i] > 0 ? std::pow(in.r[1][i], in.r[2][i]) : 0.0f;
        // 1.442695 is 1 / ln 2 and turns the natural logarithm into log2: for 8, 2.07944 x
        // 1.442695 = 3.
        if (p == 54) w = i % 4 ? in.r[0][i] : in.r[1][i] <= 0 ? -126.0f : std::log(in.r[1][i]) * 1.442695f;
        // A tolerance of 0 asks for the reference's exact value. Dot products, whose rule differs,
        // get a margin that grows with the result: 3.2e-5 at 15.
        const float tol = IsDot(p) ? 2e-6f * (1 + std::abs(w)) : 0.0f;
        // NaN compares unequal to everything, so ASSERT_NEAR could not accept a matching one.
        if (std::isnan(w)) {
          ASSERT_TRUE(std::isnan(got.r[0][i])) << "float " << i;
        } else {
          ASSERT_NEAR(got.r[0][i], w, tol) << "float " << i;
        }
      }
      // The accumulator as the reference leaves it (entries that feed it).
      if (p >= 55 || same == 3 || same == 4 || same == 10 || same == 11 || same == 27) {
        for (int i = 0; i < 32; ++i) ASSERT_EQ(accGot[i], accWant[i]) << "accumulator " << i;
      }
    }
  }
}

TEST(PortableOps, StatedEdgeCases) {
  Fixture f;
  alignas(64) float d[32], a[32], b[32], acc[32] = {};
  CMvShaderAccumulatorScope scope(acc);
  auto fill = [](float* r, float v) {
    for (int i = 0; i < 32; ++i) r[i] = v;
  };
  // FLR of -0.5 is -1 whatever the rounding mode.
  for (unsigned mode : {0x0000u, 0x2000u, 0x4000u, 0x6000u}) {
    const unsigned saved = _mm_getcsr();
    // Bits 13 and 14 of MXCSR hold the rounding mode: nearest, down, up and toward zero, in the
    // order of the loop.
    _mm_setcsr((saved & ~0x6000u) | mode);
    fill(a, -0.5f);
    reinterpret_cast<ShaderOpFn>(f.table[kShaderOpFloor])(d, a, nullptr, nullptr);
    // Restored before the check, so that gtest runs in the caller's mode.
    _mm_setcsr(saved);
    EXPECT_EQ(d[0], -1.0f) << mode;
  }
  // POW.s is 0 at and below 0; LG2.s of 0 is -126.
  for (float v : {0.0f, -0.0f, -2.0f}) {
    fill(a, v), fill(b, 2.0f);
    reinterpret_cast<ShaderOpFn>(f.table[kShaderOpPowComponent])(d, a, b, nullptr);
    EXPECT_EQ(d[0], 0.0f) << v;
    reinterpret_cast<ShaderOpFn>(f.table[kShaderOpLog2Component])(d, a, nullptr, nullptr);
    EXPECT_EQ(d[0], -126.0f) << v;
  }
  // TEX1D at 1.0 lies between the last two texels, f close to 1; w is 1.
  fill(a, 1.0f);
  reinterpret_cast<ShaderTexOpFn>(f.table[kShaderOpSampleLinear1D])(d, a, &f.ex.textureUnits[1]);
  const float* t = f.texels.data();
  // u is 7.5 unclamped and 6.99 after the clamp, so texels 6 and 7 (floats 24 and 28) mix at 0.99.
  const float u = 8 * 1.0f - 0.5f > 8 - 1.01f ? 8 - 1.01f : 7.5f;
  EXPECT_FLOAT_EQ(d[0], t[24] + (t[28] - t[24]) * (u - 6.0f));
  EXPECT_EQ(d[3], 1.0f);
  // WMASK with mask entry 11 copies x, y, z and keeps w; SWZ (8, 4, 8, 4) is zyzy.
  for (int i = 0; i < 32; ++i) a[i] = float(i), d[i] = -1.0f;
  reinterpret_cast<ShaderMaskOpFn>(f.table[kShaderOpWriteMasked])(d, a, 11 * 16);
  EXPECT_EQ(d[4], 4.0f); EXPECT_EQ(d[6], 6.0f); EXPECT_EQ(d[7], -1.0f);
  reinterpret_cast<ShaderSwizzleOpFn>(f.table[kShaderOpSwizzle])(d, a, 8, 4, 8, 4);
  EXPECT_EQ(d[4], 6.0f); EXPECT_EQ(d[5], 5.0f); EXPECT_EQ(d[6], 6.0f); EXPECT_EQ(d[7], 5.0f);
  // DP3 fills all four components; DP3.s only the referenced one.
  fill(b, 1.0f), fill(d, -1.0f);
  reinterpret_cast<ShaderOpFn>(f.table[kShaderOpDot3])(d, a, b, nullptr);
  EXPECT_EQ(d[4], 15.0f); EXPECT_EQ(d[7], 15.0f);
  fill(d, -1.0f);
  // The destination pointer picks the component: d + 1 puts the sum 4 + 5 + 6 = 15 in y of pixel
  // 1, and the -1 fill shows that its neighbours stay.
  reinterpret_cast<ShaderOpFn>(f.table[kShaderOpDot3Component])(d + 1, a, b, nullptr);
  EXPECT_EQ(d[5], 15.0f); EXPECT_EQ(d[4], -1.0f); EXPECT_EQ(d[6], -1.0f);
  // The filler never installs it.
  ShaderOpAny native[kShaderOpCount];
  FillShaderOpTable(native, GetCpuState());
  for (std::uint32_t p = 0; p < 55; ++p) EXPECT_NE(native[p], ShaderPortableOp(p)) << p;
  EXPECT_EQ(ShaderPortableOp(55), nullptr);
}

}  // namespace
