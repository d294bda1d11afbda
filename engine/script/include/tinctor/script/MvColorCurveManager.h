// CMvColorCurveManager: the camera and film transfer curves, each converting
// RGB between its encoding and linear light on the CPU (single precision) and
// as fragment-program instructions. One process-wide list, built on first use.
#pragma once

#include <memory>
#include <vector>

#include "tinctor/foundation/MvTypes.h"

class CMvColorCurveManager {
 public:
  class IColorCurve {
   public:
    virtual ~IColorCurve() = default;
    virtual const char* GetName() = 0;
    virtual void ToLinear(float rgb[3]) = 0;
    virtual void FromLinear(float rgb[3]) = 0;
    virtual const char* GetToLinearProgram() = 0;
    virtual const char* GetFromLinearProgram() = 0;
  };
  class CLinearCurve;
  class CArriscanCurve;
  class CLogCV2Curve;
  class CLogCV3Curve;
  class CSLogACurve;
  class CCineonCurve;
  class CREDlogCurve;
  class CPanalogCurve;
  class CJPEGGammaCurve;

  // Safe when several threads make the first call together.
  static CMvColorCurveManager& GetInstance();

  u32 GetCount() const { return static_cast<u32>(m_curves.size()); }
  IColorCurve* GetCurve(u32 index) const { return m_curves[index].get(); }
  // The colour-space pass's choice: the value rounded, limited to count - 1
  // without sign (a negative or NaN value selects the last curve).
  u32 CurveIndexOf(double value) const;

  virtual ~CMvColorCurveManager();
  CMvColorCurveManager(const CMvColorCurveManager&) = delete;
  CMvColorCurveManager& operator=(const CMvColorCurveManager&) = delete;

 private:
  CMvColorCurveManager();
  std::vector<std::unique_ptr<IColorCurve>> m_curves;
};
