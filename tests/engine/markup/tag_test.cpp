// The tag reader: attributes and their quirks, entities, the parse loop with
// conditional blocks, script blocks and the hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup_dump.h"

using namespace markup_test;

namespace {

std::string Attributes(const R::CTag& t) {
  std::string out;
  for (CMvListNode* n = t.GetAttributes().GetHeadPosition(); n;) {
    const auto* a = t.GetAttributes().GetNext(n);
    if (!out.empty()) out += ";";
    out += std::string(a->name.GetText()) + "=" + a->value.GetText();
  }
  return out;
}

struct TagCase {
  const char* text;
  const char* name;
  bool closing;
  const char* attributes;
};

TEST(MarkupTag, AttributeRules) {
  const TagCase cases[] = {
      {"IMG src=a.png border=2", "IMG", false, "src=a.png;border=2"},
      {"textbox position=\"X10 Y10 W50%\" fill=red", "TEXTBOX", false, "position=X10 Y10 W50%;fill=red"},
      {"IMG border", "IMG", false, "border="},
      {"SETTAB 100", "SETTAB", false, "100="},
      {"X a b=1", "X", false, "a b=1"},
      {"IMG src='a b'", "IMG", false, "src='a;b'="},
      {"img  src = \"a\"", "IMG", false, "src=a"},
      {"A href=&amp;x", "A", false, "href=&amp;x"},
      {"P ==k=v", "P", false, "k=v"},
      {"/ b", "B", true, ""},
      {"/IMG src=x", "IMG", true, ""},
      {"Br\tclear=1", "BR", false, "clear=1"},
  };
  for (const TagCase& c : cases) {
    bool ok = false;
    R::CTag t(c.text, ok);
    EXPECT_TRUE(ok) << c.text;
    EXPECT_STREQ(t.GetName().GetText(), c.name) << c.text;
    EXPECT_EQ(t.IsClosing(), c.closing) << c.text;
    EXPECT_EQ(Attributes(t), c.attributes) << c.text;
    EXPECT_EQ(t.GetHash(), CMvString(c.name).GetHash(false)) << c.text;
  }
}

TEST(MarkupTag, NoNameAndLookups) {
  for (const char* text : {"", "/", " \t "}) {
    bool ok = true;
    R::CTag t(text, ok);
    EXPECT_FALSE(ok) << '"' << text << '"';
  }
  bool ok = false;
  R::CTag t("IMG src=a Src=b", ok);
  EXPECT_STREQ(t.GetAttribute("SRC", "d").GetText(), "a");
  EXPECT_STREQ(t.GetAttribute("border", "4").GetText(), "4");
}

TEST(MarkupEntities, DecodedInPlace) {
  const std::pair<const char*, const char*> cases[] = {
      {"a&amp;b", "a&b"},       {"&LT;x&gT;", "<x>"},  {"a&nbsp;b", "a\x04" "b"}, {"&copy;", "copy;"},
      {"a\r\nb\n", "ab"},       {"&", ""},             {"&amp", "amp"},          {"&&lt;", "<"},
      {"&NbSp;&amp;amp;", "\x04&amp;"},
  };
  for (const auto& [in, out] : cases) {
    std::string buffer(in);
    R::DecodeEntities(buffer.data());
    EXPECT_STREQ(buffer.c_str(), out) << in;
  }
}

// Answers every condition with true, records script blocks and takes "OBJ"
// tags and closing tags other than the renderer's own.
class HookedRenderer : public CMvTextRenderer {
 public:
  bool condition = true;
  std::vector<std::string> scripts;
  std::vector<std::string> elements;
  int contentChanged = 0;
  CMvTextObjectSimpleFrameBuffer object{"obj", nullptr, false};

