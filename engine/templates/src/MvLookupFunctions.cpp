// The bake formulas of the twelve kinds. A kind given fewer variables than
// it reads bakes nothing. Divisions are left unguarded: their IEEE results
// (a fade of 1, equal curve bounds) are what the shaders expect.
#include "tinctor/templates/MvLookupFunctions.h"

#include <cmath>

#include "tinctor/geometry/MvAnimation.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/script/MvScriptParser.h"
#include "tinctor/storage/MvValue.h"

using namespace MvLookupShape;
using Tinctor::CMvShaderParamStorage;
using T = CMvShaderLookupTable;

namespace {

constexpr u32 kN = CMvShaderLookupTable::kEntries;

inline double X(u32 i) { return i * kStep; }
inline bool Differs(double a) { return std::fabs(a - 1) > 1e-9; }
inline bool Mode(double v0) { return std::fabs(v0) > 1e-6; }
// Entry i of a channel starting at p.
inline float& E(float* p, u32 i) { return p[i * 4]; }
inline float E(const float* p, u32 i) { return p[i * 4]; }

double PowPositive(double v, double e) { return v > 0 ? std::pow(v, e) : 0.0; }

const CMvValue* Param(const CMvShaderParamStorage* params, const CMvString& name) {
  return params ? params->FindParameter(name) : nullptr;
}

// A curve of the given final interpolation, read from a parameter when there is one.
void ReadCurve(CMvAnimation& curve, u32 interpolation, const CMvShaderParamStorage* params,
               const CMvString& name) {
  curve.SetInterpolation(interpolation);
  curve.SetExtrapolation(0);
  if (const CMvValue* v = Param(params, name)) curve.FromString(v->GetText());
}

void Publish(CMvScriptParser* parser, const char* name, double value) {
  if (parser) parser->SetVariable(name, value);
}

template <class F>
void RgbCurves(float* rows, const u32* ch, const CMvShaderParamStorage* params, const CMvString& name,
               const char* fourth, F shape) {
  static constexpr const char* kColour[3] = {"Red", "Green", "Blue"};
  CMvAnimation curves[4] = {CMvAnimation(4, 0), CMvAnimation(4, 0), CMvAnimation(4, 0), CMvAnimation(4, 0)};
  for (u32 c = 0; c < 4; ++c) {
    ReadCurve(curves[c], 2, params, name + (c < 3 ? kColour[c] : fourth));
    if (curves[c].GetKeyCount() < 2) {
      curves[c].RemoveAllKeys();
      curves[c].SetKey(0.0, 0.0, true);
      curves[c].SetKey(1.0, 1.0, true);
    }
  }
  for (u32 c = 0; c < 4; ++c) {
    float* out = rows + ch[c];
    for (u32 i = 0; i < kN; ++i) E(out, i) = float(shape(curves[c].Evaluate(X(i))));
  }
}

}  // namespace

// ------------------------------------------------------------ HLSRange

void T::CHLSRangeFunction::Bake(float* rows, const CMvShaderParamStorage*, CMvString) {
  if (GetVariableCount() < 4) return;
  for (u32 c = 0; c < 3; ++c) {
    float* out = Channel(rows, c);
    const double enable = V(0, c), centre = V(1, c), width = V(2, c), soft = V(3, c);
    for (u32 i = 0; i < kN; ++i) {
      const double t = i + 0.5;
      float entry;
      if (std::fabs(enable) <= 1e-9) {
        entry = 1.0f;
      } else {
        double d;
        if (c == 0) {
          d = std::fabs(t * 0.3515625 - centre);
          if (d > 180) d = std::fabs(d - 360);
        } else {
          d = std::fabs(t * 0.0009765625 - centre);
        }
        const double w = width + soft;
        const double r = w - d;
        if (w <= 1e-9 || r <= 1e-9)
          entry = 0.0f;
        else
          entry = soft > 1e-9 ? float(std::fmin(r / soft, 1.0)) : 1.0f;
      }
      E(out, i) = entry;
    }
  }
}

// ------------------------------------------------------------ LowMidHigh

