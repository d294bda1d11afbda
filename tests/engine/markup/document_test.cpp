// The document a markup text reads as: named styles, the style stack, style
// runs, flow breaks, boxes, draw commands and inline images.
#include <gtest/gtest.h>

#include <string>

#include "../foundation/test_folder.h"
#include "../style/archive_writer.h"
#include "markup_dump.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"
#include "tinctor/style/MvResourceFile.h"

using namespace markup_test;

namespace {

// A markup text and the exact string Dump() must give for it. Whole strings are compared, so a row
// also pins what must be absent, such as an unwanted run or a second paragraph.
struct DocCase {
  const char* text;
  const char* dump;
};

// Every row gets a renderer of its own, so no open style or box carries over into the next. The
// checks are non-fatal and print the markup, so one failing row does not hide the others.
void ExpectDumps(const DocCase* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    CMvTextRenderer r;
    EXPECT_TRUE(r.Parse(cases[i].text)) << cases[i].text;
    EXPECT_EQ(Dump(r), cases[i].dump) << cases[i].text;
  }
}

TEST(MarkupDocument, NamedStylesWithoutArchive) {
  CMvTextRenderer r;
  EXPECT_EQ(StyleNames(r.GetStyles()), "h4,h3,h2,h1,a,u,blockquote,right,center,left,p");
  EXPECT_EQ(StyleNames(r.GetStyleStack()), "p");
  // The base style sits at the tail of the list. The indexes below count from the head: 4 is a, 5
  // is u, 6 is blockquote.
  const CMvTextStyle* base = r.GetStyles().GetTail();
  // Completed: every presence bit but the font's, which has none here.
  EXPECT_EQ(base->flags, 0x1003Eu);
  EXPECT_EQ(StyleRun(*base), "0:p:10:blk");
  EXPECT_EQ(StyleRun(*r.GetStyles().GetAt(5)), "0:u:10:u");
  EXPECT_EQ(StyleRun(*r.GetStyles().GetAt(6)), "0:blockquote:10:in20");
  // Size 0 here means that the style sets none: once the tag is used in a text, the run shows the
  // size of the style around it, as in 2:a:10 in StyleTags.
  EXPECT_EQ(StyleRun(*r.GetStyles().GetAt(4)), "0:a:0:cFFFF0000:u");
  EXPECT_EQ(Dump(r), "B(L0 T0) {}");
}

TEST(MarkupDocument, StyleMergeAndComplete) {
  // The second argument holds the presence bits, and 2 stands for the size alone. The values
  // passed for the absent fields are there to show that they do not take effect.
  CMvTextStyle s("s", 2, nullptr, 5, 7, 9, 2, 3);
  EXPECT_EQ(s.indent, 0);  // no indent bit
  s.start = 11;
  // The bits 4, 8 and 32 announce colour, background and indent, 0x10000 a block and 0x20000 an
  // underline. Size 99 and align 1 have no bit, so Merge must leave the size 5 and align 2 of s
  // alone.
  CMvTextStyle o("o", 0x20000 | 0x10000 | 32 | 4 | 8, nullptr, 99, 0x11, 0x22, 1, 6);
  o.link = "l";
  s.Merge(o);
  EXPECT_EQ(StyleRun(s), "11:o:5:c11:bg22:al2:in6:blk:u:href=l");
  // Merge takes over the block and underline bits but adds no presence bits for the values it
  // copied: 0x10000 + 0x20000 + 2. The start of 11 is kept, while name and link come from o.
  EXPECT_EQ(s.flags, 0x30002u);
  CMvTextStyle c("c", 2, nullptr, 5, 7, 9, 2, 0);
  // Complete swaps the unannounced values 7, 9 and 2 for the defaults, which StyleRun leaves out,
  // and sets their bits: 2 + 4 + 8 + 16 + 32 = 62. Bit 1 stays clear because there is no font.
  c.Complete();
  EXPECT_EQ(StyleRun(c), "0:c:5");
  EXPECT_EQ(c.flags, 62u);
}

