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
  // Move, Scale, Shear, Rotate and GrowBand of the contour; Reset stays the base's.
  void Move(double delta[2], bool selectedOnly, bool includeUnkeyed) override;
  void Scale(const double factors[2], bool selectedOnly, bool includeUnkeyed) override;
  void ScaleAlt(const double factors[2], bool selectedOnly, bool includeUnkeyed) override;
  void Rotate(double* angle, bool selectedOnly, bool includeUnkeyed) override;
  void Adjust(double amount, bool selectedOnly, bool includeUnkeyed) override;

  CContour* contour;
};

}  // namespace Tinctor
