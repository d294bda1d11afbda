// ALEXA LogC encoding of camera-linear complex buffers through the pass
// runner the compositing library installs.
#include <cmath>
#include <vector>

#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvLogCEncoding.h"
#include "tinctor/frame/MvPassRunner.h"
#include "tinctor/storage/MvPropertyList.h"
#include "tinctor/storage/MvValue.h"

namespace Tinctor {

namespace {

// Encodes a camera-linear buffer to LogC by deriving curve constants from the exposure index,
// picking a matrix by colour temperature and handing both as named values to an installed pass
// runner. The two runners are atomic function pointers that start null, so running passes before
// one is installed returns false. ApplyLogCEncoding drives the sequence and clears the
// needs-encoding flag only once the run has succeeded. The matrix and gain tables share one bucket
// function, so their 17 rows must stay in step with its limits.
std::atomic<MvPassRunnerFn> g_passRunner{nullptr};
std::atomic<MvFastPassRunnerFn> g_fastPassRunner{nullptr};

// One row-major 3 x 3 matrix per temperature bucket, lowest first. Each matrix row sums to 1
// within rounding, so equal channels remain equal.
constexpr double kWideGamut[17][9] = {
    {1.21050960078097, -0.262282495881293, 0.0517728951003186, -0.12137121965863, 1.05111720694675, 0.070254012711885, 0.00194434299939208, -0.30035477297462, 1.29841042997523},
    {1.20215419838962, -0.252434783334265, 0.050280584944642, -0.110521811837757, 1.03904214855914, 0.0714796632786139, 0.00701281656979932, -0.298647825156926, 1.29163500858713},
    {1.19513160072157, -0.24339221401294, 0.0482606132913741, -0.101274487933241, 1.03020191649736, 0.071072571435882, 0.0109830598754446, -0.295147513730911, 1.28416445385547},
    {1.18421650532763, -0.227449200916838, 0.0432326955892117, -0.0863851409011796, 1.01916141429015, 0.0672237266110342, 0.0167029632025485, -0.285654598476331, 1.26895163527378},
    {1.17649684072483, -0.213933838263625, 0.0374369975387978, -0.0749434100529219, 1.01386994552368, 0.0610734645292386, 0.0205635308967693, -0.275262887769213, 1.25469935687244},
    {1.16923658254322, -0.197281545422259, 0.0280449628790422, -0.0620245477959263, 1.01217101021723, 0.0498535375787001, 0.0244400517055468, -0.260551027455428, 1.23611097574988},
    {1.16568935572242, -0.1840007901645, 0.0183114344420756, -0.0524356035301451, 1.01472615005206, 0.0377094534780836, 0.0270692000526254, -0.247828956552627, 1.2207597565},
    {1.16475085877715, -0.173287591908545, 0.00853673313139203, -0.0450249006042979, 1.01960855255898, 0.0254163480453145, 0.02901808797136, -0.237113576494743, 1.20809548852338},
    {1.16629206451354, -0.162016995864571, -0.00427506864896388, -0.0374022127706482, 1.02801208034669, 0.00939013242396014, 0.0310107068174262, -0.225453346640685, 1.19444263982326},
    {1.16269668688132, -0.142148388968111, -0.0205482979132117, -0.0329528212152864, 1.03155344388744, 0.0013993773278419, 0.0326082560457606, -0.224600805350565, 1.1919925493048},
    {1.16536601339377, -0.132799243300812, -0.0325667700929566, -0.0278316911729026, 1.04016530649662, -0.0123336153237168, 0.0341116980153037, -0.216133980326084, 1.18202228231078},
    {1.16973616870304, -0.12566503282044, -0.0440711358826038, -0.0236310548935724, 1.04920755679441, -0.0255765019008387, 0.0353911742993755, -0.209090049276378, 1.173698874977},
    {1.17663915622627, -0.119021321513649, -0.0576178347126177, -0.0193674563856593, 1.06056985911443, -0.0412024027287747, 0.0367493398626877, -0.201921693671208, 1.16517235380852},
    {1.1907601019939, -0.111826738995142, -0.0789333629987554, -0.0137736220327914, 1.07954026765408, -0.0657666456212924, 0.0385243621940759, -0.192614361853072, 1.154089999659},
    {1.20659687896344, -0.106314313374868, -0.100282565588568, -0.00922673571383281, 1.09935309065901, -0.0901263549451796, 0.0403502386434173, -0.185178468906217, 1.1448282302628},
    {1.22789454525097, -0.102511307595637, -0.125383237655338, -0.00481950254749718, 1.12335198991314, -0.118532487365641, 0.0421599759907297, -0.178176000348966, 1.13601602435824},
    {1.25076436492047, -0.10037160085914, -0.150392764061335, -0.00119876515899846, 1.14771361928071, -0.14651485412171, 0.0438130912133025, -0.172586310532178, 1.12877321931888},
};
// One pair per bucket, in the same order as kWideGamut. The first value rises with temperature and
// the second falls.
constexpr double kGains[17][2] = {
    {0.68, 3.6}, {0.72, 3.37}, {0.77, 3.18}, {0.85, 2.85}, {0.93, 2.59}, {1.03, 2.29}, {1.13, 2.07}, {1.21, 1.9}, {1.31, 1.72}, {1.43, 1.65}, {1.51, 1.54}, {1.57, 1.45}, {1.64, 1.37}, {1.75, 1.25}, {1.83, 1.17}, {1.91, 1.08}, {1.99, 1.02},
};

// Builds a curve that is logarithmic above 1/9 and a straight line below. At an exposure index of
// 400 the black offset comes out near 0.065, the encoding offset near 0.384 and the maximum near
// 0.897.
void Compute(SLogCParameters& p, double ei) {
  // The slope of log10 at 1/9. With o below, the line meets the log part there in both value and
  // slope, so the curve has no kink.
  const double s = 9.0 / std::log(10.0);
  const double o = std::log10(1.0 / 9.0) - s / 9.0;
  // Gain is 262.5/1023 at 400 and loses 0.11/3 of that for each doubling: 800 gives about 0.2472.
  const double c = (1.0 - (std::log(ei / 400.0) / std::log(2.0)) * 0.11 / 3.0) * 262.5 / 1023.0;
  double d = 400.0 / 1023.0;
  double b = 0;
  // b and d depend on each other, so three rounds refine them from a first guess. b places zero
  // signal at 95/1023 on the line, and d then places a signal of 1.0 at 400/1023 on the log part.
  for (int i = 0; i < 3; ++i) {
    b = ((95.0 / 1023.0 - d) / c - o) / s;
    d = 400.0 / 1023.0 - std::log10(b + 1.0) * c;
  }
  // The brightest input, relative to a 0.01 grey scaled by exposure: about 99.6 plus b at 400. The
  // next line encodes it with whichever part of the curve it falls on.
  const double x1 = (4079.0 / 4095.0) / (0.01 / (ei / 400.0)) + b;
  const double m = (x1 > 1.0 / 9.0 ? std::log10(x1) : x1 * s + o) * c + d;
  p.cutPointParam = 1.0 / 9.0;
  p.blackSignalParam = 16.0 / 4095.0;
  p.blackOffset = b;
  p.linSlope = s;
  p.linOffset = o;
  p.encodingGain = c;
  p.encodingOffset = d;
  p.maxValue = m;
  // The reciprocal of 0.01 / (ei / 400), so 100 at an index of 400.
  p.graySignalRcp = ei / 4.0;
  p.maxValueM08 = m - 0.8;
  p.negMaxValueM08 = -(m - 0.8);
  // A maximum of exactly 0.8 would make this infinite, which AllFinite reports.
  p.maxValueM08Rcp = 1.0 / (m - 0.8);
  p.maxValueGT1 = m > 1.0 ? 1.0 : 0.0;
  const double q = 0.2 / (m - 0.8);
  p.dSqr = q * q;
}

bool AllFinite(const SLogCParameters& p) {
  const double v[] = {p.blackOffset, p.encodingGain, p.encodingOffset, p.maxValue, p.graySignalRcp, p.maxValueM08Rcp,
                      p.dSqr};
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

// "Asset." when custom settings are on and it is present, else "Src.".
const CMvValue* FindAlexaValue(const CMvPropertyList& properties, bool custom, const char* leaf) {
  // The fallback works for each leaf separately, so ISO may come from "Asset." while CCT comes
  // from "Src.".
  if (custom) {
    if (const CMvValue* v = properties.FindValue(CMvString("Asset.Alexa.") + leaf)) return v;
  }
  return properties.FindValue(CMvString("Src.Alexa.") + leaf);
}

// Adds one entry per component letter: "blackOffset" with "xyz" becomes blackOffset.x,
// blackOffset.y and blackOffset.z, all with the same value.
void Declare(std::vector<SMvPassValue>& out, const char* name, const char* components, double value) {
  for (const char* c = components; *c; ++c) {
    CMvString n(name);
    n += '.';
    n += *c;
    out.push_back({n, value});
  }
}

}  // namespace

void SetPassRunner(MvPassRunnerFn runner) { g_passRunner.store(runner); }
MvPassRunnerFn GetPassRunner() { return g_passRunner.load(); }
bool RunPasses(const SMvPassRun& run) {
  // The pointer is loaded once, so a runner replaced or removed by another thread cannot change
  // between the null test and the call.
  const MvPassRunnerFn runner = g_passRunner.load();
  return runner != nullptr && runner(run);
}

void SetFastPassRunner(MvFastPassRunnerFn runner) { g_fastPassRunner.store(runner); }
MvFastPassRunnerFn GetFastPassRunner() { return g_fastPassRunner.load(); }
bool RunFastPasses(const SMvFastPassRun& run) {
  const MvFastPassRunnerFn runner = g_fastPassRunner.load();
  return runner != nullptr && runner(run);
}

void SLogCParameters::Reset() { *this = SLogCParameters{}; }

void SLogCParameters::ComputeFromExposureIndex(double exposureIndex) {
  // Past 400 x 2^(300/11) the gain would be zero or negative.
  const bool usable = std::isfinite(exposureIndex) && exposureIndex > 0.0 &&
                      (1.0 - std::log2(exposureIndex / 400.0) * 0.11 / 3.0) > 0.0;
  // An unusable index (NaN, infinite, zero, negative or too large) is replaced by 400. The results
  // are checked as well, because an accepted index can still lead to a division that is not
  // finite.
  Compute(*this, usable ? exposureIndex : 400.0);
  if (!AllFinite(*this)) Compute(*this, 400.0);
}

// Limits are inclusive: 4100 falls in bucket 8, 4300 in bucket 9, and anything above 10000 in
// bucket 16, the last table row.
u32 GetColorTemperatureBucket(u32 kelvin) {
  static const u32 kUpper[16] = {2050, 2150, 2300, 2500, 2750, 3050, 3350, 3700,
                                 4100, 4500, 4900, 5350, 6050, 7000, 8250, 10000};
  for (u32 i = 0; i < 16; ++i)
    if (kelvin <= kUpper[i]) return i;
  return 16;
}

void GetWideGamutMatrix(double out[9], u32 kelvin) {
  const double* m = kWideGamut[GetColorTemperatureBucket(kelvin)];
  for (int i = 0; i < 9; ++i) out[i] = m[i];
}

// Either pointer may be null when just one gain is wanted.
void GetColorTemperatureGains(u32 kelvin, double* first, double* second) {
  const double* g = kGains[GetColorTemperatureBucket(kelvin)];
  if (first) *first = g[0];
  if (second) *second = g[1];
}

// Returns true when there is nothing to encode. If the run fails, the flag and the history stay as
// they were, so the call can be repeated.
bool CMvComplexFrameBuffer::ApplyLogCEncoding(bool preGained, bool rgbaPass) {
  if (!NeedsLogEncoding()) return true;
  // These defaults stand when neither property group holds the value.
  double exposureIndex = 400.0;
  u32 kelvin = 4300;
  {
    const CMvPropertyList& props = GetProperties();
    const CMvValue* customValue = props.FindValue("Asset.Alexa.UseCustomSettings");
    const bool custom = customValue != nullptr && customValue->GetBool(false);
    if (const CMvValue* v = FindAlexaValue(props, custom, "ISO")) exposureIndex = v->GetDouble(400.0);
    if (const CMvValue* v = FindAlexaValue(props, custom, "CCT")) kelvin = v->GetU32(4300);
  }
  SLogCParameters p;
  p.Reset();
  p.ComputeFromExposureIndex(exposureIndex);

  const std::pair<const char*, double> fields[] = {
      {"cutPointParam", p.cutPointParam},   {"blackSignalParam", p.blackSignalParam},
      {"blackOffset", p.blackOffset},       {"linSlope", p.linSlope},
      {"linOffset", p.linOffset},           {"encodingGain", p.encodingGain},
      {"encodingOffset", p.encodingOffset}, {"maxValue", p.maxValue},
      {"graySignalRcp", p.graySignalRcp},   {"maxValueM08", p.maxValueM08},
      {"negMaxValueM08", p.negMaxValueM08}, {"maxValueM08Rcp", p.maxValueM08Rcp},
      {"maxValueGT1", p.maxValueGT1},       {"dSqr", p.dSqr}};
  std::vector<SMvPassValue> values;
  for (const auto& [name, value] : fields) Declare(values, name, "xyz", value);
  CMvString pass;
  // The matrix and the prescale belong to the RGB pass alone. The RGBA pass declares the curve
  // constants for w too and uses neither the temperature nor preGained.
  if (!rgbaPass) {
    double m[9];
    GetWideGamutMatrix(m, kelvin);
    const char* rowNames[3] = {"wgMatrixR0", "wgMatrixR1", "wgMatrixR2"};
    for (int r = 0; r < 3; ++r) {
      Declare(values, rowNames[r], "x", m[3 * r]);
      Declare(values, rowNames[r], "y", m[3 * r + 1]);
      Declare(values, rowNames[r], "z", m[3 * r + 2]);
    }
    Declare(values, "invPrescale", "xyz", preGained ? 0.05 : 1.0);
    pass = "AlexaLogC.RGB";
  } else {
    for (const auto& [name, value] : fields) Declare(values, name, "w", value);
    pass = "AlexaLogC.RGBA";
  }
  // The run points into pass and values, so both must outlive RunPasses, and values must not grow
  // once its data pointer is taken.
  SMvPassRun run;
  // Source and destination are the same buffer: the encoding replaces the image in place.
  run.destination = this;
  run.source = this;
  run.passes = &pass;
  run.passCount = 1;
  run.values = values.data();
  run.valueCount = values.size();
  run.noBlend = true;
  run.opacity = 1.0f;
  if (!RunPasses(run)) return false;
  // Clearing the flag keeps a second call from encoding the image twice.
  SetNeedsLogEncoding(false);
  GetHistory().AddText("Alexa LinearToLog");
  return true;
}

}  // namespace Tinctor
