// The bake formulas of the twelve kinds. A kind given fewer variables than
// it reads bakes nothing. Divisions are left unguarded: their IEEE results
// (a fade of 1, equal curve bounds) are what the shaders expect.
#include <array>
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

// Entries in one row of the table; the scratch arrays in the bakes below are sized by it.
constexpr u32 kN = CMvShaderLookupTable::kEntries;

// Sample position of entry i. Entry 0 gives 0, so several bakes that divide by x or its linear
// value start at entry 1 and fill entry 0 separately.
inline double X(u32 i) { return i * kStep; }
// True when a factor is not neutral: 1 means the stage it controls has no effect and can be
// skipped.
inline bool Differs(double a) { return std::fabs(a - 1) > 1e-9; }
inline bool Mode(double v0) { return std::fabs(v0) > 1e-6; }
// Entry i of a channel starting at p.
inline float& E(float* p, u32 i) { return p[i * 4]; }
inline float E(const float* p, u32 i) { return p[i * 4]; }

double PowPositive(double v, double e) { return v > 0 ? std::pow(v, e) : 0.0; }

// SoftGain with its gain and knee fixed for a whole bake: the divisions that
// depend only on them are made once (they cost more than the pow per entry).
struct SSoftGain {
  // The curve is a straight line of slope g up to the input t, then bends to reach 1 at input 1.
  // With g = 2 and k = 0.5: t = 0.25, knee = 0.5, r = 0.5 and exponent = 3, so 0.25 gives 0.5,
  // 0.625 gives 0.9375 and 1 gives 1.
  SSoftGain(double g, double k, bool fit) : gain(g) {
    const bool above = g > 1;
    // A gain of at most 1 without fit is a pure scale; the bend values computed below are then not
    // used.
    plain = !above && !fit;
    t = above ? k / g : (k * g) / g;
    inverse = 1 / (1 - t);
    knee = (above || !fit) ? k : k * g;
    // A knee of 1 makes r 0 and the exponent infinite. The power then becomes 0 and the result is
    // exactly 1, so the curve turns into a hard clip.
    r = 1 - knee;
    // This exponent makes the bend start with slope g, so it joins the straight part without a
    // corner.
    exponent = (1 - t) / r * g;
  }
  double operator()(double v) const {
    // The negated comparison matters: with fit set, a gain of 0 makes t a NaN, and this form then
    // takes the straight branch and returns 0.
    if (plain || !(v > t)) return v * gain;
    return (1 - std::pow(1 - (v - t) * inverse, exponent)) * r + knee;
  }
  double gain, t, inverse, knee, r, exponent;
  bool plain;
};

// SCurve(v, g, 0) over a fixed gain.
struct SSCurve {
  explicit SSCurve(double g) : gain(g, 0, true) {}
  double operator()(double v) const {
    // The lower half mirrors the upper one around 0.5. With knee 0 the inner gain is 1 - (1 -
    // u)^g, so for g = 2 an input of 0.75 gives 0.875 and 0.25 gives 0.125.
    if (!(v >= 0.5)) return 0.5 - gain((0.5 - v) * 2) * 0.5;
    return gain((v - 0.5) * 2) * 0.5 + 0.5;
  }
  SSoftGain gain;
};

// HalfSCurve(v, g) over a fixed gain.
struct SHalfSCurve {
  explicit SHalfSCurve(double g) : g(g), gain(g, 0, true) {}
  double operator()(double v) const {
    if (v < 0.5) return 0.5 - gain((0.5 - v) * 2) * 0.5;
    // The upper half stays a straight line and is not held at 1: g = 2 turns an input of 1 into
    // 1.5. Code that uses the result must cope with values above 1.
    return (v - 0.5) * g + 0.5;
  }
  double g;
  SSoftGain gain;
};

// Accepts a null storage, so a bake without parameters falls back to its defaults.
const CMvValue* Param(const CMvShaderParamStorage* params, const CMvString& name) {
  return params ? params->FindParameter(name) : nullptr;
}

// A curve of the given final interpolation, read from a parameter when there is one.
void ReadCurve(CMvAnimation& curve, u32 interpolation, const CMvShaderParamStorage* params,
               const CMvString& name) {
  curve.SetInterpolation(interpolation);
  curve.SetExtrapolation(0);
  // A missing parameter leaves the curve's keys as they were; callers check the key count
  // afterwards and put in a default curve.
  if (const CMvValue* v = Param(params, name)) curve.FromString(v->GetText());
}

