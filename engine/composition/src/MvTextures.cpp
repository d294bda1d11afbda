/*
 * Keeps lookup tables as textures for the CPU and for OpenGL, and binds the OpenGL ones to texture
 * units. The CPU kind keeps the table's data. The OpenGL kind hands the data to the driver and
 * keeps the texture id, the coordinate scale and offset and the value count, plus a second texture
 * for a sub-table. Construction reports failure through a texture id of 0, and OpenGL calls here
 * need a current context, in the destructor too.
 */
#include "tinctor/composition/MvTextures.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "TextureRegistry.h"
#include "tinctor/glext/MvOpenGLExtensions.h"

// Null stands for a target without a suffix, and the registry key is then the bare name.
const char* TextureTargetSuffix(u32 target) {
  switch (target) {
    case kMvTexture1D:
      return "/1D";
    case kMvTexture2D:
      return "/2D";
    case kMvTexture3D:
      return "/3D";
    case kMvTextureRectangle:
      return "/RECT";
    default:
      return nullptr;
  }
}

namespace {

using composition_detail::Dimension;
using composition_detail::RegistryKey;
using composition_detail::Unregister;

// Three values per entry: a 3D table of size 33 has 33 * 33 * 33 * 3 = 107811, a 1D table of 1024
// has 3072.
u32 ValueCount(const Tinctor::CMv3DLUT& lut) { return (lut.is3D ? lut.size * lut.size * lut.size : lut.size) * 3; }

}  // namespace

namespace Tinctor {

CMvCPUTexture::CMvCPUTexture(CMvCPUTextureIndex* registry, const CMvString& name, u32 target)
    : m_name(name), m_target(target), m_registry(registry), m_registered(true) {
  LoadFile(name, false, Dimension(target), true);
  // The target must be final before the key is built, since the destructor rebuilds the same key
  // from it to find the entry.
  if (m_target == 0) m_target = is3D ? kMvTexture3D : kMvTexture1D;
  if (m_registry) m_registry->Set(RegistryKey(m_name, m_target), this);
}

CMvCPUTexture::CMvCPUTexture(const CMv3DLUT& lut)
    : m_target(lut.is3D ? kMvTexture3D : kMvTexture1D), m_registry(nullptr), m_registered(false) {
  // Takes a reference on the LUT's data block rather than a bare pointer.
  CopyFields(lut);
  SetDomain(lut.domainMin, lut.domainMax);
}

CMvCPUTexture::~CMvCPUTexture() {
  if (m_registered) Unregister(m_registry, m_name, m_target, this);
  Clear();
}

// The texture is registered before anything is loaded and stays so on failure, so a registry hit
// may still have a texture id of 0. Unlike the CPU kind, a target of 0 is not worked out from the
// file.
CMvOpenGLTexture::CMvOpenGLTexture(CMvOpenGLTextureIndex* registry, const CMvString& name, u32 target)
    : m_name(name), m_target(target), m_registry(registry) {
  if (m_registry) m_registry->Set(RegistryKey(m_name, m_target), this);
  GLuint id = 0;
  glGenTextures(1, &id);
  m_textureId = id;
  if (!m_textureId) return;
  glBindTexture(m_target, m_textureId);
  CMv3DLUT lut;
  // Without the extension the table is requested in a power-of-two size.
  const bool powerOfTwo = !IsOpenGLExtensionSupported("GL_ARB_texture_non_power_of_two");
  const bool loaded = lut.LoadFile(name, powerOfTwo, m_target == kMvTexture3D ? 2 : 1, true);
  m_valueCount = ValueCount(lut);
  bool ok = loaded && lut.UploadTexture(m_target);
  if (ok) {
    const CMv3DLUT* coords = &lut;
    if (lut.subLUT) {
      // The sub-table becomes a texture of its own, owned through one reference. If it can't be
      // made, the whole texture fails, because both are needed for drawing.
      m_subTexture = new CMvOpenGLTexture(*lut.subLUT);
      if (m_subTexture->m_textureId == 0) {
        m_subTexture->ReleaseReference();
        m_subTexture = nullptr;
        ok = false;
      } else {
        // With a sub-table, its scale and offset are the ones kept, not those of the main table.
        coords = lut.subLUT;
      }
    }
    if (ok) {
      std::memcpy(m_coordScale, coords->textureScale, sizeof m_coordScale);
      std::memcpy(m_coordOffset, coords->textureOffset, sizeof m_coordOffset);
    }
  }
  if (!ok) {
    id = m_textureId;
    glDeleteTextures(1, &id);
    m_textureId = 0;
  }
  // The driver has its own copy of the texels and the scale and offset were copied by value, so
  // nothing here points into the table any longer.
  lut.Clear();
}

// Makes no second texture for a sub-table, though it takes the coordinates from one. With no
// registry, the destructor has nothing to unregister.
CMvOpenGLTexture::CMvOpenGLTexture(const CMv3DLUT& lut)
    : m_target(lut.is3D ? kMvTexture3D : kMvTexture1D), m_registry(nullptr) {
  GLuint id = 0;
  glGenTextures(1, &id);
  m_textureId = id;
  if (!m_textureId) return;
  glBindTexture(m_target, m_textureId);
  m_valueCount = ValueCount(lut);
  // UploadTexture does not write the LUT; it is declared non-const only.
  if (const_cast<CMv3DLUT&>(lut).UploadTexture(m_target)) {
    const CMv3DLUT* coords = lut.subLUT ? lut.subLUT : &lut;
    std::memcpy(m_coordScale, coords->textureScale, sizeof m_coordScale);
    std::memcpy(m_coordOffset, coords->textureOffset, sizeof m_coordOffset);
  } else {
    glDeleteTextures(1, &id);
    m_textureId = 0;
  }
}

CMvOpenGLTexture::~CMvOpenGLTexture() {
  Unregister(m_registry, m_name, m_target, this);
  if (m_subTexture) m_subTexture->ReleaseReference();
  m_subTexture = nullptr;
  // The texture object goes with the texture, not only when construction fails.
  if (m_textureId) {
    const GLuint id = m_textureId;
    glDeleteTextures(1, &id);
    m_textureId = 0;
  }
}

}  // namespace Tinctor