TEST(MarkupDocument, StyleTags) {
  // A block style splits the paragraph only if text came before it, and the base style cannot be
  // closed. A style opened where a run has just begun replaces that run, so u leaves none at 2
  // when a follows directly. Nested blockquotes add their indents, 20 then 40. Colours hold red in
  // the lowest byte, so 255,0,0 reads as FF0000FF; a colour that does not read keeps the one in
  // force but still starts a run.
  const DocCase cases[] = {
      // No archive: "b" is unknown and takes the first style's values ("h4", a block).
      {"x<b>y", "B(L0 T0) {P\"x{1}\" r[0:p:10:blk] P\"y{1}\" r[0:B:14:blk]}"},
      {"<b>y", "B(L0 T0) {P\"y{1}\" r[0:B:14:blk]}"},
      {"ab<h1>T</h1>c",
       "B(L0 T0) {P\"ab{1}\" r[0:p:10:blk] P\"T{1}\" r[0:h1:28:blk] P\"c{1}\" r[0:p:10:blk]}"},
      {"<h1></h1>c", "B(L0 T0) {P\"c{1}\" r[0:p:10:blk]}"},
      {"ab<u><a href=x>c</a>d",
       "B(L0 T0) {P\"abcd{1}\" r[0:p:10:blk 2:a:10:cFFFF0000:u:href=x 3:u:10:u]}"},
      {"<u>ab</zz>c", "B(L0 T0) {P\"abc{1}\" r[0:u:10:blk:u 2:u:10:u]}"},
      {"<center>a<TAB>b</center><TAB>", "B(L0 T0) {P\"ab{3}{1}\" r[0:center:10:al2:blk 2:p:10:blk] f[2:1:0:0]}"},
      {"a<blockquote>b<blockquote>c", "B(L0 T0) {P\"abc{1}\" r[0:p:10:blk 1:blockquote:10:in20 2:blockquote:10:in40]}"},
      {"</p></p>x", "B(L0 T0) {P\"x{1}\" r[0:p:10:blk]}"},
      {"a<FG 255,0,0>b<BG nonsense>c<FG nonsense>d",
       "B(L0 T0) {P\"abcd{1}\" r[0:p:10:blk 1:fg:10:cFF0000FF 2:bg:10:cFF0000FF 3:fg:10:cFF0000FF]}"},
      {"<h2><BG 0,255,0>x", "B(L0 T0) {P\"x{1}\" r[0:bg:20:bgFF00FF00:blk]}"},
  };
  ExpectDumps(cases, std::size(cases));
}

TEST(MarkupDocument, FlowBreaks) {
  // Each f entry is position:type:value:flags and belongs to one control byte in the text. For
  // SETTAB, flag 1 marks a value that was read and 2 a percentage, so 50% gives 3 and 100 gives 1;
  // for X, 1 marks the percentage. X without a readable number adds neither byte nor entry, and Y
  // sets hd even when its number does not read.
  const DocCase cases[] = {
      {"<SETTAB 50%><SETTAB><SETTAB x><SETTAB 100><X 50%><Y -7><X><X a%><RESETTABS><BR>",
       "B(L0 T0) hd {P\"{2}{2}{2}{2}{3}{3}{2}{3}{1}\" r[0:p:10:blk] "
       "f[0:4:50:3 1:4:0:0 2:4:0:0 3:4:100:1 4:2:50:1 5:3:-7:0 6:5:0:0 7:0:0:0]}"},
      // Tab stops alone leave the paragraph empty: no end byte.
      {"<SETTAB 5>", "B(L0 T0) {P\"{2}\" r[0:p:10:blk] f[0:4:5:1]}"},
      {"<Y nonsense>", "B(L0 T0) hd {P\"\" r[0:p:10:blk]}"},
  };
  ExpectDumps(cases, std::size(cases));
}

