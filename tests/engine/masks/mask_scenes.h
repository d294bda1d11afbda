// The rasteriser benchmark's scenes, which the row tests check too: a
// feathered ellipse (kind 3), a vignette (kind 4), four overlapping feathered
// contours and a band-free ring of 500 points.
#pragma once

#include <cmath>
#include <memory>

#include "tinctor/masks/MvShadingMask.h"

namespace mask_scenes {

using Tinctor::CMvShadingMask;
using CContour = CMvShadingMask::CContour;
using CPointPair = CContour::CPointPair;

enum EScene { kEllipse, kVignette, kFourFeathered, kPolygon500, kSceneCount };
inline const char* const kSceneNames[] = {"ellipse", "vignette", "four_feathered", "polygon500"};

// A point pair at (x, y) with its outer point and mirrored tangents.
inline void AddPair(CContour* c, double x, double y, double ox, double oy, double tx, double ty, double otx,
                    double oty, bool spline) {
  auto* p = new CPointPair(CMv2Vector(x, y), 0.0);
  p->values[CPointPair::kOuterX] = ox;
  p->values[CPointPair::kOuterY] = oy;
  p->values[CPointPair::kInnerNextX] = tx;
  p->values[CPointPair::kInnerNextY] = ty;
  p->values[CPointPair::kInnerPrevX] = -tx;
  p->values[CPointPair::kInnerPrevY] = -ty;
  p->values[CPointPair::kOuterNextX] = otx;
  p->values[CPointPair::kOuterNextY] = oty;
  p->values[CPointPair::kOuterPrevX] = -otx;
  p->values[CPointPair::kOuterPrevY] = -oty;
  p->detached = ox != x || oy != y;
  p->spline = p->smooth = spline;
  p->SetKeys(0.0);
  p->Evaluate(0.0);
  c->currentSet->pairs.AddTail(p);
}

// A feathered ellipse of four pairs at (cx, cy) with radii (rx, ry).
inline void AddEllipse(CContour* c, double cx, double cy, double rx, double ry, double band) {
  const double k = (std::sqrt(0.5) - 0.5) * 4 / 3;
  AddPair(c, cx + rx, cy, cx + rx + band, cy, 0, -k * ry, 0, -k * (ry + band), true);
  AddPair(c, cx, cy - ry, cx, cy - ry - band, -k * rx, 0, -k * (rx + band), 0, true);
  AddPair(c, cx - rx, cy, cx - rx - band, cy, 0, k * ry, 0, k * (ry + band), true);
  AddPair(c, cx, cy + ry, cx, cy + ry + band, k * rx, 0, k * (rx + band), 0, true);
}

// Scene `scene` for a w x h frame, not yet prepared for rasterising.
inline std::unique_ptr<CMvShadingMask> MakeScene(int scene, int w, int h) {
  auto m = std::make_unique<CMvShadingMask>(scene == kEllipse    ? CMvShadingMask::kFeatheredEllipse
                                            : scene == kVignette ? CMvShadingMask::kVignette
                                                                 : CMvShadingMask::kFree);
  CMvShadingMask::CData* d = m->GetData();
  switch (scene) {
    case kEllipse:
      m->m_referenceWidth = w;
      m->m_referenceHeight = h;
      break;
    case kVignette:
      m->m_roundness = -30;
      break;
    case kFourFeathered:
      for (int i = 0; i < 4; ++i) {
        CContour* c = i ? new CContour : d->GetAt(0);
        if (i) d->Add(c);
        AddEllipse(c, w * (0.35 + 0.1 * i), h * (0.4 + 0.07 * i), w * 0.2, h * 0.25, w * 0.05);
      }
      break;
    default: {
      CContour* c = d->GetAt(0);
      for (int i = 0; i < 500; ++i) {
        const double a = 2 * 3.14159265358979 * i / 500;
        const double r = (0.3 + 0.12 * std::sin(7 * a) + 0.05 * std::cos(23 * a)) * h;
        const double x = w / 2.0 + 1.3 * r * std::cos(a) + 0.37, y = h / 2.0 + r * std::sin(a) + 0.21;
        AddPair(c, x, y, x, y, 0, 0, 0, 0, false);
      }
      break;
    }
  }
  return m;
}

}  // namespace mask_scenes
