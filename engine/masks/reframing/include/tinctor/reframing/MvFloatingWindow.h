// CMvFloatingWindow: the stereo floating window: per eye a left and a right
// edge masking the frame's sides, each given by its inset at the top and at
// the bottom (so it may lean), as eight keyframed curves in percent of the
// frame width. Undoable (undo data is a copy) and reference counted.
//
// Timelines edit its keys through the keyframe-editor interface: key times
// read the first curve and changes go to all eight.
#pragma once

#include "tinctor/foundation/MvObjectBase.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/geometry/MvAnimation.h"
#include "tinctor/masks/MvKeyframeEditor.h"

class CMvXMLFile;

class CMvFloatingWindow : public CMvUniqueObject, public CMvKeyframeEditorInterface, public CMvUndoData {
 public:
  MV_DECLARE_CLASS_TYPE_ID()

  // Corner order: left eye topleft, bottomleft, topright, bottomright, then
  // the right eye's four.
  enum : u32 { kTopLeft = 0, kBottomLeft = 1, kTopRight = 2, kBottomRight = 3, kRightEye = 4, kCornerCount = 8 };

  CMvFloatingWindow();
  CMvFloatingWindow(const CMvFloatingWindow& other);
  CMvFloatingWindow& operator=(const CMvFloatingWindow&) = delete;

  CMvUndoData* GetUndoData() override;
  // Assigns from a floating window's record; any other record is ignored.
  void RestoreUndoData(CMvUndoData* record) override;
  u32 GetMemorySize() override;

  // edges: the left edge's x at the top and bottom, the right edge's x at the
  // top and bottom, in pixels (pixel centres at integers); slant factors:
  // edge length per unit of height (0 for an edge lying flat).
  void GetEdges(const i32 frameSize[2], double edges[4], double slantFactors[2], bool rightEye) const;
  bool HasEffect() const;
  void SetTime(double time);
  double GetTime() const { return currentTime; }
  void SetCornerValueAtCurrentTime(u32 corner, double value);
  void OffsetTimes(double offset);
  bool HasKeyAtCurrentTime() const { return keyAtCurrentTime != 0; }
  // The three edits below tell the owner when one is set.
  // Flips the interpolate-into flag of the key at the current time, or keys
  // every curve there with its current value.
  void ToggleKeyframe();
  // One key per curve, at the first key's time, with the current value.
  void RemoveAnimation();
  void DeleteCurrentKeyframe();
  // The start of the held stretch the current time lies in.
  bool GetHoldStart(double* time) const;

  bool HasKeyframes() override;
  // DBL_MAX without keys; kind is not written.
  double GetFirstKeyframeTime(u32* kind) override;
  double GetFirstKeyframeTime() { return GetFirstKeyframeTime(nullptr); }
  // The next key after time (kind 1: held into, 0: interpolated into), else time - 1.
  double GetNextKeyframeTime(double time, u32* kind) override;
  void DeleteKeyframe(double time) override;
  void MoveKeyframe(double time, double newTime) override;

  // No enclosing element: "<lefteye>" and "<righteye>" sections.
  void WriteXML(CMvString& out, u32 indent) const;
  // Reads the children of the current element; null when a curve text is
  // refused. bottomFromTop makes each bottom curve a copy of its top curve.
  static CMvFloatingWindow* CreateFromXML(CMvXMLFile& xml, bool bottomFromTop);

  const CMvString& GetName() const { return name; }
  CMvAnimation& Corner(u32 i) { return corners[i]; }
  const CMvAnimation& Corner(u32 i) const { return corners[i]; }

 protected:
  ~CMvFloatingWindow() override = default;

 private:
  void Assign(const CMvFloatingWindow& other);
  // Every curve gets the first curve's key times (readers may leave curves
  // with keys at other times).
  void AlignKeyTimes();
  void NotifyOwner() {
    if (m_owner) m_owner->OnKeyframesChanged();
  }

  CMvString name;
  double currentTime = 0.0;
  u8 keyAtCurrentTime = 1;
  CMvAnimation corners[kCornerCount];
};
