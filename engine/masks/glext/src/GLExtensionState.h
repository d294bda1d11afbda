// The state behind the extension access, shared with the testing library.
#pragma once

#include <mutex>
#include <string>

#include "tinctor/foundation/MvIndex.h"
#include "tinctor/glext/MvOpenGLExtensions.h"

namespace glext_detail {

enum : u32 { kUnsupported = 1, kSupported = 2 };

struct SState {
  std::mutex lock;
  SMvOpenGLExtensionFunctions table;
  // A copy: the context's own string goes with the context.
  std::string extensions;
  bool haveExtensions = false;
  // Name -> state, exact keys.
  CMvIndexCore<1> cache{128, 128};
};

SState& State();

}  // namespace glext_detail
