// The CPU shader executor's context: the per-run fields, the register bank
// with its pointer tables, the texture units and the op table.
#pragma once

#include <cstdint>

#include "tinctor/kernels/cpu_features.h"
#include "tinctor/kernels/shader/shader_context.h"

class CMvFastFrameBuffer;
class CMvFrameBuffer;
class CMvString;

namespace Tinctor {

class CMvShaderVariableScope;
class CMvComplexFrameBuffer;

// The frame buffers' debayer, installed by the layer that has it: a new
// float RGBA image of a Bayer mosaic, or null. Without it a run over a
// mosaic fails (unless its first pass reads the mosaic itself).
using ShaderDebayerFn = CMvComplexFrameBuffer* (*)(CMvFrameBuffer& mosaic);
void SetShaderDebayerHook(ShaderDebayerFn debayer);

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

  // (x, y, z, w) from the scope's variables name.x .. name.w; 0 for each one
  // the scope lacks (or without a scope).
  void SetConstantFromVariable(std::uint32_t reg, CMvString name);

  bool BindTexture(std::uint32_t unit, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                   std::uint32_t target, std::uint32_t channels, const float* data, bool flip);

  // Renders the named passes (1 to 5) of source into destination (the same
  // buffer or not) and blends the last one with the source. False, with the
  // destination untouched, for null or mismatched buffers, an unknown name,
  // more than five names, a pass that reads a unit without a texture, a
  // failed debayer or a failed allocation. No names: true, nothing touched.
  bool Run(CMvFrameBuffer* destination, CMvFrameBuffer* source, const CMvString* names, std::uint32_t count,
           CMvShaderVariableScope* scope, bool noBlend, float opacity, float* mask, std::int32_t alphaMode,
           std::int32_t maskMode, std::uint8_t* passFlags, std::int32_t passMode);

  // Run over fast frame buffers: a float source of the mosaic layout, or
  // packed RGBA other than BGRA, is read as it is; any other is converted to
  // float (in place when it is the destination, else in a private copy). A
  // destination of another geometry or format is described afresh (float,
  // the mosaic layout for a mosaic source, else packed RGBA) and allocated.
  // Its pixel memory is written directly, never copied away.
  bool RunOnFastFrameBuffers(CMvFastFrameBuffer* destination, CMvFastFrameBuffer* source, const CMvString* names,
                             std::uint32_t count, CMvShaderVariableScope* scope, bool noBlend, float opacity,
                             float* mask, std::int32_t alphaMode, std::int32_t maskMode, std::uint8_t* passFlags,
                             std::int32_t passMode);

  // The final blend of output row y with source row y (last pass only).
  void RowBlend(float* row, std::int32_t y);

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
  CMvShaderVariableScope* variableScope = nullptr;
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
  // A rectangle over width x height texels whose rows lie strideBytes apart
  // (padding after each row is never read by a clamped fetch).
  void BindRectangle(std::uint32_t unit, std::uint32_t width, std::uint32_t height, std::int64_t strideBytes,
                     std::uint32_t channels, const float* data, bool flip);
  void UnbindTexture(std::uint32_t unit);

};

}  // namespace Tinctor
