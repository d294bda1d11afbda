/*
 * Writes preset answers into the cache that IsOpenGLExtensionSupported searches first, so a preset
 * name is answered without a GL context.
 */
#include "tinctor/glext/testing/MvOpenGLExtensionsTesting.h"

#include <cstdint>

#include "../src/GLExtensionState.h"

void PresetOpenGLExtension(const char* name, bool supported) {
  auto& s = glext_detail::State();
  std::lock_guard<std::mutex> g(s.lock);
  s.cache.Set(CMvString(name),
              reinterpret_cast<void*>(uintptr_t(supported ? glext_detail::kSupported : glext_detail::kUnsupported)));
}

void ForgetOpenGLExtensions() {
  auto& s = glext_detail::State();
  std::lock_guard<std::mutex> g(s.lock);
  s.cache.RemoveAll();
  s.extensions.clear();
  // The next uncached query reads the context's string again.
  s.haveExtensions = false;
}