void Publish(CMvScriptParser* parser, const char* name, double value) {
  if (parser) parser->SetVariable(name, value);
}

// The sample axis, x(i) for every entry, for curves evaluated in one walk.
const double* Axis() {
  // Built on the first call and shared by later ones; C++ makes the initialisation of a local
  // static thread-safe.
  static const auto axis = [] {
    std::array<double, kN> a{};
    for (u32 i = 0; i < kN; ++i) a[i] = X(i);
    return a;
  }();
  return axis.data();
}

// Bakes four curves, one per channel, from the parameters called name plus Red, Green, Blue and
// the given fourth suffix. The entries of ch are float offsets into rows, and shape converts each
// curve value before it is stored.
template <class F>
void RgbCurves(float* rows, const u32* ch, const CMvShaderParamStorage* params, const CMvString& name,
               const char* fourth, F shape) {
  static constexpr const char* kColour[3] = {"Red", "Green", "Blue"};
  CMvAnimation curves[4] = {CMvAnimation(4, 0), CMvAnimation(4, 0), CMvAnimation(4, 0), CMvAnimation(4, 0)};
  for (u32 c = 0; c < 4; ++c) {
    ReadCurve(curves[c], 2, params, name + (c < 3 ? kColour[c] : fourth));
    // A missing curve or one with a single key is replaced by the line from 0 to 1, which maps
    // input to itself.
    if (curves[c].GetKeyCount() < 2) {
      curves[c].RemoveAllKeys();
      curves[c].SetKey(0.0, 0.0, true);
      curves[c].SetKey(1.0, 1.0, true);
    }
  }
  double w[kN];
  for (u32 c = 0; c < 4; ++c) {
    float* out = rows + ch[c];
    curves[c].EvaluateMany(Axis(), w, kN);
    for (u32 i = 0; i < kN; ++i) E(out, i) = float(shape(w[i]));
  }
}

}  // namespace

// ------------------------------------------------------------ HLSRange

