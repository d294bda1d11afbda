// CMvColorTransformation: a per-pixel colour mapping loaded from a LUT file or
// a LUT script. It holds a 3D LUT, a compiled script ("in" read, "red",
// "green", "blue", "alpha" written), or four curves made from one of the
// small text forms (script block, log parameters, "LUT:" table, "Lookup",
// three columns).
#pragma once

#include "tinctor/foundation/MvObjectBase.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"

class CMvAnimation;
class CMvError;
class CMvScriptParser;

namespace Tinctor {

class CMv3DLUT;

class CMvColorTransformation : public CMvSharedObject {
 public:
  CMvColorTransformation();
  ~CMvColorTransformation() override;
  CMvColorTransformation(const CMvColorTransformation&) = delete;
  CMvColorTransformation& operator=(const CMvColorTransformation&) = delete;

  void Reset();
  bool CreateCurves();
  void ClearCurveKeys();
  bool SetIdentity();
  // error receives a new error (owned by the caller) when false is returned.
  bool Load(const CMvString& source, CMvError*& error, bool tryLUTFile, bool sourceIsText);
  // False when a script run fails (a run stops at the interpreter's statement limit).
  bool Fill(float* rgb, u32 count);
  void Apply(float* rgba, u32 count);
  bool HasLUT() const { return lut != nullptr; }

  // The text forms; each takes its own copy of the text.
  bool ParseScriptBlock(CMvString text);
  bool ParseParameters(CMvString text);
  bool ParseTable(CMvString text);
  bool ParseLookup(CMvString text);
  bool ParseColumns(CMvString text);
  // Reads one curve expression from the front of text and removes it.
  static bool ParseCurve(CMvString& text, CMvAnimation* curve);

  // False for parameters no log curve can be made of: a reference black not
  // below the reference white, a soft clip above the reference white, a gamma of 0.
  bool BuildLogCurves(double gammaLog, double gammaDisplay, u32 referenceBlack, u32 referenceWhite,
                      u32 softClip);
  // False when times are to be normalised and the largest key time is 0.
  bool NormalizeCurves(bool normalizeTimes);

  CMvAnimation* red = nullptr;
  CMvAnimation* green = nullptr;
  CMvAnimation* blue = nullptr;
  CMvAnimation* alpha = nullptr;
  CMv3DLUT* lut = nullptr;
  CMvScriptParser* script = nullptr;
};

}  // namespace Tinctor
