/*
 * Implements nine transfer curves, each with CPU code that changes three floats in place and with
 * fragment-program text that works on r0. The constants in the program text are those of the CPU
 * formulas, folded into as few instructions as possible, so a change to one side has to be made on
 * the other. Three log curves share a gain and offset scheme whose values are derived on first
 * use. The constructor fixes the order of the curves, and CurveIndexOf turns a number into a
 * position in that order.
 */
#include "tinctor/script/MvColorCurveManager.h"

#include <cmath>

#include "tinctor/storage/MvLocalizer.h"

namespace {

const char* Localized(const char* key) { return CMvLocalizer::GetInstance().Localize(key); }

// Derived once: 1 / (1 - 10^-exponent) and that minus 1.
struct SGain {
  float gain;
  float offset;
};
// Stretches a log curve so that its top stays at 1 while its low end reaches 0: 1 * gain - offset
// is 1, and 10^-exponent * gain - offset is 0. For 1.9666667 the gain is about 1.010916 and the
// offset about 0.010916.
SGain GainOf(float exponent) {
  const float gain = 1.0f / (1.0f - std::pow(10.0f, -exponent));
  return {gain, gain - 1.0f};
}
const SGain& Cineon() {
  static const SGain g = GainOf(1.9666667f);
  return g;
}
const SGain& Panalog() {
  static const SGain g = GainOf(2.0535533f);
  return g;
}
const SGain& REDlog() {
  static const SGain g = GainOf(2.0058825f);
  return g;
}

template <typename F>
void Each(float rgb[3], F f) {
  for (int i = 0; i < 3; ++i) rgb[i] = f(rgb[i]);
}

}  // namespace

// Declares one curve class; GetName looks the key up again on each call, while the four other
// bodies are written out below.
#define MV_CURVE(Class, Key)                                              \
  class CMvColorCurveManager::Class : public CMvColorCurveManager::IColorCurve { \
   public:                                                                \
    const char* GetName() override { return Localized(Key); }             \
    void ToLinear(float rgb[3]) override;                                 \
    void FromLinear(float rgb[3]) override;                               \
    const char* GetToLinearProgram() override;                            \
    const char* GetFromLinearProgram() override;                          \
  };

MV_CURVE(CLinearCurve, "$$$/ColorCurves/Linear=Linear")
MV_CURVE(CArriscanCurve, "$$$/ColorCurves/Arriscan=Arriscan Log")
MV_CURVE(CLogCV2Curve, "$$$/ColorCurves/AlexaLogCV2=Alexa LogC V2")
MV_CURVE(CLogCV3Curve, "$$$/ColorCurves/AlexaLogCV3=Alexa LogC V3")
MV_CURVE(CSLogACurve, "$$$/ColorCurves/SLog=S-Log A")
MV_CURVE(CCineonCurve, "$$$/ColorCurves/CineonREDLog=Cineon Log / REDlogfilm")
MV_CURVE(CREDlogCurve, "$$$/ColorCurves/REDLog=REDlog")
MV_CURVE(CPanalogCurve, "$$$/ColorCurves/SMPTE=SMPTE-274 SMPTE-292 Panalog")
MV_CURVE(CJPEGGammaCurve, "$$$/ColorCurves/JPEG=JPEG Gamma (2.2)")
#undef MV_CURVE

using M = CMvColorCurveManager;

// Linear
void M::CLinearCurve::ToLinear(float*) {}
void M::CLinearCurve::FromLinear(float*) {}
const char* M::CLinearCurve::GetToLinearProgram() { return ""; }
const char* M::CLinearCurve::GetFromLinearProgram() { return ""; }

