// CMvPanAndScan: a keyframed reframing of a clip: five curves (scale x,
// scale y, rotation in degrees, pan x, pan y) appended frame by frame to a
// CMv2DTransformation, with per-eye mirroring for stereo, constraints for
// its on-screen editor, undo data (a copy) and an XML form whose reader
// hands out an optional crop and floating window. Timelines edit its keys
// through the keyframe-editor interface (key times read scaleX and change
// all five curves); its widget edits the values at the current time.
#pragma once

#include "tinctor/foundation/MvObjectBase.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/geometry/MvAnimation.h"
#include "tinctor/geometry/MvCropScale.h"
#include "tinctor/masks/MvKeyframeEditor.h"
#include "tinctor/masks/MvTransformationWidget.h"

#include <memory>

class CMv2DTransformation;
class CMvError;
class CMvFloatingWindow;
class CMvXMLFile;

class CMvPanAndScan : public CMvUniqueObject, public CMvKeyframeEditorInterface, public CMvUndoData {
 public:
  MV_DECLARE_CLASS_TYPE_ID()

  enum ECurve : u32 { kScaleX = 0, kScaleY = 1, kRotation = 2, kPanX = 3, kPanY = 4, kCurveCount = 5 };

  // The on-screen editor: drags change the values at the current time,
  // within the pan and scan's constraints. Active only on a key.
  class CWidget : public CMvTransformationWidget {
   public:
    explicit CWidget(CMvPanAndScan* panAndScan);
    CWidget(const CWidget& other, CMvPanAndScan* panAndScan);
    bool IsActive() override;
    void Move(double delta[2], bool, bool) override;
    void Scale(const double factors[2], bool, bool) override;
    void Rotate(double* angle, bool, bool) override;
    // Handles 5 (position), 6 (scale) and 8 (rotation) are answered here.
    bool Reset(u32 handle, bool x, bool y, bool, bool) override;

   private:
    // The pan relative to the widget's centre (pan y counts up).
    void PanOffset(double d[2]) const;
    void SetPanFromOffset(const double d[2]);
    CMvPanAndScan* panAndScan;
  };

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
  // The three edits below tell the owner when one is set.
  void ToggleKeyframe();
  void RemoveAnimation();
  void DeleteCurrentKeyframe();
  void OffsetTimes(double offset, bool onlyIfAnimated);
  bool GetHoldStart(double* time) const;
  void SetOrigin(const double o[2]) { origin[0] = o[0], origin[1] = o[1]; }
  const double* GetOrigin() const { return origin; }
  // Moves the widget by the origin's change (and the pan, when it stood at
  // the origin), then sets the origin and the time.
  void PlaceWidget(double time, const double origin[2]);
  void ResetWidgetToOrigin();
  CWidget* GetWidget() { return widget.get(); }
  void BakeMirrorFlags();
  bool HasKeyAtCurrentTime() const { return keyAtCurrentTime != 0; }
  bool IsNeutral() const { return isNeutral != 0; }
  u32 GetPanConstraint() const { return panConstraint; }
  u32 GetScaleConstraint() const { return scaleConstraint; }
  u32 GetRotationConstraint() const { return rotationConstraint; }

  bool HasKeyframes() override;
  // DBL_MAX without keys; kind is not written.
  double GetFirstKeyframeTime(u32* kind) override;
  double GetFirstKeyframeTime() { return GetFirstKeyframeTime(nullptr); }
  // The next key after time (kind 1: held into, 0: interpolated into), else time - 1.
  double GetNextKeyframeTime(double time, u32* kind) override;
  void DeleteKeyframe(double time) override;
  void MoveKeyframe(double time, double newTime) override;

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
  void NotifyOwner() {
    if (m_owner) m_owner->OnKeyframesChanged();
  }

  CMvString name;
  CMvString transformationName;
  std::unique_ptr<CWidget> widget;
  u8 widgetAtOrigin = 1;
  u8 isNeutral = 1;
  CMvAnimation curves[kCurveCount];
  double currentTime;
  u8 keyAtCurrentTime = 1;
  double origin[2] = {0.0, 0.0};
};
