// A grading animation: keyframes that are whole gradings sorted by time, in
// a shared, copy-on-write record that is also the undo record, and the
// evaluation of the current keyframe, the next one and the eased blend.
#pragma once

#include "tinctor/foundation/MvCompactArray.h"
#include "tinctor/foundation/MvObjectBase.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/masks/MvKeyframeEditor.h"

class CMvXMLFile;
class CMvError;
class CMvTimeMapper;

namespace Tinctor {

class CMvGradingParamStorage;

class CMvGradingAnimation : public CMvKeyframeEditorInterface, public CMvRunTimeTypeInfo {
 public:
  class CData : public CMvUndoData {
   public:
    MV_DECLARE_CLASS_TYPE_ID()
    // Adopts first's reference; a new default grading when null.
    explicit CData(CMvGradingParamStorage* first = nullptr);
    // New gradings copied from the source's keyframes, no owner.
    CData(const CData& source);
    CData& operator=(const CData&) = delete;
    ~CData() override;
    u32 GetMemorySize() override;

    void SetTime(double t);
    void Refresh();
    u32 FindNearestKeyframe(double t) const;
    // Modes: 0 equal, 1 first greater, 2 first not less, 3 last less, 4 last not greater.
    u32 FindKeyframe(double key, u32 mode) const;
    i32 InsertSorted(CMvGradingParamStorage* grading, bool afterEqual);
    void DeleteKeyframe(double t);
    void MoveKeyframe(double from, double to);
    void ReplaceKeyframe(u32 index, CMvGradingParamStorage* grading);
    double GetFirstKeyframeTime() const;
    double GetNextKeyframeTime(double t, u32* kind) const;
    // Keyframe times (and their masks' keys) shifted or remapped in place.
    void Shift(double dt, bool notify);
    void Retime(const CMvTimeMapper& mapper, bool forward, bool notify);
    // Nothing to move: no keyframes, or one at 0 without animated masks.
    bool IsStatic() const;

    u32 GetKeyframeCount() const { return keyframes.GetCount(); }
    CMvGradingParamStorage* GetKeyframe(u32 i) const { return keyframes.GetAt(i); }
    double GetCurrentTime() const { return currentTime; }
    u32 GetCurrentIndex() const { return currentIndex; }
    CMvGradingParamStorage* GetCurrentKeyframe() const { return current; }
    CMvGradingParamStorage* GetNextKeyframe() const { return next; }
    double GetBlend() const { return blend; }

    CMvString name;
    CMvCompactArray<CMvGradingParamStorage> keyframes{128, 128};
    IMvKeyframeOwner* owner = nullptr;
    double currentTime = -1.0;
    u32 currentIndex = 0;
    CMvGradingParamStorage* current = nullptr;
    CMvGradingParamStorage* next = nullptr;
    double blend = 0.0;
  };

  MV_DECLARE_CLASS_TYPE_ID()
  CMvGradingAnimation();
  CMvGradingAnimation(const CMvGradingAnimation&) = delete;
  CMvGradingAnimation& operator=(const CMvGradingAnimation&) = delete;
  ~CMvGradingAnimation() override;

  // A cubic Hermite step from 0 to 1 with start slope a and end slope b.
  static double Ease(double f, double a, double b);

  // CMvUndoableObject
  CMvUndoData* GetUndoData() override;
  void RestoreUndoData(CMvUndoData* record) override;

  // CMvKeyframeEditorInterface: each editing slot detaches and ends with OnEditEnd.
  bool HasKeyframes() override;
  double GetFirstKeyframeTime(u32* kind) override;
  double GetNextKeyframeTime(double t, u32* kind) override;
  void DeleteKeyframe(double t) override;
  void MoveKeyframe(double from, double to) override;
  void OnEditEnd() override;

  void Detach();
  // Evaluation into the record's cache. A shared record is detached first:
  // handles on other threads may be evaluating it.
  void SetTime(double t);
  bool IsOnKeyframe() const;
  void ClearKeyframes();
  bool DeleteCurrentKeyframe();
  void AddKeyframeOrToggleTween();
  void ShiftKeyframes(double dt, bool onlyIfAnimated, bool notify);
  void RetimeKeyframes(const CMvTimeMapper* mapper, bool forward, bool onlyIfAnimated, bool notify);
  bool HasAlphaShader() const;
  bool FindKeyframeOfLayer(const class CMvShaderParamStorage* layer, u32* index) const;
  bool FindKeyframeOfMask(const class CMvShadingMask* mask, u32* index) const;

  void SetName(const CMvString& name);
  const CMvString& GetName() const { return m_data->name; }
  void SetTimeMapper(const CMvTimeMapper* mapper) { m_mapper = mapper; }
  const CMvTimeMapper* GetTimeMapper() const { return m_mapper; }
  CData* GetData() const { return m_data; }

  // XML: "name" and the keyframes into the caller's element. Times are
  // mapped on a private copy, so writing changes nothing.
  void WriteAnimationXML(CMvString& out, u32 indent) const;
  // One keyframe element; a tag-reader error frees the partial keyframe
  // and passes on.
  bool ReadKeyframe(CMvXMLFile& file, CMvError** error);
  // The children of the element the reader stands on.
  bool ReadAnimationXML(CMvXMLFile& file, CMvError** error);

 private:
  CData* m_data;
  const CMvTimeMapper* m_mapper = nullptr;
};

}  // namespace Tinctor
