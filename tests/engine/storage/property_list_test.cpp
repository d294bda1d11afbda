// Property lists: strength when merging, checksum, XML form and reading,
// template fields.
#include <gtest/gtest.h>

#include <string>

#include "tinctor/storage/MvError.h"
#include "tinctor/storage/MvPropertyList.h"
#include "tinctor/storage/MvXMLFile.h"

namespace {

// Builds small lists in memory and checks them through their public calls, with no files involved.
// Values come from Prop, go into a list with SetValue and are read back by name, so most cases
// also exercise lookup that ignores case. The XML cases feed text to a CMvXMLFile, consume the
// opening tag and let ReadXML take over from there. The template cases expand fields from a list,
// with a hook that can watch and alter the results.
CMvString S(const char* s) { return CMvString(s); }

// Allocates the value for the caller. The tests hand the pointer to SetValue and do not delete it
// themselves, so a value must not be put into two lists.
CMvValue* Prop(const char* name, const char* text, bool weak = false) {
  CMvValue* v = new CMvValue(S(name), S(text));
  v->Weak = weak ? 1 : 0;
  return v;
}

TEST(PropertyList, MergeByStrength) {
  // A strong value beats a weak one whatever overrideEqual says; the flag decides only between
  // equals. Thus weak against weak gives "theirs" with the flag and "ours" without it.
  const struct {
    bool ourWeak, theirWeak, overrideEqual;
    const char* result;
  } cases[] = {
      {false, true, false, "ours"},  {false, true, true, "ours"},    {false, false, false, "ours"},
      {false, false, true, "theirs"}, {true, true, true, "theirs"},  {true, true, false, "ours"},
      {true, false, false, "theirs"},
  };
  for (const auto& c : cases) {
    CMvPropertyList ours, theirs;
    ours.SetValue(Prop("Name", "ours", c.ourWeak));
    theirs.SetValue(Prop("NAME", "theirs", c.theirWeak));
    // Weak and absent from ours, so it must arrive in every row: strength matters only when both
    // lists hold the name.
    theirs.SetValue(Prop("Extra", "x", true));
    ours.Merge(theirs, c.overrideEqual, S(""), false);
    EXPECT_STREQ(ours.GetText(S("name")).GetText(), c.result);
    EXPECT_STREQ(ours.GetText(S("Extra")).GetText(), "x");
  }
}

TEST(PropertyList, MergeFiltersByPrefixAndUpdateCommonAddsNothing) {
  CMvPropertyList src;
  src.SetValue(Prop("Src.A", "1"));
  src.SetValue(Prop("src.B", "2"));
  src.SetValue(Prop("Dst.C", "3"));
  CMvPropertyList only, others;
  only.Merge(src, false, S("Src."), false);
  EXPECT_EQ(only.GetCount(), 2u);
  // The last argument inverts the prefix filter, leaving just Dst.C.
  others.Merge(src, false, S("Src."), true);
  EXPECT_EQ(others.GetCount(), 1u);
  EXPECT_STREQ(others.GetText(S("Dst.C")).GetText(), "3");

  CMvPropertyList common;
  common.SetValue(Prop("Src.A", "old", true));
  // The strong "1" replaces the weak "old" even without overrideEqual, while src.B and Dst.C stay
  // out because common does not hold those names.
  common.UpdateCommon(src, false);
  EXPECT_EQ(common.GetCount(), 1u);
  EXPECT_STREQ(common.GetText(S("Src.A")).GetText(), "1");
}

TEST(PropertyList, MergeWithItselfKeepsItsValues) {
  CMvPropertyList list;
  list.SetValue(Prop("A", "1"));
  list.SetValue(Prop("B", "2", true));
  // Source and target are the same object and equals override, so each value is due to be replaced
  // by itself. Freeing the old value before copying from it would lose the text.
  list.Merge(list, true, S(""), false);
  list.UpdateCommon(list, true);
  EXPECT_EQ(list.GetCount(), 2u);
  EXPECT_STREQ(list.GetText(S("B")).GetText(), "2");
}

TEST(PropertyList, AccessorsAndRemoval) {
  CMvPropertyList list;
  list.SetValue(Prop("Int", "42"));
  list.SetValue(Prop("Empty", ""));
  list.SetValue(Prop("TC", "00:00:01:00"));
  EXPECT_EQ(list.GetInt(S("int")), 42);
  EXPECT_EQ(list.GetU32(S("missing")), 0u);
  EXPECT_EQ(list.GetText(S("missing")).GetLength(), 0u);
  EXPECT_EQ(list.GetTimeCode(S("TC")).GetSeconds(), 1u);
  EXPECT_EQ(list.GetTimeCode(S("missing")).ToFrameCount(), 0);
  // An index past the end gives an empty name.
  EXPECT_EQ(list.GetNameAt(9).GetLength(), 0u);
  list.RemoveEmpty();
  EXPECT_EQ(list.GetCount(), 2u);
  list.RemoveValue(S("INT"));
  EXPECT_EQ(list.FindValue(S("Int")), nullptr);
  // The argument need not be a whole name: "t" reaches TC.
  list.MarkWeak(S("t"));
  EXPECT_EQ(list.FindValue(S("TC"))->Weak, 1);
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0u);
}

