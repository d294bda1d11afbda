// Error reports: severities, positions, nesting, the out-parameter rule and
// both renderings.
#include <gtest/gtest.h>

#include "tinctor/storage/MvError.h"

namespace {

// Builds small trees of error reports and compares their text and HTML renderings with complete
// expected strings, so each blank line and indent counts. A report's title and severity depend on
// its children as well as on itself. Children are allocated with new and handed to their parent,
// which then owns them; only a root allocated with new is deleted here.
CMvString S(const char* s) { return CMvString(s); }

TEST(Error, PlainTextOfAOneLineError) {
  CMvError e(S("Disk full"), 2, S(""));
  EXPECT_STREQ(e.FormatText(0, false).GetText(), "Error\nDisk full\n\n\n");
}

// The effective severity is the highest among a report and its children: own 1 with a child of 2
// reads "Errors". A child also makes the title plural, and values from 3 upwards, such as 7 and 9,
// share the internal error title.
TEST(Error, TitlesFollowTheEffectiveSeverity) {
  struct {
    u32 own, child;
    bool hasChild;
    const char* first;
  } cases[] = {
      {7, 0, false, "Internal Unexpected Error was reported.\n"},
      {1, 0, false, "Warning was reported.\n"},
      {1, 2, true, "Errors were reported.\n"},
      {0, 0, false, "Information was reported.\n"},
      {0, 1, true, "Warnings were reported.\n"},
      {3, 0, true, "Internal Unexpected Errors were reported.\n"},
  };
  for (const auto& c : cases) {
    CMvError e(S(""), c.own, S(""));
    if (c.hasChild) e.AddChild(new CMvError(S("inner"), c.child, S("")));
    const CMvString t = e.FormatText(0, false);
    EXPECT_TRUE(t.StartsWith(S(c.first))) << t.GetText();
  }
  EXPECT_STREQ(CMvError(S("x"), 9, S("")).FormatText(0, false).GetText(),
               "Internal Unexpected Error\nx\n\n\n");
}

TEST(Error, PositionNeedsAFileAndColumnNeedsALine) {
  EXPECT_STREQ(CMvError(S("m"), S("a.xml"), 3, 4, 2, S("")).FormatText(0, false).GetText(),
               "Error\nm\nFile: a.xml\nLine: 3 Column: 4\n\n\n");
  EXPECT_STREQ(CMvError(S("m"), S("a.xml"), 0, 5, 2, S("")).FormatText(0, false).GetText(),
               "Error\nm\nFile: a.xml\n\n\n");
  EXPECT_STREQ(CMvError(S("m"), S(""), 3, 0, 2, S("")).FormatText(0, false).GetText(), "Error\nm\n\n\n");
}

TEST(Error, ChildrenAreIndentedAndTheLeadInComesOnce) {
  CMvError* grandchild = new CMvError(S("c"), 0, S(""));
  CMvError* child = new CMvError(grandchild, S("b"), 1, S(""));
  CMvError top(child, S("a"), 2, S(""));
  const CMvString t = top.FormatText(0, false);
  // Indents add up with depth, to two spaces for the child and six for the grandchild, and
  // trailing blank lines carry them too.
  EXPECT_STREQ(t.GetText(),
               "Error\na\nSee details below:\n"
               "  Warning\n  b\n"
               "      Information\n      c\n      \n      \n      \n  \n  \n\n");
  // The first and last positions are equal only when the phrase has no second occurrence.
  EXPECT_EQ(t.Find("See details"), t.ReverseFind("See details"));
  EXPECT_EQ(top.FormatHTML(false).Find("See details"), top.FormatHTML(false).ReverseFind("See details"));
}

TEST(Error, HtmlEscapesMessageAndFileName) {
  // The file name appears both inside the href attribute and as link text, so quotes and angle
  // brackets must be escaped in both. Column 0 is left out.
  CMvError one(S("a<b & c"), S("x\"><script>.xml"), 2, 0, 2, S(""));
  const CMvString h = one.FormatHTML(false);
  EXPECT_STREQ(h.GetText(),
               "<h4>Error a&lt;b &amp; c</h4><p>File: <a href=\"x&quot;&gt;&lt;script&gt;.xml\">"
               "x&quot;&gt;&lt;script&gt;.xml</a><br>Line: <b>2</b></p>");
  // With several lines the title stands alone and each line gets its own paragraph.
  CMvError multi(S("one\ntwo"), 1, S(""));
  EXPECT_STREQ(multi.FormatHTML(false).GetText(), "<h4>Warning</h4><p>one</p><p>two</p>");
  CMvError parent(new CMvError(S("c"), 2, S("")), S(""), 0, S(""));
  EXPECT_STREQ(parent.FormatHTML(false).GetText(),
               "<h4>Errors were reported.</h4><h4>See details below:</h4><blockquote><h4>Error c</h4></blockquote>");
}

TEST(Error, ChildrenCopiesAndDetails) {
  CMvError* a = new CMvError(S("a"), 2, S("A"));
  a->AddChild(new CMvError(S("x"), 0, S("")));
  a->AddChild(new CMvError(S("y"), 3, S("B")));
  EXPECT_EQ(a->GetChildCount(), 2u);
  EXPECT_EQ(a->GetChild(2), nullptr);
  // Each non-empty detail is added with a leading underscore, parent first; child x has none and
  // adds nothing.
  EXPECT_STREQ(a->CollectDetails().GetText(), "_A_B");
  EXPECT_EQ(a->GetSeverity(), 3u);
  CMvError* copy = a->Clone();
  // Deleting the original first shows that the clone owns copies of the children rather than
  // sharing them.
  delete a;
  ASSERT_EQ(copy->GetChildCount(), 2u);
  EXPECT_STREQ(copy->GetChild(1)->GetMessage().GetText(), "y");
  delete copy;
}

// Report takes over the new error. The first one fills the slot and the second hangs below it, so
// deleting the slot frees both.
TEST(Error, EmptySlotTakesTheReportOtherwiseItBecomesAChild) {
  CMvError* slot = nullptr;
  CMvError::Report(&slot, new CMvError(S("first"), 1, S("")));
  ASSERT_NE(slot, nullptr);
  CMvError::Report(&slot, new CMvError(S("second"), 2, S("")));
  EXPECT_STREQ(slot->GetMessage().GetText(), "first");
  ASSERT_EQ(slot->GetChildCount(), 1u);
  EXPECT_STREQ(slot->GetChild(0)->GetMessage().GetText(), "second");
  delete slot;
}

}  // namespace
