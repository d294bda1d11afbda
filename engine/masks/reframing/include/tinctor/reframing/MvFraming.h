// CMvFraming: the "framing" section of a rendering setup: which part of the
// source is used, to which size it is resampled, the source's pixel aspect
// and how the result is placed into an output size. Undoable (undo data is
// a copy of the object) and reference counted; stored as "<framing>" XML.
#pragma once

#include "tinctor/foundation/MvObjectBase.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/geometry/MvCropScale.h"
#include "tinctor/geometry/MvRect.h"

class CMv2DTransformation;
class CMvXMLFile;
class CMvError;

class CMvFraming : public CMvUndoableObject, public CMvUndoData {
 public:
  MV_DECLARE_CLASS_TYPE_ID()
  static u32 GetClassTypeId() { return ClassTypeId(); }

  enum : u32 { kFitNone = 0, kFitFit = 1, kFitFill = 2, kFitStretch = 3 };

  CMvFraming();
  CMvFraming(const CMvFraming& other);
  CMvFraming& operator=(const CMvFraming&) = delete;

  CMvUndoData* GetUndoData() override;
  // Copies every field from a framing's record; any other record is ignored.
  void RestoreUndoData(CMvUndoData* record) override;
  u32 GetMemorySize() override { return sizeof(CMvFraming); }

  // Sizes are (width, height).
  void ApplyToTransformation(const u32 size[2], CMv2DTransformation& t, const double* pixelAspect) const;
  void GetResampledSize(u32 out[2], const u32 size[2]) const;
  void GetOutputSize(u32 out[2], const u32 size[2]) const;
  void GetPixelAspectSize(u32 out[2], const u32 size[2], const double* pixelAspect) const;
  void GetOutputFitScale(const u32 content[2], const u32 output[2], double out[2]) const;
  void ComputeOutputLayout(const u32 reference[2], const u32 content[2], const u32 output[2], CMvRect& referenceRect,
                           CMvRect& contentRect, CMvRect& outputRect) const;
  bool IsIdentity() const;
  bool IsEnabled() const { return enable != 0; }

  void WriteXML(CMvString& out, u32 indent) const;
  // Called after the opening "<framing>" tag; null with *error set (chained
  // after any report already there) on the first bad value.
  static CMvFraming* ReadXML(CMvXMLFile& xml, CMvError** error);

  SCropParameters crop;
  SScaleParameters resample;
  double pixelAspect[2] = {1.0, 1.0};
  u32 outputFit = kFitNone;
  SScaleParameters outputSize;
  u8 enable = 0;

 protected:
  ~CMvFraming() override = default;

 private:
  void CopyFields(const CMvFraming& other);
};

// floor(x + 0.5) as an integer: 0 for NaN, saturated at the type's ends.
i32 MvNearestI32(double x);
u32 MvNearestU32(double x);