void T::CLowMidHighFunction::Bake(float* rows, const CMvShaderParamStorage*, CMvString) {
  if (GetVariableCount() < 2) return;
  const double v0 = V(0), v1 = V(1);
  const double invLow = v0 > 0.0001 ? 1 / v0 : 10000;
  const double invHigh = v1 < 0.9999 ? 1 / (1 - v1) : 10000;
  float* low = Channel(rows, 0);
  float* mid = Channel(rows, 1);
  float* high = Channel(rows, 2);
  for (u32 i = 0; i < kN; ++i) {
    double l = 1 - X(i) * invLow;
    l = l > 0 ? (l < 1 ? l : 1.0) : 0.0;
    double h = X(i) - v1;
    h = h > 0 ? (h < 1 ? h : 1.0) : 0.0;
    const float lf = float(l), hf = float(h * invHigh);
    E(low, i) = lf;
    E(high, i) = hf;
    E(mid, i) = 1.0f - lf - hf;
  }
}

// ------------------------------------------------------------ HueSatCurve

void T::CHueSatCurveFunction::Bake(float* rows, const CMvShaderParamStorage* params, CMvString name) {
  CMvAnimation curve(4, 0);
  ReadCurve(curve, 5, params, name);
  const CMvValue* lo = Param(params, name + "Min");
  const CMvValue* hi = Param(params, name + "Max");
  const double min = lo ? lo->GetDouble(0.0) : 0.0;
  const double max = hi ? hi->GetDouble(0.0) : 2.0;
  if (curve.GetKeyCount() < 3) {
    curve.RemoveAllKeys();
    for (double t : {-2.0, -1.0, 2.0, 3.0}) curve.SetKey(1.0, t, true);
  }
  const float minF = float(min);
  const float scale = 1.0f / float(max - min);
  float* out = Channel(rows, 0);
  for (u32 i = 0; i < kN; ++i) E(out, i) = (float(curve.Evaluate(X(i))) - minF) * scale;
}

// ------------------------------------------------------------ RGB and tone curves

void T::CPrimaryRGBCurvesFunction::Bake(float* rows, const CMvShaderParamStorage* params, CMvString name) {
  RgbCurves(rows, m_channels, params, name, "Luminance", [](double v) { return v; });
}

void T::CToneCurvesFunction::Bake(float* rows, const CMvShaderParamStorage* params, CMvString name) {
  RgbCurves(rows, m_channels, params, name, "Luma", [](double v) { return ToLinear22(v); });
}

// ------------------------------------------------------------ Wheels

void T::CWheelsFunction::Bake(float* rows, const CMvShaderParamStorage*, CMvString) {
  if (GetVariableCount() < 7) return;
  const bool mode = Mode(V(0));
  const bool fit = std::fabs(V(6)) > 1e-9;
  for (u32 c = 0; c < 3; ++c) {
    float* out = Channel(rows, c);
    const double v1 = V(1, c), v2 = V(2, c), v3 = V(3, c);
    for (u32 i = 0; i < kN; ++i) {
      const double y = 1 - X(i);
      double entry;
      if (mode) {
        const double t = SoftGain(1 - (1 - (1 - v1) * y), 1 - v2, 0, true);
        entry = PowPositive((1 - t) * (v3 + 1), 2.2);
      } else {
        const double a = SoftGain(y, 1 - v1, V(4), fit);
        const double b = SoftGain(1 - a, v3 + 1, V(5), fit);
        entry = ToLinear22(1 - SoftGain(1 - b, 1 - v2, 0, true));
      }
      E(out, i) = float(entry);
    }
  }
}