TEST(PropertyList, ChecksumFollowsTheContent) {
  CMvPropertyList list;
  list.SetValue(Prop("A.x", "1"));
  list.SetValue(Prop("B.y", "2"));
  const u32 all = list.GetChecksum(S(""));
  EXPECT_EQ(list.GetChecksum(S("")), all);
  // The register of the name and text bytes, in list order.
  const u32 onlyA = list.GetChecksum(S("a."));
  // The prefix "a." selects A.x, but the name is hashed as stored, followed directly by its text
  // with no separator, which makes four bytes.
  EXPECT_EQ(onlyA, CMvCRC32CheckSum::Compute("A.x1", 4));
  EXPECT_NE(onlyA, all);
  list.SetValue(Prop("B.y", "3"));
  EXPECT_NE(list.GetChecksum(S("")), all);
  const u32 changed = list.GetChecksum(S(""));
  list.RemoveValue(S("A.x"));
  EXPECT_NE(list.GetChecksum(S("")), changed);
}

TEST(PropertyList, WritesAndReadsItsXml) {
  CMvPropertyList list;
  list.SetValue(Prop("Cam<1>", "a \"b\" & c"));
  list.SetValue(Prop("Weak", "w", true));
  CMvString xml;
  list.WriteXML(xml, 2);
  CMvString expected;
  // Expected text is assembled in the list's own index order, so the check does not depend on how
  // the index sorts names.
  for (u32 i = 0; i < list.GetCount(); ++i) {
    const CMvValue* v = list.GetIndex().ValueAt(i);
    if (v->Weak)
      expected += "  <property>\n    <name>\"Weak\"</name>\n    <value>\"w\"</value>\n    <weak>\"1\"</weak>\n  </property>\n";
    else
      expected += "  <property>\n    <name>\"Cam&lt;1&gt;\"</name>\n    <value>\"a &quot;b&quot; &amp; c\"</value>\n  </property>\n";
  }
  EXPECT_STREQ(xml.GetText(), expected.GetText());

  CMvXMLFile reader;
  // WriteXML emits only the property elements, so a root is wrapped around them here. The added
  // property has an empty value and must not appear in the list read back.
  reader.Open("<list>\n" + xml + "  <property><name>\"dropped\"</name><value>\"\"</value></property>\n</list>", false);
  bool isEnd;
  reader.ReadNextTag(&isEnd);
  CMvError* error = nullptr;
  // The caller owns the returned list.
  CMvPropertyList* back = CMvPropertyList::ReadXML(reader, &error);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(back->GetCount(), 2u);
  EXPECT_STREQ(back->GetText(S("Cam<1>")).GetText(), "a \"b\" & c");
  EXPECT_EQ(back->FindValue(S("weak"))->Weak, 1);
  EXPECT_EQ(back->FindValue(S("Cam<1>"))->Weak, 0);
  delete back;
}

TEST(PropertyList, UnknownTagsAreReportedWithTheirPosition) {
  const struct {
    const char* text;
    const char* message;
    u32 line;
  } cases[] = {
      {"<list>\n<thing>1</thing></list>", "Unknown tag in property list definition", 2},
      {"<list><property>\n\n<colour>1</colour></property></list>", "Unknown tag in property definition", 3},
  };
  for (const auto& c : cases) {
    CMvXMLFile reader;
    reader.Open(S(c.text), false);
    bool isEnd;
    reader.ReadNextTag(&isEnd);
    // An error that already exists is kept and gains the failure as a child, so the earlier report
    // is not overwritten.
    CMvError* error = new CMvError(S("earlier"), 1, S(""));
    EXPECT_EQ(CMvPropertyList::ReadXML(reader, &error), nullptr);
    ASSERT_EQ(error->GetChildCount(), 1u);
    EXPECT_STREQ(error->GetChild(0)->GetMessage().GetText(), c.message);
    EXPECT_EQ(error->GetChild(0)->GetLine(), c.line);
    EXPECT_EQ(error->GetSeverity(), 2u);
    delete error;
  }
  CMvXMLFile reader;
  reader.Open(S("<list><property><name>\"a\"</name>"), false);
  bool isEnd;
  reader.ReadNextTag(&isEnd);
  // Input that ends early throws, unlike an unknown tag, which returns null.
  EXPECT_THROW(CMvPropertyList::ReadXML(reader, nullptr), CMvXMLParseError);
  CMvXMLFile empty;
  empty.Open(S("<list></list>"), false);
  empty.ReadNextTag(&isEnd);
  // An empty element gives an empty list, not null, and it still has to be deleted.
  CMvPropertyList* none = CMvPropertyList::ReadXML(empty, nullptr);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetCount(), 0u);
  delete none;
}

