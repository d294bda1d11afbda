// The processor's compositing engine: evaluates a composition expression
// over a data provider's inputs with the CPU shader executor, and keeps the
// operators, shader instances, textures and calibration LUTs of gradings
// between renders.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "tinctor/composition/MvCompositingEngine.h"
#include "tinctor/composition/MvTextures.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"
#include "tinctor/masks/MvTypedNotify.h"
#include "tinctor/reframing/Mv2DTransformation.h"
#include "tinctor/shaderops/shader_executor.h"

class CMvFrameBuffer;
class CMvScriptParser;
template <class T>
class CMvList;

namespace Tinctor {

class CMv3DLUT;
class CMvCPUTexture;
class CMvComplexFrameBuffer;
class CMvGradingParamStorage;
class CMvShaderParamStorage;
class CMvSharedBuffer;

class CMvCPUCompositingEngine : public IMvCompositingEngine, public CMvTypedNotify {
 public:
  class COperator;
  class COperand;
  class COperandInstance;
  struct SCalibrationLUT;
  struct SVecColorID;
  class CMaskBuffer;
  using CStack = std::vector<COperandInstance*>;

  CMvCPUCompositingEngine();
  ~CMvCPUCompositingEngine() override;
  CMvCPUCompositingEngine(const CMvCPUCompositingEngine&) = delete;
  CMvCPUCompositingEngine& operator=(const CMvCPUCompositingEngine&) = delete;

  bool QueryFlag1() override { return true; }
  void Hook2() override {}
  u32 GetEngineType() override { return 3; }
  void Hook4() override {}
  bool Render(const CMvString& expression, IMvCompDataProvider* provider, const SMvRenderSize& renderSize,
              const SMvRenderSize& viewSize, const SMvRenderRect& rectangle, CMvFrameBuffer* output, void* reserved1,
              void* reserved2, bool rightEye, u8 bufferSet, bool useReadout, double scale,
              i32 algorithmVersion) override;
  u32 GetLastError() override { return lastError; }
  u32 GetTextureLoadFailed() override { return textureLoadFailed; }
  bool QueryFlag8() override { return false; }
  bool QueryFlag9() override { return false; }
  const CMvString& GetMessage() override { return message; }
  void* GetHandle11() override { return nullptr; }
  u32 GetPassRunCount() override { return passRunCount; }
  void RemoveOperator(const CMvString& shaderName) override;
  void SetBuffer(CMvThread* readoutThread, u32 role, u8 set) override;
  CMvComplexFrameBuffer* GetPartnerBuffer(CMvThread* readoutThread, u32 role) override;

  // Grading notifications: a grading that changed or goes away loses its
  // operator. Safe from any thread, also during a render.
  void Notify(CMvRunTimeTypeInfo* object) override { NotifyThird(object); }
  void NotifyThird(CMvRunTimeTypeInfo* object) override;

  // Any thread: the running render stops with error 20 before its next step.
  void RequestCancel() { cancelRequested.store(1, std::memory_order_relaxed); }
  bool IsCancelRequested() const { return cancelRequested.load(std::memory_order_relaxed) != 0; }
  // The colour probe samples the given grading after the given layer.
  void SetColorIdProbe(const CMvGradingParamStorage* grading, u32 layer);
  void AddColorID(double x, double y, const CMvString& name);
  bool TakeColorID(float color[4], CMvString& name);

  bool ApplyOperator(COperator* op, double parameter, double scale, CStack& stack);
  static bool IsGroupShader(const CMvShaderParamStorage& layer);

  // The grading (then the LUT lutName) over an identity lattice; see
  // MvGradingBakeFn of the look writer. Null on failure or for size 0.
  float* BakeGrading(const CMvGradingParamStorage& grading, bool is3D, u32 size, float* data, i32 axisOrder,
                     const CMvString& lutName, const CMvList<CMv3DLUT>* luts);

