// Whole-image rasterisation of a mask for the mask tests: every row through
// RasterizeLine into a buffer prefilled with a value no row writes.
#pragma once

#include <cstddef>
#include <vector>

#include "tinctor/masks/MvShadingMask.h"

namespace masks_test {

inline constexpr float kUntouched = -7.0f;

inline std::vector<float> Raster(Tinctor::CMvShadingMask& m, i32 w, i32 h) {
  const i32 rect[4] = {0, 0, w, h};
  m.PrepareRaster(rect, false);
  std::vector<float> buf(std::size_t(w) * h, kUntouched);
  for (i32 r = 0; r < h; ++r)
    m.RasterizeLine(r + 0.5, 0.0, double(w), u32(w), u32(r), buf.data(), false);
  return buf;
}

}  // namespace masks_test
