// The transformation widget of a mask contour.
#pragma once

#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/masks/MvTransformationWidget.h"

namespace Tinctor {

class CMvShadingMask::CContour::CWidget : public CMvTransformationWidget {
 public:
  explicit CWidget(CContour* c) : CMvTransformationWidget(true, true, true), contour(c) {}
  CWidget(const CWidget& other, CContour* c) : CMvTransformationWidget(other), contour(c) {}
  // Active while the contour's current point set has a selection.
  bool IsActive() override;

  CContour* contour;
};

}  // namespace Tinctor