  // Number of cached operators (built-ins included).
  u32 GetOperatorCount();

  // Per-render and cached state (read by the records below).
  u32 mode = 0;
  SMvRenderSize renderSize{0, 0};
  SMvRenderSize viewSize{0, 0};
  IMvCompDataProvider* provider = nullptr;
  u32 lastError = 0;
  u32 textureLoadFailed = 0;
  CMvString message;
  std::atomic<u8> cancelRequested{0};
  u32 passRunCount = 0;
  CMvCPUTextureIndex textures{128, 128};  // by path and target, not owned
  CMvThread* registeredReadoutThreads[5][2] = {};
  CMvThread* activeReadoutThreads[5] = {};
  CMvComplexFrameBuffer* scratchBuffers[5][2] = {};
  CMvComplexFrameBuffer* activePartnerBuffers[5] = {};
  const CMvGradingParamStorage* colorIdGrading = nullptr;
  u32 colorIdLayer = 0;
  std::vector<SVecColorID*> colorIds;
  std::vector<SVecColorID*> colorIds2;
  std::vector<SCalibrationLUT*> calibrationLUTs;  // least recently used first
  SMvRenderSize inputDataSize{0, 0};
  bool rightEye = false;
  // Rasterised masks by the mask's unique name (case-sensitive), owned.
  std::vector<CMaskBuffer*> maskBuffers;

  // One float per pixel of sourceRect's size; null when the layer has no
  // mask or memory fails. Rects are left, top, right, bottom.
  float* BuildMaskBuffer(COperator* op, const COperator* layerOwner, u32 layerIndex, const i32 sourceRect[4],
                         const i32 destRect[4]);

 private:
  COperator* FindOperatorLocked(const CMvString& name) const;
  COperator* FindGradingOperatorLocked(const CMvGradingParamStorage* grading) const;
  void DropOperatorLocked(size_t index);
  void SizeFrame(const CMvFrameBuffer& frame, CMvString& rest, CMv2DTransformation& pending, double scale);
  void Stretch(const CMvString& token, CStack& stack, CMv2DTransformation& pending);
  void FloatingWindow(const CMvString& token, CStack& stack, double scale, bool rightEye);
  void RunTokens(CMvString work, CStack& stack, CStack& saved, double scale);
  void HandleOperatorToken(const CMvString& token, CStack& stack, double scale);
  void WriteOutput(CStack& stack, CMvFrameBuffer* output, double scale);
  bool ApplyBlend(COperator* op, double parameter, CStack& stack);
  bool ApplyLUT(CStack& stack);
  bool ApplyReadout(CStack& stack);
  bool ApplyGrading(COperator* op, double scale, CStack& stack);
  void BuildLayers(COperator* op, double scale);
  void AnswerProbe(CMvFrameBuffer* image);
  // The output when a grading or blend may render into it directly, else null.
  static CMvComplexFrameBuffer* DirectOutputCandidate(CMvFrameBuffer* output);
  // A float RGBA image, on the memory the output gave up last time when it
  // fits (already mapped, so no page faults); null when allocation fails.
  CMvComplexFrameBuffer* NewWorkingBuffer(u32 width, u32 height);
  CMvSharedBuffer* m_spareMemory = nullptr;
  // The caller's output while the final entry is evaluated, when a grading
  // of one layer may write it directly (no working buffer, no page faults);
  // armed only for the entry's last queued operator.
  CMvComplexFrameBuffer* m_directOutput = nullptr;
  bool m_directOutputArmed = false;
  // The render's output, and whether the token being handled is its last.
  CMvFrameBuffer* m_output = nullptr;
  bool m_lastToken = false;

  // Guards operators: senders of notifications call the handler on their
  // own threads. Operators dropped during a render wait in retired.
  std::mutex m_operatorsMutex;
  std::vector<COperator*> m_operators;
  std::vector<COperator*> m_retired;
  bool m_rendering = false;
};

}  // namespace Tinctor