TEST(MarkupDocument, BordersAndDrawCommands) {
  // One BORDER number serves all four sides, two are repeated for right and bottom, three leave
  // the bottom at 0, and none resets the margins. A draw command needs four readable numbers and a
  // colour argument, though an unreadable colour counts as 0. The dump lists the commands under
  // the text first, whatever their order in the markup.
  const DocCase cases[] = {
      {"<BORDER 5 10>", "B(L0 T0) m5,10,5,10 {P\"\" r[0:p:10:blk]}"},
      {"<BORDER 1 2 3>", "B(L0 T0) m1,2,3,0 {P\"\" r[0:p:10:blk]}"},
      {"<BORDER 7>", "B(L0 T0) m7,7,7,7 {P\"\" r[0:p:10:blk]}"},
      {"<BORDER 1 x 3 4 9>", "B(L0 T0) m1,0,3,4 {P\"\" r[0:p:10:blk]}"},
      {"<BORDER 5><BORDER>", "B(L0 T0) {P\"\" r[0:p:10:blk]}"},
      {"<LINE 0 0 100% 0 255, 0, 0>", "B(L0 T0) u0:FF0000FF:0,0,100,0:0010 {P\"\" r[0:p:10:blk]}"},
      {"<LINE 0 0 100% 0>", "B(L0 T0) {P\"\" r[0:p:10:blk]}"},
      {"<RECT over 1 2% 3 4 0,0,255><FILLRECT 1 2 3 4 nonsense>",
       "B(L0 T0) u2:0:1,2,3,4:0000 o1:FFFF0000:1,2,3,4:0100 {P\"\" r[0:p:10:blk]}"},
      {"<LINE><LINE over><RECT 1 2 x 4 red><RECT 1 2 3 4%>", "B(L0 T0) {P\"\" r[0:p:10:blk]}"},
  };
  ExpectDumps(cases, std::size(cases));
}

