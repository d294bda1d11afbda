#include "tinctor/looks/MvGradingParamStorage.h"

#include "tinctor/looks/MvShaderParamStorage.h"

namespace Tinctor {

CMvGradingParamStorage::CData::~CData() {
  for (CMvShaderParamStorage* layer : layers) delete layer;
}

u32 CMvGradingParamStorage::CData::GetMemorySize() {
  u32 sum = 0;
  for (const CMvShaderParamStorage* layer : layers) sum += layer->GetMemorySize();
  return sum;
}

CMvGradingParamStorage::CMvGradingParamStorage() : m_data(new CData) { AddTypeId(ClassTypeId()); }

CMvGradingParamStorage::~CMvGradingParamStorage() { m_data->ReleaseReference(); }

void CMvGradingParamStorage::AddLayer(CMvShaderParamStorage* layer) {
  layer->SetOwner(this);
  m_data->layers.push_back(layer);
}

u32 CMvGradingParamStorage::IndexOfLayer(const CMvShaderParamStorage* layer) const {
  for (u32 i = 0; i < GetLayerCount(); ++i)
    if (m_data->layers[i] == layer) return i;
  return kMvNotFound;
}

}  // namespace Tinctor
