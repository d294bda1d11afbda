// Grading XML: golden output, round trips, value forms and prefixes, the
// escaping of values and names, partial reads freed on reader errors, the
// mask-loss log, look files and xmllint as an outside judge.
#include <gtest/gtest.h>

#include <cstring>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "grading_test_folder.h"
#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/looks/MvLookFiles.h"
#include "tinctor/looks/MvMetaDataStorage.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/masks/MvTypedNotify.h"
#include "tinctor/settings/MvGlobalSettings.h"
#include "tinctor/storage/MvLog.h"
#include "tinctor/storage/MvXMLFile.h"

using Tinctor::CMvGradingParamStorage;
using Tinctor::CMvShaderParamStorage;
using Tinctor::CMvShadingMask;

namespace {

// Writes gradings and look files as XML, reads them back and compares the two sides, with xmllint
// as a judge of well-formedness. Write and Read turn a grading into text and back,
// ExpectSameLayers compares two gradings layer by layer, and Golden supplies stored texts to
// compare with. TempDir holds the files a test needs and deletes them when it goes out of scope.
// The log provider, the bake hook and the listeners are global, so a test that sets one also takes
// it back.
class TempDir {
 public:
  TempDir() {
    // An array and not a pointer to a literal, since mkdtemp writes the chosen name over the X's.
    char tmpl[] = "/tmp/looks_xml_XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The stream is a temporary and is closed at the end of the statement, so the file is complete
// when Save returns.
void Save(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// xmllint's verdict on a text; wrap puts it in a root element first.
bool XmlLintAccepts(const TempDir& dir, const std::string& text, const char* wrap = nullptr) {
  static int n = 0;
  // The counter gives each text a file of its own, also when one test checks several texts in the
  // same folder.
  const std::string path = dir.File("lint" + std::to_string(++n) + ".xml");
  // A document needs exactly one root element, so a run of bare layers has to be wrapped first.
  Save(path, wrap ? "<" + std::string(wrap) + ">\n" + text + "</" + wrap + ">\n" : text);
  // A missing xmllint also gives a nonzero status, so the test then fails and is not passed over.
  return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

std::string Write(CMvGradingParamStorage& g, u32 indent = 0) {
  CMvString out;
  g.WriteXML(out, indent);
  return out.GetText();
}

// Reads a grading element from text; null when the factory gives none.
CMvGradingParamStorage* Read(const std::string& text) {
  CMvXMLFile file;
  EXPECT_TRUE(file.Open(CMvString(text.c_str()), false));
  bool end = false;
  // CreateFromXML expects the reader to stand just past the opening tag of the grading, so that
  // tag is consumed here.
  file.ReadNextTag(&end);
  // The factory is itself a grading, a temporary that is destroyed when the statement ends. Tests
  // that count destroyed gradings have to allow for it. The caller releases the grading that is
  // returned.
  IMvXMLObject* o = CMvGradingParamStorage().CreateFromXML(file);
  return o ? static_cast<CMvGradingParamStorage*>(o) : nullptr;
}

CMvShaderParamStorage* Layer(const char* shader, const char* custom = "") {
  auto* l = new CMvShaderParamStorage;
  l->SetName(shader);
  if (*custom) l->SetCustomName(custom);
  return l;
}

// Layers equal field by field (custom names compared too).
void ExpectSameLayers(const CMvGradingParamStorage& a, const CMvGradingParamStorage& b, const char* what) {
  // A failed ASSERT leaves this helper but not the test that called it; what matters is that the
  // loop does not run past the shorter list.
  ASSERT_EQ(a.GetLayerCount(), b.GetLayerCount()) << what;
  for (u32 i = 0; i < a.GetLayerCount(); ++i) {
    const CMvShaderParamStorage* x = a.GetShader(i);
    const CMvShaderParamStorage* y = b.GetShader(i);
    // Masks are compared by content: the reader makes mask objects of its own.
    CMvShadingMask* mx = x->Data()->shadingMask;
    CMvShadingMask* my = y->Data()->shadingMask;
    // A missing mask and an empty one count as the same, because an empty mask does not come back
    // as a mask from the file.
    EXPECT_EQ(mx && !mx->IsEmpty(), my && !my->IsEmpty()) << what << " layer " << i;
    // IsEqual would compare the mask pointers, which differ between two gradings, so they are
    // taken out for the comparison. They must be put back afterwards, as the records still own
    // them; the check between is an EXPECT, which does not return early.
    x->Data()->shadingMask = y->Data()->shadingMask = nullptr;
    EXPECT_TRUE(CMvShaderParamStorage::IsEqual(*x->Data(), *y->Data())) << what << " layer " << i;
    x->Data()->shadingMask = mx;
    y->Data()->shadingMask = my;
    EXPECT_EQ(std::string(x->GetDisplayName()), std::string(y->GetDisplayName())) << what;
    for (u32 p = 0; p < x->GetParameterCount(); ++p) {
      EXPECT_EQ(std::string(x->GetParameterAt(p)->Name), std::string(y->GetParameterAt(p)->Name)) << what;
      EXPECT_EQ(std::string(x->GetParameterAt(p)->GetText()), std::string(y->GetParameterAt(p)->GetText()))
          << what;
    }
  }
}

std::string Golden(const char* name) {
  // A file that can't be opened is read as an empty text, so the comparison fails and shows the
  // whole output.
  const std::string path = std::string(LOOKS_GOLDEN_DIR) + "/" + name;
  return Slurp(path);
}

void TwoLayers(CMvGradingParamStorage& g) {
  CMvShaderParamStorage* p = Layer("Primary", "Warm");
  p->SetParameter("Gain.r", 1.0, "1");
  // This value is off its default and keeps the grading from being neutral. That matters because a
  // neutral grading is written as no text at all, and the second layer is hidden and can't help.
  p->SetParameter("Gamma", 1.25, "1");
  p->SetParameter("Lift", 0.0, "N0.0");
  p->SetParameter("TabPage", CMvString("Detail"), CMvString());
  p->SetParameter("GrayOut", 0.0, "0");
  p->SetOpacity(0.8f);
  g.AddShader(p);
  CMvShaderParamStorage* s = Layer("MyShader");
  s->SetParameter("Strength", 0.25, "0");
  // The second layer sets the mask, link, visibility and lock, which the first leaves at their
  // defaults, so the two together cover both forms of these fields.
  s->SetMask(1);
  s->SetLinked(1);
  s->SetVisible(0);
  s->SetLockedVisible(1);
  g.AddShader(s);
  g.SetSelectedLayer(1);
}

TEST(GradingXML, GoldenTwoLayerGrading) {
  TempDir dir;
  CMvGradingParamStorage g;
  TwoLayers(g);
  // The comparison covers the whole text, so a change in indentation, in the order of elements or
  // in number format fails here.
  EXPECT_EQ(Write(g), Golden("two_layer_grading.xml"));
  EXPECT_TRUE(XmlLintAccepts(dir, Write(g)));
}

TEST(GradingXML, GoldenDefaultColorGradingLayers) {
  CMvGradingParamStorage* g = Tinctor::BuildDefaultColorGrading(2);
  CMvString out;
  // Written layer by layer, because Write on the whole grading gives nothing, as the check below
  // shows.
  for (u32 i = 0; i < g->GetLayerCount(); ++i) CMvGradingParamStorage::WriteShaderXML(*g->GetShader(i), out, 0, true);
  EXPECT_EQ(std::string(out), Golden("default_color_grading_layers.xml"));
  TempDir dir;
  EXPECT_TRUE(XmlLintAccepts(dir, out.GetText(), "layers"));
  // As a whole the workspace's grading changes nothing and is not written.
  EXPECT_EQ(Write(*g), "");
  g->Release();
}

TEST(GradingXML, RoundTrips) {
  TempDir dir;
  CMvGradingParamStorage g;
  TwoLayers(g);
  const std::string text = Write(g, 0);
  EXPECT_TRUE(XmlLintAccepts(dir, text));
  CMvGradingParamStorage* back = Read(text);
  ASSERT_NE(back, nullptr);
  // The first layer reads back unlinked, as BalanceGroups leaves it.
  EXPECT_EQ(back->GetSelectedLayer(), 1u);
  EXPECT_EQ(back->GetShader(1)->IsLinked(), true);
  EXPECT_TRUE(back->GetShader(1)->IsMaskActive());
  // Writing what was read must give the first text again, so nothing the writer puts out is lost
  // or changed by the reader.
  EXPECT_EQ(Write(*back), text);
  // The value was set as "Gain.r" and is looked up as "Gain.X", which name the same component.
  const CMvValue* gain = back->GetShader(0)->FindParameter("Gain.X");
  ASSERT_NE(gain, nullptr);
  EXPECT_EQ(std::string(gain->Default), "1");  // "D1"
  // The text carries just the prefix and the value, so of the default "N0.0" the letter alone
  // comes back.
  EXPECT_EQ(std::string(back->GetShader(0)->FindParameter("Lift")->Default), "N");
  // The first layer set GrayOut to 0, but it does not come back from the text.
  EXPECT_EQ(back->GetShader(0)->FindParameter("GrayOut"), nullptr);
  EXPECT_FLOAT_EQ(back->GetShader(0)->GetOpacity(), 0.8f);
  back->Release();

  CMvGradingParamStorage* d = Tinctor::BuildDefaultColorGrading(1);
  d->GetShaderForEdit(4)->SetParameter("Exposure", 0.5, "0");  // makes it worth writing
  const std::string dt = Write(*d, 2);
  ASSERT_FALSE(dt.empty());
  EXPECT_TRUE(XmlLintAccepts(dir, dt));
  CMvGradingParamStorage* db = Read(dt);
  ASSERT_NE(db, nullptr);
  ExpectSameLayers(*d, *db, "default grading");
  d->Release();
  db->Release();
}

TEST(GradingXML, HiddenLayersAreNotWritten) {
  // Deliberate: hidden layers leave the image unchanged, so nothing is saved.
  CMvGradingParamStorage g;
  CMvShaderParamStorage* p = Layer("Primary");
  p->SetParameter("Gain", 2.0, "1");
  p->SetVisible(0);
  g.AddShader(p);
  // Both layers would change the image if shown, so the empty result comes from their hidden state
  // alone.
  g.AddShader(Layer("Sharpen"));
  g.GetShaderForEdit(1)->SetParameter("Amount", 1.0, "0");
  g.GetShaderForEdit(1)->SetVisible(0);
  EXPECT_EQ(Write(g), "");
}

TEST(GradingXML, ValueFormsAndPrefixes) {
  struct Row {
    const char* shader;
    const char* name;
    double number;
    const char* text;  // used when not null
    const char* deflt;
    const char* written;
  } rows[] = {
      {"Primary", "Gain", 1.0, nullptr, "1", "D1"},
      {"Primary", "Gain", 1.5, nullptr, "1", "1.5"},
      {"Primary", "Lift", 0.2, nullptr, "N0.0", "N0.2"},
      {"MyShader", "Gain", 1.0, nullptr, "1", "1"},
      {"Primary", "Word", 0, "Dark", "", "Dark"},
  };
  TempDir dir;
  // Primary writes "D1" when the value equals the default, a plain number when it differs, and an
  // N in front when the default starts with N. MyShader at its default gets no D.
  for (const Row& r : rows) {
    CMvGradingParamStorage g;
    CMvShaderParamStorage* l = Layer(r.shader);
    if (r.text)
      l->SetParameter(r.name, CMvString(r.text), CMvString(r.deflt));
    else
      l->SetParameter(r.name, r.number, r.deflt);
    // Without this the rows at their defaults would be neutral and Write would return nothing to
    // search.
    l->SetParameter("Effect", 2.0, "");  // never neutral
    g.AddShader(l);
    const std::string t = Write(g);
    EXPECT_TRUE(XmlLintAccepts(dir, t)) << t;
    // For the first row this is the Gain element holding "D1" in double quotes; looking for the
    // whole element catches a wrong prefix or a missing quote.
    const std::string leaf = "<" + std::string(r.name) + ">\"" + r.written + "\"</" + r.name + ">";
    EXPECT_NE(t.find(leaf), std::string::npos) << r.name << " in\n" << t;
    CMvGradingParamStorage* back = Read(t);
    ASSERT_NE(back, nullptr);
    const CMvValue* v = back->GetShader(0)->FindParameter(r.name);
    ASSERT_NE(v, nullptr);
    if (r.text)
      EXPECT_EQ(std::string(v->GetText()), r.text);
    else
      EXPECT_DOUBLE_EQ(v->GetDouble(-1), r.number);
    back->Release();
  }
}

// Hand-written value texts read as the general text parse reads them:
// numbers to the same bits, with or without a "D"/"N" prefix; the rest stay text.
TEST(GradingXML, ValueTextsReadAsTheTextParseReadsThem) {
  // The list covers the edges of number reading: signed zero, leading zeros, more digits than a
  // double holds, the smallest and largest magnitudes, missing digits around the point, and texts
  // that merely begin like a number.
  const char* texts[] = {"0.1", "-0", "007", "0.30000000000000004", "123456789012345678901234567890",
                         "2.2250738585072011e-308", "1e5", "+1", ".5", "1.", "-", "1.2.3", "0x10", "inf",
                         "1e-400", "4.9406564584124654e-324", "1e400",
                         "1797693134862315799999999999999999999999999999999999999999999999999999999999999999999"
                         "999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                         "999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                         "9999999999999999999999999999999999999999999999999999.5",
                         "D-2.5", "N0.25", "D", "Nx", "12abc"};
  for (const char* t : texts) {
    const std::string xml = std::string("<Grading>\n<shader>\n<name>\"Primary\"</name>\n<parameters>\n<Gain>\"") + t +
                            "\"</Gain>\n</parameters>\n</shader>\n</Grading>\n";
    CMvGradingParamStorage* g = Read(xml);
    ASSERT_NE(g, nullptr) << t;
    const CMvValue* v = g->GetShader(0)->FindParameter("Gain");
    ASSERT_NE(v, nullptr) << t;
    const bool prefixed = t[0] == 'D' || t[0] == 'N';
    double expected = 0;
    // The expected value comes from the general parser, run on the text without its prefix:
    // "D-2.5" must give -2.5. If the rest is no number, as in "Nx", the text has to come back with
    // its first letter.
    const bool number = CMvString(t + (prefixed ? 1 : 0)).ParseDouble(expected);
    EXPECT_EQ(v->IsDouble, number) << t;
    if (number) {
      // The bytes are compared because == would take -0 for 0 and would hide that difference.
      EXPECT_EQ(std::memcmp(&v->dValue, &expected, sizeof expected), 0) << t << " read as " << v->dValue;
      // After an N the default is the letter itself, after a D it is the number's own text, so
      // "D-2.5" has the default "-2.5". Without a prefix it is empty.
      EXPECT_EQ(std::string(v->Default.GetText()), t[0] == 'N' ? "N" : t[0] == 'D' ? t + 1 : "") << t;
    } else {
      EXPECT_EQ(std::string(v->GetText()), t) << t;
    }
    g->Release();
  }
}

TEST(GradingXML, NumbersAreWrittenAsTheirValueText) {
  std::vector<double> values = {0.0,     -0.0,     1e-7,   -1e-7,  0.015625, 0.046875, 2.5e-6, 1e20,
                                -3.75e15, 123456.7890149, 0.1, 1.0 / 3, -2.000005, 1e300, 5e-324};
  // The start value is fixed, so each run tests the same numbers and a failure can be repeated.
  u64 state = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 400; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // Keeps the top 53 bits, as many as a double's mantissa holds, and scales them into the range
    // from 0 up to but not including 1.
    const double mantissa = double(state >> 11) / double(1ull << 53);
    // The sign alternates and the exponent runs from -12 to 11, so i = 25 gives a negative number
    // scaled by 10 to the power -11.
    values.push_back((i % 2 ? -1 : 1) * mantissa * std::pow(10.0, (i % 24) - 12));
  }
  CMvGradingParamStorage g;
  CMvShaderParamStorage* l = Layer("MyShader");
  // The empty default keeps a prefix out of the text, so that the bare number can be searched for.
  for (size_t i = 0; i < values.size(); ++i) l->SetParameter(("p" + std::to_string(i)).c_str(), values[i], "");
  g.AddShader(l);
  const std::string t = Write(g);
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string name = "p" + std::to_string(i);
    // The wanted text comes from the value's own GetText, so the writer may format numbers in its
    // own way as long as the characters are the same.
    const std::string leaf = "<" + name + ">\"" + l->FindParameter(name.c_str())->GetText().GetText() + "\"</" + name + ">";
    EXPECT_NE(t.find(leaf), std::string::npos) << values[i];
  }
}

TEST(GradingXML, QuotesLessThanAndAmpersandSurviveAndLint) {
  TempDir dir;
  CMvGradingParamStorage g;
  CMvShaderParamStorage* l = Layer("My\"Shader<&>", "Say \"hi\" & <bye>");
  l->SetParameter("Path", CMvString("a \"b\" <c> & d"), CMvString());
  l->SetParameter("Gain", 2.0, "1");
  g.AddShader(l);
  const std::string t = Write(g);
  // Reading back alone would not show an escape that just this reader understands, so an outside
  // parser has to accept the text too.
  EXPECT_TRUE(XmlLintAccepts(dir, t)) << t;
  CMvGradingParamStorage* back = Read(t);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::string(back->GetShader(0)->GetName()), "My\"Shader<&>");
  EXPECT_EQ(std::string(back->GetShader(0)->GetCustomName()), "Say \"hi\" & <bye>");
  EXPECT_EQ(std::string(back->GetShader(0)->FindParameter("Path")->GetText()), "a \"b\" <c> & d");
  back->Release();
}

TEST(GradingXML, ParameterNamesTheTagReaderCannotTake) {
  CMvGradingParamStorage g;
  CMvShaderParamStorage* l = Layer("MyShader");
  // The names a parameter list can give.
  Tinctor::CMvMetaDataStorage* list = Tinctor::ParseParameterList("big gain=\"2\";tab\tname=1;a>b=1;/x=1;!y=1;?z=1;ok=3");
  ASSERT_NE(list, nullptr);
  for (u32 i = 0; i < list->GetParameterCount(); ++i) {
    const CMvValue* v = list->GetParameterAt(i);
    l->SetParameter(v->Name, v->GetText(), CMvString());
  }
  // The layer has to hold its own names and texts by now, since the list is gone before Write
  // runs.
  delete list;
  g.AddShader(l);
  const std::string t = Write(g);
  // A space can't stand in a tag name, so it is written as $$_ and turned back into a space on
  // reading.
  EXPECT_NE(t.find("<big$$_gain>\"2\"</big$$_gain>"), std::string::npos) << t;
  CMvGradingParamStorage* back = Read(t);
  ASSERT_NE(back, nullptr);
  const CMvShaderParamStorage* r = back->GetShader(0);
  // Of the seven names in the list, "big gain" and "ok" come back. The ones with a tab, a > or a
  // leading /, ! or ? do not, and they must not spoil the reading of the others.
  EXPECT_EQ(r->GetParameterCount(), 2u);
  ASSERT_NE(r->FindParameter("big gain"), nullptr);
  EXPECT_EQ(std::string(r->FindParameter("big gain")->GetText()), "2");
  EXPECT_NE(r->FindParameter("ok"), nullptr);
  back->Release();
}

// Counts destructions of layers and gradings.
struct SDestroyed : CMvTypedNotify {
  int count = 0;
  void NotifyThird(CMvRunTimeTypeInfo*) override { ++count; }
};

TEST(GradingXML, ReaderErrorsFreePartialObjects) {
  struct Row {
    const char* what;
    const char* text;
    int layersFreed, gradingsFreed;
  } rows[] = {
      {"inside a parameter list", "<Grading><shader><name>\"A\"</name><parameters><x>\"1\"</x><y>\"2", 1, 1},
      {"inside the second layer",
       "<Grading><shader><name>\"A\"</name></shader><shader><name>\"B\"</name><opacity>\"1", 2, 1},
      {"a broken tag", "<Grading><shader><name>\"A\"</name><bad tag>", 1, 1},
  };
  for (const Row& r : rows) {
    // New listeners for each row, so the counts start at 0.
    SDestroyed layers, gradings;
    ShaderParameterNotifications.AddListener(&layers);
    GradingNotifications.AddListener(&gradings);
    // The exception leaves Read without a pointer to hand out, so the reader itself has to free
    // the layers and the grading it had begun. In the second row that is one finished layer and
    // one half read.
    EXPECT_THROW(Read(r.text), CMvXMLParseError) << r.what;
    ShaderParameterNotifications.RemoveListener(&layers);
    GradingNotifications.RemoveListener(&gradings);
    // The temporary factory grading is one of those freed.
    EXPECT_EQ(layers.count, r.layersFreed) << r.what;
    EXPECT_EQ(gradings.count, r.gradingsFreed + 1) << r.what;
  }
}

struct SCapturedLog : CMvLog {
  std::string lines;
  void Write(const char* text) override { lines += text; }
};
// A global object, because the provider is a plain function and can't carry a pointer to a local
// log.
SCapturedLog g_log;
CMvLog* CapturedLog() { return &g_log; }

TEST(GradingXML, ALostMaskIsLogged) {
  // A contour whose point pair lacks its inner point is reported by the mask reader.
  const std::string text =
      "<Grading><shader><name>\"Primary\"</name><customname>\"Skin\"</customname>"
      "<shadermask><contour><point><falloffexponent>\"x\"</falloffexponent></point></contour></shadermask>"
      "<parameters><Gain>\"2\"</Gain></parameters></shader></Grading>";
  g_log.lines.clear();
  // Made first: the settings install their own log when they start.
  Tinctor::CMvGlobalSettings::GetInstance();
  SetEngineLogProvider(&CapturedLog);
  CMvGradingParamStorage* g = Read(text);
  // Taken back before the checks, so that a failed ASSERT can't leave later tests writing into
  // this log.
  SetEngineLogProvider(nullptr);
  ASSERT_NE(g, nullptr);
  // The message names the layer by its custom name "Skin" and not by its shader. The layer itself
  // survives with an empty mask.
  EXPECT_NE(g_log.lines.find("\"Skin\" lost its mask"), std::string::npos) << g_log.lines;
  EXPECT_TRUE(g->GetShader(0)->GetShadingMask()->IsEmpty());
  g->Release();
}

TEST(GradingXML, FactoryRefusals) {
  struct Row {
    const char* what;
    const char* text;
    // A 0 is not the same as -1: with 0 a grading is returned, but its one layer was dropped for
    // want of a name; with -1 the factory returns null.
    int layers;  // -1: no grading
  } rows[] = {
      {"empty grading", "<Grading></Grading>", -1},
      {"empty shader", "<Grading><shader></shader></Grading>", -1},
      {"older format", "<Grading><base>\"1\"</base></Grading>", -1},
      {"colour space dropped",
       "<Grading><shader><name>\"MORVEK.ColorSpace\"</name></shader><shader><name>\"A\"</name></shader></Grading>", 1},
      {"unnamed dropped", "<Grading><shader><customname>\"x\"</customname></shader></Grading>", 0},
      {"out of range mask kept at 0", "<Grading><shader><name>\"A\"</name><mask>\"3\"</mask></shader></Grading>", 1},
  };
  for (const Row& r : rows) {
    CMvGradingParamStorage* g = Read(r.text);
    if (r.layers < 0) {
      EXPECT_EQ(g, nullptr) << r.what;
      continue;
    }
    ASSERT_NE(g, nullptr) << r.what;
    EXPECT_EQ(g->GetLayerCount(), u32(r.layers)) << r.what;
    if (r.layers == 1) {
      // For the last row this shows that the out-of-range 3 was replaced by 0; the other one-layer
      // row has no mask element.
      EXPECT_EQ(g->GetShader(0)->GetMask(), 0u) << r.what;
    }
    g->Release();
  }
  CMvError* e = nullptr;
  CMvXMLFile file;
  ASSERT_TRUE(file.Open("<x/>", false));
  // The answer is false and the error object comes back through the pointer; the caller deletes
  // it.
  EXPECT_FALSE(CMvGradingParamStorage::ReportOlderFormat(nullptr, file, &e));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetSeverity(), 2u);
  delete e;
}

TEST(GradingXML, BinaryBlock) {
  std::vector<u8> bytes(40);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = u8(i * 7);
  CMvString out;
  // The size given, 9, differs from the byte count, 40, so swapping the two would show: the first
  // is printed in the size element and the second decides how much data follows.
  CMvGradingParamStorage::WriteBinaryBlockXML(bytes.data(), 9, 40, out, "LUT");
  std::string want = "  <LUT>\n    <size>\"9\"</size>\n    <data>\"\n      ";
  char hex[3];
  for (size_t i = 0; i < 40; ++i) {
    // A line holds 32 bytes, or 64 digits, so the 40 bytes make one full line and one of 8 bytes.
    if (i == 32) want += "\n      ";
    std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
    want += hex;
  }
  want += "\"\n    </data>\n  </LUT>\n";
  EXPECT_EQ(std::string(out), want);
  CMvString empty;
  // With no bytes the closing quote follows the opening one directly, and the null pointer is not
  // read.
  CMvGradingParamStorage::WriteBinaryBlockXML(nullptr, 0, 0, empty, "B");
  EXPECT_EQ(std::string(empty), "  <B>\n    <size>\"0\"</size>\n    <data>\"\"\n    </data>\n  </B>\n");
}

TEST(LookFiles, LookRoundTripAndLint) {
  TempDir dir;
  CMvGradingParamStorage g;
  g.AddShader(Layer("Primary"));
  g.AddShader(Layer("Sharpen", "Edge & \"crisp\""));
  g.AddShader(Layer("Soften"));
  g.GetShaderForEdit(0)->SetParameter("Gain", 1.5, "1");
  CMvString look;
  // A table size of 0 asks for a look without a LUT element, which the next line checks.
  EXPECT_TRUE(Tinctor::WriteLook(g, look, nullptr, 0));
  EXPECT_EQ(std::string(look).find("<LUT>"), std::string::npos);
  EXPECT_TRUE(XmlLintAccepts(dir, look.GetText()));
  Save(dir.File("a.look"), look.GetText());
  CMvGradingParamStorage back;
  // An arbitrary start value: a look without a table must leave the caller's variable alone, so 77
  // has to be there afterwards.
  u32 size = 77;
  ASSERT_TRUE(back.ReadLook(dir.File("a.look").c_str(), &size, false));
  EXPECT_EQ(size, 77u);
  ExpectSameLayers(g, back, "look");
  // Malformed and missing files answer false.
  Save(dir.File("bad.look"), "<look><shaders><shader><name>\"A\"</name>");
  CMvGradingParamStorage bad;
  // The reader's parse error must not get out of ReadLook; the caller sees false. A null size
  // pointer is accepted here as well.
  EXPECT_FALSE(bad.ReadLook(dir.File("bad.look").c_str(), nullptr, false));
  EXPECT_FALSE(bad.ReadLook(dir.File("none.look").c_str(), nullptr, false));
}

TEST(LookFiles, LookMaskGoesToTheFirstLayerAndLinksTheRest) {
  TempDir dir;
  const std::string text =
      "<look>\n<mask><midpoint>\"40\"</midpoint></mask>\n<shaders>\n"
      "<shader><name>\"A\"</name></shader><shader><name>\"B\"</name></shader>"
      "<shader><name>\"MORVEK.ColorSpace\"</name></shader><shader><name>\"C\"</name></shader>\n"
      "</shaders>\n<LUT><size>\"17\"</size><data>\"00\"</data></LUT></look>\n";
  Save(dir.File("m.look"), text);
  // The flag decides whether the MORVEK.ColorSpace layer is kept, which gives 4 layers with it and
  // 3 without.
  for (bool keep : {false, true}) {
    CMvGradingParamStorage g;
    u32 size = 0;
    ASSERT_TRUE(g.ReadLook(dir.File("m.look").c_str(), &size, keep));
    EXPECT_EQ(size, 17u);
    ASSERT_EQ(g.GetLayerCount(), keep ? 4u : 3u);
    EXPECT_FALSE(g.GetShader(0)->IsLinked());
    EXPECT_NE(g.GetShader(0)->Data()->shadingMask, nullptr);
    for (u32 i = 1; i < g.GetLayerCount(); ++i) {
      EXPECT_TRUE(g.GetShader(i)->IsLinked());
      // The mask is stored once, in the first layer's record, and the linked layers find it
      // through the chain.
      EXPECT_EQ(g.GetShader(i)->GetShadingMask(), g.GetShader(0)->Data()->shadingMask);
    }
  }
}

TEST(LookFiles, WriteLookPutsTheMaskOnTheSelectedChain) {
  CMvGradingParamStorage g;
  g.AddShader(Layer("A"));
  g.AddShader(Layer("B"));
  g.AddShader(Layer("C"));
  // Links C to B, so the selected layer 2 belongs to a chain whose anchor is layer 1, the place
  // where the mask has to go.
  g.GetShaderForEdit(2)->SetLinked(1);
  g.SetSelectedLayer(2);
  CMvShadingMask* empty = new CMvShadingMask(CMvShadingMask::kFree);
  CMvString out;
  Tinctor::WriteLook(g, out, empty, 0);
  EXPECT_NE(g.GetShader(1)->Data()->shadingMask, empty);
  EXPECT_EQ(std::string(out).find("<shadermask>"), std::string::npos);
  empty->Release();
  CMvShadingMask* vignette = new CMvShadingMask(CMvShadingMask::kVignette);
  // The same string is used again and must be started afresh. If the second look were appended to
  // the first, there would be two root elements and xmllint would refuse the text at the end.
  Tinctor::WriteLook(g, out, vignette, 0);
  EXPECT_EQ(g.GetShader(1)->Data()->shadingMask, vignette);  // the anchor of the chain
  vignette->Release();
  EXPECT_NE(std::string(out).find("<shadermask>"), std::string::npos);
  TempDir dir;
  EXPECT_TRUE(XmlLintAccepts(dir, out.GetText()));
}

TEST(LookFiles, DefaultColorGradingAndItsGroup) {
  for (u32 version : {0u, 1u, 2u, 3u}) {
    CMvGradingParamStorage* g = Tinctor::BuildDefaultColorGrading(version);
    ASSERT_EQ(g->GetLayerCount(), 27u);
    EXPECT_EQ(std::string(g->GetShader(4)->GetName()), version >= 2 ? "BasicCorrection2" : "BasicCorrection");
    EXPECT_TRUE(g->IsColorGroup());
    EXPECT_EQ(g->GetColorGroupEnd(), 27u);
    EXPECT_EQ(g->GetShader(23)->GetVectorMask(), 2u);
    EXPECT_EQ(g->GetShader(23)->Data()->shadingMask->GetKind(), u32(CMvShadingMask::kVignette));
    CMvGradingParamStorage* group = Tinctor::ExtractColorGroup(*g);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetLayerCount(), 27u);
    group->Release();
    // Layers after the group are not copied; an unclosed group copies to the end.
    g->AddShader(Layer("Sharpen"));
    group = Tinctor::ExtractColorGroup(*g);
    EXPECT_EQ(group->GetLayerCount(), 27u);
    group->Release();
    // The first call removes the group's end marker at 26, which moves Sharpen down to 26, and the
    // second removes that. What is left is an open group of 26 layers.
    g->RemoveShader(26);
    g->RemoveShader(26);
    group = Tinctor::ExtractColorGroup(*g);
    EXPECT_EQ(group->GetLayerCount(), 26u);
    group->Release();
    g->Release();
  }
  CMvGradingParamStorage plain;
  plain.AddShader(Layer("__GroupBegin"));
  // A group begin alone is not enough: without the "__MnColor" parameter there is no colour group,
  // and the answer is null.
  EXPECT_EQ(Tinctor::ExtractColorGroup(plain), nullptr);
}

