// The engine's records: operands, operand instances, operators and shader
// instances.
#pragma once

#include <memory>
#include <vector>

#include "tinctor/compositing/MvCPUCompositingEngine.h"
#include "tinctor/compositing/MvShaderTemplateSource.h"
#include "tinctor/foundation/MvObjectBase.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/script/MvScriptParser.h"
#include "tinctor/shaderops/shader_variable_scope.h"

namespace Tinctor {

// Out of line: inlined where the class is known, GCC warns wrongly about the
// delete through the shared base.
void ReleaseShared(CMvSharedObject* object);

// Float RGBA, RGB order, stride aligned for width.
SFrameBufferFormat WorkingFormat(u32 width);
bool IsWorkingFormat(const SFrameBufferFormat& f);

// The script parser seen by the executor's pass setups.
class CMvParserScope : public CMvShaderVariableScope {
 public:
  explicit CMvParserScope(const CMvScriptParser* parser) : m_parser(parser) {}
  double GetVariable(const CMvString& name, double fallback) const override {
    return m_parser ? m_parser->GetVariable(name, fallback) : fallback;
  }

 private:
  const CMvScriptParser* m_parser;
};

class CMvCPUCompositingEngine::COperand : public CMvSharedObject {
 public:
  COperand(CMvCPUCompositingEngine* engine, const float rgba[4], const i32 rect[4]);
  COperand(CMvCPUCompositingEngine* engine, const CMv3DLUT* lut);
  COperand(CMvCPUCompositingEngine* engine, CMvFrameBuffer* buffer, u8 notOwned);
  ~COperand() override;

  // Both fail (false) with the operand unchanged.
  bool ApplyTransformation();
  bool MakeOwned();
  bool MirrorHorizontally();
  bool FlipOperandVertically();
  bool IsShared() const { return notOwned || GetReferenceCount() > 1; }

  CMvCPUCompositingEngine* engine;
  CMvFrameBuffer* buffer = nullptr;
  const CMv3DLUT* lut = nullptr;
  CMv2DTransformation transformation;
  u8 notOwned = 0;
};

class CMvCPUCompositingEngine::COperandInstance {
 public:
  struct CDeferredOperator {
    COperator* op;
    double parameter;
    bool operator==(const CDeferredOperator& o) const;
  };

  COperandInstance() = default;
  explicit COperandInstance(COperand* operand) : operand(operand) {}
  COperandInstance(const COperandInstance& other);
  COperandInstance& operator=(const COperandInstance&) = delete;
  ~COperandInstance();

  bool AllDeferredAreNoop() const;
  // Applies the transformation and the queued operators; throws 12 when an
  // operator fails, 255 when the transformation cannot be realised.
  static void Evaluate(COperandInstance*& instance, double scale);

  COperand* operand = nullptr;
  std::vector<CDeferredOperator> deferred;
};

class CMvCPUCompositingEngine::COperator {
 public:
  class CLayer;
  COperator(CMvCPUCompositingEngine* engine, const char* name, u32 arity);
  COperator(CMvCPUCompositingEngine* engine, const CMvGradingParamStorage* grading);
  COperator(const COperator&) = delete;
  COperator& operator=(const COperator&) = delete;
  ~COperator();
  bool IsNoop() const { return name == "*noop"; }
  bool UsesShader(const CMvString& shaderName) const;

  CMvCPUCompositingEngine* engine;
  const CMvGradingParamStorage* grading = nullptr;
  u32 arity;
  CMvString name;
  std::vector<CLayer*> layers;
  bool layersBuilt = false;
};

class CMvCPUCompositingEngine::COperator::CLayer : public CMvCPUShaderExecutor {
 public:
  CLayer(CMvCPUCompositingEngine* engine, const CMvGradingParamStorage* grading, u32 layerIndex, double pixelSize);
  ~CLayer();
  bool LoadUnitTexture(u32 unit, u32 target, const CMvString& path);
  bool Run(CMvFrameBuffer* destination, CMvFrameBuffer* source, float* maskBuffer);
  // Binds a LUT (and its shaper) for a pass that reads n and n + 1.
  bool BindLUT(u32 n, const CMv3DLUT& lut, const char* scaleName, const char* offsetName);

  CMvCPUCompositingEngine* engine;
  const CMvGradingParamStorage* grading;
  u32 layerIndex;
  u32 passCount = 0;
  CMvString shaderName;
  CMvString passNames[5];
  std::unique_ptr<CMvScriptParser> script;
  u32 mask = 0;
  u32 vectorMask = 0;
  float opacity = 1.0f;
  double minPixelSize = 0.0;
  CMvCPUTexture* textureUnits[15] = {};
  // The provider's LUT each unit was made from and its name: another object
  // under that name at render time replaces the texture.
  const CMv3DLUT* unitLUTs[15] = {};
  CMvString unitLUTNames[15];
  void RefreshProviderTextures();
  std::vector<SMvTemplateLookupTable> lookupTables;
  // The feature flags that depend on the script alone, found on the first
  // run: the script's values are fixed once the instance is built (a changed
  // grading builds new instances).
  u8 scriptFlags[10] = {};
  double scriptCurve = 0.0;
  bool scriptFlagsReady = false;

 private:
  bool RunPasses(CMvFrameBuffer* d, CMvFrameBuffer* s, u32 first, u32 count, float* maskBuffer, u8* flags, i32 passMode,
                 i32 maskMode, CMvScriptParser* parser = nullptr, bool count_ = true);
  bool BindTable(u32 unit);
  bool RunSecondary(CMvFrameBuffer* d, CMvFrameBuffer* s);
  double Var(const char* name) const;
};

// Binds LUT data to an executor unit: 3-D as a cube, anything else (a shaper
// of up to 65536 entries among them) as 1-D.
bool BindLUTData(CMvCPUShaderExecutor& executor, u32 unit, const CMv3DLUT& lut);
// A LUT for the LUT passes: a cube with a shaper goes to unit n + 1 and its
// shaper to unit n, anything else to unit n.
bool BindLUTForPass(CMvCPUShaderExecutor& executor, u32 n, const CMv3DLUT& lut);

}  // namespace Tinctor