// Arriscan
void M::CArriscanCurve::ToLinear(float rgb[3]) {
  // 0.0033333334 is 1/300, so 300 steps of 1023 make one decade: step 685 gives 1.0 and step 385
  // gives 0.1.
  Each(rgb, [](float x) { return std::pow(10.0f, (1023.0f * x - 685.0f) * 0.0033333334f); });
}
void M::CArriscanCurve::FromLinear(float rgb[3]) {
  // Inverse of ToLinear for y above 0: 1.0 gives 685/1023, about 0.67. The logarithm has no finite
  // value at 0 and none below it.
  Each(rgb, [](float y) { return (300.0f * std::log10(y) + 685.0f) / 1023.0f; });
}
const char* M::CArriscanCurve::GetToLinearProgram() {
  // 3.41 is 1023/300 and the addend is -685/300. POW takes scalar operands, hence one instruction
  // per channel.
  return "MAD r0, r0, 3.41, -2.28333333333333333333;\n"
         "POW r0.x, {10}.x, r0.x;\nPOW r0.y, {10}.x, r0.y;\nPOW r0.z, {10}.x, r0.z;\n";
}
const char* M::CArriscanCurve::GetFromLinearProgram() { return ""; }

// LogC V2 (no conversion from linear)
void M::CLogCV2Curve::ToLinear(float rgb[3]) {
  Each(rgb, [](float x) {
    // Logarithmic above the cut, a straight line at or below it. Both pieces give about 0.0039072
    // at 0.131292, the amount subtracted below, so the curve is continuous and passes through 0
    // there.
    const float t = static_cast<double>(x) > 0.131292
                        ? (std::pow(10.0f, (x - 0.3910068f) / 0.2471896f) + 0.6229143f) / 182.2024f
                        : (x + 0.5651548f) / 178.2469f;
    return (t - 0.003907204f) * 36.0f;
  });
}
void M::CLogCV2Curve::FromLinear(float*) {}
const char* M::CLogCV2Curve::GetToLinearProgram() {
  // Computes both pieces, the logarithmic one in r1 and the straight one in r2; CMP then takes r2
  // where r0 - 0.131292 is negative and r1 elsewhere. r0 has to stay unchanged until the CMP. The
  // factor 36 is already folded in, as in 36/182.2024 = 0.19758.
  return "MAD r1, r0, 4.045477641454171211, -1.581809267056542831899;\n"
         "POW r1.x, {10}.x, r1.x;\nPOW r1.y, {10}.x, r1.y;\nPOW r1.z, {10}.x, r1.z;\n"
         "MAD r1, r1, 0.19758246872708592, 0.1230769451994046168967;\n"
         "MAD r2, r0, 0.20196704683223102, 0.1141426459590601575672;\n"
         "SUB r3, r0, 0.131292;\nCMP r0, r3, r2, r1;\nADD r0, r0, -0.140659344;\n";
}
const char* M::CLogCV2Curve::GetFromLinearProgram() { return ""; }

// LogC V3 (no conversion from linear)
void M::CLogCV3Curve::ToLinear(float rgb[3]) {
  Each(rgb, [](float x) {
    // The two pieces meet at the cut, both giving about 0.1111 for 0.1496582. An input of 0.385537
    // makes the power 1, so the result is 0.18 - 0.00937677, about 0.1706.
    const float t = x > 0.1496582f ? std::pow(10.0f, (x - 0.385537f) / 0.2471896f)
                                   : x / 0.9661776f - 0.04378604f;
    return t * 0.18f - 0.00937677f;
  });
}
void M::CLogCV3Curve::FromLinear(float*) {}
const char* M::CLogCV3Curve::GetToLinearProgram() {
  return "MAD r1, r0, 4.045477641454171211, -1.5596813134533168062;\n"
         "POW r1.x, {10}.x, r1.x;\nPOW r1.y, {10}.x, r1.y;\nPOW r1.z, {10}.x, r1.z;\n"
         "MAD r2, r0, 1.035006400479580566, -0.04378604;\n"
         "SUB r3, r0, 0.1496582;\nCMP r0, r3, r2, r1;\nMAD r0, r0, 0.18, -0.00937677;\n";
}
const char* M::CLogCV3Curve::GetFromLinearProgram() { return ""; }

