// CMvPanAndScan: a keyframed reframing of a clip: five curves (scale x,
// scale y, rotation in degrees, pan x, pan y) appended frame by frame to a
// CMv2DTransformation, with per-eye mirroring for stereo, constraints for
// its on-screen editor, undo data (a copy) and an XML form whose reader
// hands out an optional crop and floating window.
//
// Not here yet: the on-screen widget and the keyframe-editor interface
// (owner and change callback); the key-time operations below become that
// interface's slots once it is in the tree.
#pragma once

#include "tinctor/foundation/MvObjectBase.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/geometry/MvAnimation.h"
#include "tinctor/geometry/MvCropScale.h"

class CMv2DTransformation;
class CMvError;
class CMvFloatingWindow;
class CMvXMLFile;

class CMvPanAndScan : public CMvUniqueObject, public CMvUndoableObject, public CMvUndoData {
 public:
  MV_DECLARE_CLASS_TYPE_ID()

  enum ECurve : u32 { kScaleX = 0, kScaleY = 1, kRotation = 2, kPanX = 3, kPanY = 4, kCurveCount = 5 };

  // The first keys are set at this frame.
  explicit CMvPanAndScan(u32 frame);
  CMvPanAndScan(const CMvPanAndScan& other);
  CMvPanAndScan& operator=(const CMvPanAndScan&) = delete;

  CMvUndoData* GetUndoData() override;
  // Assigns from a pan and scan's record; any other record is ignored.
  void RestoreUndoData(CMvUndoData* record) override;
  u32 GetMemorySize() override;

  // Nothing while neutral. Pan in pixels times pixelScale, or in percent of
  // the frame; rotation in degrees enters with its sign reversed.
  void ApplyToTransformation(CMv2DTransformation& t, i32 frame, const i32 frameSize[2], double pixelScale,
                             bool rightEye) const;
  void SetTime(double time);
  // DBL_MAX until a time is set.
  double GetCurrentTime() const { return currentTime; }
  void SetValueAtCurrentTime(ECurve curve, double value);
  void ToggleKeyframe();
  void RemoveAnimation();
  void DeleteCurrentKeyframe();
  void OffsetTimes(double offset, bool onlyIfAnimated);
  bool GetHoldStart(double* time) const;
  void SetOrigin(const double o[2]) { origin[0] = o[0], origin[1] = o[1]; }
  const double* GetOrigin() const { return origin; }
  void BakeMirrorFlags();
  bool HasKeyAtCurrentTime() const { return keyAtCurrentTime != 0; }
  bool IsNeutral() const { return isNeutral != 0; }
  u32 GetPanConstraint() const { return panConstraint; }
  u32 GetScaleConstraint() const { return scaleConstraint; }
  u32 GetRotationConstraint() const { return rotationConstraint; }

  bool HasKeyframes() const;
  double GetFirstKeyframeTime() const;
  double GetNextKeyframeTime(double time, u32* kind) const;
  bool DeleteKeyframe(double time);
  bool MoveKeyframe(double time, double newTime);

  // Elements without an enclosing one; the crop only when given.
  void WriteXML(CMvString& out, u32 indent, bool withOptions, const SCropParameters* crop) const;
  // Reads the children of the current element. Errors chain into *error;
  // a null result hands out no crop or floating window.
  static CMvPanAndScan* CreateFromXML(CMvXMLFile& xml, CMvFloatingWindow** floatingWindow, SCropParameters** crop,
                                      CMvError** error);

  const CMvString& GetName() const { return name; }
  const CMvString& GetTransformationName() const { return transformationName; }
  CMvAnimation& Curve(u32 i) { return curves[i]; }
  const CMvAnimation& Curve(u32 i) const { return curves[i]; }

  u32 panConstraint = 0;       // 0 free, 1 horizontal only, 2 vertical only, 3 locked
  u32 scaleConstraint = 0;     // 0 free, 1 proportional, 2 x only, 3 y only, 4 locked
  u32 rotationConstraint = 0;  // 0 free, 1 locked
  u8 panXPercent = 0;
  u8 panYPercent = 0;
  u8 mirrorRightEyePan = 0;
  u8 mirrorRightEyePanV = 0;
  u8 mirrorRightEyeRotation = 0;
  u8 mirrorRightEyeScale = 0;

 protected:
  ~CMvPanAndScan() override = default;

 private:
  void Assign(const CMvPanAndScan& other);
  void AlignKeyTimes();

  CMvString name;
  CMvString transformationName;
  u8 widgetAtOrigin = 1;
  u8 isNeutral = 1;
  CMvAnimation curves[kCurveCount];
  double currentTime;
  u8 keyAtCurrentTime = 1;
  double origin[2] = {0.0, 0.0};
};