TEST(LookFiles, ParameterLists) {
  // The pieces are cut at semicolons. The one without an equals sign, "junk", is dropped, which
  // leaves three. Within names and values, $$_ stands for a space and $$' for a double quote.
  Tinctor::CMvMetaDataStorage* s = Tinctor::ParseParameterList("a=1; b$$_c=\"x$$'y\";junk;\"q;r\"=2");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetParameterCount(), 3u);
  EXPECT_EQ(std::string(s->FindParameter("a")->GetText()), "1");
  EXPECT_EQ(std::string(s->FindParameter("b c")->GetText()), "x\"y");
  EXPECT_NE(s->FindParameter("\"q;r\""), nullptr);  // a ';' inside quotes does not cut
  // The script text reads back to the same parameters.
  Tinctor::CMvMetaDataStorage* back = Tinctor::ParseParameterList(s->GetScriptText());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::string(back->FindParameter("b c")->GetText()), "x\"y");
  delete back;
  delete s;
  // Null, and not an empty storage, is the answer when no assignment is found, so callers have to
  // test for it.
  EXPECT_EQ(Tinctor::ParseParameterList(""), nullptr);
  EXPECT_EQ(Tinctor::ParseParameterList("no;assignments here"), nullptr);
}

float* FakeBake(const CMvGradingParamStorage&, bool, u32 size, float* data, i32, const CMvString&,
                const CMvList<Tinctor::CMv3DLUT>*) {
  // Three floats for each point of a cube with size points along an edge. A null buffer means that
  // the hook allocates one and hands it back.
  const size_t n = size_t(size) * size * size * 3;
  if (!data) data = new float[n];
  // The values rise from 0 and stay below 1, so the block does not consist of one repeated byte
  // pattern.
  for (size_t i = 0; i < n; ++i) data[i] = float(i) / float(n);
  return data;
}

