// The twelve lookup-function kinds and the shaping functions their curves
// are made of. Values are computed in double precision and stored as float.
#pragma once

#include "tinctor/templates/MvShaderLookupTable.h"

namespace MvLookupShape {
// 1/1023 as the nearest double: x(i) = i x kStep.
constexpr double kStep = 0.0009775171065493646;
double ToLinear22(double v);
double FromLinear22(double v);
double SoftGain(double v, double g, double k, bool fit);
double SCurve(double v, double g, double k);
double HalfSCurve(double v, double g);
double HermiteKnee(double v, double g, double m, double k);
double Mix(double a, double b, double w);
double HermiteBasis(double t, double m0, double m1);
}  // namespace MvLookupShape

// A kind with n channels: parses its channel list, clones itself.
template <class Self, u32 N>
class TMvLookupKind : public CMvShaderLookupTable::CFunction {
 public:
  // N is known here and not in CFunction, so the parse is started from this body, once the base
  // has taken the variables. The codes go into m_channels, which has four slots, so N must not
  // exceed 4.
  TMvLookupKind(const CMvString& channels, const CMvString& variables) : CFunction(variables) {
    ParseChannels(channels, N);
  }
  // The base's copy form brings the names and cached values, and CopyChannels the codes. Left at
  // their initial zeros, the codes would make Channel point every k at component 0 of row 0.
  TMvLookupKind(const TMvLookupKind& other) : CFunction(other) { CopyChannels(other); }
  // Copies as Self, so the clone keeps the kind's own Bake and any fields a kind may add. The
  // caller owns the result.
  CFunction* Clone() const override { return new Self(static_cast<const Self&>(*this)); }
};

// The class passes itself as Self so that Clone can name it. The inherited constructor takes the
// channel list and the variables; copying uses the class's own implicit copy constructor, which
// calls the one above.
class CMvShaderLookupTable::CHLSRangeFunction : public TMvLookupKind<CMvShaderLookupTable::CHLSRangeFunction, 3> {
 public:
  using TMvLookupKind::TMvLookupKind;
  // rows is the start of the whole store and not of one row. Code 4097 is row 1, component 1, so
  // Channel gives rows + 4097 and entry i lies 4 x i floats further; entry 1023 is at 8189, still
  // inside row 1.
  void Bake(float* rows, const Tinctor::CMvShaderParamStorage* params, CMvString name) override;
};

class CMvShaderLookupTable::CLowMidHighFunction : public TMvLookupKind<CMvShaderLookupTable::CLowMidHighFunction, 3> {
 public:
  using TMvLookupKind::TMvLookupKind;
  void Bake(float* rows, const Tinctor::CMvShaderParamStorage* params, CMvString name) override;
};

class CMvShaderLookupTable::CHueSatCurveFunction : public TMvLookupKind<CMvShaderLookupTable::CHueSatCurveFunction, 1> {
 public:
  using TMvLookupKind::TMvLookupKind;
  void Bake(float* rows, const Tinctor::CMvShaderParamStorage* params, CMvString name) override;
};

// Four channels fill m_channels completely, so a kind with more would need a larger array in
// CFunction.
class CMvShaderLookupTable::CPrimaryRGBCurvesFunction : public TMvLookupKind<CMvShaderLookupTable::CPrimaryRGBCurvesFunction, 4> {
 public:
  using TMvLookupKind::TMvLookupKind;
  void Bake(float* rows, const Tinctor::CMvShaderParamStorage* params, CMvString name) override;
};

class CMvShaderLookupTable::CToneCurvesFunction : public TMvLookupKind<CMvShaderLookupTable::CToneCurvesFunction, 4> {
 public:
  using TMvLookupKind::TMvLookupKind;
  void Bake(float* rows, const Tinctor::CMvShaderParamStorage* params, CMvString name) override;
};

class CMvShaderLookupTable::CWheelsFunction : public TMvLookupKind<CMvShaderLookupTable::CWheelsFunction, 3> {
 public:
  using TMvLookupKind::TMvLookupKind;
  void Bake(float* rows, const Tinctor::CMvShaderParamStorage* params, CMvString name) override;
  // Reads rows as const, for values already baked, so it has to run after Bake. Kinds without this
  // override use the version in CFunction.
  void PublishVariables(const float* rows, CMvScriptParser* parser) const override;
};

class CMvShaderLookupTable::CExposureFunction : public TMvLookupKind<CMvShaderLookupTable::CExposureFunction, 4> {
 public:
  using TMvLookupKind::TMvLookupKind;
  void Bake(float* rows, const Tinctor::CMvShaderParamStorage* params, CMvString name) override;
  void PublishVariables(const float* rows, CMvScriptParser* parser) const override;
};

// Takes two channels where CExposureFunction takes four, so a channel list written for one does
// not suit the other.
class CMvShaderLookupTable::CExposure2Function : public TMvLookupKind<CMvShaderLookupTable::CExposure2Function, 2> {
 public:
  using TMvLookupKind::TMvLookupKind;
  void Bake(float* rows, const Tinctor::CMvShaderParamStorage* params, CMvString name) override;
  void PublishVariables(const float* rows, CMvScriptParser* parser) const override;
};

class CMvShaderLookupTable::CSplitToningFunction : public TMvLookupKind<CMvShaderLookupTable::CSplitToningFunction, 3> {
 public:
  using TMvLookupKind::TMvLookupKind;
  void Bake(float* rows, const Tinctor::CMvShaderParamStorage* params, CMvString name) override;
};

class CMvShaderLookupTable::CFadeFunction : public TMvLookupKind<CMvShaderLookupTable::CFadeFunction, 2> {
 public:
  using TMvLookupKind::TMvLookupKind;
  void Bake(float* rows, const Tinctor::CMvShaderParamStorage* params, CMvString name) override;
};

class CMvShaderLookupTable::CContrastFunction : public TMvLookupKind<CMvShaderLookupTable::CContrastFunction, 1> {
 public:
  using TMvLookupKind::TMvLookupKind;
  void Bake(float* rows, const Tinctor::CMvShaderParamStorage* params, CMvString name) override;
  void PublishVariables(const float* rows, CMvScriptParser* parser) const override;
};

// A further kind needs a forward declaration in CMvShaderLookupTable, a number in CreateFunction
// and a higher kKindCount. Existing numbers must stay, as AddFunction picks the kind by them.
class CMvShaderLookupTable::CSoftKneeFunction : public TMvLookupKind<CMvShaderLookupTable::CSoftKneeFunction, 1> {
 public:
  using TMvLookupKind::TMvLookupKind;
  void Bake(float* rows, const Tinctor::CMvShaderParamStorage* params, CMvString name) override;
};
