// SRenderQuality: how well an image is to be rendered or loaded (proxy level,
// pixel-depth policy, explicit scale, grade, dirty mark), its compact text
// form ("1,max16f[50%],better,dirty") and the depth it asks images for.
#pragma once

#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"
#include "tinctor/geometry/MvCropScale.h"

struct SRenderQuality {
  enum : u32 { kPrecisionNone = 0, kPrecision8 = 1, kPrecisionMax16f = 2, kPrecision32f = 3, kPrecisionTrans = 4 };
  enum : u32 { kDraft = 0, kNormal = 1, kBetter = 2, kBest = 3 };
  // Depth codes of the fast frame buffer.
  enum : i32 { kDepth8 = 1, kDepthFloat = 2, kDepthHalf = 3, kDepth16 = 4 };

  u32 level = 0;
  u32 precision = kPrecisionNone;
  SScaleParameters scale;
  u32 quality = kNormal;
  u8 dirty = 0;

  SRenderQuality() = default;
  // A level above 3 becomes 0; a scale text that does not parse leaves the
  // scale unset.
  SRenderQuality(u32 level, u32 precision, const CMvString& scaleText, u32 quality, bool dirty);
  SRenderQuality(const SRenderQuality&) = default;
  SRenderQuality& operator=(const SRenderQuality&) = default;

  void SetScaleFromLevel();
  i32 ChooseOutputDepth(i32 requestedDepth) const;
  // Readers take an optional descriptor: without one the request stands.
  static i32 ChooseOutputDepth(const SRenderQuality* quality, i32 requestedDepth) {
    return quality ? quality->ChooseOutputDepth(requestedDepth) : requestedDepth;
  }
  // A new object the caller deletes, or null when the level is not a whole
  // number in [-3, 3].
  static SRenderQuality* FromText(CMvString text);
  void ToText(CMvString& out) const;
};