class CUpperHook : public IMvTemplateHook {
 public:
  // The value is passed by reference, so a change made here ends up in the expanded text.
  void OnField(const CMvString& name, CMvString& value) override {
    seen += std::string(name.GetText()) + ";";
    if (name == "Shout") value.MakeUpper();
  }
  // Every name is followed by a semicolon, so even an empty name leaves a trace.
  std::string seen;
};

TEST(PropertyList, TemplateFields) {
  CMvPropertyList p;
  p.SetValue(Prop("Src.FrameIndex", "42"));
  p.SetValue(Prop("TimeLine.Position", "26"));
  p.SetValue(Prop("Src.TimeCode", "00:00:02:00"));
  p.SetValue(Prop("Shout", "quiet"));
  p.SetValue(Prop("Internal.Hidden", "h"));
  // At 25 frames a second, position 26 is one second and one frame, 00:00:01:01, and time code
  // 00:00:02:00 is 50 frames. A malformed offset or a missing name expands to nothing, and an
  // unclosed field is still expanded if it has a name.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"{Src.FrameIndexPadded.5}", "00042"},
      {"{ Src.FrameIndex + 10 }", "52"},
      {"{Src.FrameIndex-2}", "40"},
      {"a{Src.FrameIndex x}b", "ab"},
      {"{TimeLine.TimeCode}", "00:00:01:01"},
      {"{Src.TimeCodeFrames}", "50"},
      {"{TimeLine.FrameRate}", "25"},
      {"{Shout} {Missing}!", "QUIET !"},
      {"end {", "end !! Missing } !!"},
      {"{Src.FrameIndex", "42"},
      {"{General.RenderStartDateYear}", nullptr},
  };
  for (const auto& c : cases) {
    CMvString t = S(c.in);
    CUpperHook hook;
    CMvPropertyList::ExpandTemplate(&hook, t, &p, 25.0);
    // A null out marks the year field, whose digits depend on the day of the run, so only its
    // length is checked.
    if (c.out)
      EXPECT_STREQ(t.GetText(), c.out) << c.in;
    else
      EXPECT_EQ(t.GetLength(), 4u) << c.in;
  }
  CMvString all = S("{__All}");
  // The hook may be null, so Shout stays lower case. The listing adds derived fields, such as
  // index 42 as 00:00:01:17, and omits Internal.Hidden.
  CMvPropertyList::ExpandTemplate(nullptr, all, &p, 25.0);
  EXPECT_STREQ(all.GetText(),
               "Shout: quiet\nSrc.FrameIndex: 42\nSrc.TimeCode: 00:00:02:00\nSrc.TimeCodeFrames: 50\n"
               "Src.TimeCodeFromFrameIndex: 00:00:01:17\nSrc.TimeCodeFromFrameNo: 00:00:00:00\n"
               "TimeLine.FrameRate: 25\nTimeLine.Position: 26\nTimeLine.TimeCode: 00:00:01:01\n");
  // An unclosed field is removed through to the end of the text.
  CMvString strip = S("a{x}b{y");
  CMvPropertyList::StripTemplateFields(strip);
  EXPECT_STREQ(strip.GetText(), "ab");
  CMvString hooked = S("{Src.FrameIndexPadded.3}{Src.FrameIndex}{General.RenderStartTime24hrs}");
  CUpperHook hook;
  CMvPropertyList::ExpandTemplate(&hook, hooked, &p, 25.0);
  // The hook gets the padded field's name without its digit count, and an empty name for the
  // render start time.
  EXPECT_EQ(hook.seen, "Src.FrameIndexPadded.;Src.FrameIndex;;");
}

}  // namespace
