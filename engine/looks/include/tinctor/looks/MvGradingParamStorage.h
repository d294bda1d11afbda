// A grading: the ordered layers that own their records. For now only the
// layer list the layers need to find their link-chain anchors.
#pragma once

#include <vector>

#include "tinctor/foundation/MvObjectBase.h"

namespace Tinctor {

class CMvShaderParamStorage;

class CMvGradingParamStorage : public CMvRunTimeTypeInfo {
 public:
  class CData : public CMvUndoData {
   public:
    MV_DECLARE_CLASS_TYPE_ID()
    CData() { AddTypeId(ClassTypeId()); }
    ~CData() override;
    u32 GetMemorySize() override;
    std::vector<CMvShaderParamStorage*> layers;  // owned
  };

  MV_DECLARE_CLASS_TYPE_ID()
  CMvGradingParamStorage();
  CMvGradingParamStorage(const CMvGradingParamStorage&) = delete;
  CMvGradingParamStorage& operator=(const CMvGradingParamStorage&) = delete;
  ~CMvGradingParamStorage() override;

  // Takes the layer and becomes its owner.
  void AddLayer(CMvShaderParamStorage* layer);
  u32 GetLayerCount() const { return static_cast<u32>(m_data->layers.size()); }
  CMvShaderParamStorage* GetLayerAt(u32 i) const {
    return i < GetLayerCount() ? m_data->layers[i] : nullptr;
  }
  // kMvNotFound when the grading does not hold layer.
  u32 IndexOfLayer(const CMvShaderParamStorage* layer) const;
  // The current record with one reference for the caller.
  CMvUndoData* GetUndoData() {
    m_data->AddReference();
    return m_data;
  }

 private:
  CData* m_data;
};

}  // namespace Tinctor