void T::CWheelsFunction::PublishVariables(const float* rows, CMvScriptParser* parser) const {
  if (GetVariableCount() < 1) return;
  const bool mode = Mode(V(0));
  double minGain[3], minOffset[3], maxGain[3], maxOffset[3];
  const double d0 = ToLinear22(0.0009775171065493646);
  const double d1 = 1 - ToLinear22(0.9990224828934506);
  for (u32 c = 0; c < 3; ++c) {
    const float* t = Channel(rows, c);
    if (mode) {
      minGain[c] = float(E(t, 1) - E(t, 0)) / d0;
      minOffset[c] = 0;
      maxGain[c] = float(E(t, 1023) - E(t, 1022)) / d1;
      maxOffset[c] = E(t, 1023) - maxGain[c];
    } else {
      minGain[c] = 1;
      minOffset[c] = E(t, 0);
      maxGain[c] = 1;
      maxOffset[c] = double(E(t, 1023)) - 1;
    }
  }
  Publish(parser, "WheelsMinGain.x", minGain[0]);
  Publish(parser, "WheelsMinGain.y", minGain[1]);
  Publish(parser, "WheelsMinGain.z", minGain[2]);
  Publish(parser, "WheelsMinOffset.x", minOffset[0]);
  Publish(parser, "WheelsMinOffset.y", minOffset[1]);
  Publish(parser, "WheelsMinOffset.z", minOffset[2]);
  Publish(parser, "WheelsMaxGain.x", maxGain[0]);
  Publish(parser, "WheelsMaxOffset.x", maxOffset[0]);
  Publish(parser, "WheelsMaxGain.y", maxGain[1]);
  Publish(parser, "WheelsMaxOffset.y", maxOffset[1]);
  Publish(parser, "WheelsMaxGain.z", maxGain[2]);
  Publish(parser, "WheelsMaxOffset.z", maxOffset[2]);
}

// ------------------------------------------------------------ Exposure

namespace {

// The shoulder and toe steps shared by both exposure kinds (e <= 1 on entry).
inline double Shoulder(double e, double gain, double shape) {
  return e + SoftGain(1 - e, shape, 0, false) * ((SoftGain(e, gain, 0, true) - e) * e);
}
inline double Toe(double e, double gain, double shape) {
  const double y = 1 - e;
  return 1 - (SoftGain(1 - y, shape, 0, false) * ((SoftGain(y, gain, 0, true) - y) * y) + y);
}
inline double KneeUp(double e, double gain, double knee) { return e + (SoftGain(e, gain, knee, true) - e) * e; }
inline double KneeDown(double e, double gain, double knee) {
  const double y = 1 - e;
  return 1 - ((SoftGain(y, gain, knee, true) - y) * y + y);
}

}  // namespace

void T::CExposureFunction::Bake(float* rows, const CMvShaderParamStorage*, CMvString) {
  if (GetVariableCount() < 17) return;
  double v[17];
  for (u32 n = 0; n < 17; ++n) v[n] = V(n);
  const bool mode = Mode(v[0]);
  float* gain1 = Channel(rows, 0);
  float* offset1 = Channel(rows, 1);
  float* gain2 = Channel(rows, 2);
  float* offset2 = Channel(rows, 3);
  const bool first = Differs(v[2]) || Differs(v[1]);
  const bool curve = std::fabs(v[4]) > 1e-9;
  const double g = curve ? std::pow(2.0, v[4]) : 1.0;
  for (u32 i = 1; i < kN; ++i) {
    const double lin = ToLinear22(X(i));
    if (first) {
      const double p = std::pow(lin, v[2]);
      const double q = mode ? p * v[1] : SoftGain(p, v[1], 0, false);
      E(gain1, i) = float(q / lin * v[3]);
      E(offset1, i) = float((1 - v[3]) * q);
    } else {
      E(gain1, i) = 1.0f;
      E(offset1, i) = 0.0f;
    }
    double e = FromLinear22(lin);
    double G = 1, O = 0, cur = lin;
    if (curve) {
      double L;
      if (mode) {
        e = HalfSCurve(e, g);
        L = PowPositive(e, 2.2);
      } else {
        e = SCurve(e, g, 0);
        L = ToLinear22(e);
      }
      G = L / cur;
      O = 0;
      cur = L;
    }
    if (e <= 1) {
      auto split = [&](double L, double s) {
        const double d = (L - cur) * (1 - s);
        const double k = (L - d) / cur;
        cur = L;
        G *= k;
        O = k * O + d;
      };
      if (Differs(v[6])) {
        e = Shoulder(e, v[6], v[8]);
        split(ToLinear22(e), v[10]);
      }
      if (Differs(v[5])) {
        e = Toe(e, v[5], v[7]);
        split(ToLinear22(e), v[9]);
      }
      if (Differs(v[12])) {
        e = KneeUp(e, v[12], v[14]);
        split(ToLinear22(e), v[16]);
      }
      if (Differs(v[11])) split(ToLinear22(KneeDown(e, v[11], v[13])), v[15]);
    }
    if (std::fabs(O) < 1e-6) O = 0;
    E(gain2, i) = float(G);
    E(offset2, i) = float(O);
  }
  E(gain1, 0) = E(gain1, 1);
  E(offset1, 0) = 0.0f;
  E(gain2, 0) = E(gain2, 1);
  E(offset2, 0) = 0.0f;
}