TEST(LookFiles, LutBlockLines) {
  CMvGradingParamStorage g;
  g.AddShader(Layer("Primary"));
  Tinctor::SetGradingBakeHook(&FakeBake);
  CMvString look;
  Tinctor::WriteLook(g, look, nullptr, 17);
  // The hook is global, so it is taken out again before a check can end the test early.
  Tinctor::SetGradingBakeHook(nullptr);
  const std::string t = look.GetText();
  const size_t start = t.find("<data>\"\n");
  ASSERT_NE(start, std::string::npos);
  // Skips the 8 characters searched for, so the first line read is the first line of digits.
  std::istringstream lines(t.substr(start + 8));
  std::vector<size_t> widths;
  // Lines of digits are indented by six spaces and the closing data tag by four, which ends the
  // loop.
  for (std::string line; std::getline(lines, line) && line.rfind("      ", 0) == 0;) {
    std::string hex = line.substr(6);
    // The closing quote stands at the end of the last line and must not be counted as a digit.
    if (!hex.empty() && hex.back() == '"') hex.pop_back();
    widths.push_back(hex.size());
  }
  ASSERT_FALSE(widths.empty());
  size_t digits = 0;
  for (size_t i = 0; i < widths.size(); ++i) {
    digits += widths[i];
    if (i + 1 < widths.size()) {
      EXPECT_EQ(widths[i], 64u) << i;
    }
  }
  // Three floats of 4 bytes make 12 bytes for each of the 4913 points, or 58956 bytes and twice as
  // many digits. That fills 1842 lines and leaves 12 bytes, so the last line has 24 digits.
  EXPECT_EQ(digits, 2u * 17 * 17 * 17 * 12);
  EXPECT_LT(widths.back(), 64u);  // 58956 is not a multiple of 32
  EXPECT_TRUE(t.ends_with("  </LUT>\n</look>\n"));
  TempDir dir;
  EXPECT_TRUE(XmlLintAccepts(dir, t));
}

TEST(Grading, UnlistedKeysArePythonCrc32) {
  const char* names[] = {"Secondary", "GaussianBlur", "GaussianBlur(Range)", "Sharpen",
                         "Soften",    "fxEmboss",     "fxOutline"};
  for (const char* n : names) {
    // GetHash leaves out the final inversion that zlib's CRC-32 applies, so the script undoes it
    // with the exclusive or. The upper-casing matches the true passed to GetHash below.
    const std::string cmd =
        std::string("python3 -c \"import zlib;print(zlib.crc32(b'") + n + "'.upper())^0xFFFFFFFF)\"";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    unsigned long key = 0;
    // If python3 is missing or prints no number, the test stops here and does not compare with a
    // key of 0.
    ASSERT_EQ(std::fscanf(p, "%lu", &key), 1) << n;
    pclose(p);
    EXPECT_EQ(CMvString(n).GetHash(true), u32(key)) << n;
    CMvShaderParamStorage l;
    l.SetName(n);
    EXPECT_FALSE(CMvGradingParamStorage::IsUnlistedShader(l)) << n;
  }
}

}  // namespace
