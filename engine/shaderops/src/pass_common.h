// Helpers of the pass kernels: registers by number and the op table's
// entries by position, so kernels read as straight-line op sequences.
#pragma once

#include "tinctor/kernels/shader/shader_ops.h"
#include "tinctor/shaderops/shader_executor.h"

namespace Tinctor::passes {

// Registers that the kernels name.
inline constexpr std::uint32_t kResult = 120, kCoord = 124, kCoord1 = 125;
inline constexpr std::uint32_t kX = 0, kY = 1, kZ = 2, kW = 3;

struct Ops {
  CMvCPUShaderExecutor& e;

  float* R(std::uint32_t i) const { return e.registerPtr[i]; }
  float* C(std::uint32_t i, std::uint32_t c) const { return e.componentPtr[4 * i + c]; }
  void F(std::uint32_t pos, float* d, const float* a, const float* b = nullptr, const float* c = nullptr) const {
    e.Op<ShaderOpFn>(pos)(d, a, b, c);
  }
  // Nearest texel of unit u at the coordinates of register coord (clamped
  // to the image; interior blocks read whole rows instead).
  void Fetch(std::uint32_t d, std::uint32_t coord, std::uint32_t unit) const {
    e.Op<ShaderTexOpFn>(kShaderOpFetchTexelClamped4)(R(d), R(coord), e.texturePtr[unit]);
  }
  void Move(std::uint32_t d, std::uint32_t a) const { F(kShaderOpMove, R(d), R(a)); }
  void Add(std::uint32_t d, std::uint32_t a, std::uint32_t b) const { F(kShaderOpAdd, R(d), R(a), R(b)); }
  void Mul(std::uint32_t d, std::uint32_t a, std::uint32_t b) const { F(kShaderOpMul, R(d), R(a), R(b)); }
  // d = a * b + c
  void Mad(std::uint32_t d, std::uint32_t a, std::uint32_t b, std::uint32_t c) const {
    F(kShaderOpMad, R(d), R(a), R(b), R(c));
  }
  // d.comp = a.comp + b.bcomp for all eight pixels.
  void AddComp(std::uint32_t d, std::uint32_t comp, std::uint32_t a, std::uint32_t b, std::uint32_t bcomp) const {
    F(kShaderOpAddComponent, C(d, comp), C(a, comp), C(b, bcomp));
  }
};

}  // namespace Tinctor::passes