TEST(MarkupDocument, TextBoxes) {
  // Text after a closed box joins the paragraph before it, so a and c become one text with the box
  // listed behind. Closing a box also ends the styles opened inside: y is back in p although u was
  // never closed. Without a position a box takes W100% H100%.
  const DocCase cases[] = {
      {"a<TEXTBOX position=\"L10 T5 W50\" fill=255,0,0 stroke=x halign=CENTER valign=bottom border=\"1 2\">b"
       "</TEXTBOX>c",
       "B(L0 T0) hd {P\"ac{1}\" r[0:p:10:blk] B(L10 T5 W50) m1,2,1,2 h2 v4 hd fillFF0000FF {P\"b{1}\" "
       "r[0:p:10:blk]}}"},
      {"<TEXTBOX halign=right valign=center><u>x</TEXTBOX>y",
       "B(L0 T0) hd {P\"y{1}\" r[0:p:10:blk] B(W100% H100%) h1 v2 hd {P\"x{1}\" r[0:u:10:blk:u]}}"},
      // A position that does not read: no box, and its closing tag does nothing.
      {"<TEXTBOX position=\"Q5\">x</TEXTBOX>", "B(L0 T0) {P\"x{1}\" r[0:p:10:blk]}"},
      {"</TEXTBOX></TEXTBOX>x", "B(L0 T0) {P\"x{1}\" r[0:p:10:blk]}"},
      {"<TEXTBOX><TEXTBOX position=\"R0\">", "B(L0 T0) hd {P\"{1}\" r[0:p:10:blk] B(W100% H100%) hd {P\"{1}\" "
                                           "r[0:p:10:blk] B(R0) hd {P\"\" r[0:p:10:blk]}}}"},
  };
  ExpectDumps(cases, std::size(cases));
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(MarkupDocument, TextBoxNestingIsBounded) {
  // 63 boxes below the root; deeper ones are ignored with their closing tags.
  CMvTextRenderer r;
  // Of the 70 opening tags 63 make boxes and 7 are ignored. The first 7 closing tags are used up
  // by those, so "out" still lands in the deepest box, and the next 63 lead back to the root.
  ASSERT_TRUE(r.Parse((Repeat("<TEXTBOX>", 70) + "in" + Repeat("</TEXTBOX>", 7) + "out" +
                      Repeat("</TEXTBOX>", 63) + "root").c_str()));
  EXPECT_EQ(Texts(r), "root{1}" + Repeat("[", 63) + "inout{1}" + Repeat("]", 63));
  EXPECT_EQ(r.GetCurrentBox(), r.GetRootBox());

  // The closing tag of an ignored box leaves the current box alone.
  CMvTextRenderer s;
  ASSERT_TRUE(s.Parse((Repeat("<TEXTBOX>", 63) + "<TEXTBOX>in</TEXTBOX>out</TEXTBOX>up").c_str()));
  // The boxes left open keep the end byte their child box appended.
  EXPECT_EQ(Texts(s), Repeat("{1}[", 62) + "up{1}[inout{1}]" + Repeat("]", 62));
  // A second Parse goes on in the box the first one left open. That one is at depth 62, so one
  // more box reaches 63.
  ASSERT_TRUE(s.Parse("<TEXTBOX>deeper"));
  EXPECT_EQ(s.GetCurrentBox()->GetDepth(), 63u);
}

TEST(MarkupDocument, ClearAndRemoveStyle) {
  struct Counting : CMvTextRenderer {
    int changes = 0;
    void OnContentChanged() override { ++changes; }
  } r;
  // The text leaves two styles and a box open on purpose, so that Clear has something to unwind.
  ASSERT_TRUE(r.Parse("<u><h1>a<TEXTBOX>b<BORDER 3><LINE 0 0 1 1 red>"));
  EXPECT_EQ(StyleNames(r.GetStyleStack()), "p,u,h1");
  r.Clear();
  // One call for Parse and one for Clear.
  EXPECT_EQ(r.changes, 2);
  EXPECT_EQ(StyleNames(r.GetStyleStack()), "p");
  EXPECT_EQ(r.GetCurrentBox(), r.GetRootBox());
  EXPECT_EQ(Dump(r), "B(L0 T0) {}");
  ASSERT_TRUE(r.Parse("x"));
  EXPECT_EQ(Dump(r), "B(L0 T0) {P\"x{1}\" r[0:p:10:blk]}");

  // Style names are matched without regard to case.
  r.RemoveStyle("H1");
  r.RemoveStyle("P");  // the base style stays
  r.RemoveStyle("none");
  EXPECT_EQ(StyleNames(r.GetStyles()), "h4,h3,h2,a,u,blockquote,right,center,left,p");
  for (const char* n : {"h4", "h3", "h2", "a", "u", "blockquote", "right", "center", "left"}) r.RemoveStyle(n);
  EXPECT_EQ(StyleNames(r.GetStyles()), "p");
  r.RemoveStyle("p");
  EXPECT_EQ(StyleNames(r.GetStyles()), "p");
}

class MarkupArchive : public ::testing::Test {
 protected:
  TestFolder dir;
  // The archive is opened through a static call and serves every renderer, so it has to be open
  // before a test builds one, and TearDown closes it for the tests that expect none.
  void SetUp() override {
    // A picture of 3 x 2 pixels with 4 bytes each, 24 bytes in all.
    std::vector<unsigned char> rgba(4 * 3 * 2, 0x40);
    const std::string path = dir.Path("res.mvrf");
    ASSERT_TRUE(WriteFileBytes(path, BuildArchive({{"SBMP", "pic", ImageContent(3, 2, 4, rgba)}})));
    ASSERT_TRUE(CMvResourceFile::OpenResourceArchive(path.c_str()));
  }
  void TearDown() override { CMvResourceFile::CloseResourceArchive(); }
};

TEST_F(MarkupArchive, BoldAndItalicStyles) {
  CMvTextRenderer r;
  EXPECT_EQ(StyleNames(r.GetStyles()), "h4,h3,h2,h1,a,u,i,b,blockquote,right,center,left,p");
  // Here b is an inline style, so all the text stays in one paragraph. The two closing tags at 4
  // leave a single run, and the b opened at 5 is replaced by the u that follows at once.
  ASSERT_TRUE(r.Parse("ab<b>c<i>d</i></b>e<b><u>f"));
  EXPECT_EQ(Dump(r), "B(L0 T0) {P\"abcdef{1}\" r[0:p:10:blk 2:b:10 3:i:10 4:p:10:blk 5:u:10:u]}");
}

TEST_F(MarkupArchive, ImagesFromTheArchive) {
  CMvTextRenderer r;
  // Each image found puts a space into the text and an entry at its position, here 1 and 3; the
  // unknown source leaves nothing. Without attributes, border and align both read 4.
  ASSERT_TRUE(r.Parse("<IMG src=none>a<IMG src=res:pic border=1 align=top>b<IMG src=RES:PIC elevation=2>"));
  EXPECT_EQ(Dump(r), "B(L0 T0) {P\"a b {1}\" r[0:p:10:blk] o[1:res:pic:1:3:0 3:res:pic:4:4:2]}");
  // Both tags share one object, since the source name is matched without regard to case.
  ASSERT_EQ(r.GetObjects().GetCount(), 1u);
  const CMvTextObject* o = r.GetObjects().GetHead();
  EXPECT_EQ(o->GetWidth(), 3u);
  EXPECT_EQ(o->GetHeight(), 2u);
  EXPECT_FALSE(o->IsInteractive());
  r.Clear();
  EXPECT_EQ(r.GetObjects().GetCount(), 0u);
}

}  // namespace