// S-Log A
void M::CSLogACurve::ToLinear(float rgb[3]) {
  Each(rgb, [](float x) {
    // The inner term maps 16/255 to 0 and 235/255 to 1 before the logarithm is undone; values
    // outside that range are not clamped.
    return (std::pow(10.0f, ((255.0f * x - 16.0f) / 219.0f - 0.646596f) / 0.432699f) - 0.037584f) *
           0.9f;
  });
}
void M::CSLogACurve::FromLinear(float rgb[3]) {
  Each(rgb, [](float y) {
    // Undoes ToLinear step by step in reverse order. The added 0.037584 keeps the logarithm finite
    // at 0, which encodes to about 0.0885.
    return ((std::log10(y / 0.9f + 0.037584f) * 0.432699f + 0.646596f) * 219.0f + 16.0f) / 255.0f;
  });
}
const char* M::CSLogACurve::GetToLinearProgram() {
  return "MAD r0, r0, 2.6909781664478901417345, -1.663177776538872535656;\n"
         "POW r0.x, {10}.x, r0.x;\nPOW r0.y, {10}.x, r0.y;\nPOW r0.z, {10}.x, r0.z;\n"
         "MAD r0, r0, 0.9, -0.0338256;\n";
}
const char* M::CSLogACurve::GetFromLinearProgram() { return ""; }

// Cineon
void M::CCineonCurve::ToLinear(float rgb[3]) {
  const SGain& g = Cineon();
  Each(rgb, [&](float x) {
    // Step 685 gives 1 and step 95 gives 0, because (95 - 685)/300 is the -1.9666667 from which
    // the gain was derived.
    return std::pow(10.0f, (1023.0f * x - 685.0f) * 0.0033333334f) * g.gain - g.offset;
  });
}
void M::CCineonCurve::FromLinear(float rgb[3]) {
  const SGain& g = Cineon();
  // The offset goes in before the logarithm, so y = 0 leaves 10^-1.9666667 and returns to 95/1023,
  // about 0.093.
  Each(rgb, [&](float y) { return (std::log10((y + g.offset) / g.gain) * 300.0f + 685.0f) / 1023.0f; });
}
const char* M::CCineonCurve::GetToLinearProgram() {
  return "MAD r0, r0, 3.41, -2.2833333333333333333333;\n"
         "POW r0.x, {10}.x, r0.x;\nPOW r0.y, {10}.x, r0.y;\nPOW r0.z, {10}.x, r0.z;\n"
         "MAD r0, r0, 1.0109156157307529, -0.0109156157307529;\n";
}
const char* M::CCineonCurve::GetFromLinearProgram() { return ""; }

// REDlog
void M::CREDlogCurve::ToLinear(float rgb[3]) {
  const SGain& g = REDlog();
  Each(rgb, [&](float x) {
    // 0.0019607844 is 1/510. An input of 1 gives (1 - 0.012185) * 2.201, about 2.174, and an input
    // of 0 gives about -0.027, so results may be negative.
    return (std::pow(10.0f, (1023.0f * x - 1023.0f) * 0.0019607844f) * g.gain - g.offset - 0.012185f) *
           2.201f;
  });
}
void M::CREDlogCurve::FromLinear(float rgb[3]) {
  const SGain& g = REDlog();
  Each(rgb, [&](float y) {
    return (std::log10((y / 2.201f + 0.012185f + g.offset) / g.gain) * 509.99997f + 1023.0f) / 1023.0f;
  });
}
const char* M::CREDlogCurve::GetToLinearProgram() {
  return "ADD r0, r0, -1;MUL r0, r0, 2.00588235294117647;\n"
         "POW r0.x, {10}.x, r0.x;\nPOW r0.y, {10}.x, r0.y;\nPOW r0.z, {10}.x, r0.z;\n"
         "MAD r0, r0, 2.2229302449168148474494996957799, -0.04874942991681484744949969577998;\n";
}
const char* M::CREDlogCurve::GetFromLinearProgram() { return ""; }