namespace {

// OpenGL stores these values in the bound texture object, so the texture must be bound first. The
// wrap modes follow the dimensions: S for all, T beyond 1D, R for 3D only.
void SetParameters(u32 target, const STextureBinding& b) {
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, b.filter);
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, b.filter);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, b.wrapS);
  if (target != kMvTexture1D) glTexParameteri(target, GL_TEXTURE_WRAP_T, b.wrapT);
  if (target == kMvTexture3D) glTexParameteri(target, GL_TEXTURE_WRAP_R, b.wrapR);
}

}  // namespace

// A texture with a sub-texture takes two units: for unit 2, the sub-texture goes to 2 and the main
// one to 3, so the caller must leave the next unit free. Unit 0 is made active again at the end.
void BindTexture(const STextureBinding& binding, u32 unit) {
  Tinctor::CMvOpenGLTexture* t = binding.texture;
  if (!t) return;
  const PFNGLACTIVETEXTUREARBPROC activate = GetOpenGLExtensionFunctions().glActiveTextureARB;
  if (Tinctor::CMvOpenGLTexture* sub = t->GetSubTexture()) {
    if (activate) activate(GL_TEXTURE0 + unit);
    glBindTexture(sub->GetTarget(), sub->GetTextureId());
    SetParameters(sub->GetTarget(), binding);
    ++unit;
  }
  if (activate) activate(GL_TEXTURE0 + unit);
  glBindTexture(t->GetTarget(), t->GetTextureId());
  SetParameters(t->GetTarget(), binding);
  if (activate) activate(GL_TEXTURE0);
}
