// The OpenGL entry points the LUT upload uses. The engine loads them at run
// time: whoever owns the context (the OpenGL access of the masks layer, a
// host) installs them here, with the extension test. Without them
// UploadTexture fails.
#pragma once

#include "tinctor/foundation/MvTypes.h"

namespace Tinctor {

struct SMvLUTGLFunctions {
  void (*pixelStorei)(u32 name, i32 value);
  void (*getIntegerv)(u32 name, i32* out);
  void (*texImage1D)(u32 target, i32 level, i32 internalFormat, i32 width, i32 border, u32 format, u32 type,
                     const void* pixels);
  void (*texImage2D)(u32 target, i32 level, i32 internalFormat, i32 width, i32 height, i32 border, u32 format,
                     u32 type, const void* pixels);
  void (*texImage3D)(u32 target, i32 level, i32 internalFormat, i32 width, i32 height, i32 depth, i32 border,
                     u32 format, u32 type, const void* pixels);
  void (*texSubImage1D)(u32 target, i32 level, i32 x, i32 width, u32 format, u32 type, const void* pixels);
  void (*texSubImage2D)(u32 target, i32 level, i32 x, i32 y, i32 width, i32 height, u32 format, u32 type,
                        const void* pixels);
  void (*texSubImage3D)(u32 target, i32 level, i32 x, i32 y, i32 z, i32 width, i32 height, i32 depth, u32 format,
                        u32 type, const void* pixels);
  // The cached extension test of the context.
  bool (*isExtensionSupported)(const char* name);
};

// Installs the entry points (copied); null removes them.
void SetLUTOpenGLFunctions(const SMvLUTGLFunctions* functions);

}  // namespace Tinctor