  bool EvaluateCondition(const CTag&) override { return condition; }
  bool ParseScript(const CTag& tag, const CMvString& script) override {
    scripts.push_back(std::string(tag.GetName().GetText()) + ":" + script.GetText());
    return true;
  }
  bool ParseElement(const CTag& tag, CMvTextObject*& o) override {
    elements.push_back(std::string(tag.IsClosing() ? "/" : "") + tag.GetName().GetText());
    if (tag.GetName() == "OBJ") {
      o = &object;
      return true;
    }
    return tag.GetName() == "TAKEN";
  }
  void OnContentChanged() override { ++contentChanged; }
};

struct ParseCase {
  const char* text;
  bool result;
  const char* plain;   // the renderer's own hooks
  const char* hooked;  // HookedRenderer
};

TEST(MarkupParse, TextsRead) {
  const ParseCase cases[] = {
      {"a&amp;b&LT;&nbsp;", true, "a&b<{4}{1}", "a&b<{4}{1}"},
      {"one\r\ntwo", true, "onetwo{1}", "onetwo{1}"},
      {"<IF>one<ELSE>two</IF>three", true, "twothree{1}", "onethree{1}"},
      {"<IF>one</IF>three", true, "three{1}", "onethree{1}"},
      {"<if x=1>one<if>four</if></IF>three", true, "three{1}", "onefourthree{1}"},
      {"<IF>one<IF>in<ELSE>out</IF><ELSE>two</IF>three", true, "twothree{1}", "oneinthree{1}"},
      {"<IF>a</if>b<ELSE>c", true, "bc{1}", "abc{1}"},
      {"<ELSE>x", true, "x{1}", "x{1}"},
      // The closing IF is missing: never read behind the text's end.
      {"<IF>one", true, "", "one{1}"},
      {"<IF>one<ELSE>two", true, "two{1}", "one{1}"},
      {"<IF>one<ELSE", true, "", "one{1}"},
      {"<IF>one</IF", true, "", "one{1}"},
      {"<IF>one</i", true, "", "one{1}|"},
      {"<IF>", true, "", ""},
      {"abc<", true, "abc{1}", "abc{1}"},
      {"a<br", true, "a{3}{1}", "a{3}{1}"},
      {"text<>more", false, "text", "text"},
      {"text< \t >", false, "text", "text"},
      {"<MORVEKSCRIPT>x = 1;</MORVEKSCRIPT>after", true, "after{1}", "after{1}"},
      {"<morvekcript>y</MORVEKCRIPT>z", true, "z{1}", "z{1}"},
  };
  for (const ParseCase& c : cases) {
    CMvTextRenderer plain;
    EXPECT_EQ(plain.Parse(c.text), c.result) << c.text;
    EXPECT_EQ(Texts(plain), c.plain) << c.text;
    EXPECT_EQ(plain.NeedsLayout(), c.result) << c.text;
    HookedRenderer hooked;
    EXPECT_EQ(hooked.Parse(c.text), c.result) << c.text;
    EXPECT_EQ(Texts(hooked), c.hooked) << c.text;
    EXPECT_EQ(hooked.contentChanged, c.result ? 1 : 0) << c.text;
  }
}

TEST(MarkupParse, ScriptBlocksReachTheHook) {
  HookedRenderer r;
  ASSERT_TRUE(r.Parse("<MORVEKSCRIPT a=1>x = 1;\ny < 2</MORVEKSCRIPT>after<MorvekCript>z</morvekcript>"));
  EXPECT_EQ(r.scripts, (std::vector<std::string>{"MORVEKSCRIPT:x = 1;\ny < 2", "MORVEKCRIPT:z"}));
  EXPECT_EQ(Texts(r), "after{1}");

  // "</" inside the script: no block; the text behind the tag is markup, and
  // the base style's block flag ends a paragraph at each unknown closing tag.
  HookedRenderer s;
  ASSERT_TRUE(s.Parse("<MORVEKSCRIPT>a</b>c</MORVEKSCRIPT>d"));
  EXPECT_TRUE(s.scripts.empty());
  EXPECT_EQ(Texts(s), "a{1}|c{1}|d{1}");
  EXPECT_EQ(s.elements, (std::vector<std::string>{"/B", "/MORVEKSCRIPT"}));

  HookedRenderer t;
  ASSERT_TRUE(t.Parse("<MORVEKSCRIPT>never closed"));
  EXPECT_TRUE(t.scripts.empty());
  EXPECT_EQ(Texts(t), "never closed{1}");
}

TEST(MarkupParse, ElementHookSeesUnknownAndClosingTags) {
  HookedRenderer r;
  ASSERT_TRUE(r.Parse("<TAKEN>a<BR></TAKEN><TEXTBOX>b</TEXTBOX></IF><ELSE>c"));
  // Known opening tags and the closing TEXTBOX and IF stay with the renderer.
  EXPECT_EQ(r.elements, (std::vector<std::string>{"TAKEN", "/TAKEN"}));
  EXPECT_EQ(Texts(r), "a{3}c{1}[b{1}]");
}

TEST(MarkupParse, HookObjectsAreInserted) {
  HookedRenderer r;
  ASSERT_TRUE(r.Parse("a<OBJ border=2 elevation=-3 align=TOP>b<obj border=x elevation=1.5 align=center>"
                      "<OBJ align=middle>"));
  EXPECT_EQ(Dump(r), "B(L0 T0) {P\"a b  {1}\" r[0:p:10:blk] o[1:obj:2:3:-3 3:obj:4:2:0 4:obj:4:4:0]}");
}

TEST(MarkupParse, CallsContinueTheParagraph) {
  CMvTextRenderer r;
  ASSERT_TRUE(r.Parse("ab"));
  EXPECT_EQ(Texts(r), "ab{1}");
  ASSERT_TRUE(r.Parse("cd"));
  EXPECT_EQ(Texts(r), "abcd{1}");
  // A failed parse keeps what it read, appends no end byte, and leaves the
  // needs-layout flag alone; the next parse continues after the text it
  // kept and loses none of it.
  CMvTextRenderer f;
  EXPECT_FALSE(f.Parse("xy<>z"));
  EXPECT_FALSE(f.NeedsLayout());
  EXPECT_EQ(Texts(f), "xy");
  ASSERT_TRUE(f.Parse("w"));
  EXPECT_EQ(Texts(f), "xyw{1}");
}

TEST(MarkupParse, LocalisationComesFirst) {
  // A quoted key is replaced by its text before tags are read: the default
  // text's markup takes effect.
  CMvTextRenderer r;
  ASSERT_TRUE(r.Parse("\"$$$/Test/Markup=one<BR>two\""));
  EXPECT_EQ(Texts(r), "one{3}two{1}");
}

}  // namespace

namespace {

TEST(MarkupParse, KnownHashUnderAnotherNameIsIgnored) {
  // "BSY]UF" has the CRC-32 of "BR": recognised by hash, refused by name,
  // and then neither a break, nor a style, nor a tag for the element hook.
  bool ok = false;
  R::CTag forged("bsy]uf", ok), br("BR", ok);
  ASSERT_EQ(forged.GetHash(), br.GetHash());
  HookedRenderer r;
  ASSERT_TRUE(r.Parse("a<bsy]uf>b<BSY]UF x=1>c"));
  EXPECT_EQ(Dump(r), "B(L0 T0) {P\"abc{1}\" r[0:p:10:blk]}");
  EXPECT_TRUE(r.elements.empty());
}

}  // namespace
