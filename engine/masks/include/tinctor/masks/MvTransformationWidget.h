// CMvTransformationWidget: the on-screen handle that moves, scales, rotates
// and adjusts what a subclass binds it to.
#pragma once

#include "tinctor/foundation/MvTypes.h"

class CMvTransformationWidget {
 public:
  // Grabbable parts of the glyph.
  enum : u32 {
    kNone = 0, kMove = 1, kScaleX = 2, kScaleY = 3, kScaleUniform = 4, kRotate = 5, kAdjust = 6,
    kScaleAltX = 7, kScaleAltY = 8
  };
  // Commands of ApplyCommand.
  enum : u32 {
    kCmdMove = 0, kCmdScale = 1, kCmdScaleAlt = 2, kCmdRotate = 3, kCmdAdjust = 4, kCmdResetPosition = 5,
    kCmdResetScale = 6, kCmdResetScaleAlt = 7, kCmdResetRotation = 8, kCmdResetAdjust = 9
  };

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
  // The part under the pointer, 0 for none.
  u32 PartAt(const double pointer[2], const double pointerScale[2]) const;
  bool HitTest(const double pointer[2], const double pointerScale[2]) const {
    return PartAt(pointer, pointerScale) != kNone;
  }
  void BeginDrag(const double pointer[2], const double pointerScale[2]);
  void Drag(const double pointer[2], bool widgetOnly, bool f1, bool f2);
  void ApplyCommand(u32 command, const double value[2], bool widgetOnly, bool f1, bool f2);
  void Draw(const double viewScale[2], const double viewOffset[2], bool highlighted) const;

  // Process-wide look and feel, read once from the global settings (by
  // whichever thread gets there first; later readers wait for it).
  static void SetHandleScale(double scale);
  static double GetHandleScale();
  static void SetOpacity(double opacity);
  static double GetOpacity();
  static void SetDamping(double damping);
  static double GetDamping();
  static void SetShowWidgets(bool show);
  static bool GetShowWidgets();
  // 10^(3 - 2s), s clamped to [0, 1].
  static double DampingFromSensitivity(double sensitivity);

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

 private:
  void SetAngle(double a);
  void TurnBy(double t, bool widgetOnly, bool f1, bool f2);
};

void RotateVector(double v[2], double c, double s);
void RotateVectorInverse(double v[2], double c, double s);
