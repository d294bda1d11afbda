// The CPU shader executor's context: the per-run fields, the register bank
// with its pointer tables, the texture units and the op table. The run
// itself and the setters that read script variables belong to the
// compositing engine, which builds on this context unchanged.
#pragma once

#include <cstdint>

#include "tinctor/kernels/cpu_features.h"
#include "tinctor/kernels/shader/shader_ops.h"

class CMvFrameBuffer;

namespace Tinctor {

// OpenGL texture targets that BindTexture accepts.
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

class CMvCPUShaderExecutor {
 public:
  // Uses the kernel feature set of the process-wide CPU state at this moment;
  // a later narrowing does not change this executor.
  CMvCPUShaderExecutor();
  CMvCPUShaderExecutor(const CMvCPUShaderExecutor&) = delete;
  CMvCPUShaderExecutor& operator=(const CMvCPUShaderExecutor&) = delete;

  // Fills opTable and roundDownFloor for the processor's kernel feature set
  // as it is now.
  static void FillOpTable(CMvCPUShaderExecutor& executor);

  void SetConstantScalar(std::uint32_t reg, double s);
  void SetConstant2(std::uint32_t reg, double x, double y);
  void SetConstant3(std::uint32_t reg, double x, double y, double z);
  void SetConstant4(std::uint32_t reg, double x, double y, double z, double w);

  bool BindTexture(std::uint32_t unit, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                   std::uint32_t target, std::uint32_t channels, const float* data, bool flip);

  // Small routines of the context.
  static void Fill32(std::uint32_t* dst, std::uint32_t value, std::uint64_t count);
  static void SwapPointers(void** a, void** b);
  static bool IsAligned32(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 31u) == 0; }
  static std::int32_t AtomicDecrement(std::int32_t* count);

  float* Register(std::uint32_t i) { return registerPtr[i]; }
  float* Component(std::uint32_t i, std::uint32_t c) { return componentPtr[4 * i + c]; }

  template <class Fn>
  Fn Op(std::uint32_t position) const { return reinterpret_cast<Fn>(opTable[position]); }

  // 1. .. 18. Per-run state, rewritten by every run.
  std::uint8_t fromFastFrameBuffers = 0;
  std::uint32_t savedMxcsr = 0;
  std::uint8_t roundDownFloor = 0;
  std::int32_t lastRow = 0;
  std::uint32_t sourceChannels = 0;
  std::uint32_t outputAdvance = 0;
  std::uint32_t sourcePitch = 0;
  std::uint32_t destinationPitch = 0;
  float* sourcePixels = nullptr;
  float* passBufferA = nullptr;
  float* passBufferB = nullptr;
  std::uint8_t sourceTopToBottom = 0;
  std::uint8_t inPlaceLastPass = 0;
  std::uint8_t inPlace = 0;
  CMvFrameBuffer* sourceBuffer = nullptr;
  void* variableScope = nullptr;
  std::uint8_t noBlend = 0;
  float opacity = 0.0f;
  float* mask = nullptr;
  std::int32_t alphaMode = 0;
  std::int32_t maskMode = 0;
  std::uint8_t* passFlags = nullptr;
  std::int32_t passMode = 0;
  // 19. Register bank, 128 registers of 128 bytes.
  alignas(64) float registers[kShaderRegisterCount][kShaderRegisterFloats];
  // 20. Texture units.
  SShaderTextureUnit textureUnits[8];
  // 21. Save area for the caller's callee-saved vector registers.
  alignas(64) std::uint8_t vectorSaveArea[160];
  // 22. .. 26.
  std::uint8_t lastPass = 0;
  SShaderTextureUnit* texturePtr[8];
  float* registerPtr[kShaderRegisterCount];
  float* componentPtr[kShaderRegisterCount * 4];
  ShaderOpAny opTable[kShaderOpCount];
  // The accumulator's home while the context runs on a thread: 8 pixels of
  // RGBA for the vector view, the first 8 floats for the component view.
  alignas(64) float accumulator[kShaderRegisterFloats];

 private:
  void Build();
};

// Points this thread's accumulator at an executor's slot for the scope's
// lifetime and restores the previous slot afterwards (runs may nest).
class CMvShaderAccumulatorScope {
 public:
  explicit CMvShaderAccumulatorScope(CMvCPUShaderExecutor& executor)
      : previous_(ShaderAccumulatorSlot()) {
    SetShaderAccumulatorSlot(executor.accumulator);
  }
  ~CMvShaderAccumulatorScope() { SetShaderAccumulatorSlot(previous_); }
  CMvShaderAccumulatorScope(const CMvShaderAccumulatorScope&) = delete;
  CMvShaderAccumulatorScope& operator=(const CMvShaderAccumulatorScope&) = delete;

 private:
  float* previous_;
};

}  // namespace Tinctor
