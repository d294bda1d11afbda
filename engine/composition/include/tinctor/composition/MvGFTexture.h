// LUT texels in main memory with device copies on a GPU of the host GPU
// library, and the scoped upload that makes those copies.
#pragma once

#include "gbr/GpuBedrock.h"
#include "tinctor/masks/MvMaskGpu.h"
#include "tinctor/composition/MvTextures.h"

namespace Tinctor {

class CMvGFTexture;
using CMvGFTextureIndex = CMvIndex<CMvGFTexture, 0>;

class CMvGFTexture : public CMv3DLUT, public CMvSharedObject {
 public:
  CMvGFTexture(CMvGFTextureIndex* registry, const CMvString& name, u32 target);
  // Shares the LUT's texels as the processor texture's view does.
  explicit CMvGFTexture(const CMv3DLUT& lut);
  ~CMvGFTexture() override;

  const CMvString& GetName() const { return m_name; }
  u32 GetTarget() const { return m_target; }
  bool IsRegistered() const { return m_registered; }

  GpuDeviceBuffer lutBuffer;
  GpuDeviceBuffer subLutBuffer;

 private:
  CMvString m_name;
  u32 m_target;
  CMvGFTextureIndex* m_registry;
  bool m_registered;
};

}  // namespace Tinctor

// Copies a texture's texels (and its sub-LUT's) to the device unless they are
// there already. The staging memory lives until the end of the upload, freed
// once the queued copies are done.
class CMvGFTextureUpload {
 public:
  CMvGFTextureUpload(const GBR::DeviceRef& device, Tinctor::CMvGFTexture* texture);
  ~CMvGFTextureUpload();
  CMvGFTextureUpload(const CMvGFTextureUpload&) = delete;
  CMvGFTextureUpload& operator=(const CMvGFTextureUpload&) = delete;

 private:
  Tinctor::CMvGFTexture* m_texture;
  GBR::DeviceRef m_device;
  Tinctor::GpuHostBuffer* m_staging = nullptr;
  Tinctor::GpuHostBuffer* m_subStaging = nullptr;
};
