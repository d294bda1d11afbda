// What the vector operations read of the executor's context: the texture
// unit record, the register geometry, the op-table choice for a feature
// state, and the scope that points this thread's accumulator at a slot.
#pragma once

#include <cstdint>

#include "tinctor/kernels/cpu_features.h"
#include "tinctor/kernels/shader/shader_ops.h"

namespace Tinctor {

// OpenGL texture targets that a binding accepts.
inline constexpr std::uint32_t kShaderTexture1D = 0x0DE0;
inline constexpr std::uint32_t kShaderTexture2D = 0x0DE1;
inline constexpr std::uint32_t kShaderTexture3D = 0x806F;
inline constexpr std::uint32_t kShaderTextureRectangle = 0x84F5;

// Every x4 field holds one value four times so a fetch loads it as a vector.
struct alignas(64) SShaderTextureUnit {
  const float* data;       // texel 0 of row 0 (last row of a flipped rectangle)
  const float* dataStart;  // a copy of data
  alignas(16) std::int32_t rowStride[4];  // bytes; 2-D: {rowShift, 0, 0, 0}
  alignas(16) float maxNearestX[4];       // size - 0.501
  alignas(16) float maxNearestY[4];
  alignas(16) float maxNearestZ[4];
  alignas(16) float width[4];
  alignas(16) float height[4];
  alignas(16) float depth[4];
  alignas(16) float areaWH[4];      // width * height (3-D)
  alignas(16) float maxLinearX[4];  // size - 1.01
  alignas(16) float maxLinearY[4];
  alignas(16) float maxLinearZ[4];
  alignas(16) std::int32_t rowStride3D[4];  // bytes a row (3-D)
  alignas(16) std::int32_t sliceStride[4];  // bytes a slice (3-D)
  std::uint32_t texelRowBytes;              // width * 16 (3-D)
  std::uint32_t sliceBytes;                 // width * 16 * height (3-D)
  std::uint32_t target;
};

inline constexpr std::uint32_t kShaderRegisterCount = 128;
inline constexpr std::uint32_t kShaderRegisterFloats = 32;  // 8 pixels x RGBA

// Fills the kShaderOpCount entries of table with the members the feature
// state selects; returns whether floors must run with rounding toward minus
// infinity (the 128-bit set without SSE4.1).
bool FillShaderOpTable(ShaderOpAny* table, const SMvCpuState& cpu);

// The two sets that passes may have compiled forms of: the 128-bit set of a
// processor with SSE3, SSSE3 and SSE4.1, and the 256-bit set of one with
// AVX2 and FMA3 (no FMA4, no XOP).
enum class EShaderOpLevel : std::uint8_t { None = 0, Sse41 = 1, Avx2 = 2 };

// The level whose table this one equals entry for entry; None otherwise (an
// injected set, or a processor of another kind).
EShaderOpLevel MatchShaderOpLevel(const ShaderOpAny* table);

// Points this thread's accumulator at a context's 64-byte slot for the
// scope's lifetime and restores the previous slot afterwards (runs may nest).
class CMvShaderAccumulatorScope {
 public:
  explicit CMvShaderAccumulatorScope(float* slot) : previous_(ShaderAccumulatorSlot()) {
    SetShaderAccumulatorSlot(slot);
  }
  // Any context with an accumulator slot member.
  template <class Context>
    requires requires(Context& c) { c.accumulator[0]; }
  explicit CMvShaderAccumulatorScope(Context& context) : CMvShaderAccumulatorScope(context.accumulator) {}
  ~CMvShaderAccumulatorScope() { SetShaderAccumulatorSlot(previous_); }
  CMvShaderAccumulatorScope(const CMvShaderAccumulatorScope&) = delete;
  CMvShaderAccumulatorScope& operator=(const CMvShaderAccumulatorScope&) = delete;

 private:
  float* previous_;
};

}  // namespace Tinctor
