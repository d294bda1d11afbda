// The template language: every element and its edge cases, closing tags,
// script blocks plain and enciphered (hex and "X" forms), conditional pass
// lists, the calibration template and the engine's instance fixtures.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "template_support.h"
#include "tinctor/settings/MvGlobalSettings.h"

using template_test::Parse;
using template_test::SParsed;
using template_test::Text;

namespace {

// Two texts are kept because they can differ: a noop slider with default 0.5 has the text "0.5"
// but the default "N0.5", and a tab has a text of "0" or "1" with an empty default.
struct SDeclared {
  const char* name;
  const char* text;
  const char* defaultText;  // null: not checked
};

// The size of `declared` is compared with the parser's parameter count, so an empty list asserts
// that the element declares nothing, and an unexpected extra parameter fails the case even though
// the table never names it.
struct SElementCase {
  const char* why;
  const char* text;
  std::vector<SDeclared> declared;  // exactly these parameters
};

// Gives null for a name that was not declared. Callers that use the result without a check rely on
// the parameter having been declared or set earlier in the same test.
const CMvValue* Find(const SParsed& p, const char* name) { return p.params.FindParameter(name); }

// Each row is parsed into fresh storage, so rows cannot affect one another and may reuse names
// such as `s` and `c`. A new row has to list every parameter its template yields, not just the
// interesting one, or the count check fails.
TEST(TemplateElements, Declarations) {
  // Names and components combine by rule. A plain colour name gets .X, .Y and .Z; one suffix is
  // replaced, so lift.x gives lift.X to lift.Z; a second dot refuses the element. In a vector each
  // of the three names takes one component, and a name with its own suffix keeps it: "a, b.y, c"
  // gives a.X, b.y and c.X. Components left out become 1 for colour wheels and pickers but 0 for
  // range wheels. An extern splits into .r, .g, .b, .a when its default has commas, except when
  // its name already has a dot: m.q with "1,2" is the single value 1.
  const SElementCase cases[] = {
      {"slider", "<slider name=s default=0.5>", {{"s", "0.5", "0.5"}}},
      {"slider without default", "<slider name=s>", {{"s", "1", "1"}}},
      {"slider default that does not parse", "<hwslider name=s default=abc>", {{"s", "1", "1"}}},
      {"noop slider", "<slider name=s default=0.5 noop=1>", {{"s", "0.5", "N0.5"}}},
      {"first declaration wins", "<slider name=s default=2><editbox name=s default=3>", {{"s", "2", "2"}}},
      {"element names ignore case", "<SlIdEr NAME=s DEFAULT=2>", {{"s", "2", "2"}}},
      {"hwvalue", "<hwvalue name=h default=-0.125>", {{"h", "-0.125", "-0.125"}}},
      {"dropdown", "<dropdown name=d default=3>", {{"d", "3", "3"}}},
      {"mask dropdowns declare nothing", "<dropdown name=__alphamask><dropdown name=__VectorMask>", {}},
      {"checkbox true", "<checkbox name=c default=true>", {{"c", "1", "1"}}},
      {"checkbox number", "<checkbox name=c default=0.5>", {{"c", "0.5", "0.5"}}},
      {"checkbox neither", "<checkbox name=c default=maybe>", {{"c", "0", "0"}}},
      {"colour wheel with a suffix, two components", "<colorwheel name=lift.x default=\"0.5, 0.25\">",
       {{"lift.X", "0.5", nullptr}, {"lift.Y", "0.25", nullptr}, {"lift.Z", "1", nullptr}}},
      {"colour picker default", "<colorpicker name=g>",
       {{"g.X", "1", nullptr}, {"g.Y", "1", nullptr}, {"g.Z", "1", nullptr}}},
      {"colour name with a dot left", "<hwcolor name=a.b.c default=\"1,2,3\">", {}},
      {"colour selector, noop", "<colorselector name=k default=\"0.5,0.5,2\" noop=1>",
       {{"k.X", "0.5", "N0.5"}, {"k.Y", "0.5", "N0.5"}, {"k.Z", "2", "N2"}}},
      {"printer lights", "<printerlights name=p default=\"5,5,5\">",
       {{"p.X", "0", nullptr}, {"p.Y", "0", nullptr}, {"p.Z", "0", nullptr}}},
      {"vector of three names", "<hwvector name=\"a, b.y, c\" default=\"0.125, 0.25, 0.375\">",
       {{"a.X", "0.125", nullptr}, {"b.y", "0.25", nullptr}, {"c.X", "0.375", nullptr}}},
      {"colour components are read as floats", "<colorpicker name=f default=\"0.1, 0.2126, 2\">",
       {{"f.X", "0.100000001490116", nullptr}, {"f.Y", "0.212599992752075", nullptr}, {"f.Z", "2", nullptr}}},
      {"vector with one comma", "<hwvector name=\"a, b\">", {}},
      {"curve editor, never noop", "<curveeditor name=c min=-1 max=2 noop=1>",
       {{"cMin", "-1", "-1"}, {"cMax", "2", "2"}}},
      {"curve editor defaults", "<curveeditor name=c.x>", {{"cMin", "0", "0"}, {"cMax", "1", "1"}}},
      {"extern of four", "<extern name=e default=\"0.1, 0.2, 0.3, 0.4\">",
       {{"e.r", "0.1", nullptr}, {"e.g", "0.2", nullptr}, {"e.b", "0.3", nullptr}, {"e.a", "0.4", nullptr}}},
      {"extern of two", "<extern name=e default=\"0.1,0.2\">",
       {{"e.r", "0.1", nullptr}, {"e.g", "0.2", nullptr}, {"e.b", "1", nullptr}}},
      {"extern single", "<extern name=e default=5>", {{"e", "5", "5"}}},
      {"extern with a dotted name is one value", "<extern name=m.q default=\"1,2\">", {{"m.q", "1", "1"}}},
      {"range control",
       "<rangecontrol name=hue.x enable=en range=rg tolerance=tol invert=inv defaultinvert=yes>",
       {{"en.X", "1", nullptr}, {"en.Y", "1", nullptr}, {"en.Z", "1", nullptr},
        {"hue.X", "180", nullptr}, {"hue.Y", "0.5", nullptr}, {"hue.Z", "0.5", nullptr},
        {"rg.X", "0", nullptr}, {"rg.Y", "0", nullptr}, {"rg.Z", "0", nullptr},
        {"tol.X", "0", nullptr}, {"tol.Y", "0", nullptr}, {"tol.Z", "0", nullptr}, {"inv", "1", nullptr}}},
      {"range wheel, missing components are 0",
       "<rangewheel name=w range=r tolerance=t default=\"0.5\" defaultrange=\"1,2,3\">",
       {{"w.X", "0.5", nullptr}, {"w.Y", "0", nullptr}, {"w.Z", "0", nullptr},
        {"r.X", "1", nullptr}, {"r.Y", "2", nullptr}, {"r.Z", "3", nullptr},
        {"t.X", "0", nullptr}, {"t.Y", "0", nullptr}, {"t.Z", "0", nullptr}}},
      {"range wheel without tolerance declares nothing", "<rangewheel name=w range=r>", {}},
      {"range control without enable declares nothing", "<rangecontrol name=w range=r tolerance=t>", {}},
      {"range with a dotted range name", "<rangewheel name=w range=a.b.c tolerance=t>", {}},
      {"tab bar", "<tabbar tabs=\"A,B,C\" default=b>", {{"Tab1", "0", ""}, {"Tab2", "1", ""}, {"Tab3", "0", ""}}},
      {"tab bar with variables", "<tabbar tabs=\"A,B\" variables=\"ta\">", {{"ta", "1", ""}, {"Tab2", "0", ""}}},
      {"buttons and gangs declare nothing", "<button name=b default=1><gang name=g default=1>", {}},
      {"unknown elements declare nothing", "<knob name=k default=1><sliders name=s default=1>", {}},
      {"closing tags declare nothing", "<slider name=s default=2></slider></colorpicker></tabbar>",
       {{"s", "2", "2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    SParsed p;
    Parse(p, c.text);
    // A wrong count does not stop the case, so the loop below still reports which of the expected
    // names is missing or has the wrong text.
    EXPECT_EQ(p.params.GetParameterCount(), c.declared.size());
    for (const SDeclared& d : c.declared) {
      // The null check has to be an ASSERT because the value is dereferenced right after it. A
      // failure leaves the whole test function, so the rows after it are not run either.
      const CMvValue* v = Find(p, d.name);
      ASSERT_NE(v, nullptr) << d.name;
      EXPECT_STREQ(static_cast<const char*>(v->GetText()), d.text) << d.name;
      if (d.defaultText) {
        EXPECT_STREQ(static_cast<const char*>(v->Default), d.defaultText) << d.name;
      }
    }
  }
}

// Default texts are the engine's 15-decimal number form, zeros trimmed.
TEST(TemplateElements, DefaultTextsAreTheNumberForm) {
  // The small magnitudes sit around the last of the fifteen decimals: 1e-16 and 4.9e-16 are below
  // half a unit of it, 5e-16 is about half and 1e-15 is one whole unit. The others cover negative
  // zero, repeating fractions and numbers far too large to have decimals.
  const double values[] = {0,     -0.0,   1,         -1,    0.5,    1e-16, 5e-16,  -5e-16, 123456789.125,
                           1e15,  1e300,  -2.5e-7,   0.1,   1.0 / 3, 2.0 / 3, 99.99999999999999, 0.000000000000001,
                           1e-15, 4.9e-16, -1234.5678};
  std::string text;
  for (size_t i = 0; i < std::size(values); ++i) {
    // Seventeen significant digits let a double survive the trip through text, so the parser
    // starts from the same value that the expectation formats. The longest element, with sign and
    // exponent, is about fifty characters and fits the buffer.
    char item[96];
    std::snprintf(item, sizeof item, "<editbox name=v%zu default=%.17g>", i, values[i]);
    text += item;
  }
  // All twenty elements go through one parse. The index in the name, v0 to v19, keeps them apart;
  // with a shared name the first declaration would win and hide the rest.
  SParsed p;
  Parse(p, text);
  for (size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ(Text(p.params, ("v" + std::to_string(i)).c_str()),
              static_cast<const char*>(CMvString::FromDouble(values[i], 15, false, true)))
        << values[i];
}

// Colour components are read as " %f , %f , %f " reads them.
TEST(TemplateElements, ColourComponentsAsScanfReadsThem) {
  // Reading stops at the first mismatch and later components keep their start value. "7,,8" gives
  // 7, 1, 1 because the second number is missing, "1 2 3" gives 1, 1, 1 because a comma is
  // required after the first number, and "a,1,2" reads nothing at all. The hexadecimal 0x1p-2 is
  // 0.25.
  const char* texts[] = {"1e-3,2,3", " 4 ,5", "7,,8", "a,1,2", "1 2 3", "  0.5\t,\n0.25 , x", "-0.1,+2.5,0x1p-2",
                         ",1,2", "3", "0.30000001192092896,1e40,2"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    // The start values of 1 are part of the expectation: they are what a colour picker gives for
    // components that its default does not supply.
    float c[3] = {1.0f, 1.0f, 1.0f};
    // The number of converted items is not looked at, since partial reads are what several of
    // these texts are for.
    std::sscanf(text, " %f , %f , %f ", &c[0], &c[1], &c[2]);
    SParsed p;
    // The quotes are needed because some of the texts contain spaces, tabs and a line break.
    Parse(p, std::string("<colorpicker name=k default=\"") + text + "\">");
    const char* axes[3] = {"k.X", "k.Y", "k.Z"};
    // The expected value is widened from float to double before it is formatted, so the rounding
    // of the float shows in the text: 0.1 becomes 0.100000001490116.
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(Text(p.params, axes[k]), static_cast<const char*>(CMvString::FromDouble(c[k], 15, false, true)))
          << axes[k];
  }
}

// Parsing into storage that already holds values keeps the text of `s` at 7 but replaces its
// default, 7, with the template's N0.5. For the tabs, a selection already present outranks
// default=A, so Tab1 is declared as 0.
TEST(TemplateElements, ExistingValuesStay) {
  SParsed p;
  p.params.SetParameter("s", CMvString("7"), CMvString("7"));
  // Two tabs are selected on purpose, a state the tab bar has to reduce to one.
  p.params.SetParameter("Tab2", CMvString("1"), CMvString(""));
  p.params.SetParameter("Tab3", CMvString("1"), CMvString(""));
  Parse(p, "<slider name=s default=0.5 noop=1><tabbar tabs=\"A,B,C\" default=A>");
  EXPECT_EQ(Text(p.params, "s"), "7");
  EXPECT_STREQ(static_cast<const char*>(Find(p, "s")->Default), "N0.5");
  EXPECT_FALSE(Find(p, "s")->IsDefaultDouble);
  // The first selected tab stays; later ones are cleared.
  EXPECT_EQ(Text(p.params, "Tab1"), "0");
  EXPECT_DOUBLE_EQ(Find(p, "Tab2")->GetDouble(-1), 1.0);
  EXPECT_DOUBLE_EQ(Find(p, "Tab3")->GetDouble(-1), 0.0);
}

// The first declaration wins for small and large templates alike (the list of
// defaults changes its search past a few dozen names), names compared without
// case, and a parser that is reused starts each template afresh.
TEST(TemplateElements, FirstDeclarationWinsAtAnySize) {
  // The sizes 63, 64 and 65 step across a boundary one name at a time, while 3 and 300 lie well to
  // either side of it.
  for (int count : {3, 63, 64, 65, 300}) {
    SCOPED_TRACE(count);
    std::string text;
    for (int i = 0; i < count; ++i) text += "<slider name=s" + std::to_string(i) + " default=" + std::to_string(i) + ">";
    // Every name is declared a second time in upper case, in reverse order and by another element.
    // If a later declaration won, its -5 would show up as the default.
    for (int i = count - 1; i >= 0; --i) text += "<editbox name=S" + std::to_string(i) + " default=-5>";
    // The parser lives across both rounds while the parameter storage is new in each, so anything
    // left over from round 0 could come only from the parser.
    CMvSimpleTemplateParser parser;
    // Round 1 puts one more slider in front, which moves every other declaration by one position.
    // An index kept from round 0 would then give a neighbour's default.
    for (int round = 0; round < 2; ++round) {
      Tinctor::CMvShaderParamStorage params;
      // An existing parameter takes the default of the first declaration.
      params.SetParameter("S0", CMvString("9"), CMvString(""));
      parser.ParseTemplate((round ? "<slider name=extra default=4>" + text : text).c_str(), &params, nullptr,
                           nullptr, nullptr, nullptr, nullptr);
      // S0 was set before the parse and s0 is declared by it, yet they count as one parameter.
      // With three names the totals are 3 in round 0 and 4 in round 1.
      ASSERT_EQ(params.GetParameterCount(), u32(count + round));
      for (int i = 0; i < count; ++i) {
        const std::string name = "s" + std::to_string(i);
        const CMvValue* v = params.FindParameter(name.c_str());
        ASSERT_NE(v, nullptr) << name;
        EXPECT_STREQ(static_cast<const char*>(v->Default), std::to_string(i).c_str()) << name;
        // Name 0 is left out here because its text is the 9 set beforehand; its default is still
        // checked above and must be 0.
        if (i) {
          EXPECT_EQ(Text(params, name.c_str()), std::to_string(i)) << name;
        }
      }
      EXPECT_EQ(Text(params, "s0"), "9");
    }
  }
}

// The `passes` attribute replaces the list built from `name` and `secondpass`, which are otherwise
// joined with a semicolon: grade and fixup give "grade;fixup", but with passes="a,b" the result is
// just "a,b". A pixel size that is not a number counts as 0.
TEST(TemplateShader, PassesAndPixelSize) {
  const struct {
    const char* text;
    const char* passes;
    double minPixelSize;
  } cases[] = {
      {"<shader name=grade secondpass=fixup>", "grade;fixup", 0},
      {"<shader name=grade>", "grade", 0},
      {"<shader name=grade passes=\"a,b\" secondpass=fixup MinPixelSize=2.5>", "a,b", 2.5},
      {"<shader name=g minpixelsize=x>", "g", 0},
      {"<slider name=s>", "T", 0},  // no shader element: the entry keeps its name
      {"<shader name=g passes=p1></SHADER></SLIDER>", "p1", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SParsed p;
    Parse(p, c.text);
    EXPECT_STREQ(static_cast<const char*>(p.entry.passes), c.passes);
    EXPECT_EQ(p.entry.minPixelSize, c.minPixelSize);
  }
  // A closing tag alone declares no parameter of an empty name.
  SParsed p;
  Parse(p, "</SLIDER></colorpicker></EXTERN>");
  EXPECT_EQ(p.params.GetParameterCount(), 0u);
}

TEST(TemplateTextures, Declarations) {
  // The target follows the `type` attribute: no type gives k3D, an unknown type gives k1D, and a
  // texture list has target 0 whatever else it says.
  constexpr u32 k3D = 0x806F, k2D = 0x0DE1, kRect = 0x84F5, k1D = 0x0DE0;
  // The three flags s, t and r are the clamp states per axis. They start as true, `wrap` changes
  // all of them and `wrapx` or `wrapy` then overrides one: wrap=repeat with wrapx=clamp gives
  // true, false, false. Interpolation is on unless it is set to 0 or the type is RECT, where even
  // interpolate=1 leaves it off. A texture list ignores both settings.
  const struct {
    const char* text;
    u32 unit, target;
    bool s, t, r, interpolate;
    const char* source;
  } cases[] = {
      {"<texture name=x unit=2 default=a.cube>", 2, k3D, true, true, true, true, "a.cube"},
      {"<texture name=x unit=1 type=RECT interpolate=1>", 1, kRect, true, true, true, false, ""},
      {"<texture name=x unit=3 type=2d wrap=wrap interpolate=0>", 3, k2D, false, false, false, false, ""},
      {"<texture name=x unit=3 type=1d wrap=repeat wrapx=clamp>", 3, k1D, true, false, false, true, ""},
      {"<texture name=x unit=3 type=other wrapy=wrap interpolate=maybe>", 3, k1D, true, false, true, true, ""},
      {"<texturelist name=x unit=4 default=list.cube wrap=wrap interpolate=0>", 4, 0, true, true, true, true,
       "list.cube"},
      {"<texture name=x unit=1 default=old><texture name=X unit=5 type=2d>", 5, k2D, true, true, true, true, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SParsed p;
    Parse(p, c.text);
    // The last row declares x and X, which must end up as one entry. The second element replaces
    // unit and target, but the source stays "old" because the parameter created by the first
    // element already holds that text.
    ASSERT_EQ(p.entry.textures.GetCount(), 1u);
    const auto* t = p.entry.textures.Find("x");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->unit, c.unit);
    EXPECT_EQ(t->target, c.target);
    EXPECT_EQ(t->clampS, c.s);
    EXPECT_EQ(t->clampT, c.t);
    EXPECT_EQ(t->clampR, c.r);
    EXPECT_EQ(t->interpolate, c.interpolate);
    EXPECT_STREQ(static_cast<const char*>(t->source), c.source);
    EXPECT_EQ(Text(p.params, "x"), c.source);
  }
  // Unit 0 and a unit that is not a number both refuse the element. No parameter may be left
  // behind either, so the refusal has to come before anything is declared.
  SParsed refused;
  Parse(refused, "<texture name=x unit=0><texturelist name=y unit=z><lut name=l unit=0>");
  EXPECT_EQ(refused.entry.textures.GetCount(), 0u);
  EXPECT_EQ(refused.entry.lookupTables.GetCount(), 0u);
  EXPECT_EQ(refused.params.GetParameterCount(), 0u);
  // The source is the existing parameter's text.
  SParsed existing;
  existing.params.SetParameter("x", CMvString("mine.cube"), CMvString(""));
  Parse(existing, "<texture name=x unit=2 default=a.cube>");
  EXPECT_STREQ(static_cast<const char*>(existing.entry.textures.Find("x")->source), "mine.cube");
}

// A repeated table replaces the earlier one, so `other` ends with unit 4, the opposite of
// parameters, where the first declaration wins. Lookups that name a missing table or an unknown
// function are dropped, which leaves `zones` with two functions out of the four lookups.
TEST(TemplateLookups, TablesAndFunctions) {
  SParsed p;
  Parse(p,
        "<lut name=Zones unit=2><lut name=other unit=3><lut name=other unit=4>"
        "<lookup lut=zones function=lowmidhigh variables=\"lo,hi\" swizzle=\"0r,0g,1b\">"
        "<lookup lut=zones function=Contrast variables=\"m,c\" swizzle=\"2a\">"
        "<lookup lut=missing function=Contrast variables=\"m,c\" swizzle=\"0r\">"
        "<lookup lut=zones function=Sharpen variables=\"m,c\" swizzle=\"0r\">");
  ASSERT_EQ(p.entry.lookupTables.GetCount(), 2u);
  const CMvShaderLookupTable* zones = p.entry.lookupTables.Find("ZONES");
  ASSERT_NE(zones, nullptr);
  EXPECT_EQ(zones->GetTextureUnit(), 2u);
  EXPECT_EQ(p.entry.lookupTables.Find("other")->GetTextureUnit(), 4u);
  ASSERT_EQ(zones->GetFunctionCount(), 2u);
  // A channel packs the row times 4096 plus the component's index in rgba. "1b" is 4096 + 2 =
  // 4098, and "2a" is 2 * 4096 + 3 = 8195.
  EXPECT_EQ(zones->GetFunction(0)->GetChannel(2), 4098u);
  EXPECT_EQ(zones->GetFunction(1)->GetChannel(0), 8195u);
  // The row count is the highest row used by any function plus one; the swizzles here reach row 2.
  EXPECT_EQ(zones->GetRowCount(), 3u);
  // The position of a name in this array is the kind number passed to CreateFunction, so the order
  // matters. Inserting or moving a name without the matching kind compares the wrong pair.
  for (u32 kind = 0; kind < 12; ++kind) {
    static const char* names[] = {"HLSRange", "LowMidHigh", "HueSatCurve", "PrimaryRGBCurves",
                                  "ToneCurves", "Wheels", "Exposure", "Exposure2",
                                  "SplitToning", "Fade", "Contrast", "SoftKnee"};
    SParsed one;
    Parse(one, std::string("<lut name=t unit=1><lookup lut=t function=") + names[kind] +
                   " variables=a swizzle=\"0r,0g,0b,0a\">");
    ASSERT_EQ(one.entry.lookupTables.Find("t")->GetFunctionCount(), 1u) << names[kind];
    // The function made directly gets empty strings while the parsed one gets variables and four
    // swizzle entries. Equal channel counts show that the count depends on the kind alone. The
    // test owns this object and frees it through the unique_ptr.
    std::unique_ptr<CMvShaderLookupTable::CFunction> made(CMvShaderLookupTable::CreateFunction(kind, "", ""));
    EXPECT_EQ(one.entry.lookupTables.Find("t")->GetFunction(0)->GetChannelCount(), made->GetChannelCount());
  }
}

// ------------------------------------------------------------ scripts

TEST(TemplateScript, VariablesFromParametersAndFirstBlockOnly) {
  // Parameters set before the parse and those declared by the template both become script
  // variables: 3 * 0.5 gives 1.5. The second block would make `out` 9 if it were taken as well.
  SParsed p;
  p.params.SetParameter("gain", CMvString("3"), CMvString(""));
  Parse(p,
        "<slider name=amount default=0.5><texture name=tex unit=1 default=f.cube>"
        "<MORVEKSCRIPT>out = gain * amount;</MORVEKSCRIPT><MORVEKcript>out = 9;</MORVEKcript>");
  EXPECT_STREQ(static_cast<const char*>(p.scriptText), "out = gain * amount;");
  ASSERT_TRUE(p.entry.script.IsLoaded());
  // Loading does not execute the script, so it has to run before `out` can be read.
  ASSERT_TRUE(p.entry.script.Run(nullptr));
  EXPECT_EQ(p.entry.script.GetVariable("out", -1), 1.5);
  EXPECT_EQ(p.entry.script.GetVariable("tex", -1), -1);  // textures are no variables
}

// With false as the third argument, the script text is not stored: the caller's "Ignore" is still
// there afterwards and nothing is loaded.
TEST(TemplateScript, WithoutParserIgnored) {
  SParsed p;
  Parse(p, "<MORVEKcript>out = 1;</MORVEKcript>", false);
  EXPECT_STREQ(static_cast<const char*>(p.scriptText), "Ignore");
  EXPECT_FALSE(p.entry.script.IsLoaded());
}

// The log provider is a function without arguments, so it reaches the test's local log through
// this pointer.
CMvLog* g_kept = nullptr;
CMvLog* KeptLog() { return g_kept; }

TEST(TemplateScript, CompileErrorGoesToTheLog) {
  template_test::CKeptLog log;
  // The pointer is set before the provider is installed, so the provider never returns null while
  // the parse is running.
  g_kept = &log;
  SetEngineLogProvider(KeptLog);
  SParsed p;
  Parse(p, "<slider name=a><MORVEKcript>x = (a + ;</MORVEKcript>", true, "Broken");
  // The provider is removed before the checks and before the local log goes out of scope, so later
  // messages do not reach a destroyed object.
  SetEngineLogProvider(nullptr);
  EXPECT_FALSE(p.entry.script.IsLoaded());
  // The message has to identify the entry by the name given to Parse, the position of the error
  // and the log section.
  EXPECT_NE(log.lines.find("Broken"), std::string::npos) << log.lines;
  EXPECT_NE(log.lines.find("offset"), std::string::npos) << log.lines;
  EXPECT_NE(log.lines.find("[Templates"), std::string::npos) << log.lines;
}

// The temporary folder is created once for the suite and shared by its tests, which pass its path
// to Encipher. It exists only between the suite's set-up and tear-down.
class TemplateCipher : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { folder_ = new lookup_test::CTempFolder; }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  // Writes the bytes in one of the two text forms and puts line breaks around them, so the parser
  // has to skip white space before it can recognise the form.
  static std::string Block(const std::vector<u8>& bytes, bool hex) {
    CMvString text;
    text.EncodeBinary(bytes.data(), u32(bytes.size()), hex);
    return "<MORVEKcript>\n" + std::string(static_cast<const char*>(text)) + "\n</MORVEKcript>";
  }
  static lookup_test::CTempFolder* folder_;
};
lookup_test::CTempFolder* TemplateCipher::folder_ = nullptr;

TEST_F(TemplateCipher, BothBinaryFormsAreDeciphered) {
  // The seed is read from the global settings instead of being written here, so the test keeps
  // working if that value changes.
  const u32 seed = Tinctor::CMvGlobalSettings::GetInstance().GetDataFileKeySeed();
  const std::string script = "out = a * 2 + 1; other = out;";
  // The script has 29 characters, so the lengths are 29, 34 and 45. None is a multiple of 16, so
  // every text needs padding, which must not appear in the result, while the script's own trailing
  // spaces must stay.
  for (u32 extra : {0u, 5u, 16u}) {  // text lengths around whole blocks
    const std::string plain = script + std::string(extra, ' ');
    const std::vector<u8> cipher = template_test::Encipher(folder_->Path(), plain, seed);
    ASSERT_FALSE(cipher.empty());
    ASSERT_EQ(cipher.size() % 16, 0u);
    for (bool hex : {true, false}) {
      SCOPED_TRACE(hex ? "hex" : "X");
      SParsed p;
      Parse(p, "<slider name=a default=4>" + Block(cipher, hex));
      EXPECT_STREQ(static_cast<const char*>(p.scriptText), plain.c_str());
      ASSERT_TRUE(p.entry.script.IsLoaded());
      ASSERT_TRUE(p.entry.script.Run(nullptr));
      // With a = 4 the script computes 4 * 2 + 1 = 9, which shows that the deciphered text also
      // compiles and sees the declared parameter.
      EXPECT_EQ(p.entry.script.GetVariable("out", -1), 9.0);
    }
  }
}

// A length that is not a multiple of 16 discards the entire block, not just the surplus byte.
// Otherwise the first 16 bytes would decipher to "out = 1;" and the plain block after it would be
// ignored.
TEST_F(TemplateCipher, PartialBlocksAreDropped) {
  const u32 seed = Tinctor::CMvGlobalSettings::GetInstance().GetDataFileKeySeed();
  std::vector<u8> cipher = template_test::Encipher(folder_->Path(), "out = 1;", seed);
  // Eight characters fill one block of 16, which makes the next byte the start of an incomplete
  // second block.
  ASSERT_EQ(cipher.size(), 16u);
  cipher.push_back(0x41);  // 17 bytes
  for (bool hex : {true, false}) {
    SCOPED_TRACE(hex ? "hex" : "X");
    SParsed p;
    Parse(p, Block(cipher, hex) + "<MORVEKcript>out = 2;</MORVEKcript>");
    // Nothing was appended, so the next block is taken.
    EXPECT_STREQ(static_cast<const char*>(p.scriptText), "out = 2;");
  }
}

// ------------------------------------------------------------ pass lists

TEST(TemplateConditional, PassLists) {
  CMvScriptParser script;
  script.DeclareVariable("x", nullptr, 2.0);
  script.DeclareVariable("t", nullptr, 1.0);
  script.DeclareVariable("f", nullptr, 0.0);
  // A nested condition takes the nearest colon: in "t ? f ? c : d : e", t selects "f ? c : d",
  // which gives d. A missing question mark, colon or condition, or a condition that does not
  // compile, gives an empty result. White space is trimmed around a branch but kept inside it, as
  // in "a , b".
  const struct {
    const char* text;
    const char* result;
  } cases[] = {
      {"x > 1 ? p1;p2 : q", "p1;p2"},
      {"x > 3 ? p1;p2 : q", "q"},
      {"t ? f ? c : d : e", "d"},
      {"f ? f ? c : d : e", "e"},
      {"t ? t ? c : d : e", "c"},
      {"t ? a", ""},
      {"? a : b", ""},
      {"t ?: b", ""},
      {"no condition", ""},
      {"(x + ? a : b", ""},
      {"  t  ?  a , b  :  c  ", "a , b"},
  };
  // One script parser serves all rows, so the broken condition "(x + " must leave it usable for
  // the row that follows.
  for (const auto& c : cases)
    EXPECT_STREQ(static_cast<const char*>(CMvSimpleTemplateParser::EvaluateConditional(c.text, &script)), c.result)
        << c.text;
}

// ------------------------------------------------------------ the engine's own templates

const char kCalibration[] =
    "<texturelist name=\"MatrixLUT\" unit=6 extern=1 default=\"\">\n"
    "<texturelist name=\"BaseLUT\" unit=3 extern=1 default=\"\">\n"
    "<extern name=\"InputCurve\" default=0>\n"
    "<extern name=\"BlackLevel\" default=\"0,0,0,0\">\n"
    "<extern name=\"Exposure\" default=\"1,1,1,1\">\n"
    "<extern name=\"matrixR\" default=\"1,0,0,0\">\n"
    "<extern name=\"matrixG\" default=\"0,1,0,0\">\n"
    "<extern name=\"matrixB\" default=\"0,0,1,0\">\n"
    "<MORVEKcript>\n"
    "BlackLevel.x = BlackLevel.x * Exposure.x;\n"
    "BlackLevel.y = BlackLevel.y * Exposure.y;\n"
    "BlackLevel.z = BlackLevel.z * Exposure.z;\n"
    "</MORVEKcript>\n";

TEST(TemplateCalibration, DeclaresAndScales) {
  SParsed p;
  Parse(p, kCalibration, true, "MORVEK.ColorSpace");
  // The template has no shader element, so the pass list falls back to the name given to Parse.
  EXPECT_STREQ(static_cast<const char*>(p.entry.passes), "MORVEK.ColorSpace");
  ASSERT_EQ(p.entry.textures.GetCount(), 2u);
  EXPECT_EQ(p.entry.textures.Find("matrixlut")->unit, 6u);
  EXPECT_EQ(p.entry.textures.Find("BaseLUT")->unit, 3u);
  EXPECT_EQ(p.entry.textures.Find("BaseLUT")->target, 0u);
  EXPECT_EQ(Text(p.params, "InputCurve"), "0");
  const struct {
    const char* name;
    const char* values[4];
  } vectors[] = {{"BlackLevel", {"0", "0", "0", "0"}}, {"Exposure", {"1", "1", "1", "1"}},
                 {"matrixR", {"1", "0", "0", "0"}},    {"matrixG", {"0", "1", "0", "0"}},
                 {"matrixB", {"0", "0", "1", "0"}}};
  // The first index picks the dot and the second the component letter, so k = 1 gives names such
  // as "BlackLevel.g".
  for (const auto& v : vectors)
    for (u32 k = 0; k < 4; ++k)
      EXPECT_EQ(Text(p.params, (std::string(v.name) + ".rgba"[0] + "rgba"[k]).c_str()), v.values[k]) << v.name << k;
  // The total is 23. Both texture lists count as parameters although their defaults are empty.
  EXPECT_EQ(p.params.GetParameterCount(), 2u + 1u + 5u * 4u);
  // An instance sets its layer's values and runs the script.
  CMvScriptParser script(p.entry.script);
  // The script addresses the components as .x, .y and .z, whereas the parameters are named .r, .g
  // and .b, so the values are set under the script's names.
  script.SetVariable("BlackLevel.x", 0.1);
  script.SetVariable("BlackLevel.y", 0.2);
  script.SetVariable("BlackLevel.z", 0.3);
  script.SetVariable("Exposure.x", 2);
  script.SetVariable("Exposure.y", 3);
  script.SetVariable("Exposure.z", 4);
  // The script stores each product back into BlackLevel, so one run turns 0.1 into 0.2 and a
  // second would make it 0.4. The inputs have to be set again before each run.
  ASSERT_TRUE(script.Run(nullptr));
  EXPECT_DOUBLE_EQ(script.GetVariable("BlackLevel.x", 0), 0.2);
  EXPECT_DOUBLE_EQ(script.GetVariable("BlackLevel.y", 0), 0.6000000000000001);
  EXPECT_DOUBLE_EQ(script.GetVariable("BlackLevel.z", 0), 1.2);
}

// What the engine's instance cases start from: a texture that cannot load
// keeps its declaration; a pass list of six names is kept whole for the
// engine to cut.
TEST(TemplateInstanceFixtures, MissingTextureAndSixPasses) {
  // The leading space, the mixed separators and the empty item between the two semicolons must all
  // survive, since the parser neither trims nor splits the list here.
  SParsed p;
  Parse(p,
        "<shader name=s passes=\" one, two;;three ,four;five , six\">"
        "<texture name=Grain unit=2 type=2d default=\"no such file.png\">");
  EXPECT_STREQ(static_cast<const char*>(p.entry.passes), " one, two;;three ,four;five , six");
  const auto* t = p.entry.textures.Find("grain");
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(static_cast<const char*>(t->source), "no such file.png");
  EXPECT_EQ(t->unit, 2u);
}

}  // namespace
