/*
 * Builds shading masks by hand or from XML text, then checks the exact bytes they write and what a
 * reader makes of them. Write and Read are the two ends of the round trips: text from one goes
 * into the other, and a second write has to match the first. Masks made on the heap are given up
 * with Release, while an error chain asked for by a test is deleted by that test. One test swaps
 * the locale of the whole process for a while, and the last one needs xmllint and python3 on the
 * path.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/storage/MvError.h"
#include "tinctor/storage/MvXMLFile.h"

using Tinctor::CMvShadingMask;
using CContour = CMvShadingMask::CContour;
using CPointPair = CContour::CPointPair;
using SPointSet = CContour::SPointSet;

namespace {

// `n` must not be negative, since the cast would turn it into a huge length.
std::string Pad(int n) { return std::string(size_t(n), ' '); }

// The animated form of a pair made at (x, y) at time 0 and never edited.
std::string FreshPoint(int indent, const std::string& x, const std::string& y) {
  // Children of a point sit two spaces deeper than its own tag, so an indent of 4 puts them at 6.
  const std::string p = Pad(indent + 2);
  // Coordinates come in as finished text, so the expected bytes do not depend on number
  // formatting. Each component has its own "!", and the key time follows "@": 30.5 and 40 give
  // "value:30.5!,40!@0".
  const std::string pos = "\"keep-const,value:" + x + "!," + y + "!@0\"";
  const std::string zero2 = "\"keep-const,value:0!,0!@0\"";
  // The outer point repeats the inner position, because a fresh pair is not detached and its outer
  // point coincides with the inner one.
  return Pad(indent) + "<point>\n" + p + "<inner>" + pos + "</inner>\n" + p + "<innerprevtangent>" + zero2 +
         "</innerprevtangent>\n" + p + "<innernexttangent>" + zero2 + "</innernexttangent>\n" + p +
         "<falloffexponent>\"keep-const,value:1!@0\"</falloffexponent>\n" + p +
         "<falloffweight>\"keep-const,value:0.5!@0\"</falloffweight>\n" + p +
         "<detached>\"linear,value:0@0\"</detached>\n" + p + "<outer>" + pos + "</outer>\n" + p +
         "<outerprevtangent>" + zero2 + "</outerprevtangent>\n" + p + "<outernexttangent>" + zero2 +
         "</outernexttangent>\n" + p + "<spline>\"linear,value:0@0\"</spline>\n" + p +
         "<smooth>\"linear,value:0@0\"</smooth>\n" + Pad(indent) + "</point>\n";
}

// The points go into the current set of the contour that a new mask already has. The caller has to
// Release the result.
CMvShadingMask* ThreeLinearPoints() {
  auto* m = new CMvShadingMask;
  m->m_referenceWidth = 1920;
  m->m_referenceHeight = 1080;
  SPointSet* s = m->GetData()->m_active->currentSet;
  s->pairs.AddTail(new CPointPair(CMv2Vector(10, 20), 0.0));
  s->pairs.AddTail(new CPointPair(CMv2Vector(30.5, 40), 0.0));
  s->pairs.AddTail(new CPointPair(CMv2Vector(50, -60.25), 0.0));
  return m;
}

// `indent` counts spaces, not levels: 2 puts the mask's tag at two spaces and its children at
// four. The text is copied into a std::string because `out` ends with this function.
std::string Write(CMvShadingMask& m, u32 indent = 0) {
  CMvString out;
  m.WriteXML(out, indent);
  return std::string(out.GetText());
}

// Gives the mask read from `text`, or null when the mask's element has no children. A caller that
// passes `errors` must delete what it receives; otherwise the errors are dropped here. The open is
// checked with EXPECT because ASSERT works only in functions that return void.
CMvShadingMask* Read(const std::string& text, CMvError** errors = nullptr) {
  CMvXMLFile f;
  EXPECT_TRUE(f.Open(CMvString(text.c_str()), false));
  f.ReadNextTag(nullptr);  // the mask's own tag
  CMvError* local = nullptr;
  CMvShadingMask* m = CMvShadingMask::CreateFromXML(f, errors ? errors : &local);
  delete local;
  return m;
}

// What a mask writes reads back into a mask that writes the same text.
void ExpectWriteReadWriteStable(CMvShadingMask& m) {
  // A failing ASSERT below leaves only this helper, so the calling test still goes on to its own
  // clean-up.
  const std::string first = Write(m);
  CMvShadingMask* again = Read(first);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Write(*again), first);
  again->Release();
}

// Covers a whole number, a fraction and a negative value, along with the order of the elements and
// the size taken from the two reference fields.
TEST(MaskXML, ThreeLinearPointsExactBytes) {
  CMvShadingMask* m = ThreeLinearPoints();
  const std::string want = "<Mask>\n  <name>\"\"</name>\n  <activecontour>\"0\"</activecontour>\n"
                           "  <width>\"1920\"</width>\n  <height>\"1080\"</height>\n  <contour>\n"
                           "    <positive>\"1\"</positive>\n" +
                           FreshPoint(4, "10", "20") + FreshPoint(4, "30.5", "40") + FreshPoint(4, "50", "-60.25") +
                           "  </contour>\n</Mask>\n";
  EXPECT_EQ(Write(*m), want);
  m->Release();
}

// The first set has keys at 0 and 4, the second starts at 10.5. Inner x goes from 1 to 3 while y
// stays 2, which gives "1!,2!@0;3,2@4": the key made with the pair carries the "!" marks, the one
// added later does not.
TEST(MaskXML, TwoAnimatedSetsExactBytes) {
  CMvShadingMask m;
  CContour* c = m.GetData()->m_active;
  c->positive = 0;
  auto* p = new CPointPair(CMv2Vector(1, 2), 0.0);
  p->values[CPointPair::kInnerX] = 3;
  // Puts the present values into all the curves at time 4, so even an unchanged one such as the
  // weight gains a second key.
  p->SetKeys(4.0);
  c->currentSet->pairs.AddTail(p);
  auto* s2 = new SPointSet;
  s2->start = 10.5;
  s2->pairs.AddTail(new CPointPair(CMv2Vector(7, 8), 0.0));
  c->pointSets.AddTail(s2);
  m.GetData()->m_name = "Two";
  CMvString out;
  // True selects the animated form, with all keys. The mask's own tag is not written by this call,
  // so the text starts with the name, at four spaces.
  m.WriteContoursXML(out, 2, true);
  const std::string got(out.GetText());
  const std::string head = "    <name>\"Two\"</name>\n    <activecontour>\"0\"</activecontour>\n"
                           "    <width>\"0\"</width>\n    <height>\"0\"</height>\n    <contour>\n"
                           "      <positive>\"0\"</positive>\n      <point>\n"
                           "        <inner>\"keep-const,value:1!,2!@0;3,2@4\"</inner>\n";
  ASSERT_EQ(got.substr(0, head.size()), head);
  // No key at 4 before SetKeys: the new keys are interpolated into.
  EXPECT_NE(got.find("<falloffweight>\"keep-const,value:0.5!@0;0.5@4\"</falloffweight>"), std::string::npos);
  EXPECT_NE(got.find("<smooth>\"linear,value:0@0;0@4\"</smooth>"), std::string::npos);
  const std::string tail = "      <nextset>\"10.5\"</nextset>\n" + FreshPoint(6, "7", "8") + "    </contour>\n";
  // Sizes are unsigned, so without this check a text shorter than `tail` would make the
  // subtraction below wrap round.
  ASSERT_GE(got.size(), tail.size());
  EXPECT_EQ(got.substr(got.size() - tail.size()), tail);
}

// This kind writes its three sliders in place of contours and sizes. The feather of 50 is the
// default, as the test never sets it.
TEST(MaskXML, KindFourExactBytesAndRoundTrip) {
  CMvShadingMask m(CMvShadingMask::kVignette);
  m.m_midpoint = 62.5;
  m.m_roundness = -10;
  m.GetData()->m_name = "lost";
  EXPECT_EQ(Write(m, 2), "  <Mask>\n    <name>\"lost\"</name>\n    <midpoint>\"62.5\"</midpoint>\n"
                         "    <roundness>\"-10\"</roundness>\n    <feather>\"50\"</feather>\n  </Mask>\n");
  CMvShadingMask* r = Read(Write(m));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetKind(), u32(CMvShadingMask::kVignette));
  EXPECT_EQ(r->m_midpoint, 62.5);
  EXPECT_EQ(r->m_roundness, -10);
  EXPECT_EQ(r->m_feather, 50);
  // The name is written for this kind but does not come back when read.
  EXPECT_TRUE(r->GetData()->m_name.IsEmpty());
  r->Release();
}

// A German locale built into the test's own folder: "%g" there writes a comma.
struct SGermanLocale {
  // Copies the current locale's name at once, since a later setlocale call may overwrite the
  // string it returned.
  SGermanLocale() {
    const char* had = std::setlocale(LC_ALL, nullptr);
    saved = had ? had : "C";
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a literal.
    char d[] = "/tmp/masks_locale_XXXXXX";
    if (!mkdtemp(d)) return;
    // Set only once the folder exists, which is how the destructor knows whether there is one to
    // remove.
    dir = d;
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) > 1) return;  // 1: warnings only
    // glibc looks for locales in this folder only if the variable is set before the setlocale call
    // that follows.
    setenv("LOCPATH", dir.c_str(), 1);
    active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  // Puts the old locale back before the folder with the German one goes away, and runs however far
  // the constructor got.
  ~SGermanLocale() {
    std::setlocale(LC_ALL, saved.c_str());
    unsetenv("LOCPATH");
    if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
  }
  std::string saved, dir;
  bool active = false;
};

// Fixed form means one key at time 0 for each curve, holding the values at the mask's present
// time. The text must keep decimal points even while the C library prints commas.
TEST(MaskXML, FixedFormExactBytesUnderAnyLocale) {
  std::string german, animatedDe;
  CMvString out;
  // Made outside the block so that the same mask can be written under both locales.
  CMvShadingMask* three = ThreeLinearPoints();
  {
    SGermanLocale de;
    char probe[16];
    // Records what the C library prints here; if the German locale could not be set, this is not
    // "1,5" and the check after the block fails.
    std::snprintf(probe, sizeof probe, "%g", 1.5);
    german = probe;
    CMvShadingMask m;
    CContour* c = m.GetData()->m_active;
    auto* p = new CPointPair(CMv2Vector(1.5, 2), 0.0);
    p->values[CPointPair::kInnerX] = 9;
    p->SetKeys(5.0);
    p->detached = true;
    p->curves[CPointPair::kDetached].SetKey(1.0, 5.0, true);
    // The value comes first, then the time. This 12.25 is put only into the curve, so finding it
    // in the output shows that the curves were evaluated at 5, not at 0.
    p->curves[CPointPair::kOuterX].SetKey(12.25, 5.0, true);
    c->currentSet->pairs.AddTail(p);
    m.SetTime(5.0);
    c->WriteXML(out, 0, false);
    animatedDe = Write(*three);
  }
  EXPECT_EQ(german, "1,5");  // the locale really was in force
  // The block's end has restored the old locale, so equal texts mean that the output does not
  // follow it.
  EXPECT_EQ(animatedDe, Write(*three));
  three->Release();
  // The keys at 5 appear as "@0", and the curves are marked catmull-rom instead of keep-const. The
  // detached text has no quotes in this form, unlike its neighbours.
  const std::string want =
      "<contour>\n  <positive>\"1\"</positive>\n  <point>\n"
      "    <inner>\"catmull-rom,value:9,2@0\"</inner>\n"
      "    <innerprevtangent>\"catmull-rom,value:0,0@0\"</innerprevtangent>\n"
      "    <innernexttangent>\"catmull-rom,value:0,0@0\"</innernexttangent>\n"
      "    <falloffexponent>\"catmull-rom,value:1@0\"</falloffexponent>\n"
      "    <falloffweight>\"catmull-rom,value:0.5@0\"</falloffweight>\n"
      "    <detached>linear,value:1@0</detached>\n"
      "    <outer>\"catmull-rom,value:12.25,2@0\"</outer>\n"
      "    <outerprevtangent>\"catmull-rom,value:0,0@0\"</outerprevtangent>\n"
      "    <outernexttangent>\"catmull-rom,value:0,0@0\"</outernexttangent>\n"
      "    <spline>\"linear,value:0@0\"</spline>\n"
      "    <smooth>\"linear,value:0@0\"</smooth>\n  </point>\n</contour>\n";
  EXPECT_EQ(std::string(out.GetText()), want);
}

// Having no points, a free mask yields an empty text, not an empty element.
TEST(MaskXML, EmptyMaskWritesNothingAndChildlessElementReadsNull) {
  CMvShadingMask m;
  EXPECT_EQ(Write(m), "");
  EXPECT_EQ(Read("<Mask></Mask>"), nullptr);
  CMvShadingMask sq(CMvShadingMask::kSquare);
  CMvShadingMask* r = Read(Write(sq));
  ASSERT_NE(r, nullptr);
  // The square kind is not kept: what it writes reads back as an empty mask of kind 0.
  EXPECT_EQ(r->GetKind(), 0u);
  EXPECT_TRUE(r->IsEmpty());
  r->Release();
}

TEST(MaskXML, ActiveContourIndexAndCase) {
  const std::string contour = "<contour><positive>\"1\"</positive></contour>";
  struct SCase {
    std::string active;
    u32 want;
  };
  // With two contours the highest index is 1, so 7 is held at 1. A missing or non-numeric index
  // falls back to 0.
  const SCase cases[] = {{"<activecontour>\"7\"</activecontour>", 1}, {"", 0},
                         {"<ACTIVECONTOUR>\"0\"</ACTIVECONTOUR>", 0}, {"<activecontour>\"x\"</activecontour>", 0}};
  for (const SCase& k : cases) {
    // The name must arrive as "Cap" from an uppercase tag, which shows that tag names match in
    // either case.
    CMvShadingMask* m = Read("<Mask><NAME>\"Cap\"</NAME>" + k.active + contour + contour + "</Mask>");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetData()->IndexOf(m->GetData()->m_active), k.want) << k.active;
    EXPECT_EQ(m->GetData()->m_name, "Cap");
    m->Release();
  }
}

// A second set asking to start at 0.5 is moved to 1. The first set then loses its key at 3, which
// lies past that start, and keeps the one at 0.
TEST(MaskXML, NextSetRaisedAndEarlierKeysDropped) {
  CMvShadingMask* m = Read(
      "<Mask><contour><point><inner>\"linear,value:0,0@0;5,5@3\"</inner></point>"
      "<nextset>\"0.5\"</nextset><point><inner>\"1,1\"</inner></point></contour></Mask>");
  ASSERT_NE(m, nullptr);
  CContour* c = m->GetData()->m_active;
  ASSERT_EQ(c->pointSets.GetCount(), 2u);
  EXPECT_EQ(c->pointSets.GetTail()->start, 1.0);
  CPointPair* p = c->pointSets.GetHead()->pairs.GetHead();
  EXPECT_EQ(p->curves[CPointPair::kInnerX].GetKeyCount(), 1u);
  m->Release();
}

// The only key, at 5, is not before the next set's start at 5. Dropping it would leave the pair
// without a position, so its value 12 is kept in a key at 0.
TEST(MaskXML, NextSetKeepsAKeyOfPairsKeyedOnlyLater) {
  const std::string text =
      "<Mask><contour><point><inner>\"linear,value:12,22@5\"</inner></point>"
      "<nextset>\"5\"</nextset><point><inner>\"1,1\"</inner></point></contour></Mask>";
  CMvShadingMask* m = Read(text);
  ASSERT_NE(m, nullptr);
  CPointPair* p = m->GetData()->m_active->pointSets.GetHead()->pairs.GetHead();
  ASSERT_EQ(p->curves[CPointPair::kInnerX].GetKeyCount(), 1u);
  EXPECT_EQ(p->curves[CPointPair::kInnerX].GetKeys()[0].time, 0.0);
  EXPECT_EQ(p->curves[CPointPair::kInnerX].GetKeys()[0].value, 12.0);
  ExpectWriteReadWriteStable(*m);
  m->Release();
}

// A lone inner position also serves as the outer one. The single falloff number is split in two:
// -0.3 gives an exponent of 0.3 and a weight of 1.
TEST(MaskXML, InnerOnlyPointAndSignedFalloff) {
  CMvShadingMask* m = Read(
      "<Mask><contour><point><inner>\"4,6\"</inner><falloff>\"-0.3\"</falloff></point></contour></Mask>");
  ASSERT_NE(m, nullptr);
  CPointPair* p = m->GetData()->m_active->currentSet->pairs.GetHead();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->values[CPointPair::kOuterX], 4);
  EXPECT_EQ(p->values[CPointPair::kOuterY], 6);
  EXPECT_DOUBLE_EQ(p->values[CPointPair::kExponent], 0.3);
  EXPECT_EQ(p->values[CPointPair::kWeight], 1.0);
  m->Release();
}

// Two of the three points lack an inner position, so one pair remains. The first report heads the
// chain and the second becomes its child, hence a child count of 1.
TEST(MaskXML, PointsWithoutInnerAreReportedAndChained) {
  CMvError* errors = nullptr;
  CMvShadingMask* m = Read(
      "<Mask><contour><point><outer>\"1,1\"</outer></point><point><inner>\"2,2\"</inner></point>"
      "<point><spline>\"1\"</spline></point></contour></Mask>",
      &errors);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetData()->m_active->currentSet->pairs.GetCount(), 1u);
  ASSERT_NE(errors, nullptr);
  EXPECT_EQ(errors->GetSeverity(), u32(CMvError::kError));
  EXPECT_EQ(errors->GetMessage(), "Incomplete mask point definition");
  EXPECT_EQ(errors->GetChildCount(), 1u);
  delete errors;
  m->Release();
}

// Names with quotes, '<', '>' and '&' must survive a write and a read.
TEST(MaskXML, NameIsEscapedAndReadBack) {
  CMvShadingMask* m = ThreeLinearPoints();
  // The name already contains "&amp;" as plain characters. Its ampersand has to be escaped again,
  // to "&amp;amp;", or reading would shorten it to "&".
  m->GetData()->m_name = "a \"b\" <c> & d &amp;";
  const std::string text = Write(*m);
  EXPECT_NE(text.find("<name>\"a &quot;b&quot; &lt;c&gt; &amp; d &amp;amp;\"</name>"), std::string::npos);
  CMvShadingMask* r = Read(text);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetData()->m_name, "a \"b\" <c> & d &amp;");
  EXPECT_EQ(r->GetData()->m_active->currentSet->pairs.GetCount(), 3u);
  r->Release();
  m->Release();
}

// An unknown child of a point that has children of its own is skipped whole;
// the reader stays in step with the elements after it.
TEST(MaskXML, UnknownPointChildWithChildrenIsSkipped) {
  CMvShadingMask* m = Read(
      "<Mask><name>\"n\"</name><contour><point><inner>\"1,2\"</inner>"
      "<future><a>\"1\"</a><b>\"2\"</b></future><spline>\"1\"</spline></point>"
      "<point><inner>\"3,4\"</inner></point></contour><width>\"640\"</width></Mask>");
  ASSERT_NE(m, nullptr);
  SPointSet* s = m->GetData()->m_active->currentSet;
  ASSERT_EQ(s->pairs.GetCount(), 2u);
  // The spline element follows the unknown one inside the same point, so it is seen only if the
  // skip ended at the right closing tag.
  EXPECT_TRUE(s->pairs.GetHead()->spline);
  EXPECT_EQ(s->pairs.GetTail()->values[CPointPair::kInnerX], 3);
  // The width comes after the contour, which checks the reader's position once more at the outer
  // level.
  EXPECT_EQ(m->m_referenceWidth, 640);
  m->Release();
}

// Curves read one by one may carry other key times than inner x; the key
// operations must not hit a key of another time.
TEST(MaskXML, ReadPointCurvesShareTheInnerKeyTimes) {
  // Inner x sets the times 0 and 5. The weight has a key at both, so it keeps 0.2 and 0.6 and
  // loses those at 2 and 9. The tangent has none at 5 and gets one there, with the value 1 from
  // its last key at 3.
  CMvShadingMask* m = Read(
      "<Mask><contour><point><inner>\"linear,value:0,0@0;10,10@5\"</inner>"
      "<innerprevtangent>\"linear,value:0,0@0;1,1@3\"</innerprevtangent>"
      "<falloffweight>\"linear,value:0.2@0;0.4@2;0.6@5;0.8@9\"</falloffweight></point></contour></Mask>");
  ASSERT_NE(m, nullptr);
  CPointPair* p = m->GetData()->m_active->currentSet->pairs.GetHead();
  // Runs over all the curves, including those the text does not mention; they need the same two
  // times as well.
  for (u32 i = 0; i < CPointPair::kCurveCount; ++i) {
    const CMvAnimation& c = p->curves[i];
    ASSERT_EQ(c.GetKeyCount(), 2u) << i;
    EXPECT_EQ(c.GetKeys()[0].time, 0.0) << i;
    EXPECT_EQ(c.GetKeys()[1].time, 5.0) << i;
  }
  EXPECT_DOUBLE_EQ(p->curves[CPointPair::kInnerPrevX].GetKeys()[1].value, 1.0);  // held after 3
  EXPECT_DOUBLE_EQ(p->curves[CPointPair::kWeight].GetKeys()[1].value, 0.6);
  // Deletes across the curves by time, so the weight must lose 0.6 and keep 0.2.
  p->DeleteKey(5.0);
  EXPECT_EQ(p->curves[CPointPair::kWeight].GetKeyCount(), 1u);
  EXPECT_DOUBLE_EQ(p->curves[CPointPair::kWeight].GetKeys()[0].value, 0.2);
  m->Release();
}

// An inner text whose keys are all malformed holds no position: the point is
// incomplete, and whatever is read writes back the same after a second read.
TEST(MaskXML, InnerWithoutValidKeysIsIncomplete) {
  CMvError* errors = nullptr;
  // The times "x0" and "5A" are not numbers, so neither key counts and the first point is dropped.
  // The second point has a good inner position and stays, although its outer text holds no key.
  CMvShadingMask* m = Read(
      "<Mask><contour><point><inner>\"keep-const,value:5!,20!@x0;12,22@5A\"</inner></point>"
      "<point><inner>\"1,1\"</inner><outer>\"@@\"</outer></point></contour></Mask>",
      &errors);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(errors, nullptr);
  delete errors;
  CPointPair* p = m->GetData()->m_active->currentSet->pairs.GetHead();
  ASSERT_EQ(m->GetData()->m_active->currentSet->pairs.GetCount(), 1u);
  EXPECT_EQ(p->values[CPointPair::kOuterX], 1.0);  // outer without keys: copied from inner
  ExpectWriteReadWriteStable(*m);
  m->Release();
}

// Adds a tangent, a spline flag and a second key time to the plain points, so the round trip
// covers more than fresh pairs.
TEST(MaskXML, WriteReadWriteIsStable) {
  CMvShadingMask* m = ThreeLinearPoints();
  CPointPair* p = m->GetData()->m_active->currentSet->pairs.GetHead();
  p->values[CPointPair::kInnerNextX] = 2.5;
  p->spline = true;
  // Comes after the edits because it stores the values as they are now; a later change would not
  // be in the key at 7.
  p->SetKeys(7.0);
  ExpectWriteReadWriteStable(*m);
  m->Release();
}

// The contour closes while its point is still open. Such broken nesting throws, unlike an
// incomplete point, which is only reported.
TEST(MaskXML, MalformedXmlThrowsAndLeaksNothing) {
  CMvXMLFile f;
  ASSERT_TRUE(f.Open(CMvString("<Mask><contour><point><inner>\"1,1\"</inner></contour></Mask>"), false));
  f.ReadNextTag(nullptr);
  CMvShadingMask probe;
  // Calls through the interface, whose CreateFromXML takes the reader alone and has no error list.
  IMvXMLObjectFactory& factory = probe;
  EXPECT_THROW(factory.CreateFromXML(f), CMvXMLParseError);
}

// The object made through the interface must write the same text as the mask it came from.
// `factory` refers to that mask, so the mask is released last.
TEST(MaskXML, FactoryGivesTheXmlObject) {
  CMvShadingMask* m = ThreeLinearPoints();
  CMvXMLFile f;
  ASSERT_TRUE(f.Open(CMvString(Write(*m).c_str()), false));
  f.ReadNextTag(nullptr);
  IMvXMLObjectFactory& factory = *m;
  IMvXMLObject* o = factory.CreateFromXML(f);
  ASSERT_NE(o, nullptr);
  CMvString again;
  o->WriteXML(again, 0);
  EXPECT_EQ(std::string(again.GetText()), Write(*m));
  IMvXMLObject* copy = o->Clone();
  // The clone is released on its own, before the object it was made from.
  copy->Release();
  o->Release();
  m->Release();
}

// Outside judges: xmllint accepts every element written and Python's
// ElementTree reads back the same name.
TEST(MaskXML, XmllintAndElementTreeAgree) {
  char dir[] = "/tmp/masks_xml_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // The last name mixes UTF-8 bytes with a literal "&lt;", which must not turn into "<" on the
  // way.
  const char* names[] = {"plain", "a \"quoted\" <tag> & more", "caf\xc3\xa9 &lt;"};
  int i = 0;
  for (const char* name : names) {
    CMvShadingMask* m = ThreeLinearPoints();
    m->GetData()->m_name = name;
    const std::string path = std::string(dir) + "/mask" + std::to_string(i++) + ".xml";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string text = Write(*m);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0) << text;
    const std::string out = path + ".name";
    // The quotes round the name are part of the element's text, so v[1:-1] cuts them off. Writing
    // the bytes to a file avoids an added newline and any console encoding.
    const std::string py = "python3 -c \"import sys,xml.etree.ElementTree as E; "
                           "v=E.parse(sys.argv[1]).getroot().find('name').text; "
                           "open(sys.argv[2],'wb').write(v[1:-1].encode())\" '" +
                           path + "' '" + out + "'";
    ASSERT_EQ(std::system(py.c_str()), 0);
    FILE* g = std::fopen(out.c_str(), "rb");
    ASSERT_NE(g, nullptr);
    char buf[256] = {0};
    // Reads at most 255 bytes, so a longer name would be cut short and fail the comparison.
    size_t n = std::fread(buf, 1, sizeof buf - 1, g);
    std::fclose(g);
    EXPECT_EQ(std::string(buf, n), name);
    std::remove(out.c_str());
    std::remove(path.c_str());
    m->Release();
  }
  // rmdir removes only an empty folder, which is why both files are deleted in each round.
  rmdir(dir);
}

}  // namespace
