/*
 * Holds lookup tables as textures whose texels live in device buffers, and uploads them. A texture
 * built from a file enters itself in a registry, and one built from a LUT does not. The upload
 * object copies the table, and its sub-table if there is one, through staging memory in its
 * constructor and gives that memory back in its destructor.
 */
#include "tinctor/composition/MvGFTexture.h"

#include <cstring>
#include <new>

#include "TextureRegistry.h"

using composition_detail::Dimension;
using composition_detail::RegistryKey;
using composition_detail::Unregister;

namespace Tinctor {

CMvGFTexture::CMvGFTexture(CMvGFTextureIndex* registry, const CMvString& name, u32 target)
    : m_name(name), m_target(target), m_registry(registry), m_registered(true) {
  LoadFile(name, false, Dimension(target), true);
  // A target of 0 is settled by the loaded file, so this must come before the key is built: a
  // volume named "a.cube" is registered as "a.cube/3D".
  if (m_target == 0) m_target = is3D ? kMvTexture3D : kMvTexture1D;
  if (m_registry) m_registry->Set(RegistryKey(m_name, m_target), this);
}

CMvGFTexture::CMvGFTexture(const CMv3DLUT& lut)
    : m_target(lut.is3D ? kMvTexture3D : kMvTexture1D), m_registry(nullptr), m_registered(false) {
  CopyFields(lut);
  SetDomain(lut.domainMin, lut.domainMax);
}

CMvGFTexture::~CMvGFTexture() {
  // Leaves the registry first, so a lookup can't find a texture whose buffers are already
  // released.
  if (m_registered) Unregister(m_registry, m_name, m_target, this);
  subLutBuffer.Release();
  lutBuffer.Release();
  Clear();
}

}  // namespace Tinctor

namespace {

// Staging of bytes into buffer; null when the device memory or the staging
// memory cannot be had.
Tinctor::GpuHostBuffer* Stage(const GBR::DeviceRef& device, Tinctor::GpuDeviceBuffer& buffer, const void* bytes,
                                u64 size) {
  const bool allocated = buffer.Allocate(device, size);
  auto* staging = new (std::nothrow) Tinctor::GpuHostBuffer(device, size);
  if (!allocated || !staging || (!staging->handle && !staging->mapped)) {
    delete staging;
    return nullptr;
  }
  staging->Map();
  if (staging->mapped) std::memcpy(staging->mapped, bytes, size);
  staging->Unmap();
  // The copy is queued, so the staging memory goes back to the caller and is freed later, in
  // Finish.
  if (std::shared_ptr<GBR::CommandQueue> queue = device->Queue())
    queue->CopyHostToDevice(staging->HostAddress(), buffer.handle, size, 0, 1);
  return staging;
}

// The completion token is set before the delete, so the staging buffer carries it when it is
// destroyed. Nulling the pointer makes a second call harmless, as when the destructor follows a
// failed constructor.
void Finish(const GBR::DeviceRef& device, Tinctor::GpuHostBuffer*& staging) {
  if (!staging) return;
  if (std::shared_ptr<GBR::CommandQueue> queue = device ? device->Queue() : nullptr)
    staging->token = queue->MakeCompletionToken();
  delete staging;
  staging = nullptr;
}

}  // namespace

CMvGFTextureUpload::CMvGFTextureUpload(const GBR::DeviceRef& device, Tinctor::CMvGFTexture* texture)
    : m_texture(texture), m_device(device) {
  // An existing buffer counts as uploaded, so further upload objects for the same texture do
  // nothing.
  if (!m_texture || !m_device || m_texture->lutBuffer.handle) return;
  m_staging = Stage(m_device, m_texture->lutBuffer, m_texture->data, m_texture->GetDataSize());
  if (!m_staging) return;
  if (const Tinctor::CMv3DLUT* sub = m_texture->subLUT) {
    m_subStaging = Stage(m_device, m_texture->subLutBuffer, sub->data, sub->GetDataSize());
    if (!m_subStaging) {
      // The texels' buffer goes too: an allocated one would keep the next
      // upload from making the sub-LUT's.
      Finish(m_device, m_staging);
      m_texture->subLutBuffer.Release();
      m_texture->lutBuffer.Release();
    }
  }
}

CMvGFTextureUpload::~CMvGFTextureUpload() {
  Finish(m_device, m_staging);
  Finish(m_device, m_subStaging);
  m_device.reset();
}
