// ALEXA LogC parameters from the exposure index, and the wide-gamut matrix
// and white-balance gains by colour temperature.
#pragma once

#include "tinctor/foundation/MvTypes.h"

namespace Tinctor {

struct SLogCParameters {
  double cutPointParam = 0;
  double blackSignalParam = 0;
  double blackOffset = 0;
  double linSlope = 0;
  double linOffset = 0;
  double encodingGain = 0;
  double encodingOffset = 0;
  double maxValue = 0;
  double graySignalRcp = 0;
  double maxValueM08 = 0;
  double negMaxValueM08 = 0;
  double maxValueM08Rcp = 0;
  double maxValueGT1 = 0;
  double dSqr = 0;

  void Reset();
  // An exposure index that is not finite and positive, or so large that the
  // encoding gain is not positive, counts as 400 (metadata is outside input).
  void ComputeFromExposureIndex(double exposureIndex);

  double GetCutPointParam() const { return cutPointParam; }
  double GetBlackSignalParam() const { return blackSignalParam; }
  double GetBlackOffset() const { return blackOffset; }
  double GetLinSlope() const { return linSlope; }
  double GetLinOffset() const { return linOffset; }
  double GetEncodingGain() const { return encodingGain; }
  double GetEncodingOffset() const { return encodingOffset; }
  double GetMaxValue() const { return maxValue; }
  double GetGraySignalRcp() const { return graySignalRcp; }
  double GetMaxValueM08() const { return maxValueM08; }
  double GetNegMaxValueM08() const { return negMaxValueM08; }
  double GetMaxValueM08Rcp() const { return maxValueM08Rcp; }
  double GetMaxValueGT1() const { return maxValueGT1; }
  double GetDSqr() const { return dSqr; }
};

u32 GetColorTemperatureBucket(u32 kelvin);
void GetWideGamutMatrix(double out[9], u32 kelvin);
void GetColorTemperatureGains(u32 kelvin, double* first, double* second);

}  // namespace Tinctor