void T::CHLSRangeFunction::Bake(float* rows, const CMvShaderParamStorage*, CMvString) {
  // Component c of the four variables describes one channel: enable, centre, width and softness.
  // The entry is a weight from 0 to 1 for how well the sample lies inside that range.
  if (GetVariableCount() < 4) return;
  for (u32 c = 0; c < 3; ++c) {
    float* out = Channel(rows, c);
    const double enable = V(0, c), centre = V(1, c), width = V(2, c), soft = V(3, c);
    for (u32 i = 0; i < kN; ++i) {
      // Samples the middle of the entry; the factors below are 360/1024 for channel 0 and 1/1024
      // for the others.
      const double t = i + 0.5;
      float entry;
      // A disabled channel weighs 1 everywhere, so it excludes nothing.
      if (std::fabs(enable) <= 1e-9) {
        entry = 1.0f;
      } else {
        double d;
        if (c == 0) {
          d = std::fabs(t * 0.3515625 - centre);
          // Channel 0 is a circle, so the shorter way round counts: centre 350 and sample 10
          // differ by 340, which becomes 20.
          if (d > 180) d = std::fabs(d - 360);
        } else {
          d = std::fabs(t * 0.0009765625 - centre);
        }
        // The weight is 1 up to width and falls linearly to 0 at width + soft. With width 30 and
        // soft 10, a distance of 35 leaves r = 5 and gives 0.5. Without softness the edge is a
        // hard step.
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
  // Low falls from 1 at x = 0 to 0 at v0, high rises from 0 at v1 to 1 at x = 1. The limit of
  // 10000 is the reciprocal of 0.0001, so the slope stays finite when v0 reaches 0 or v1 reaches
  // 1.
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
    // Mid takes what is left of the stored floats, so the three weights add up to 1 apart from
    // rounding. With v0 = 0.25, v1 = 0.75 and x = 0.125 they are low 0.5, mid 0.5, high 0.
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
  // Too few keys select a flat curve of value 1. SetKey takes the value first and then the
  // position, so these keys lie at -2, -1, 2 and 3, on both sides of the sampled range.
  if (curve.GetKeyCount() < 3) {
    curve.RemoveAllKeys();
    for (double t : {-2.0, -1.0, 2.0, 3.0}) curve.SetKey(1.0, t, true);
  }
  const float minF = float(min);
  // Stores the curve relative to its bounds, so min becomes 0 and max becomes 1. With the default
  // bounds 0 and 2 the flat curve of value 1 is stored as 0.5.
  const float scale = 1.0f / float(max - min);
  float* out = Channel(rows, 0);
  double w[kN];
  curve.EvaluateMany(Axis(), w, kN);
  for (u32 i = 0; i < kN; ++i) E(out, i) = (float(w[i]) - minF) * scale;
}

// ------------------------------------------------------------ RGB and tone curves

void T::CPrimaryRGBCurvesFunction::Bake(float* rows, const CMvShaderParamStorage* params, CMvString name) {
  RgbCurves(rows, m_channels, params, name, "Luminance", [](double v) { return v; });
}

// Same curves as the primary kind, but the stored values are linear, and ToLinear22 limits them to
// 0 to 1, so a curve running past these bounds is cut off.
void T::CToneCurvesFunction::Bake(float* rows, const CMvShaderParamStorage* params, CMvString name) {
  RgbCurves(rows, m_channels, params, name, "Luma", [](double v) { return ToLinear22(v); });
}

// ------------------------------------------------------------ Wheels

void T::CWheelsFunction::Bake(float* rows, const CMvShaderParamStorage*, CMvString) {
  // V(0) selects the mode, V(1) to V(3) hold lift, gamma and gain amounts per component, V(4) and
  // V(5) the knees of lift and gain, and V(6) switches their fit.
  if (GetVariableCount() < 7) return;
  const bool mode = Mode(V(0));
  const bool fit = std::fabs(V(6)) > 1e-9;
  for (u32 c = 0; c < 3; ++c) {
    float* out = Channel(rows, c);
    const double v1 = V(1, c), v2 = V(2, c), v3 = V(3, c);
    // Lift and gamma work on the distance from 1. Lift therefore moves the dark end and leaves 1
    // in place, and since the gamma stage has knee 0, 1 - gamma(1 - y) equals y^(1 - v2): v2 = 0.5
    // turns 0.25 into 0.5.
    const SSoftGain lift(1 - v1, V(4), fit), gain(v3 + 1, V(5), fit), gamma(1 - v2, 0, true);
    // Stage by stage over all entries: the pow calls of one stage do not wait on each other.
    double w[kN];
    // The two modes differ in order: here gain comes last and is not limited, so a gain amount of
    // 0.5 can store 1.5^2.2, about 2.44. The other branch applies gain before gamma and ends
    // within 0 to 1.
    if (mode) {
      for (u32 i = 0; i < kN; ++i) w[i] = gamma(1 - (1 - (1 - v1) * (1 - X(i))));
      for (u32 i = 0; i < kN; ++i) E(out, i) = float(PowPositive((1 - w[i]) * (v3 + 1), 2.2));
    } else {
      for (u32 i = 0; i < kN; ++i) w[i] = lift(1 - X(i));
      for (u32 i = 0; i < kN; ++i) w[i] = gain(1 - w[i]);
      for (u32 i = 0; i < kN; ++i) w[i] = gamma(1 - w[i]);
      for (u32 i = 0; i < kN; ++i) E(out, i) = float(ToLinear22(1 - w[i]));
    }
  }
}

// Publishes straight lines that continue the table below its first and above its last entry. It
// reads the baked rows, so Bake must have run on them first.
void T::CWheelsFunction::PublishVariables(const float* rows, CMvScriptParser* parser) const {
  if (GetVariableCount() < 1) return;
  const bool mode = Mode(V(0));
  double minGain[3], minOffset[3], maxGain[3], maxOffset[3];
  // The linear values of one table step, 1/1023, measured from 0 and, on the next line, from 1.
  // They are the run of the slopes computed in the loop.
  const double d0 = ToLinear22(0.0009775171065493646);
  const double d1 = 1 - ToLinear22(0.9990224828934506);
  for (u32 c = 0; c < 3; ++c) {
    const float* t = Channel(rows, c);
    if (mode) {
      minGain[c] = float(E(t, 1) - E(t, 0)) / d0;
      minOffset[c] = 0;
      maxGain[c] = float(E(t, 1023) - E(t, 1022)) / d1;
      // Chosen so that the line meets the last entry at input 1: an entry of 2.4 with slope 3
      // gives the offset -0.6.
      maxOffset[c] = E(t, 1023) - maxGain[c];
    } else {
      minGain[c] = 1;
      minOffset[c] = E(t, 0);
      maxGain[c] = 1;
      // With a gain fixed at 1, the offset alone makes the line meet the table's end.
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

// The shoulder, toe and knee steps shared by both exposure kinds (e <= 1 on entry).
struct SShoulder {
  // The correction gain(e) - e is weighted by e and by shape(1 - e), so it vanishes at both ends,
  // and 0 and 1 stay fixed. With gain 2 and shape 1, e = 0.5 becomes 0.5 + 0.5 * (0.25 * 0.5) =
  // 0.5625.
  SShoulder(double gain, double shape) : shape(shape, 0, false), gain(gain, 0, true) {}
  double operator()(double e) const { return e + shape(1 - e) * ((gain(e) - e) * e); }
  SSoftGain shape, gain;
};
struct SToe {
  // The shoulder mirrored around 0.5: it runs on 1 - e and turns the result back, so the same
  // numbers take 0.5 to 0.4375.
  SToe(double gain, double shape) : shape(shape, 0, false), gain(gain, 0, true) {}
  double operator()(double e) const {
    const double y = 1 - e;
    return 1 - (shape(1 - y) * ((gain(y) - y) * y) + y);
  }
  SSoftGain shape, gain;
};
struct SKneeUp {
  // Blends from e towards gain(e) with weight e, so the effect grows with brightness. For a gain
  // above 0, fit makes gain(1) equal 1, which keeps the upper end in place.
  SKneeUp(double gain, double knee) : gain(gain, knee, true) {}
  double operator()(double e) const { return e + (gain(e) - e) * e; }
  SSoftGain gain;
};
struct SKneeDown {
  // The mirror of SKneeUp, with its strongest effect near 0.
  SKneeDown(double gain, double knee) : gain(gain, knee, true) {}
  double operator()(double e) const {
    const double y = 1 - e;
    return 1 - ((gain(y) - y) * y + y);
  }
  SSoftGain gain;
};

}  // namespace

// Bakes two gain and offset pairs, both to be applied to the linear input. The first holds the
// power and gain of v[1] and v[2]; the second holds contrast, shoulder, toe and knees, and starts
// again from the input, not from the first pair's result.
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
  const SSoftGain gain(v[1], 0, false);
  const SHalfSCurve half(g);
  const SSCurve full(g);
  const SShoulder shoulder(v[6], v[8]);
  const SToe toe(v[5], v[7]);
  const SKneeUp kneeUp(v[12], v[14]);
  const SKneeDown kneeDown(v[11], v[13]);
  // Stage by stage over all entries: the pow calls of one stage do not wait on each other.
  double lin[kN], e[kN], G[kN], O[kN], cur[kN];
  bool shaped[kN];
  // Entry 0 has the linear value 0, which the ratios below divide by, so the loops start at 1.
  for (u32 i = 1; i < kN; ++i) lin[i] = ToLinear22(X(i));
  if (first) {
    for (u32 i = 1; i < kN; ++i) e[i] = std::pow(lin[i], v[2]);
    for (u32 i = 1; i < kN; ++i) {
      const double q = mode ? e[i] * v[1] : gain(e[i]);
      // v[3] only divides the change between gain and offset; gain * lin + offset is q for any
      // value of it. With lin = 0.5, q = 0.8 and v[3] = 0.25 the gain is 0.4 and the offset 0.6.
      E(gain1, i) = float(q / lin[i] * v[3]);
      E(offset1, i) = float((1 - v[3]) * q);
    }
  } else {
    for (u32 i = 1; i < kN; ++i) {
      E(gain1, i) = 1.0f;
      E(offset1, i) = 0.0f;
    }
  }
  // From here on e is the gamma-encoded value and cur the linear one. G and O collect the second
  // pair, with G * lin + O equal to cur after each step.
  for (u32 i = 1; i < kN; ++i) {
    e[i] = FromLinear22(lin[i]);
    G[i] = 1;
    O[i] = 0;
    cur[i] = lin[i];
  }
  if (curve) {
    for (u32 i = 1; i < kN; ++i) e[i] = mode ? half(e[i]) : full(e[i]);
    for (u32 i = 1; i < kN; ++i) {
      // Half contrast may exceed 1, so that mode uses the power without an upper limit.
      const double L = mode ? PowPositive(e[i], 2.2) : ToLinear22(e[i]);
      G[i] = L / cur[i];
      O[i] = 0;
      cur[i] = L;
    }
  }
  // Decided once, after contrast. Entries above 1 skip all later steps, because the soft gains
  // would raise a negative base to a power there.
  for (u32 i = 1; i < kN; ++i) shaped[i] = e[i] <= 1;
  // One split step with split value s: the linear value L of the step's result.
  auto split = [&](u32 i, double L, double s) {
    // The step becomes k * cur + d = L, where s = 1 puts all of the change in the gain and s = 0
    // all of it in the offset. With cur = 0.4, L = 0.6 and s = 0.5: d = 0.1 and k = 1.25. Both
    // must be computed before cur is overwritten.
    const double d = (L - cur[i]) * (1 - s);
    const double k = (L - d) / cur[i];
    cur[i] = L;
    G[i] *= k;
    // Applying the new step after the earlier ones scales the offset collected so far as well.
    O[i] = k * O[i] + d;
  };
  auto step = [&](bool applies, auto&& shape, double s) {
    if (!applies) return;
    for (u32 i = 1; i < kN; ++i)
      if (shaped[i]) e[i] = shape(e[i]);
    for (u32 i = 1; i < kN; ++i)
      if (shaped[i]) split(i, ToLinear22(e[i]), s);
  };
  // The order matters, as each step works on the e left by the one before.
  step(Differs(v[6]), shoulder, v[10]);
  step(Differs(v[5]), toe, v[9]);
  step(Differs(v[12]), kneeUp, v[16]);
  // The last step changes only the split, not e.
  if (Differs(v[11])) {
    double last[kN];
    for (u32 i = 1; i < kN; ++i)
      if (shaped[i]) last[i] = kneeDown(e[i]);
    for (u32 i = 1; i < kN; ++i)
      if (shaped[i]) split(i, ToLinear22(last[i]), v[15]);
  }
  for (u32 i = 1; i < kN; ++i) {
    E(gain2, i) = float(G[i]);
    // Removes rounding remains, so a setting without offset stores an exact 0.
    E(offset2, i) = float(std::fabs(O[i]) < 1e-6 ? 0.0 : O[i]);
  }
  // The ratio is undefined at 0, so the neighbour's gain is repeated and interpolation between the
  // two stays flat.
  E(gain1, 0) = E(gain1, 1);
  E(offset1, 0) = 0.0f;
  E(gain2, 0) = E(gain2, 1);
  E(offset2, 0) = 0.0f;
}

// Publishes the gain and offset to use beyond the table's ends: x and y belong to the first pair,
// z and w to the second.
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
  // The last entry stands for input 1, where gain + offset is the output. Less 1, it is the offset
  // for a gain of 1: 0.9 and 0.05 give -0.05.
  Publish(parser, "ExposureMax.y", mode ? 0.0 : double(E(offset1, 1023) + E(gain1, 1023) - 1.0f));
  Publish(parser, "ExposureMax.z", mode ? E(gain2, 1023) : 1.0);
  Publish(parser, "ExposureMax.w", mode ? E(offset2, 1023) : double(E(offset2, 1023) + E(gain2, 1023) - 1.0f));
}

// Stores output values, not gains and offsets. Channel 0 holds the power and gain applied to the
// linear input, channel 1 the contrast, shoulder, toe and knee steps; both start from the same x.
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
  const SSoftGain gain(v[1], 0, false);
  const SHalfSCurve half(g);
  const SSCurve full(g);
  const SShoulder shoulder(v[5], v[7]);
  const SToe toe(v[4], v[6]);
  const SKneeUp kneeUp(v[9], v[11]);
  const SKneeDown kneeDown(v[8], v[10]);
  // Stage by stage over all entries: the pow calls of one stage do not wait on each other.
  double e[kN];
  bool shaped[kN];
  for (u32 i = 1; i < kN; ++i) {
    const double lin = ToLinear22(X(i));
    double A = lin;
    if (first) {
      const double p = std::pow(lin, v[2]);
      A = mode ? p * v[1] : gain(p);
    }
    E(a, i) = float(A);
  }
  for (u32 i = 1; i < kN; ++i) {
    e[i] = curve ? (mode ? half(X(i)) : full(X(i))) : X(i);
    shaped[i] = e[i] <= 1;
  }
  if (Differs(v[5]))
    for (u32 i = 1; i < kN; ++i)
      if (shaped[i]) e[i] = shoulder(e[i]);
  if (Differs(v[4]))
    for (u32 i = 1; i < kN; ++i)
      if (shaped[i]) e[i] = toe(e[i]);
  if (Differs(v[9]))
    for (u32 i = 1; i < kN; ++i)
      if (shaped[i]) e[i] = kneeUp(e[i]);
  if (Differs(v[8]))
    for (u32 i = 1; i < kN; ++i)
      if (shaped[i]) e[i] = kneeDown(e[i]);
  // ToLinear22 stops at 1, so an entry that half contrast pushed higher is stored as 1.
  for (u32 i = 1; i < kN; ++i) E(b, i) = float(ToLinear22(e[i]));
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
    // The strength pulls a colour towards the neutral 1: a component of 1.2 at strength 0.5 acts
    // as 1.1.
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
  const SSoftGain first[3] = {{h[0], knee1, true}, {h[1], knee1, true}, {h[2], knee1, true}};
  const SSoftGain second[3] = {{s[0], knee2, true}, {s[1], knee2, true}, {s[2], knee2, true}};
  for (u32 i = 0; i < kN; ++i) {
    // The weight of the second colour, which rises from dark to bright. A larger balance keeps
    // more of the first: x = 0.5 with balance 2 gives 0.25.
    const double w = std::pow(X(i), balance);
    const double lin = ToLinear22(X(i));
    double a[3], b[3], aMin, aRange, bMin, bRange;
    for (u32 c = 0; c < 3; ++c) {
      a[c] = first[c](lin);
      b[c] = second[c](lin);
    }
    range(a, aMin, aRange);
    range(b, bMin, bRange);
    for (u32 c = 0; c < 3; ++c) {
      // The soft gain bends each component differently, which would shift the hue. This keeps the
      // lowest and highest result and places each component as it lies in the colour: for 1.2, 1.0
      // and 0.8 the middle one lands halfway. With equal components there is no span to divide by,
      // and nothing to restore.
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
  // The gain is undone by the later factor b or a, so only the part past the knee changes. With
  // V(1) = 0.2 and k3 = 0.5, inputs up to 0.4 stay as they are and 1 drops to 0.8. The lows do the
  // same from the other end and raise 0 to V(0).
  const SSoftGain highs(1 / b, k3, false), lows(1 / a, k2, false);
  for (u32 i = 0; i < kN; ++i) {
    const double x = X(i);
    const double lin = ToLinear22(x);
    E(ratio, i) = lin > 0 ? float(ToLinear22(highs(x) * b) / lin) : 1.0f;
    E(offset, i) = float(ToLinear22(1 - lows(1 - x) * a) - lin);
  }
}

// ------------------------------------------------------------ Contrast

void T::CContrastFunction::Bake(float* rows, const CMvShaderParamStorage*, CMvString) {
  if (GetVariableCount() < 2) return;
  const bool mode = Mode(V(0));
  // A setting of 0 gives g = 1, for which both curves return their input.
  const double g = std::pow(2.0, V(1));
  const SHalfSCurve half(g);
  const SSCurve full(g);
  float* out = Channel(rows, 0);
  for (u32 i = 1; i < kN; ++i) {
    const double x = X(i);
    const double lin = ToLinear22(x);
    const double v = mode ? PowPositive(half(x), 2.2) : ToLinear22(full(x));
    // Stores the ratio of output to input in linear values. With g = 2 in the full curve, 0.75
    // becomes 0.875 and the ratio is about 1.4.
    E(out, i) = float(v / lin);
  }
  E(out, 0) = E(out, 1);
}

// Publishes the ratios at both ends of the table.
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
  // The third variable is optional; a positive one selects the Hermite knee and is its slope at
  // input 1.
  const bool hermite = count >= 3 && V(2) > 1e-9;
  const double slope = hermite ? V(2) : 0.0;
  const SSoftGain soft(gain, knee, true);
  float* out = Channel(rows, 0);
  for (u32 i = 1; i < kN; ++i) {
    const double x = X(i);
    // Stored as a factor on x, which is why entry 0 is set apart. With gain 2 and knee 0.5, x =
    // 0.625 maps to 0.9375 and stores 1.5.
    E(out, i) = float((hermite ? HermiteKnee(x, gain, slope, knee) : soft(x)) / x);
  }
  E(out, 0) = 0.0f;
}
