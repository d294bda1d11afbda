// Upload of a LUT into the bound OpenGL texture object.
#include "tinctor/looks/Mv3DLUTGL.h"

#include <atomic>

#include "tinctor/looks/Mv3DLUT.h"
#include "tinctor/settings/MvGlobalSettings.h"
#include "tinctor/storage/MvStorageViews.h"

namespace Tinctor {

namespace {

constexpr u32 kTexture1D = 0x0DE0, kTexture2D = 0x0DE1, kTexture3D = 0x806F, kTextureRectangle = 0x84F5;
constexpr u32 kRGBA = 0x1908, kFloat = 0x1406, kRGBA8 = 0x8058, kRGBA16F = 0x881A;
constexpr u32 kUnpackRowLength = 0x0CF2, kUnpackSkipRows = 0x0CF3, kUnpackSkipPixels = 0x0CF4,
              kUnpackImageHeight = 0x806E, kUnpackSkipImages = 0x806D;
constexpr u32 kMaxTextureSize = 0x0D33, kMax3DTextureSize = 0x8073;

// Null means no function table is set; uploads and updates then do nothing.
std::atomic<const SMvLUTGLFunctions*> g_gl{nullptr};

// Whether the LUT fits the target; sets the unpack state when it does.
bool Prepare(const SMvLUTGLFunctions& gl, const CMv3DLUT& lut, u32 target) {
  if (lut.size == 0 || !lut.data) return false;
  // Stays 0 if the query writes nothing, which refuses the LUT.
  i32 most = 0;
  if (lut.is3D) {
    if (target != kTexture3D) return false;
    gl.getIntegerv(kMax3DTextureSize, &most);
    if (most < 0 || lut.size > u32(most)) return false;
    gl.pixelStorei(kUnpackImageHeight, 0);
    gl.pixelStorei(kUnpackSkipImages, 0);
  } else {
    if (target != kTexture1D && target != kTexture2D && target != kTextureRectangle) return false;
    gl.getIntegerv(kMaxTextureSize, &most);
    if (most < 0 || lut.size > u32(most)) return false;
  }
  // Skips or a row length left by other code would make GL read the wrong floats from data.
  // Alignment needs no call: a row of 16-byte texels is a multiple of 8, the largest value GL
  // allows.
  gl.pixelStorei(kUnpackRowLength, 0);
  gl.pixelStorei(kUnpackSkipPixels, 0);
  gl.pixelStorei(kUnpackSkipRows, 0);
  return true;
}

}  // namespace

void SetLUTOpenGLFunctions(const SMvLUTGLFunctions* functions) {
  static SMvLUTGLFunctions copies[2];
  static std::atomic<int> next{0};
  if (!functions) {
    g_gl.store(nullptr);
    return;
  }
  // Takes slots 0, 1, 0 and so on, so one change does not overwrite the table that a running
  // upload has loaded. The pointer is published after the copy is complete, and the caller's
  // struct is not needed later.
  SMvLUTGLFunctions& slot = copies[next.fetch_add(1) & 1];
  slot = *functions;
  g_gl.store(&slot);
}

bool CMv3DLUT::UploadTexture(u32 target) {
  const SMvLUTGLFunctions* gl = g_gl.load();
  if (!gl || size == 0) return false;
  bool floatLUTs = true;
  if (CMvStorageValidated* s = CMvGlobalSettings::GetInstance().GetStorage())
    floatLUTs = s->GetBool("ColorTransforms.EnableFloatLUTs", true);
  // Half floats need the extension query, the extension and the setting; without stored settings
  // the setting counts as on.
  const u32 format =
      gl->isExtensionSupported && gl->isExtensionSupported("GL_ARB_texture_float") && floatLUTs ? kRGBA16F : kRGBA8;
  if (!Prepare(*gl, *this, target)) return false;
  // Prepare has held size to a limit read as i32, so the cast cannot overflow.
  const i32 n = i32(size);
  if (is3D)
    gl->texImage3D(target, 0, i32(format), n, n, n, 0, kRGBA, kFloat, data);
  else if (target == kTexture1D)
    gl->texImage1D(target, 0, i32(format), n, 0, kRGBA, kFloat, data);
  else
    gl->texImage2D(target, 0, i32(format), n, 1, 0, kRGBA, kFloat, data);
  // True means the calls were made; GL errors are not read.
  return true;
}

// Replaces texels in storage that UploadTexture must have made before at the same size and target.
void CMv3DLUT::UpdateTexture(u32 target) {
  const SMvLUTGLFunctions* gl = g_gl.load();
  if (!gl || !Prepare(*gl, *this, target)) return;
  const i32 n = i32(size);
  if (is3D)
    gl->texSubImage3D(target, 0, 0, 0, 0, n, n, n, kRGBA, kFloat, data);
  else if (target == kTexture1D)
    gl->texSubImage1D(target, 0, 0, n, kRGBA, kFloat, data);
  else
    gl->texSubImage2D(target, 0, 0, 0, n, 1, kRGBA, kFloat, data);
}

}  // namespace Tinctor
