// The project's own templates, read from where the build stages them: the
// CDL layer against OpenColorIO's reading of a .cc file, the primary's zone
// table, the LUT layer's texture list.
#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <cstring>
#include <memory>
#include <fstream>
#include <map>
#include <sstream>

#include "template_support.h"

using template_test::Parse;
using template_test::SParsed;

namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, so the
// failure shows in the checks after the parse.
std::string ReadBase(const char* file) {
  std::ifstream in(std::string(TEMPLATES_BASE) + "/" + file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// 10.103's step 9 on a copy of the template's script: the layer's values, then a run.
void RunWithLayer(const SParsed& t, const Tinctor::CMvShaderParamStorage& layer, CMvScriptParser& script) {
  // Names found in the template's texture list are kept out of the script; the other parameters go
  // in as numbers, with 0.0 as the fallback. The script runs last because it computes from these
  // variables.
  for (u32 i = 0; i < layer.GetParameterCount(); ++i) {
    const CMvValue* v = layer.GetParameterAt(i);
    if (!t.entry.textures.Find(v->Name)) script.SetVariable(v->Name, v->GetDouble(0.0));
  }
  // A template without a script runs nothing.
  if (script.IsLoaded()) {
    // An ASSERT in a helper leaves only the helper, so the calling test goes on after a failed
    // run.
    ASSERT_TRUE(script.Run(nullptr));
  }
}

// OpenColorIO reads the .cc file in Python, and its numbers are then set as layer parameters. The
// script must hand each of them on unchanged, since they are compared exactly. Without Python the
// test fails; it is not skipped.
TEST(BaseTemplates, CdlLayerMatchesOpenColorIO) {
  ASSERT_STRNE(TEMPLATES_OCIO_PYTHON, "") << "no Python with PyOpenColorIO (python3-pyopencolorio)";
  lookup_test::CTempFolder folder;
  const std::string cc = folder.Path() + "/grade.cc";
  std::ofstream(cc) << "<ColorCorrection id=\"shot_12\">\n"
                       "  <SOPNode>\n    <Slope>1.1 0.905 1.2345</Slope>\n"
                       "    <Offset>0.0125 -0.02 0.03</Offset>\n    <Power>0.8 1.1 1.3</Power>\n  </SOPNode>\n"
                       "  <SatNode>\n    <Saturation>0.7</Saturation>\n  </SatNode>\n</ColorCorrection>\n";
  const std::string out = folder.Path() + "/values.txt";
  const std::string command =
      std::string(TEMPLATES_OCIO_PYTHON) + " " + TEMPLATES_CDL_SCRIPT + " " + cc + " > " + out;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::map<std::string, std::vector<double>> ocio;
  std::ifstream in(out);
  // Each line is a name followed by its numbers, such as slope and three values.
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    for (double v; words >> v;) ocio[name].push_back(v);
  }
  // The sizes are checked before the lists are indexed. A name absent from the output gives an
  // empty list here, because the map creates it on access.
  ASSERT_EQ(ocio["slope"].size(), 3u);
  ASSERT_EQ(ocio["saturation"].size(), 1u);

  SParsed t;
  Parse(t, ReadBase("ASC-Combined.mvtp"), true, "ASC-Combined");
  EXPECT_STREQ(static_cast<const char*>(t.entry.passes), "ASC-Combined");
  ASSERT_TRUE(t.entry.script.IsLoaded());
  // Three values each for slope, offset and power, and one saturation.
  EXPECT_EQ(t.params.GetParameterCount(), 10u);

  // The layer as the CDL import names it.
  Tinctor::CMvShaderParamStorage layer;
  const char* axes[3] = {"x", "y", "z"};
  // strcmp is nonzero for slope and power, so they get the default 1, and offset gets 0: the
  // values that leave a colour unchanged.
  for (const char* group : {"slope", "offset", "power"})
    for (int k = 0; k < 3; ++k)
      layer.SetParameter((std::string(group) + "." + axes[k]).c_str(), ocio[group][size_t(k)],
                         CMvString(std::strcmp(group, "offset") ? "1" : "0"));
  layer.SetParameter("saturation", ocio["saturation"][0], CMvString("1"));
  // The script is copied so that the run leaves the parsed template as it was.
  CMvScriptParser script(t.entry.script);
  RunWithLayer(t, layer, script);
  // No value of this grade is -99, so a variable the script lacks shows up as a mismatch.
  for (const char* group : {"slope", "offset", "power"})
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(script.GetVariable((std::string(group) + "." + axes[k]).c_str(), -99), ocio[group][size_t(k)])
          << group << axes[k];
  // The single saturation number fills x, y and z, while w stays 1.
  for (const char* c : {"saturation.x", "saturation.y", "saturation.z"})
    EXPECT_EQ(script.GetVariable(c, -99), ocio["saturation"][0]) << c;
  EXPECT_EQ(script.GetVariable("saturation.w", -99), 1.0);
}

// The template's zone table is baked after running its own script and compared with a table built
// directly from the same kind and channels. This pins the default zone limits to 0.25 and 0.75.
TEST(BaseTemplates, PrimaryBakesItsZones) {
  SParsed t;
  Parse(t, ReadBase("Primary.mvtp"), true, "Primary");
  EXPECT_STREQ(static_cast<const char*>(t.entry.passes), "MORVEK.Primary");
  const char* pickers[] = {"luminance", "saturationLMH", "postSaturationLMH", "gammaLow", "gammaMid",
                           "gammaHigh", "gainLow",       "gainMid",           "gainHigh", "offsetLow",
                           "offsetMid", "offsetHigh"};
  for (const char* p : pickers)
    for (const char* axis : {".X", ".Y", ".Z"})
      EXPECT_NE(t.params.FindParameter((std::string(p) + axis).c_str()), nullptr) << p << axis;
  // Twelve pickers with three axes each and two more parameters make 38.
  EXPECT_EQ(t.params.GetParameterCount(), 12u * 3 + 2);
  EXPECT_EQ(template_test::Text(t.params, "gainHigh.Y"), "1");
  EXPECT_EQ(template_test::Text(t.params, "offsetMid.Z"), "0");
  EXPECT_EQ(template_test::Text(t.params, "luminance.Y"), "0.715200006961823");  // read as a float
  // ColourPanelDefaultsAreNeutral leaves out defaults that begin with N, such as this one.
  EXPECT_STREQ(static_cast<const char*>(t.params.FindParameter("zoneLow")->Default), "N0.25");

  const CMvShaderLookupTable* proto = t.entry.lookupTables.Find("primaryzones");
  ASSERT_NE(proto, nullptr);
  EXPECT_EQ(proto->GetTextureUnit(), 2u);
  ASSERT_EQ(proto->GetFunctionCount(), 1u);
  CMvShaderLookupTable table(proto);
  CMvScriptParser script(t.entry.script);
  Tinctor::CMvShaderParamStorage layer;
  // The layer is empty, so the script works with the values the template itself gave it.
  RunWithLayer(t, layer, script);
  ASSERT_TRUE(table.Update(&script, &layer, "PrimaryZones"));
  EXPECT_EQ(table.GetAllocatedRows(), 1u);

  // This is the reference table: kind 1 splits the range into low, mid and high weights. Entry 0
  // is all low, and entry 1023 is all high, its third component being float 4092 + 2 = 4094.
  CMvShaderLookupTable direct(2u);
  direct.AddFunction(1, "0r,0g,0b", "lo,hi");
  CMvScriptParser values;
  lookup_test::Declare(values, "lo", {0.25});
  lookup_test::Declare(values, "hi", {0.75});
  ASSERT_TRUE(direct.Update(&values, nullptr, "x"));
  // One row is 4096 floats, or 16384 bytes. Comparing bytes is stricter than comparing values: a
  // zero of the other sign would fail.
  EXPECT_EQ(std::memcmp(table.GetRows(), direct.GetRows(), 4096 * sizeof(float)), 0);
  const float* e = table.GetRows();
  EXPECT_EQ(e[0], 1.0f);
  EXPECT_EQ(e[4094], 1.0f);
}

// LUT is in the texture list, so RunWithLayer would not pass a layer parameter of that name to the
// script.
TEST(BaseTemplates, LutLayerDeclaresItsList) {
  SParsed t;
  Parse(t, ReadBase("LUT.mvtp"), true, "LUT");
  EXPECT_STREQ(static_cast<const char*>(t.entry.passes), "MORVEK.LUT.Adaptive");
  ASSERT_EQ(t.entry.textures.GetCount(), 1u);
  const auto* lut = t.entry.textures.Find("LUT");
  ASSERT_NE(lut, nullptr);
  EXPECT_EQ(lut->unit, 1u);
  EXPECT_EQ(lut->target, 0u);
  EXPECT_STREQ(static_cast<const char*>(lut->source), "");
}

}  // namespace

