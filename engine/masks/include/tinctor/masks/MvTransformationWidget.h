// CMvTransformationWidget: the on-screen handle that moves, scales, rotates
// and adjusts what a subclass binds it to.
#pragma once

#include "tinctor/foundation/MvTypes.h"

class CMvTransformationWidget {
 public:
  CMvTransformationWidget(bool allowHandleRotation, bool hasScaleAltHandles, bool hasAdjustHandle);
  CMvTransformationWidget(const CMvTransformationWidget& other);
  CMvTransformationWidget& operator=(const CMvTransformationWidget&) = delete;
  virtual ~CMvTransformationWidget() = default;

  virtual bool IsActive() { return true; }
  virtual void Move(double delta[2], bool, bool) { (void)delta; }
  virtual void Scale(const double factors[2], bool, bool) { (void)factors; }
  virtual void ScaleAlt(const double amount[2], bool, bool) { (void)amount; }
  virtual void Rotate(double* angle, bool, bool) { (void)angle; }
  virtual void Adjust(double, bool, bool) {}
  virtual bool Reset(u32, bool, bool, bool, bool) { return false; }

  void SetPosition(const double centre[2], double angle);

  u8 allowHandleRotation;
  u8 hasAdjustHandle;
  u8 hasScaleAltHandles;
  double centre[2];
  double angle;
  double cosAngle = 0.0, sinAngle = 0.0;
  double referenceCentre[2] = {0.0, 0.0};
  double scaleUndo[2] = {0.0, 0.0};
  double scaleAltSum[2] = {0.0, 0.0};
  double adjustSum = 0.0;
  u32 activePart = 0;
  double lastPointer[2] = {0.0, 0.0};
};
