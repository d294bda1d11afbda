/*
 * Keeps one mutex-guarded state holding the entry-point table, a copy of the extension string and
 * the answers given so far. A static installer hands the report and the query to the lower layers
 * as hooks. A query looks in the answers first, then in the string, which it fetches from the
 * context when none is held; the report later lists those answers.
 */
#include "tinctor/glext/MvOpenGLExtensions.h"

#include <GL/osmesa.h>

#include <cstdint>
#include <cstring>

#include "GLExtensionState.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/settings/MvGlobalSettings.h"
#include "tinctor/storage/MvLog.h"

namespace glext_detail {

SState& State() {
  static SState state;
  return state;
}

}  // namespace glext_detail

using glext_detail::kSupported;
using glext_detail::kUnsupported;
using glext_detail::State;

namespace {

// The settings (shutdown report) and the frame buffers (texture formats) lie
// below this layer and only hold hooks; they are installed when this library
// is linked in. The state is built first so that it outlives the settings,
// whose destructor writes the report.
struct SHookInstaller {
  SHookInstaller() {
    State();
    SetOpenGLExtensionsReporter(&LogOpenGLExtensions);
    SetGLExtensionQuery(&IsOpenGLExtensionSupported);
  }
} g_installHooks;

void* Lookup(const char* name) {
  if (std::strncmp(name, "wgl", 3) == 0) return nullptr;
  return reinterpret_cast<void*>(OSMesaGetProcAddress(name));
}

// A bare substring hit is not enough: GL_EXT_texture also occurs inside GL_EXT_texture3D, where
// the next character is 3, so the search moves on.
bool HasWholeName(const std::string& list, const char* name) {
  const size_t n = std::strlen(name);
  // An empty name would match everywhere and advance p by zero, looping forever.
  if (n == 0) return false;
  const char* begin = list.c_str();
  for (const char* p = begin; (p = std::strstr(p, name)) != nullptr; p += n) {
    const bool startOk = p == begin || p[-1] == ' ';
    const bool endOk = p[n] == ' ' || p[n] == 0;
    if (startOk && endOk) return true;
  }
  return false;
}

}  // namespace

void LoadOpenGLExtensionFunctions() {
  auto& s = State();
  std::lock_guard<std::mutex> g(s.lock);
#define MV_GLEXT_LOAD(type, name) s.table.name = reinterpret_cast<type>(Lookup(#name));
  MV_OPENGL_EXTENSION_FUNCTIONS(MV_GLEXT_LOAD)
#undef MV_GLEXT_LOAD
}

SMvOpenGLExtensionFunctions GetOpenGLExtensionFunctions() {
  auto& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return s.table;
}

bool IsOpenGLExtensionSupported(const char* name) {
  if (!name) return false;
  auto& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  const CMvString key(name);
  // Both states are non-zero, so a kept "unsupported" is also a hit and null can only mean not
  // asked yet.
  if (void* state = s.cache.Find(key)) return reinterpret_cast<uintptr_t>(state) == kSupported;
  if (!s.haveExtensions) {
    if (const GLubyte* list = glGetString(GL_EXTENSIONS)) {
      s.extensions = reinterpret_cast<const char*>(list);
      s.haveExtensions = true;
    }
  }
  if (!s.haveExtensions) return false;
  const bool found = HasWholeName(s.extensions, name);
  s.cache.Set(key, reinterpret_cast<void*>(uintptr_t(found ? kSupported : kUnsupported)));
  return found;
}

// The lock is held while writing, so nothing called by the log may query an extension on this
// thread: the mutex is not recursive.
void LogOpenGLExtensions(CMvLog* log) {
  if (!log) return;
  auto& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  const u32 count = s.cache.GetCount();
  if (count == 0) return;
  log->Log("OGLExtensions", "OpenGL extensions queried (in no particular order):");
  for (u32 i = 0; i < count; ++i) {
    const bool yes = reinterpret_cast<uintptr_t>(s.cache.ValueAt(i)) == kSupported;
    log->Log("OGLExtensions", "  %s: %s", static_cast<const char*>(*s.cache.KeyAt(i)), yes ? "supported" : "unsupported");
  }
}

void ApplyDefaultOpenGLState() {
  glClearColor(0, 0, 0, 0);
  glClearDepth(0.0);
  glDepthRange(0.5, 1.0);
  glFogi(GL_FOG_COORDINATE_SOURCE, GL_FOG_COORDINATE);
  glPixelZoom(1, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Projection stays the current matrix mode on return, and its matrix is not reset here.
  glMatrixMode(GL_PROJECTION);
  // Suits premultiplied colour: a source alpha of 0.25 keeps 0.75 of the destination.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// GL can hold several error flags and each call clears one, hence the loop.
void ClearOpenGLErrors() {
  while (glGetError() != GL_NO_ERROR) {
  }
}

// Formats without a case come back unchanged, so GL_RGBA8 stays GL_RGBA8.
u32 GetRGBAInternalFormat(u32 format) {
  switch (format) {
    case GL_RGB: return GL_RGBA;
    case GL_RGB8: return GL_RGBA8;
    case GL_RGB32F_ARB: return GL_RGBA32F_ARB;
    case GL_RGB16F_ARB: return GL_RGBA16F_ARB;
    default: return format;
  }
}