namespace {

// The linearising pair: the same pass, the backward one with the inverse gamma.
TEST(BaseTemplates, LinearizeAndItsBackwardPartner) {
  // Both files name the same pass, and the difference lies in the script: a layer Gamma of 2.2
  // stays 2.2 with the first file and becomes 1 / 2.2, about 0.4545, with the second. At the
  // default of 1 the two agree.
  const struct {
    const char* file;
    double gamma;
  } cases[] = {{"Linearize.mvtp", 2.2}, {"HighlightRecovery.mvtp", 1 / 2.2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    SParsed t;
    Parse(t, ReadBase(c.file));
    EXPECT_STREQ(static_cast<const char*>(t.entry.passes), "Linearize");
    EXPECT_EQ(template_test::Text(t.params, "Gamma"), "1");
    Tinctor::CMvShaderParamStorage layer;
    layer.SetParameter("Gamma", 2.2, CMvString("1.0"));
    CMvScriptParser script(t.entry.script);
    RunWithLayer(t, layer, script);
    // The inverse may be rounded differently in the script, so a difference of a few units in the
    // last place is allowed.
    EXPECT_DOUBLE_EQ(script.GetVariable("Gamma.x", -1), c.gamma);
  }
}

}  // namespace

namespace {

// What a pass reads of its unit's table: row coordinate y, component, and the
// curve that neutral parameters must bake there.
enum class ECurve { kOne, kZero, kHalf, kLinear, kLinear22 };
// y picks the row as trunc(y * rows), so 0.75 is row 3 of 4, row 1 of 2 and row 0 of 1. The
// component is the offset 0 to 3 within an entry.
struct SRead {
  u32 unit;
  double y;
  int component;
  ECurve curve;
};

// What one template must declare, compute and bake. The values and curves are those of untouched
// parameters, so a template whose defaults change the picture fails against them.
struct SColourPanelCase {
  const char* file;
  const char* passes;
  std::vector<const char*> declared;  // parameters the layer carries
  std::vector<const char*> variables; // script variables the binding and passes read
  std::vector<SRead> reads;
  std::vector<std::pair<const char*, double>> published;  // neutral values after the bake
  std::vector<const char*> curves;  // curve texts the neutrality of a curve shader reads
};

// Gives the neutral curve's value at x. kLinear22 is x to the power 2.2, so 0.5 gives about 0.218.
double Expected(ECurve c, double x) {
  switch (c) {
    case ECurve::kOne: return 1.0;
    case ECurve::kZero: return 0.0;
    case ECurve::kHalf: return 0.5;
    case ECurve::kLinear: return x;
    case ECurve::kLinear22: return std::pow(x, 2.2);
  }
  return 0.0;
}

// The list is built on the first call and shared by the tests that walk it; the reference stays
// valid after the call because the vector is static.
const std::vector<SColourPanelCase>& ColourPanelCases() {
  static const std::vector<SColourPanelCase> cases = {
      {"BasicCorrection.mvtp", "MnColor.BasicCorrection",
       {"HDR", "Slope", "Power", "Contrast", "Highlights", "Shadows", "Blacks", "Whites", "Saturation",
        "Specular", "tempTint.X", "tempTint.Z", "lumaCoeff.Y"},
       {"tempTint.w", "Saturation.x", "lumaCoeff.z", "ExposureMin.z", "ExposureMax.w", "prePostScale.y",
        "HDRExp.x", "Specular.x", "HDR.x"},
       {{2, 0.25, 0, ECurve::kOne}, {2, 0.25, 1, ECurve::kZero}, {2, 0.25, 2, ECurve::kOne},
        {2, 0.25, 3, ECurve::kZero}, {2, 0.75, 0, ECurve::kOne}},
       {{"ExposureMin.x", 1}, {"ExposureMin.y", 0}, {"ExposureMax.y", 0}, {"ExposureMax.w", 0}, {"HDRExp.x", 1},
        {"tempTint.w", 1}},
       {}},
      {"BasicCorrection2.mvtp", "MnColor.BasicCorrection2",
       {"HDR", "Slope", "Power", "Contrast", "Highlights", "Shadows", "Blacks", "Whites", "Saturation",
        "Specular", "tempTint.Y", "lumaCoeff.X"},
       {"tempTint.w", "Saturation.x", "lumaCoeff.z", "ExposureMax.x", "prePostScale.x", "HDRExp.x", "Specular.x"},
       {{2, 0.5, 0, ECurve::kLinear22}, {2, 0.5, 1, ECurve::kLinear22}, {2, 0.5, 2, ECurve::kOne}},
       {{"ExposureMax.x", 1}},
       {}},
      {"LookAdjustments.mvtp", "MnColor.LookAdjustments",
       {"ShadowTint.X", "HighlightTint.Z", "Fade", "Vibrance", "Saturation", "lumaCoeff.Z"},
       {"ShadowTint.y", "HighlightTint.x", "Fade.x", "Vibrance.x", "Saturation.x", "lumaCoeff.y"},
       {{2, 0.75, 0, ECurve::kOne}, {2, 0.75, 1, ECurve::kZero}, {2, 0.75, 2, ECurve::kOne},
        {2, 0.25, 0, ECurve::kLinear22}, {2, 0.25, 1, ECurve::kLinear22}, {2, 0.25, 2, ECurve::kLinear22}},
       {},
       {}},
      {"ToneCurves.mvtp", "MnColor.ToneCurves",
       {"HDR", "ToneCurvesLumaMin", "ToneCurvesRedMax", "ToneCurvesGreenMin", "ToneCurvesBlueMax"},
       {"HDR.x", "prePostScale.x", "prePostScale.y"},
       {{2, 0.5, 0, ECurve::kLinear22}, {2, 0.5, 1, ECurve::kLinear22}, {2, 0.5, 2, ECurve::kLinear22},
        {2, 0.5, 3, ECurve::kLinear22}},
       {{"prePostScale.x", 1}},
       {}},
      {"HueSatCurve.mvtp", "HueSatCurve",
       {"HueSatCurveMin", "HueSatCurveMax", "luminance.X"},
       {"luminance.z", "rangeScaleOffset.x", "rangeScaleOffset.y"},
       {{2, 0.0625, 0, ECurve::kHalf}},
       {{"rangeScaleOffset.x", 2}, {"rangeScaleOffset.y", 0}},
       {}},
      {"Wheels.mvtp", "MnColor.Wheels",
       {"HDR", "Shadows.X", "Midtones.Y", "Highlights.Z", "Specular.X"},
       {"HDR.x", "WheelsMinGain.z", "WheelsMinOffset.y", "WheelsMaxGain.x", "WheelsMaxOffset.z", "prePostScale.y",
        "Specular.z", "specOffset.x"},
       {{2, 0.5, 0, ECurve::kLinear22}, {2, 0.5, 1, ECurve::kLinear22}, {2, 0.5, 2, ECurve::kLinear22}},
       {{"WheelsMinGain.y", 1}, {"WheelsMinOffset.x", 0}, {"WheelsMaxGain.z", 1}, {"WheelsMaxOffset.z", 0}},
       {}},
      {"SecondaryLayer.mvtp", "MnColor.SecondaryLayer",
       {"Denoise", "HDR", "Blur", "ShowKey", "Shadows.X", "Midtones.Y", "Highlights.Z", "Specular.Z", "tempTint.X",
        "Contrast", "Saturation", "Sharpness", "invert", "keyCentre.X", "keyRange.Y", "keySoftness.Z",
        "keyEnable.X", "lumaCoeff.Y"},
       {"invert.w", "maxDiff5.y", "strength.z", "Denoise.x", "HDR.x", "Blur.x", "ShowKey.x", "WheelsMinGain.x",
        "WheelsMinOffset.z", "WheelsMaxGain.y", "WheelsMaxOffset.x", "prePostScale.x", "Specular.y", "specOffset.z",
        "tempTint.w", "contrastMinMax.y", "Saturation.x", "lumaCoeff.x", "Sharpness.x"},
       {{2, 0.125, 0, ECurve::kOne}, {2, 0.125, 1, ECurve::kOne}, {2, 0.125, 2, ECurve::kOne},
        {2, 0.75, 0, ECurve::kOne}, {3, 0.25, 0, ECurve::kLinear22}, {3, 0.25, 1, ECurve::kLinear22},
        {3, 0.25, 2, ECurve::kLinear22}, {3, 0.25, 3, ECurve::kOne}},
       {{"contrastMinMax.x", 1}, {"contrastMinMax.y", 1}, {"WheelsMaxOffset.y", 0}, {"invert.z", 0},
        {"maxDiff5.x", 0}},
       {}},
      {"RGBCurves.mvtp", "PrimaryRGBCurves",
       {"PrimaryRGBCurvesLuminanceMin", "PrimaryRGBCurvesRedMax", "PrimaryRGBCurvesGreenMin",
        "PrimaryRGBCurvesBlueMax", "luminance.Y"},
       {"luminance.x"},
       {{2, 0.0625, 0, ECurve::kLinear}, {2, 0.0625, 1, ECurve::kLinear}, {2, 0.0625, 2, ECurve::kLinear},
        {2, 0.0625, 3, ECurve::kLinear}},
       {},
       {}},
  };
  return cases;
}

// The instance's unit-k table: the first in index order with that unit.
const CMvShaderLookupTable* UnitTable(const SParsed& t, u32 unit) {
  // The result is null when no table uses the unit, and callers assert on it before they clone the
  // table.
  for (u32 i = 0; i < t.entry.lookupTables.GetCount(); ++i) {
    const CMvShaderLookupTable* table = t.entry.lookupTables.GetAt(i);
    if (table->GetTextureUnit() == unit) return table;
  }
  return nullptr;
}

// The match is by address, so proto must point into this same t. A clone made from it would not be
// found and would give an empty name.
std::string TableName(const SParsed& t, const CMvShaderLookupTable* proto) {
  for (u32 i = 0; i < t.entry.lookupTables.GetCount(); ++i)
    if (t.entry.lookupTables.GetAt(i) == proto)
      return std::string(static_cast<const char*>(*t.entry.lookupTables.KeyAt(i)));
  return {};
}

// Parsed, its script run over a layer holding the template's own defaults and
// its tables baked as a render would: the binding reads neutral curves.
TEST(BaseTemplates, ColourPanelLayersBindWhatTheirPassesRead) {
  // The order matters: parse, run the script, bake, then check. The tables take their inputs from
  // the script's variables, and the bake publishes values back into the script, so the published
  // checks have to come after Update.
  for (const auto& c : ColourPanelCases()) {
    SCOPED_TRACE(c.file);
    SParsed t;
    Parse(t, ReadBase(c.file), true, c.file);
    EXPECT_STREQ(static_cast<const char*>(t.entry.passes), c.passes);
    for (const char* name : c.declared) EXPECT_NE(t.params.FindParameter(name), nullptr) << name;
    // A template may come without a script, but a script text that is there must compile.
    if (!t.scriptText.IsEmpty()) {
      EXPECT_TRUE(t.entry.script.IsLoaded()) << "the script does not compile";
    }

    CMvScriptParser script(t.entry.script);
    // The parsed parameters themselves serve as the layer, so each one stands at the value the
    // template declares.
    RunWithLayer(t, t.params, script);
    std::map<u32, CMvShaderLookupTable*> baked;
    // This vector owns the tables, and baked holds plain pointers to them. The pointers stay valid
    // while the vector grows, because only the unique_ptrs move.
    std::vector<std::unique_ptr<CMvShaderLookupTable>> tables;
    for (const SRead& r : c.reads) {
      // Several reads can share a unit; its table is baked on the first of them.
      if (baked.count(r.unit)) continue;
      const CMvShaderLookupTable* proto = UnitTable(t, r.unit);
      ASSERT_NE(proto, nullptr) << "no table on unit " << r.unit;
      tables.push_back(std::make_unique<CMvShaderLookupTable>(proto));
      ASSERT_TRUE(tables.back()->Update(&script, &t.params, TableName(t, proto).c_str()));
      baked[r.unit] = tables.back().get();
    }
    // NAN is the fallback for an unknown name, so a missing variable fails here just as one
    // computed to NaN does. The EXPECT_NEAR below fails on it too, since NaN is near nothing.
    for (const char* name : c.variables) EXPECT_FALSE(std::isnan(script.GetVariable(name, NAN))) << name;
    for (const auto& [name, value] : c.published) EXPECT_NEAR(script.GetVariable(name, NAN), value, 1e-6) << name;

    for (const SRead& r : c.reads) {
      const CMvShaderLookupTable* table = baked[r.unit];
      const u32 rows = table->GetRowCount();
      // A power-of-two upload keeps trunc(y x rows) on the baked row.
      ASSERT_TRUE(rows == 1 || rows == 2 || rows == 4) << rows;
      // For example, y = 0.25 gives row 0 of 2 and row 1 of 4.
      const u32 row = u32(r.y * rows);
      for (u32 i = 1; i < 1024; ++i) {
        // The factor is 1 / 1023, so entry 1023 lands at x = 1. The walk begins at entry 1 and
        // leaves entry 0 unchecked.
        const double x = i * 0.0009775171065493646;
        // For example, row 1, component 2, entry 10 is float 4096 + 2 + 40 = 4138.
        const float got = table->GetRows()[row * 4096 + u32(r.component) + 4 * i];
        ASSERT_NEAR(got, Expected(r.curve, x), 2e-6) << "unit " << r.unit << " y " << r.y << " component "
                                                       << r.component << " entry " << i;
      }
    }
  }
}

// A layer as the default grading makes it, completed by its template, is
// neutral: every declared parameter has a default and sits on it, and the
// curve shaders declare no curve text (a missing curve is neutral).
TEST(BaseTemplates, ColourPanelDefaultsAreNeutral) {
  for (const auto& c : ColourPanelCases()) {
    SCOPED_TRACE(c.file);
    SParsed t;
    Parse(t, ReadBase(c.file), true, c.file);
    // With no parameters the loop below would pass without checking anything.
    ASSERT_GT(t.params.GetParameterCount(), 0u);
    for (u32 i = 0; i < t.params.GetParameterCount(); ++i) {
      const CMvValue* v = t.params.GetParameterAt(i);
      const std::string name = static_cast<const char*>(v->Name);
      const std::string def = static_cast<const char*>(v->Default);
      ASSERT_FALSE(def.empty()) << name << ": an empty default is never neutral";
      if (def[0] == 'N') continue;
      // Texts are compared, not numbers, so a default of "1.0" beside a value of "1" would fail.
      EXPECT_EQ(std::string(static_cast<const char*>(v->GetText())), def) << name;
    }
    for (const char* curve : c.curves) EXPECT_EQ(t.params.FindParameter(curve), nullptr) << curve;
  }
}

}  // namespace

namespace {

// The other side of neutral: moving one user parameter changes the curve its
// pass reads, so no template bakes a fixed identity.
TEST(BaseTemplates, ColourPanelParametersReachTheirCurves) {
  // Each case moves one parameter and names a read that must respond to it. The curve given is the
  // neutral one to depart from, not the expected result.
  const struct {
    const char* file;
    const char* parameter;
    const char* text;
    SRead read;
  } cases[] = {
      {"BasicCorrection.mvtp", "Slope", "1.5", {2, 0.25, 0, ECurve::kOne}},
      {"BasicCorrection.mvtp", "Highlights", "-1", {2, 0.25, 2, ECurve::kOne}},
      {"BasicCorrection.mvtp", "Saturation", "1.5", {2, 0.75, 0, ECurve::kOne}},
      {"BasicCorrection2.mvtp", "Contrast", "0.5", {2, 0.5, 1, ECurve::kLinear22}},
      {"BasicCorrection2.mvtp", "Power", "0.8", {2, 0.5, 0, ECurve::kLinear22}},
      {"LookAdjustments.mvtp", "Fade", "0.5", {2, 0.75, 1, ECurve::kZero}},
      {"LookAdjustments.mvtp", "ShadowTint.Y", "1.3", {2, 0.25, 1, ECurve::kLinear22}},
      {"ToneCurves.mvtp", "ToneCurvesLuma", "0@0;0.7@0.5;1@1", {2, 0.5, 3, ECurve::kLinear22}},
      {"HueSatCurve.mvtp", "HueSatCurve", "0.5@0;1.5@0.3;0.8@0.6;1@1", {2, 0.0625, 0, ECurve::kHalf}},
      {"Wheels.mvtp", "Midtones.Z", "1.2", {2, 0.5, 2, ECurve::kLinear22}},
      {"SecondaryLayer.mvtp", "keyRange.X", "30", {2, 0.125, 0, ECurve::kOne}},
      {"SecondaryLayer.mvtp", "Contrast", "0.7", {3, 0.25, 3, ECurve::kOne}},
      {"RGBCurves.mvtp", "PrimaryRGBCurvesRed", "0@0;0.3@0.5;1@1", {2, 0.0625, 0, ECurve::kLinear}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.parameter);
    SParsed t;
    Parse(t, ReadBase(c.file), true, c.file);
    Tinctor::CMvShaderParamStorage layer;
    // Copying the parsed parameters keeps the rest of the layer at its defaults, so a curve that
    // moves has the one changed parameter as its cause.
    for (u32 i = 0; i < t.params.GetParameterCount(); ++i) {
      const CMvValue* v = t.params.GetParameterAt(i);
      layer.SetParameter(v->Name, v->GetText(), v->Default);
    }
    // This comes after the copy, which would otherwise put the default back.
    layer.SetParameter(c.parameter, CMvString(c.text), CMvString(""));
    CMvScriptParser script(t.entry.script);
    RunWithLayer(t, layer, script);
    const CMvShaderLookupTable* proto = UnitTable(t, c.read.unit);
    ASSERT_NE(proto, nullptr);
    CMvShaderLookupTable table(proto);
    ASSERT_TRUE(table.Update(&script, &layer, TableName(t, proto).c_str()));
    const u32 row = u32(c.read.y * table.GetRowCount());
    // Holds the largest distance from the neutral curve over entries 1 to 1023, so a change
    // confined to part of the curve is enough.
    double moved = 0;
    for (u32 i = 1; i < 1024; ++i) {
      const float got = table.GetRows()[row * 4096 + u32(c.read.component) + 4 * i];
      moved = std::max(moved, std::fabs(got - Expected(c.read.curve, i * 0.0009775171065493646)));
    }
    // The limit is 500 times the 2e-6 that the neutral test tolerates, so rounding cannot pass for
    // a change.
    EXPECT_GT(moved, 1e-3);
  }
}

}  // namespace
