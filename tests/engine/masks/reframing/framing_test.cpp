/*
 * Checks CMvFraming from three sides: the sizes, scales and rectangles it computes, its XML form,
 * and its undo records. Small parsers turn short texts such as "L100" or "W50%" into crop and
 * scale values, and the geometry tests compare results with figures worked out by hand. The XML
 * tests send an object through WriteXML and ReadXML and compare the fields, or feed hand-written
 * sections and look at the error slot. Objects and errors come back as raw pointers that each test
 * has to release or delete, and the locale test changes process-wide state that must be put back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tinctor/reframing/Mv2DTransformation.h"
#include "tinctor/reframing/MvFraming.h"
#include "tinctor/storage/MvError.h"
#include "tinctor/storage/MvXMLFile.h"

namespace {

std::string S(const CMvString& s) { return std::string(s.GetText(), s.GetLength()); }

// Owns one reference and gives it back at scope end, which also covers the early return of a
// failed ASSERT. Null is accepted because ReadXML returns null on failure. Keep one holder per
// reference, since a copy would release it a second time.
struct SRef {
  CMvFraming* f;
  explicit SRef(CMvFraming* p) : f(p) {}
  ~SRef() {
    if (f) f->ReleaseReference();
  }
  CMvFraming* operator->() const { return f; }
};


// Parses from position 0. A text that does not parse marks the test as failed but does not stop
// it, so the caller still gets an object back.
SScaleParameters Scale(const char* text) {
  SScaleParameters s;
  CMvString t(text);
  u32 pos = 0;
  CMvString message;
  EXPECT_TRUE(s.FromText(t, pos, message)) << text;
  return s;
}

SCropParameters Crop(const char* text) {
  SCropParameters c;
  CMvString t(text);
  u32 pos = 0;
  CMvString message;
  EXPECT_TRUE(c.FromText(t, pos, message)) << text;
  return c;
}

// Reads a section given as its inner elements.
CMvFraming* Read(const std::string& inner, CMvError** error) {
  CMvXMLFile xml;
  EXPECT_TRUE(xml.Open(CMvString(("<framing>\n" + inner + "</framing>\n").c_str()), false));
  bool isEnd = false;
  // Consumes the opening framing tag, because ReadXML expects to start inside the section.
  xml.ReadNextTag(&isEnd);
  return CMvFraming::ReadXML(xml, error);
}

// Writes with no indent, reads the text back and returns a new object whose reference the caller
// must release. An error fails the test and prints the XML that caused it.
CMvFraming* RoundTrip(const CMvFraming& f) {
  CMvString xml;
  f.WriteXML(xml, 0);
  CMvXMLFile reader;
  EXPECT_TRUE(reader.Open(xml, false));
  bool isEnd = false;
  reader.ReadNextTag(&isEnd);
  CMvError* error = nullptr;
  CMvFraming* back = CMvFraming::ReadXML(reader, &error);
  EXPECT_EQ(error, nullptr) << S(xml);
  delete error;
  return back;
}

// Crop, resample and output size use their own equality. The two aspects need a tolerance because
// the text carries 15 decimals: 4/3 is written as 1.333333333333333 and comes back slightly
// smaller.
void ExpectSameFields(const CMvFraming& a, const CMvFraming& b) {
  EXPECT_TRUE(a.crop == b.crop);
  EXPECT_TRUE(a.resample == b.resample);
  // Equal as the engine compares numbers: within 1e-9.
  EXPECT_NEAR(a.pixelAspect[0], b.pixelAspect[0], 1e-9);
  EXPECT_NEAR(a.pixelAspect[1], b.pixelAspect[1], 1e-9);
  EXPECT_EQ(a.outputFit, b.outputFit);
  EXPECT_TRUE(a.outputSize == b.outputSize);
  EXPECT_EQ(a.enable, b.enable);
}

// Crop, resample and aspect are all set, so a result that ignored the enable flag would show: the
// width would not stay at 1920. Only an aspect passed in by the caller still counts, giving 1920 x
// 0.5 = 960.
TEST(Framing, DisabledPassesSizesThroughButTakesAnAspectOverride) {
  SRef f(new CMvFraming());
  f->crop = Crop("L100");
  f->resample = Scale("W50%");
  f->pixelAspect[0] = 2;
  const u32 size[2] = {1920, 1080};
  u32 out[2];
  f->GetResampledSize(out, size);
  EXPECT_EQ(out[0], 1920u);
  f->GetOutputSize(out, size);
  EXPECT_EQ(out[1], 1080u);
  // A null override means the object's own aspect applies, but while disabled its 2 is ignored and
  // the width does not become 3840.
  f->GetPixelAspectSize(out, size, nullptr);
  EXPECT_EQ(out[0], 1920u);
  CMv2DTransformation t;
  f->ApplyToTransformation(size, t, nullptr);
  EXPECT_TRUE(t.isIdentity);
  const double aspect[2] = {0.5, 1};
  f->ApplyToTransformation(size, t, aspect);
  EXPECT_EQ(t.scaleX, 0.5);
  f->GetPixelAspectSize(out, size, aspect);
  EXPECT_EQ(out[0], 960u);
  EXPECT_FALSE(f->IsEnabled());
}

// Cutting 100 from the left leaves columns 100 to 1920, whose centre is 1010. The frame centre is
// 960, so the shift is 960 - 1010 = -50, and the cropped size is 1820 x 1080.
TEST(Framing, EnabledCropMovesTheCropCentreToTheFrameCentre) {
  SRef f(new CMvFraming());
  f->enable = 1;
  f->crop = Crop("L100");
  const u32 size[2] = {1920, 1080};
  CMv2DTransformation t;
  f->ApplyToTransformation(size, t, nullptr);
  EXPECT_EQ(t.matrix.m[6], -50.0);
  EXPECT_EQ(t.matrix.m[7], 0.0);
  EXPECT_EQ(t.scaleX, 1.0);
  EXPECT_EQ(t.scaleY, 1.0);
  u32 out[2];
  f->GetResampledSize(out, size);
  EXPECT_EQ(out[0], 1820u);
  EXPECT_EQ(out[1], 1080u);
  // The resample is measured against the cropped size, not the frame: 910 / 1820 = 0.5 and 540 /
  // 1080 = 0.5.
  f->resample = Scale("W910 H540");
  CMv2DTransformation u;
  f->pixelAspect[1] = 2;
  f->ApplyToTransformation(size, u, nullptr);
  EXPECT_DOUBLE_EQ(u.scaleX, 0.5);
  EXPECT_DOUBLE_EQ(u.scaleY, 1.0);  // 0.5 of the resample, then the aspect's 2
}

// The axis ratios are 1280 / 1920 = 2/3 and 1280 / 1080 = 32/27. Fit 0 leaves the size alone, 1
// takes the smaller ratio for both axes so all the content fits, 2 takes the larger so the output
// is filled, and 3 scales each axis by its own ratio.
TEST(Framing, OutputFitScalesAndAspectSizes) {
  SRef f(new CMvFraming());
  f->enable = 1;
  const u32 content[2] = {1920, 1080}, output[2] = {1280, 1280};
  struct Case {
    u32 fit;
    double sx, sy;
  } cases[] = {{0, 1, 1}, {1, 2.0 / 3, 2.0 / 3}, {2, 32.0 / 27, 32.0 / 27}, {3, 2.0 / 3, 32.0 / 27}};
  for (const Case& c : cases) {
    f->outputFit = c.fit;
    double s[2];
    f->GetOutputFitScale(content, output, s);
    EXPECT_DOUBLE_EQ(s[0], c.sx) << c.fit;
    EXPECT_DOUBLE_EQ(s[1], c.sy) << c.fit;
  }
  // With framing enabled and no override the object's own aspect is used: 1440 x 4/3 = 1920.
  f->pixelAspect[0] = 4.0 / 3.0;
  const u32 size[2] = {1440, 1080};
  u32 out[2];
  f->GetPixelAspectSize(out, size, nullptr);
  EXPECT_EQ(out[0], 1920u);
  EXPECT_EQ(out[1], 1080u);
  // The sign has to go before rounding: 3 x -0.5 = -1.5 becomes 1.5 and then 2, while rounding
  // -1.5 half up first would end at 1. The other axis is 6 x 0.25 = 1.5, also 2.
  const double negative[2] = {-0.5, 0.25};
  const u32 odd[2] = {3, 6};
  f->GetPixelAspectSize(out, odd, negative);
  EXPECT_EQ(out[0], 2u);  // |-1.5| rounds half up
  EXPECT_EQ(out[1], 2u);
}

// Rectangles are left, top, right, bottom, with the scaled content's corner as origin and the
// other two centred on the content. For fit 1 the scale is 2/3: the content is 1280 x 720 and the
// reference 1333 x 800. Half the excess, 53 / 2, is cut to 26, so the reference runs from -26 to
// -26 + 1333 = 1307. The output is 560 taller than the content, hence -280 to 1000.
TEST(Framing, OutputLayoutPerFit) {
  SRef f(new CMvFraming());
  const u32 ref[2] = {2000, 1200}, content[2] = {1920, 1080}, output[2] = {1280, 1280};
  struct Case {
    bool enable;
    u32 fit;
    CMvRect reference, content, output;
  } cases[] = {
      {true, 1, {-26, -40, 1307, 760}, {0, 0, 1280, 720}, {0, -280, 1280, 1000}},
      {true, 2, {-47, -71, 2323, 1351}, {0, 0, 2276, 1280}, {498, 0, 1778, 1280}},
      {true, 0, {-40, -60, 1960, 1140}, {0, 0, 1920, 1080}, {320, -100, 1600, 1180}},
      {true, 3, {-26, -71, 1307, 1351}, {0, 0, 1280, 1280}, {0, 0, 1280, 1280}},
      {false, 1, {-26, -71, 1307, 1351}, {0, 0, 1280, 1280}, {0, 0, 1280, 1280}},
  };
  for (const Case& c : cases) {
    // The last case is disabled with fit 1 yet expects the rectangles of fit 3, so a disabled
    // object stretches each axis to the output whatever its fit says.
    f->enable = c.enable;
    f->outputFit = c.fit;
    CMvRect r, k, o;
    f->ComputeOutputLayout(ref, content, output, r, k, o);
    EXPECT_EQ(k, c.content) << c.enable << " fit " << c.fit;
    EXPECT_EQ(o, c.output) << c.enable << " fit " << c.fit;
    EXPECT_EQ(r, c.reference) << c.enable << " fit " << c.fit << ": " << r.left << "," << r.top << "," << r.right
                              << "," << r.bottom;
  }
}

// A content size of 0 scales by infinity: the rounding saturates, NaN gives 0.
TEST(Framing, DegenerateContentSizesRoundToDefinedIntegers) {
  SRef f(new CMvFraming());
  const u32 ref[2] = {100, 0}, zero[2] = {0, 0}, output[2] = {50, 40};
  f->enable = 1;
  f->outputFit = 1;
  CMvRect r, k, o;
  f->ComputeOutputLayout(ref, zero, output, r, k, o);
  EXPECT_EQ(k.right, 0);                // 0 x inf is NaN
  // The width is compared rather than the right edge, because centring moves the rectangle left by
  // half of its size.
  EXPECT_EQ(r.right - r.left, INT32_MAX);  // 100 x inf saturates
  EXPECT_EQ(r.bottom - r.top, 0);
  EXPECT_EQ(MvNearestI32(-INFINITY), INT32_MIN);
  EXPECT_EQ(MvNearestI32(NAN), 0);
  // Ties go towards positive infinity, as floor(x + 0.5) gives: 2.5 becomes 3 and -2.5 becomes -2.
  // The centred rectangles depend on this rule being the same on both sides of zero.
  EXPECT_EQ(MvNearestI32(2.5), 3);
  EXPECT_EQ(MvNearestI32(-2.5), -2);
  EXPECT_EQ(MvNearestU32(1e300), 0xFFFFFFFFu);
  const double inf[2] = {INFINITY, NAN};
  const u32 size[2] = {10, 10};
  u32 out[2];
  // The unsigned rounding follows the same rule: 10 x infinity stops at the largest u32 and 10 x
  // NaN gives 0.
  f->GetPixelAspectSize(out, size, inf);
  EXPECT_EQ(out[0], 0xFFFFFFFFu);
  EXPECT_EQ(out[1], 0u);
}

// Enable, output fit and output size may hold any of the values set here without ending the
// identity. The aspect is compared within 1e-9, so 1 + 2e-9 counts as a change and 1 + 5e-10 does
// not.
TEST(Framing, IdentityLooksAtCropResampleAndAspectOnly) {
  SRef f(new CMvFraming());
  EXPECT_TRUE(f->IsIdentity());
  f->enable = 1;
  f->outputFit = 2;
  f->outputSize = Scale("W10");
  EXPECT_TRUE(f->IsIdentity());
  f->pixelAspect[1] = 1 + 2e-9;
  EXPECT_FALSE(f->IsIdentity());
  f->pixelAspect[1] = 1 + 5e-10;
  EXPECT_TRUE(f->IsIdentity());
  f->crop = Crop("T5");
  EXPECT_FALSE(f->IsIdentity());
}

TEST(FramingXml, WritesEveryElementInOrder) {
  SRef f(new CMvFraming());
  f->enable = 1;
  f->crop = Crop("L10 T10 W50%");
  f->pixelAspect[0] = 4.0 / 3.0;
  f->outputFit = 2;
  // Text already in the string must survive, since WriteXML appends. An indent of 2 puts the
  // section tags at two spaces and their children at four.
  CMvString out("x\n");
  f->WriteXML(out, 2);
  // Unset crop and scale values are still written, as empty quoted strings, so the set of elements
  // does not depend on the content. The aspect pair is joined by a comma, and a whole number such
  // as 1 gets no decimals.
  const std::string expect = "x\n  <framing>\n    <enable>\"1\"</enable>\n    <crop>\"" + S(f->crop.ToText()) +
                             "\"</crop>\n    <resample>\"\"</resample>\n"
                             "    <pixelaspect>\"1.333333333333333,1\"</pixelaspect>\n"
                             "    <outputfit>\"2\"</outputfit>\n    <outputsize>\"\"</outputsize>\n  </framing>\n";
  EXPECT_EQ(S(out), expect);
}

// Runs the nine pairs of crop and scale texts. An empty text skips the parser and leaves the
// default value, and enable follows the crop, so both of its states are written and read.
TEST(FramingXml, RoundTripsKeepEveryField) {
  const char* crops[] = {"", "L100", "L10 T10 W50%"};
  const char* scales[] = {"", "W1920 H1080", "fit W50% H50%"};
  for (const char* c : crops)
    for (const char* s : scales) {
      SRef f(new CMvFraming());
      f->enable = *c != 0;
      if (*c) f->crop = Crop(c);
      if (*s) f->resample = Scale(s);
      if (*s) f->outputSize = Scale(s);
      f->pixelAspect[0] = 4.0 / 3.0;
      f->pixelAspect[1] = 0.9;
      f->outputFit = 3;
      SRef back(RoundTrip(*f.f));
      ASSERT_NE(back.f, nullptr) << c << " | " << s;
      ExpectSameFields(*f.f, *back.f);
    }
}

// Each bad element sits between a valid enable and an outputfit of 9, which is invalid too.
// Reading must stop at the first fault: for a bad crop the message has to name the crop, not the
// output fit that follows.
TEST(FramingXml, BadValuesReportTheirMessage) {
  struct Case {
    const char* inner;
    const char* key;
  } cases[] = {
      {"<enable>\"maybe\"</enable>", "$$$/Errors/InvalidEnableValueInFramingSection"},
      {"<crop>\"Q5\"</crop>", "$$$/Errors/InvalidCropDefinitionInFramingSection"},
      {"<resample>\"fit\"</resample>", "$$$/Errors/InvalidResampleDefinitionInFramingSection"},
      {"<pixelaspect>\"1;2\"</pixelaspect>", "$$$/Errors/InvalidPixelAspectRationInFramingSection"},
      {"<pixelaspect>\"1,2,3\"</pixelaspect>", "$$$/Errors/InvalidPixelAspectRationInFramingSection"},
      {"<outputfit>\"4\"</outputfit>", "$$$/Errors/InvalidOutputFitValueInFramingSection"},
      {"<outputsize>\"H\"</outputsize>", "$$$/Errors/InvalidOutputSizeDefinitionInFramingSection"},
  };
  // Runs parallel to the cases by index, so a new case needs an entry here at the same place. A
  // message passes either as this plain text or when it contains the case's key.
  const char* texts[] = {"Invalid enable value in <framing> section", "Invalid crop definition in <framing> section",
                         "Invalid resample definition in <framing> section",
                         "Invalid pixel aspect ratio in <framing> section",
                         "Invalid pixel aspect ratio in <framing> section",
                         "Invalid output fit value in <framing> section",
                         "Invalid output size definition in <framing> section"};
  int i = 0;
  for (const Case& c : cases) {
    CMvError* error = nullptr;
    EXPECT_EQ(Read(std::string("<enable>\"on\"</enable>") + c.inner + "<outputfit>\"9\"</outputfit>", &error),
              nullptr)
        << c.inner;
    ASSERT_NE(error, nullptr) << c.inner;
    const std::string m = S(error->GetMessage());
    EXPECT_TRUE(m == texts[i] || m.find(c.key) != std::string::npos) << m;
    EXPECT_EQ(error->GetSeverity(), CMvError::kError);
    delete error;
    ++i;
  }
}

// The elements come in an order other than the writer's, and the unknown one has a child of its
// own that must be skipped with it. Empty resample and crop texts are valid and mean unset.
TEST(FramingXml, ReadingIgnoresCaseUnknownElementsAndEmptyScales) {
  CMvError* error = nullptr;
  SRef f(Read("<ENABLE>\"Yes\"</ENABLE><other><deep>\"x\"</deep></other><Resample>\"\"</Resample>"
              "<OutputFit>\"1\"</OutputFit><crop>\"\"</crop>\n",
              &error));
  ASSERT_NE(f.f, nullptr);
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(f->enable, 1);
  EXPECT_EQ(f->outputFit, 1u);
  EXPECT_TRUE(f->resample == SScaleParameters());
  EXPECT_FALSE(f->crop.left.IsSet());
}

// An error already in the slot takes the new one as a child.
TEST(FramingXml, ReportsChainAfterOneAlreadyThere) {
  CMvError* error = new CMvError(CMvString("earlier"), CMvError::kWarning, CMvString());
  // The result is null although the slot was not empty before the call, so callers must judge
  // success by the returned pointer. The earlier error stays at the head, and the test still
  // deletes it.
  EXPECT_EQ(Read("<outputfit>\"7\"</outputfit>", &error), nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(S(error->GetMessage()), "earlier");
  EXPECT_EQ(error->GetChildCount(), 1u);
  delete error;
}

// An undo record of another kind, used to show that restoring checks the type first. Copying from
// it blindly would turn enable and the output fit into patterns of 0x7F bytes, which the test
// would notice.
class CForeignRecord : public CMvUndoData {
 public:
  MV_DECLARE_CLASS_TYPE_ID()
  CForeignRecord() {
    AddTypeId(ClassTypeId());
    std::memset(bytes, 0x7F, sizeof bytes);
  }
  u32 GetMemorySize() override { return sizeof *this; }
  unsigned char bytes[512];
};

// The fields are changed after the record is taken, so they can only come back from the record.
// GetUndoData hands the caller a reference, which is released once the restore is done.
TEST(FramingUndo, CopiesAreRestoredAndForeignRecordsIgnored) {
  SRef f(new CMvFraming());
  f->enable = 1;
  f->crop = Crop("L5");
  f->outputFit = 2;
  CMvUndoData* saved = f->GetUndoData();
  ASSERT_NE(saved, nullptr);
  EXPECT_TRUE(saved->IsKindOf(CMvFraming::GetClassTypeId()));
  EXPECT_EQ(saved->GetMemorySize(), sizeof(CMvFraming));
  f->enable = 0;
  f->outputFit = 0;
  f->crop = SCropParameters();
  f->RestoreUndoData(saved);
  EXPECT_EQ(f->enable, 1);
  EXPECT_EQ(f->outputFit, 2u);
  EXPECT_EQ(f->crop.left.value, 5.0);
  saved->ReleaseReference();

  // Neither a record of a foreign type nor null may change a field, so the values restored above
  // must still stand.
  CForeignRecord* other = new CForeignRecord();
  f->RestoreUndoData(other);
  f->RestoreUndoData(nullptr);
  EXPECT_EQ(f->enable, 1);
  EXPECT_EQ(f->outputFit, 2u);
  EXPECT_EQ(f->pixelAspect[0], 1.0);
  other->ReleaseReference();
}

// Builds de_DE.UTF-8 into a private folder with localedef when the system
// has none; empty when no comma-decimal locale can be had.
std::string CommaLocale(std::string& builtDir) {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
    if (std::setlocale(LC_ALL, name)) {
      // Finding a locale also switches to it, so the process goes back to "C" before the name is
      // returned. The caller decides when the comma takes effect.
      std::setlocale(LC_ALL, "C");
      return name;
    }
  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char tmpl[] = "/tmp/reframing_locale_XXXXXX";
  if (!mkdtemp(tmpl)) return "";
  // Set before the build starts, so the caller's cleanup removes the folder even when a later step
  // gives up.
  builtDir = tmpl;
  const std::string cmd = "localedef -i de_DE -f UTF-8 '" + builtDir + "/de_DE.UTF-8' >/dev/null 2>&1";
  // localedef can exit with a nonzero status for mere warnings and still write the locale, so the
  // build counts as failed only when the result does not exist either.
  if (std::system(cmd.c_str()) != 0 && !std::filesystem::exists(builtDir + "/de_DE.UTF-8")) return "";
  // glibc looks in LOCPATH for locales, so it has to be set before the setlocale call that tries
  // the new one.
  setenv("LOCPATH", builtDir.c_str(), 1);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) return "";
  std::setlocale(LC_ALL, "C");
  return "de_DE.UTF-8";
}

// Puts the process back as it was for the tests that follow. LOCPATH is cleared only when a folder
// was made, and the error_code form of remove_all reports failure without throwing out of the
// destructor.
struct SLocaleCleanup {
  std::string dir;
  ~SLocaleCleanup() {
    std::setlocale(LC_ALL, "C");
    if (dir.empty()) return;
    unsetenv("LOCPATH");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

TEST(FramingXml, RoundTripsUnderACommaDecimalLocale) {
  // Declared before anything else so that it runs last, and also when the test is skipped or an
  // ASSERT returns early.
  SLocaleCleanup cleanup;
  const std::string name = CommaLocale(cleanup.dir);
  if (name.empty()) GTEST_SKIP() << "no comma-decimal locale available (localedef failed)";
  ASSERT_NE(std::setlocale(LC_ALL, name.c_str()), nullptr);
  SRef f(new CMvFraming());
  f->enable = 1;
  // Parsed while the comma locale is active: number reading that followed the locale would stop at
  // the point in 12.5.
  f->crop = Crop("L12.5 W50%");
  f->resample = Scale("W0.5%");
  f->pixelAspect[0] = 4.0 / 3.0;
  f->pixelAspect[1] = 1.25;
  CMvString xml;
  f->WriteXML(xml, 0);
  // Following the locale here would write 1.25 as 1,25, and the comma that separates the two
  // aspects could no longer be told from a decimal one.
  EXPECT_NE(S(xml).find("\"1.333333333333333,1.25\""), std::string::npos) << S(xml);
  SRef back(RoundTrip(*f.f));
  ASSERT_NE(back.f, nullptr);
  ExpectSameFields(*f.f, *back.f);
}

// The writer's output, in a root, is well-formed XML to libxml2 and Python.
TEST(FramingXml, OutputIsWellFormedToOutsideReaders) {
  SRef f(new CMvFraming());
  f->enable = 1;
  f->crop = Crop("L10 T10 W50%");
  f->resample = Scale("fit W1920 H1080");
  CMvString xml("<root>\n");
  f->WriteXML(xml, 2);
  xml += "</root>\n";
  char tmpl[] = "/tmp/reframing_xml_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, file = dir + "/framing.xml";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the tools below open it.
  std::ofstream(file) << S(xml);
  // Both checks go through the shell and expect exit status 0, so xmllint and python3 must be
  // installed; a missing tool fails the test.
  EXPECT_EQ(std::system(("xmllint --noout '" + file + "'").c_str()), 0);
  // The script takes the root's first child, the framing section, and demands exactly these six
  // tags in this order.
  EXPECT_EQ(std::system(("python3 -c 'import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
                         "sys.exit(0 if [e.tag for e in r[0]] == [\"enable\", \"crop\", \"resample\", "
                         "\"pixelaspect\", \"outputfit\", \"outputsize\"] else 1)' '" +
                         file + "'")
                            .c_str()),
            0);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