// Panalog
void M::CPanalogCurve::ToLinear(float rgb[3]) {
  const SGain& g = Panalog();
  Each(rgb, [&](float x) {
    // Same form as the Cineon curve with other end points: step 680.066 gives 1, and step 64 gives
    // 0, as 616.066/300 is the exponent 2.0535533.
    return std::pow(10.0f, (1023.0f * x - 680.066f) * 0.0033333334f) * g.gain - g.offset;
  });
}
void M::CPanalogCurve::FromLinear(float rgb[3]) {
  const SGain& g = Panalog();
  Each(rgb, [&](float y) { return (std::log10((y + g.offset) / g.gain) * 300.0f + 680.066f) / 1023.0f; });
}
const char* M::CPanalogCurve::GetToLinearProgram() {
  return "MAD r0, r0, 3.41, -2.2668866666666666666666666666667;\n"
         "POW r0.x, {10}.x, r0.x;\nPOW r0.y, {10}.x, r0.y;\nPOW r0.z, {10}.x, r0.z;\n"
         "MAD r0, r0, 1.00891872657381955847295456877764, -0.00891872657381955847295456877764;\n";
}
const char* M::CPanalogCurve::GetFromLinearProgram() { return ""; }

// JPEG gamma
void M::CJPEGGammaCurve::ToLinear(float rgb[3]) {
  Each(rgb, [](float x) { return std::pow(x, 2.2f); });
}
void M::CJPEGGammaCurve::FromLinear(float rgb[3]) {
  Each(rgb, [](float y) { return std::pow(y, 0.45454547f); });
}
const char* M::CJPEGGammaCurve::GetToLinearProgram() {
  return "POW r0.x, r0.x, {2.2}.x;\nPOW r0.y, r0.y, {2.2}.x;\nPOW r0.z, r0.z, {2.2}.x;\n";
}
const char* M::CJPEGGammaCurve::GetFromLinearProgram() {
  return "POW r0.x, r0.x, {0.4545454545454545}.x;\nPOW r0.y, r0.y, {0.4545454545454545}.x;\n"
         "POW r0.z, r0.z, {0.4545454545454545}.x;\n";
}

CMvColorCurveManager::CMvColorCurveManager() {
  // The order of the calls below is the index used by GetCurve and CurveIndexOf, from 0 for the
  // linear curve to 8 for JPEG gamma. Inserting or moving an entry changes which curve a given
  // number selects.
  m_curves.reserve(128);
  m_curves.push_back(std::make_unique<CLinearCurve>());
  m_curves.push_back(std::make_unique<CArriscanCurve>());
  m_curves.push_back(std::make_unique<CLogCV2Curve>());
  m_curves.push_back(std::make_unique<CLogCV3Curve>());
  m_curves.push_back(std::make_unique<CSLogACurve>());
  m_curves.push_back(std::make_unique<CCineonCurve>());
  m_curves.push_back(std::make_unique<CREDlogCurve>());
  m_curves.push_back(std::make_unique<CPanalogCurve>());
  m_curves.push_back(std::make_unique<CJPEGGammaCurve>());
}

CMvColorCurveManager::~CMvColorCurveManager() = default;

CMvColorCurveManager& CMvColorCurveManager::GetInstance() {
  // A function-local static: two threads making the first call build one manager.
  static CMvColorCurveManager manager;
  return manager;
}

u32 CMvColorCurveManager::CurveIndexOf(double value) const {
  const double rounded = std::floor(value + 0.5);
  const double last = GetCount() - 1;
  // The range is tested before the cast, since converting a negative, too large or NaN double to
  // u32 is undefined. With nine curves 2.5 gives 3 and -0.4 gives 0, while -0.6, 12 and NaN give
  // 8.
  return (rounded >= 0 && rounded <= last) ? static_cast<u32>(rounded) : static_cast<u32>(last);
}
