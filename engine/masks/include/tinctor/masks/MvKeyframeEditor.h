// The interface through which timelines list and edit an object's keyframes
// and undo takes and restores its state.
#pragma once

#include "tinctor/foundation/MvObjectBase.h"
#include "tinctor/foundation/MvTypes.h"

// Told after an edit that the user should see.
class IMvKeyframeOwner {
 public:
  virtual void OnKeyframesChanged() = 0;

 protected:
  ~IMvKeyframeOwner() = default;
};

class CMvKeyframeEditorInterface : public CMvUndoableObject {
 public:
  // Keyframe kinds reported through the kind pointer.
  enum : u32 {
    kKeyInterpolated = 0,
    kKeyHeld = 1,
    kSetStart = 2,
    kUnselectedKey = 3,
    kSetStartWithSelection = 4,
  };

  ~CMvKeyframeEditorInterface() override = default;
  virtual bool HasKeyframes() = 0;
  virtual double GetFirstKeyframeTime(u32* kind) = 0;
  // A result not above t: no keyframe follows (t - 1.0).
  virtual double GetNextKeyframeTime(double t, u32* kind) = 0;
  virtual void DeleteKeyframe(double t) = 0;
  virtual void MoveKeyframe(double from, double to) = 0;
  virtual void SetOwner(IMvKeyframeOwner* owner) { m_owner = owner; }
  virtual IMvKeyframeOwner* GetOwner() { return m_owner; }
  virtual void OnEditEnd() {}

 protected:
  IMvKeyframeOwner* m_owner = nullptr;
};
