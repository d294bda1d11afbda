// The float texture-format choice, made on first use and kept; -1 until made.
#pragma once
#include <atomic>

namespace Tinctor::glformat {
extern std::atomic<int> floatTextures;
extern std::atomic<int> halfPixels;
}  // namespace Tinctor::glformat
