// The project's own templates, read from where the build stages them: the
// CDL layer against OpenColorIO's reading of a .cc file, the primary's zone
// table, the LUT layer's texture list.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "template_support.h"

using template_test::Parse;
using template_test::SParsed;

namespace {

std::string ReadBase(const char* file) {
  std::ifstream in(std::string(TEMPLATES_BASE) + "/" + file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// 10.103's step 9 on a copy of the template's script: the layer's values, then a run.
void RunWithLayer(const SParsed& t, const Tinctor::CMvShaderParamStorage& layer, CMvScriptParser& script) {
  for (u32 i = 0; i < layer.GetParameterCount(); ++i) {
    const CMvValue* v = layer.GetParameterAt(i);
    if (!t.entry.textures.Find(v->Name)) script.SetVariable(v->Name, v->GetDouble(0.0));
  }
  // A template without a script runs nothing.
  if (script.IsLoaded()) {
    ASSERT_TRUE(script.Run(nullptr));
  }
}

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
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    for (double v; words >> v;) ocio[name].push_back(v);
  }
  ASSERT_EQ(ocio["slope"].size(), 3u);
  ASSERT_EQ(ocio["saturation"].size(), 1u);

  SParsed t;
  Parse(t, ReadBase("ASC-Combined.mvtp"), true, "ASC-Combined");
  EXPECT_STREQ(static_cast<const char*>(t.entry.passes), "ASC-Combined");
  ASSERT_TRUE(t.entry.script.IsLoaded());
  EXPECT_EQ(t.params.GetParameterCount(), 10u);

  // The layer as the CDL import names it.
  Tinctor::CMvShaderParamStorage layer;
  const char* axes[3] = {"x", "y", "z"};
  for (const char* group : {"slope", "offset", "power"})
    for (int k = 0; k < 3; ++k)
      layer.SetParameter((std::string(group) + "." + axes[k]).c_str(), ocio[group][size_t(k)],
                         CMvString(std::strcmp(group, "offset") ? "1" : "0"));
  layer.SetParameter("saturation", ocio["saturation"][0], CMvString("1"));
  CMvScriptParser script(t.entry.script);
  RunWithLayer(t, layer, script);
  for (const char* group : {"slope", "offset", "power"})
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(script.GetVariable((std::string(group) + "." + axes[k]).c_str(), -99), ocio[group][size_t(k)])
          << group << axes[k];
  for (const char* c : {"saturation.x", "saturation.y", "saturation.z"})
    EXPECT_EQ(script.GetVariable(c, -99), ocio["saturation"][0]) << c;
  EXPECT_EQ(script.GetVariable("saturation.w", -99), 1.0);
}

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
  EXPECT_EQ(t.params.GetParameterCount(), 12u * 3 + 2);
  EXPECT_EQ(template_test::Text(t.params, "gainHigh.Y"), "1");
  EXPECT_EQ(template_test::Text(t.params, "offsetMid.Z"), "0");
  EXPECT_EQ(template_test::Text(t.params, "luminance.Y"), "0.715200006961823");  // read as a float
  EXPECT_STREQ(static_cast<const char*>(t.params.FindParameter("zoneLow")->Default), "N0.25");

  const CMvShaderLookupTable* proto = t.entry.lookupTables.Find("primaryzones");
  ASSERT_NE(proto, nullptr);
  EXPECT_EQ(proto->GetTextureUnit(), 2u);
  ASSERT_EQ(proto->GetFunctionCount(), 1u);
  CMvShaderLookupTable table(proto);
  CMvScriptParser script(t.entry.script);
  Tinctor::CMvShaderParamStorage layer;
  RunWithLayer(t, layer, script);
  ASSERT_TRUE(table.Update(&script, &layer, "PrimaryZones"));
  EXPECT_EQ(table.GetAllocatedRows(), 1u);

  CMvShaderLookupTable direct(2u);
  direct.AddFunction(1, "0r,0g,0b", "lo,hi");
  CMvScriptParser values;
  lookup_test::Declare(values, "lo", {0.25});
  lookup_test::Declare(values, "hi", {0.75});
  ASSERT_TRUE(direct.Update(&values, nullptr, "x"));
  EXPECT_EQ(std::memcmp(table.GetRows(), direct.GetRows(), 4096 * sizeof(float)), 0);
  const float* e = table.GetRows();
  EXPECT_EQ(e[0], 1.0f);
  EXPECT_EQ(e[4094], 1.0f);
}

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
    EXPECT_DOUBLE_EQ(script.GetVariable("Gamma.x", -1), c.gamma);
  }
}

}  // namespace
