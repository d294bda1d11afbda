// Helpers of the shader operation tests: a register file with guard
// registers, special values, calling a member by its kind, bitwise compare
// in which any NaN equals any NaN, and the rounding mode of a run.
#pragma once

#include <gtest/gtest.h>
#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "tinctor/kernels/shader/shader_registry.h"

namespace shader_test {

using namespace Tinctor;

inline float FromBits(std::uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
inline std::uint32_t ToBits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

inline bool Same(float a, float b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return ToBits(a) == ToBits(b);
}

inline const float kSpecials[] = {
    0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 0.25f, -0.25f, 1.5f, -1.5f, 2.5f, 7.0f, -2.0f, 3.0e9f, -3.0e9f,
    2.0e10f, 1.0e8f, -1.0e8f, 1.0e30f, -1.0e30f, 1.0e-30f, -1.0e-30f, 1.0e-40f, -1.0e-40f,
    FromBits(0x00000001u), FromBits(0x007FFFFFu), FromBits(0x00800000u), 3.4e38f, -3.4e38f,
    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::quiet_NaN(), FromBits(0xFFC00001u), FromBits(0x7FA00000u), -1e-10f,
    8388608.5f, 16777217.0f, 2147483520.0f, -2147483648.0f, 2147483648.0f, 0.99999994f, 1.0000001f};

// A bank of registers, 64-byte aligned, like the executor's.
struct alignas(64) Bank {
  float r[16][32];
};

inline float Random(std::mt19937& g) {
  std::uniform_int_distribution<int> pick(0, 5);
  const int k = pick(g);
  if (k == 0) {
    std::uniform_int_distribution<std::size_t> s(0, std::size(kSpecials) - 1);
    return kSpecials[s(g)];
  }
  if (k == 1) return std::uniform_real_distribution<float>(-4.0f, 4.0f)(g);
  if (k == 2) return std::uniform_real_distribution<float>(0.0f, 1.0f)(g);
  if (k == 3) return FromBits(static_cast<std::uint32_t>(g()));
  if (k == 4) return std::ldexp(std::uniform_real_distribution<float>(1.0f, 2.0f)(g), std::uniform_int_distribution<int>(-140, 127)(g));
  return std::floor(std::uniform_real_distribution<float>(-100.0f, 100.0f)(g)) * 0.5f;
}

// Rounding mode of the calling thread for the scope.
class RoundingScope {
 public:
  explicit RoundingScope(bool down) : saved_(_mm_getcsr()) {
    _mm_setcsr((saved_ & ~0x6000u) | (down ? 0x2000u : 0u));
  }
  ~RoundingScope() { _mm_setcsr(saved_); }

 private:
  unsigned saved_;
};

inline void CallMember(ShaderOpAny fn, EShaderOpKind kind, const SShaderCall& c) {
  switch (kind) {
    case EShaderOpKind::Float: reinterpret_cast<ShaderOpFn>(fn)(c.dst, c.a, c.b, c.c); break;
    case EShaderOpKind::Texture: reinterpret_cast<ShaderTexOpFn>(fn)(c.dst, c.a, c.unit); break;
    case EShaderOpKind::Swizzle:
      reinterpret_cast<ShaderSwizzleOpFn>(fn)(c.dst, c.a, c.imm[0], c.imm[1], c.imm[2], c.imm[3]);
      break;
    case EShaderOpKind::Mask: reinterpret_cast<ShaderMaskOpFn>(fn)(c.dst, c.a, c.imm[0]); break;
  }
}

inline bool HostRuns(const SShaderOpMember& m) {
  return CanRunShaderMember(m, GetCpuState().effectiveFeatures[0]);
}

// Member tests run in two passes: every member but the FMA4 ones (each must
// run here), then the FMA4 members, reported skipped where the processor
// lacks FMA4 instead of passing over them unseen.
inline bool& Fma4Pass() {
  static bool fma4 = false;
  return fma4;
}
class MemberPass : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    Fma4Pass() = GetParam();
    if (GetParam() && !GetCpuState().effectiveFeatures[0][kCpuFMA4])
      GTEST_SKIP() << "no FMA4 on this processor: the FMA4 members are not run";
  }
  void TearDown() override { Fma4Pass() = false; }
};
inline std::string PassName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "FMA4" : "Others"; }
// Whether the member belongs to this pass; fails a member of the pass that
// cannot run here.
inline bool InPass(const SShaderOpMember& m) {
  if ((m.set == EShaderSet::FMA4) != Fma4Pass()) return false;
  if (HostRuns(m)) return true;
  ADD_FAILURE() << m.name << " cannot run on this processor";
  return false;
}

}  // namespace shader_test
