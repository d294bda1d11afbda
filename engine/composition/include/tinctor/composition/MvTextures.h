// The textures shader templates sample: LUT texels in main memory for the
// processor engine and in an OpenGL texture object, built from a LUT file
// (registered by file name and target in their user's registry) or from a LUT
// already in memory.
#pragma once

#include "tinctor/foundation/MvIndex.h"
#include "tinctor/foundation/MvObjectBase.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"
#include "tinctor/looks/Mv3DLUT.h"

enum : u32 {
  kMvTexture1D = 0x0DE0,
  kMvTexture2D = 0x0DE1,
  kMvTexture3D = 0x806F,
  kMvTextureRectangle = 0x84F5,
};

// The registry key suffix of a target ("/1D", "/2D", "/3D", "/RECT"), null
// for any other.
const char* TextureTargetSuffix(u32 target);

namespace Tinctor {

class CMvCPUTexture;
class CMvOpenGLTexture;
using CMvCPUTextureIndex = CMvIndex<CMvCPUTexture, 0>;
using CMvOpenGLTextureIndex = CMvIndex<CMvOpenGLTexture, 0>;

// Texels in main memory. Reference count 1 at construction, held by the
// creator; the last release destroys it.
class CMvCPUTexture : public CMv3DLUT, public CMvSharedObject {
 public:
  // Loads the file and enters itself under name + suffix; a failed load
  // leaves 0 entries (the caller tests and releases it).
  CMvCPUTexture(CMvCPUTextureIndex* registry, const CMvString& name, u32 target);
  // Shares the LUT's texels: they stay valid while the texture lives, also
  // when the LUT is cleared or its cache entry goes.
  explicit CMvCPUTexture(const CMv3DLUT& lut);
  ~CMvCPUTexture() override;

  const CMvString& GetName() const { return m_name; }
  u32 GetTarget() const { return m_target; }
  bool IsRegistered() const { return m_registered; }

 private:
  CMvString m_name;
  u32 m_target;
  CMvCPUTextureIndex* m_registry;
  bool m_registered;
};

// An OpenGL texture object; needs a current context for construction,
// binding and destruction.
class CMvOpenGLTexture : public CMvSharedObject {
 public:
  // Enters itself under name + suffix before any OpenGL call, so a texture
  // that fails stays registered with texture id 0.
  CMvOpenGLTexture(CMvOpenGLTextureIndex* registry, const CMvString& name, u32 target);
  explicit CMvOpenGLTexture(const CMv3DLUT& lut);
  ~CMvOpenGLTexture() override;

  const CMvString& GetName() const { return m_name; }
  u32 GetTextureId() const { return m_textureId; }
  u32 GetValueCount() const { return m_valueCount; }
  u32 GetTarget() const { return m_target; }
  const float* GetCoordScale() const { return m_coordScale; }
  const float* GetCoordOffset() const { return m_coordOffset; }
  CMvOpenGLTexture* GetSubTexture() const { return m_subTexture; }

 private:
  void Upload(const CMv3DLUT& lut, bool withSubTexture);

  CMvString m_name;
  u32 m_textureId = 0;
  u32 m_valueCount = 0;
  u32 m_target;
  CMvOpenGLTextureIndex* m_registry;
  float m_coordScale[4] = {1, 1, 1, 1};
  float m_coordOffset[4] = {0, 0, 0, 0};
  CMvOpenGLTexture* m_subTexture = nullptr;
};

}  // namespace Tinctor

// The sampling state of one template texture.
struct STextureBinding {
  Tinctor::CMvOpenGLTexture* texture;
  i32 wrapS;
  i32 wrapT;
  i32 wrapR;
  i32 filter;
};

// A texture with a sub-texture takes two units: the sub-texture this one, the
// texture the next.
void BindTexture(const STextureBinding& binding, u32 unit);