void T::CExposureFunction::PublishVariables(const float* rows, CMvScriptParser* parser) const {
  if (GetVariableCount() < 1) return;
  const float* gain1 = Channel(rows, 0);
  const float* offset1 = Channel(rows, 1);
  const float* gain2 = Channel(rows, 2);
  const float* offset2 = Channel(rows, 3);
  const bool mode = Mode(V(0));
  Publish(parser, "ExposureMin.x", 1.0);
  Publish(parser, "ExposureMin.y", 0.0);
  Publish(parser, "ExposureMin.z", mode ? E(gain2, 0) : 1.0);
  Publish(parser, "ExposureMin.w", mode ? E(offset2, 0) : 0.0);
  Publish(parser, "ExposureMax.x", 1.0);
  Publish(parser, "ExposureMax.y", mode ? 0.0 : double(E(offset1, 1023) + E(gain1, 1023) - 1.0f));
  Publish(parser, "ExposureMax.z", mode ? E(gain2, 1023) : 1.0);
  Publish(parser, "ExposureMax.w", mode ? E(offset2, 1023) : double(E(offset2, 1023) + E(gain2, 1023) - 1.0f));
}

void T::CExposure2Function::Bake(float* rows, const CMvShaderParamStorage*, CMvString) {
  if (GetVariableCount() < 12) return;
  double v[12];
  for (u32 n = 0; n < 12; ++n) v[n] = V(n);
  const bool mode = Mode(v[0]);
  float* a = Channel(rows, 0);
  float* b = Channel(rows, 1);
  const bool first = Differs(v[2]) || Differs(v[1]);
  const bool curve = std::fabs(v[3]) > 1e-9;
  const double g = curve ? std::pow(2.0, v[3]) : 1.0;
  for (u32 i = 1; i < kN; ++i) {
    const double lin = ToLinear22(X(i));
    double A = lin;
    if (first) {
      const double p = std::pow(lin, v[2]);
      A = mode ? p * v[1] : SoftGain(p, v[1], 0, false);
    }
    double e = X(i);
    if (curve) e = mode ? HalfSCurve(e, g) : SCurve(e, g, 0);
    if (e <= 1) {
      if (Differs(v[5])) e = Shoulder(e, v[5], v[7]);
      if (Differs(v[4])) e = Toe(e, v[4], v[6]);
      if (Differs(v[9])) e = KneeUp(e, v[9], v[11]);
      if (Differs(v[8])) e = KneeDown(e, v[8], v[10]);
    }
    E(a, i) = float(A);
    E(b, i) = float(ToLinear22(e));
  }
  E(a, 0) = 0.0f;
  E(b, 0) = 0.0f;
}

void T::CExposure2Function::PublishVariables(const float* rows, CMvScriptParser* parser) const {
  if (GetVariableCount() < 1) return;
  Publish(parser, "ExposureMax.x", Mode(V(0)) ? 1.0 : E(Channel(rows, 0), 1023));
}

// ------------------------------------------------------------ SplitToning

