// Curves that must hold keys at the same times (one key index naming one
// moment on all of them): readers may leave them otherwise.
#pragma once

#include "tinctor/geometry/MvAnimation.h"

namespace MvReframingDetail {

// Every curve after the first gets keys exactly at the first curve's times:
// its value there (0 for a curve without keys) and its own key's flag where
// it has a key at that time, else the first curve's flag.
void AlignKeyTimes(CMvAnimation* const* curves, u32 count);

// The key within 1e-9 of time, or CMvAnimation::kNoKey.
u32 KeyAt(const CMvAnimation& c, double time);

}  // namespace MvReframingDetail