void T::CSplitToningFunction::Bake(float* rows, const CMvShaderParamStorage*, CMvString) {
  if (GetVariableCount() < 7) return;
  double h[3], s[3];
  for (u32 c = 0; c < 3; ++c) {
    h[c] = (V(1, c) - 1) * V(5) + 1;
    s[c] = (V(2, c) - 1) * V(6) + 1;
  }
  auto range = [](const double* v, double& min, double& span) {
    min = std::fmin(v[0], std::fmin(v[1], v[2]));
    span = std::fmax(v[0], std::fmax(v[1], v[2])) - min;
  };
  double hMin, hRange, sMin, sRange;
  range(h, hMin, hRange);
  range(s, sMin, sRange);
  float* out[3] = {Channel(rows, 0), Channel(rows, 1), Channel(rows, 2)};
  const double balance = V(0), knee1 = V(3), knee2 = V(4);
  for (u32 i = 0; i < kN; ++i) {
    const double w = std::pow(X(i), balance);
    const double lin = ToLinear22(X(i));
    double a[3], b[3], aMin, aRange, bMin, bRange;
    for (u32 c = 0; c < 3; ++c) {
      a[c] = SoftGain(lin, h[c], knee1, true);
      b[c] = SoftGain(lin, s[c], knee2, true);
    }
    range(a, aMin, aRange);
    range(b, bMin, bRange);
    for (u32 c = 0; c < 3; ++c) {
      if (hRange > 1e-6) a[c] = (h[c] - hMin) / hRange * aRange + aMin;
      if (sRange > 1e-6) b[c] = (s[c] - sMin) / sRange * bRange + bMin;
      E(out[c], i) = float(Mix(a[c], b[c], w));
    }
  }
}

// ------------------------------------------------------------ Fade

void T::CFadeFunction::Bake(float* rows, const CMvShaderParamStorage*, CMvString) {
  if (GetVariableCount() < 4) return;
  const double a = 1 - V(0), b = 1 - V(1), k2 = V(2), k3 = V(3);
  float* ratio = Channel(rows, 0);
  float* offset = Channel(rows, 1);
  for (u32 i = 0; i < kN; ++i) {
    const double x = X(i);
    const double lin = ToLinear22(x);
    E(ratio, i) = lin > 0 ? float(ToLinear22(SoftGain(x, 1 / b, k3, false) * b) / lin) : 1.0f;
    E(offset, i) = float(ToLinear22(1 - SoftGain(1 - x, 1 / a, k2, false) * a) - lin);
  }
}

// ------------------------------------------------------------ Contrast

void T::CContrastFunction::Bake(float* rows, const CMvShaderParamStorage*, CMvString) {
  if (GetVariableCount() < 2) return;
  const bool mode = Mode(V(0));
  const double g = std::pow(2.0, V(1));
  float* out = Channel(rows, 0);
  for (u32 i = 1; i < kN; ++i) {
    const double x = X(i);
    const double lin = ToLinear22(x);
    const double v = mode ? PowPositive(HalfSCurve(x, g), 2.2) : ToLinear22(SCurve(x, g, 0));
    E(out, i) = float(v / lin);
  }
  E(out, 0) = E(out, 1);
}

void T::CContrastFunction::PublishVariables(const float* rows, CMvScriptParser* parser) const {
  const float* t = Channel(rows, 0);
  Publish(parser, "contrastMinMax.x", E(t, 0));
  Publish(parser, "contrastMinMax.y", E(t, 1023));
}

// ------------------------------------------------------------ SoftKnee

void T::CSoftKneeFunction::Bake(float* rows, const CMvShaderParamStorage*, CMvString) {
  const u32 count = GetVariableCount();
  if (count < 2) return;
  const double gain = V(0), knee = V(1);
  const bool hermite = count >= 3 && V(2) > 1e-9;
  const double slope = hermite ? V(2) : 0.0;
  float* out = Channel(rows, 0);
  for (u32 i = 1; i < kN; ++i) {
    const double x = X(i);
    E(out, i) = float((hermite ? HermiteKnee(x, gain, slope, knee) : SoftGain(x, gain, knee, true)) / x);
  }
  E(out, 0) = 0.0f;
}
