// The element-only tag reader: tags, values, positions and every error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tinctor/storage/MvXMLFile.h"

namespace {

// These tests drive CMvXMLFile one tag at a time. Open takes a text or a file path, and each
// ReadNextTag call then moves to the next start or end tag, after which GetTag, GetValue and
// GetDepth describe the new place. After an end tag, GetTag names the parent that is now current.
// Malformed input throws CMvXMLParseError with a message, a line and a column, and the tests
// compare these exactly.
CMvString S(const char* s) { return CMvString(s); }

struct SStep {
  bool isEnd;
  std::string tag;
  std::string value;
};

// Reads to the end and lists every step.
std::vector<SStep> ReadAll(const char* text) {
  CMvXMLFile r;
  EXPECT_TRUE(r.Open(S(text), false));
  std::vector<SStep> steps;
  for (;;) {
    bool isEnd = false;
    r.ReadNextTag(&isEnd);
    // The call that finds only the end of the text is not a step, so the list ends with the last
    // real tag.
    if (r.IsAtEnd()) break;
    steps.push_back({isEnd, r.GetTag().GetText(), isEnd ? "" : r.GetValue().GetText()});
  }
  return steps;
}

TEST(XMLFile, ReadsTagsValuesAndEnds) {
  const auto steps = ReadAll(
      "<?xml version=\"1.0\" ?>\n<!-- note -->\n<root>\n  <a>\"x y\"</a>\n  <b>  bare  value  </b>\n"
      "  <c><d>1</d></c>\n</ROOT>\n");
  // End steps carry the parent's name: </a> is listed as "root", and the closing </ROOT> as an
  // empty name. The bare value loses its outer spaces but keeps the two inside.
  const std::vector<SStep> expected = {
      {false, "root", ""}, {false, "a", "x y"},      {true, "root", ""}, {false, "b", "bare  value"},
      {true, "root", ""},  {false, "c", ""},         {false, "d", "1"},  {true, "c", ""},
      {true, "root", ""},  {true, "", ""}};
  ASSERT_EQ(steps.size(), expected.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].isEnd, expected[i].isEnd) << i;
    EXPECT_EQ(steps[i].tag, expected[i].tag) << i;
    EXPECT_EQ(steps[i].value, expected[i].value) << i;
  }
}

TEST(XMLFile, QuotedValuesKeepLineBreaksAndSpaces) {
  CMvXMLFile r;
  r.Open(S("<a>\" one\n two \"</a>"), false);
  bool isEnd;
  r.ReadNextTag(&isEnd);
  EXPECT_STREQ(r.GetValue().GetText(), " one\n two ");
  r.ReadNextTag(&isEnd);
  EXPECT_TRUE(isEnd);
}

TEST(XMLFile, OnlyDeclarationsAndCommentsEndCleanly) {
  CMvXMLFile r;
  r.Open(S("<?xml version=\"1.0\"?>\n<!-- a -->\n<!DOCTYPE x>\n"), false);
  // Starts as true to show that ReadNextTag sets it to false when it reaches a clean end.
  bool isEnd = true;
  r.ReadNextTag(&isEnd);
  EXPECT_TRUE(r.IsAtEnd());
  EXPECT_FALSE(isEnd);
}

struct SErrorCase {
  const char* text;
  const char* message;
  u32 line, column;
};

TEST(XMLFile, MalformedInputThrowsWithPosition) {
  const SErrorCase cases[] = {
      {"<a x=\"1\">", "Whitespace unexpected in < > brackets.", 1, 2},
      {"<a\n>", "Newline unexpected in < > brackets.", 1, 2},
      {"<a>one\ntwo</a>", "Unexpected newline in value. Use \" \" to enclose values with newlines.", 1, 6},
      {"<a><b>", "Unexpected end of file while looking for </b>", 1, 6},
      {"<a>\n<b>\"x", "Unexpected end of file while looking for '\"'", 2, 5},
      {"<a>bare", "Unexpected end of file while looking for '<'", 1, 7},
      {"<a", "Unexpected end of file while looking for >", 1, 2},
      {"<a><b></a>", "Unexpected end tag at root level: </a>", 1, 10},
      {"</a>", "Unexpected end tag at root level: </a>", 1, 4},
      {"<a>\"v\" junk</a>", "Expected <", 1, 7},
      {"text", "Expected <", 1, 0},
  };
  for (const auto& c : cases) {
    CMvXMLFile r;
    r.Open(CMvString(c.text, u32(std::strlen(c.text))), false);
    try {
      // The limit keeps a reader that neither throws nor reaches the end from hanging the test.
      // The failure below then reports it.
      for (int i = 0; i < 100 && !r.IsAtEnd(); ++i) {
        bool isEnd;
        r.ReadNextTag(&isEnd);
      }
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const CMvXMLParseError& e) {
      EXPECT_STREQ(e.GetMessage().GetText(), c.message) << c.text;
      EXPECT_EQ(e.GetLine(), c.line) << c.text;
      EXPECT_EQ(e.GetColumn(), c.column) << c.text;
    }
  }
}

// An end tag closes the innermost element only when the whole name matches,
// case aside; after it GetTag names the parent as it was written.
TEST(XMLFile, EndTagsMatchTheWholeNameInAnyCase) {
  struct SCase {
    const char* text;
    const char* error;  // null: reads to the end
  };
  // The names ab and a are tried both ways round, so a comparison that stops at the shorter name
  // would fail. An empty name is allowed, but </> closes only <>.
  const SCase cases[] = {
      {"<Ab><c>1</c></aB>", nullptr},
      {"<ab></a>", "Unexpected end tag at root level: </a>"},
      {"<a></ab>", "Unexpected end tag at root level: </ab>"},
      {"<a></b>", "Unexpected end tag at root level: </b>"},
      {"<></>", nullptr},
      {"<a></>", "Unexpected end tag at root level: </>"},
  };
  for (const auto& c : cases) {
    CMvXMLFile r;
    r.Open(S(c.text), false);
    try {
      for (int i = 0; i < 100 && !r.IsAtEnd(); ++i) {
        bool isEnd;
        r.ReadNextTag(&isEnd);
      }
      // Reached only when nothing was thrown, so a case that expects an error fails here.
      EXPECT_EQ(c.error, nullptr) << c.text;
    } catch (const CMvXMLParseError& e) {
      ASSERT_NE(c.error, nullptr) << c.text;
      EXPECT_STREQ(e.GetMessage().GetText(), c.error) << c.text;
    }
  }
  CMvXMLFile r;
  r.Open(S("<Outer>\n <inner>bare</inner>\n <Next>\"q\"</Next></outer>"), false);
  bool isEnd;
  r.ReadNextTag(&isEnd);
  // Called for its side effect: it turns the current tag into upper case. The spelling for later
  // is kept apart, since the loop below gets "Outer" again after each child ends.
  r.GetTagHash();
  EXPECT_STREQ(r.GetTag().GetText(), "OUTER");
  for (const char* expected : {"inner", "Outer", "Next", "Outer", ""}) {
    r.ReadNextTag(&isEnd);
    EXPECT_STREQ(r.GetTag().GetText(), expected);
  }
  EXPECT_TRUE(isEnd);
  EXPECT_EQ(r.GetDepth(), 0u);
}

// A zero byte ends the text, wherever it stands.
TEST(XMLFile, ZeroByteEndsTheText) {
  const char text[] = "<a>\"x\0y\"</a>";
  CMvXMLFile r;
  // The length is passed explicitly, so the zero byte and the text behind it are inside the
  // string. The reader stops at the zero with five characters read: <a>"x.
  r.Open(CMvString(text, sizeof text - 1), false);
  bool isEnd;
  try {
    r.ReadNextTag(&isEnd);
    FAIL() << "no error";
  } catch (const CMvXMLParseError& e) {
    EXPECT_STREQ(e.GetMessage().GetText(), "Unexpected end of file while looking for '\"'");
    EXPECT_EQ(e.GetColumn(), 5u);
  }
}
TEST(XMLFile, NotOpenAndErrorText) {
  CMvXMLFile r;
  try {
    bool isEnd;
    r.ReadNextTag(&isEnd);
    FAIL();
  } catch (const CMvXMLParseError& e) {
    // Nothing has been read, so the position is 0 and 0, while the first line of an open text is
    // 1.
    EXPECT_STREQ(e.ToString().GetText(), "XML file is not open.\nLine: 0 Column: 0");
  }
}

// CR LF, LF CR, CR and LF line ends give the same lines, in comments and
// quoted values too; two equal break characters are two lines.
TEST(XMLFile, LineCountingIsTheSameForEveryLineEnd) {
  for (const char* eol : {"\n", "\r\n", "\n\r", "\r"}) {
    std::string t = "<!-- a" + std::string(eol) + "b -->" + eol + "<x>\"q" + eol + "q\"</x>" + eol + eol + "<y>";
    CMvXMLFile r;
    r.Open(S(t.c_str()), false);
    bool isEnd;
    r.ReadNextTag(&isEnd);
    r.ReadNextTag(&isEnd);
    r.ReadNextTag(&isEnd);
    try {
      r.ReadNextTag(&isEnd);
      FAIL();
    } catch (const CMvXMLParseError& e) {
      EXPECT_EQ(e.GetLine(), 6u) << "eol " << int(eol[0]);
      EXPECT_EQ(e.GetColumn(), 3u);
    }
  }
}

TEST(XMLFile, TagHashesAreThoseOfTheUpperCasedName) {
  const struct {
    const char* tag;
    u32 hash;
  } cases[] = {{"base", 0x09DEEC2A}, {"property", 0xB23E7F6D}, {"shader", 0xF0F4A651}, {"selectedlayer", 0x29EEA103}};
  for (const auto& c : cases) {
    CMvXMLFile r;
    r.Open(S(("<" + std::string(c.tag) + ">1</" + c.tag + ">").c_str()), false);
    bool isEnd;
    r.ReadNextTag(&isEnd);
    EXPECT_EQ(r.GetTagHash(), c.hash) << c.tag;
    // Asked a second time because the first call has already changed the tag to upper case. The
    // hash must not differ.
    EXPECT_EQ(r.GetTagHash(), c.hash);
    CMvString upper(c.tag);
    upper.MakeUpper();
    EXPECT_STREQ(r.GetTag().GetText(), upper.GetText());
  }
}

TEST(XMLFile, SkipElementLeavesTheReaderAfterItsEndTag) {
  CMvXMLFile r;
  r.Open(S("<p><skip><x><y>1</y></x><z>2</z></skip><next>3</next></p>"), false);
  bool isEnd;
  r.ReadNextTag(&isEnd);
  r.ReadNextTag(&isEnd);
  ASSERT_STREQ(r.GetTag().GetText(), "skip");
  // Must be called while the reader stands on the start tag. It reads past the nested elements up
  // to </skip>, and the current tag is then the parent p, as after any end tag.
  EXPECT_TRUE(r.SkipElement());
  EXPECT_STREQ(r.GetTag().GetText(), "p");
  r.ReadNextTag(&isEnd);
  EXPECT_STREQ(r.GetTag().GetText(), "next");
  EXPECT_STREQ(r.GetValue().GetText(), "3");
}

TEST(XMLFile, BareValueEndingAtItsEndTag) {
  // The < that ends a bare value already belongs to the end tag, which must still arrive as a step
  // of its own. Two elements at root level are accepted.
  const auto steps = ReadAll("<a>v</a><b>w</b>");
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].value, "v");
  EXPECT_TRUE(steps[1].isEnd);
  EXPECT_EQ(steps[2].value, "w");
}

TEST(XMLFile, FilesOpenWholeAndEmptyOrMissingFilesFail) {
  // A folder of this test's own, so that missing.xml is surely missing.
  std::string dir = ::testing::TempDir() + "/xmlfile_test_XXXXXX";
  // mkdtemp replaces the six X characters in place, so it needs the string's own writable buffer.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string path = dir + "/xmlfile_test.xml";
  FILE* f = fopen(path.c_str(), "wb");
  fputs("<a>1</a>", f);
  fclose(f);
  CMvXMLFile r;
  ASSERT_TRUE(r.Open(S(path.c_str()), true));
  EXPECT_STREQ(r.GetFileName().GetText(), path.c_str());
  bool isEnd;
  r.ReadNextTag(&isEnd);
  EXPECT_STREQ(r.GetValue().GetText(), "1");
  // Opening for writing cuts the file to zero length, which makes it the empty file for the next
  // check.
  f = fopen(path.c_str(), "wb");
  fclose(f);
  EXPECT_FALSE(r.Open(S(path.c_str()), true));
  EXPECT_FALSE(r.Open(S((dir + "/missing.xml").c_str()), true));
  // The file has to go first, because rmdir removes only an empty folder.
  remove(path.c_str());
  rmdir(dir.c_str());
}

// Deep nesting stays iterative: 10,000 open elements, then the end of the text.
TEST(XMLFile, DeepNestingEndsInAnErrorNotACrash) {
  std::string t;
  for (int i = 0; i < 10000; ++i) t += "<e>";
  CMvXMLFile r;
  r.Open(S(t.c_str()), false);
  try {
    for (;;) {
      bool isEnd;
      r.ReadNextTag(&isEnd);
    }
  } catch (const CMvXMLParseError& e) {
    EXPECT_STREQ(e.GetMessage().GetText(), "Unexpected end of file while looking for </e>");
    // 10,000 tags of three characters on one line make column 30,000. The depth can still be read
    // after the error.
    EXPECT_EQ(e.GetColumn(), 30000u);
    EXPECT_EQ(r.GetDepth(), 10000u);
  }
}

}  // namespace

namespace {

// Every cut of a document either ends cleanly (cut between elements) or
// throws with the position of the cut.
TEST(XMLFile, TruncatedTextsThrowAtTheirEnd) {
  const std::string doc = "<list>\n  <property>\n    <name>\"a b\"</name>\n    <value>v</value>\n  </property>\n</list>";
  // The full text is left out. At each cut <list> is not yet closed, so every one must throw, and
  // the loop fails if the reader comes to a clean end.
  for (size_t cut = 1; cut < doc.size(); ++cut) {
    const std::string part = doc.substr(0, cut);
    u32 line = 1, column = 0;
    for (char c : part) {
      if (c == '\n') {
        ++line;
        column = 0;
      } else {
        ++column;
      }
    }
    CMvXMLFile r;
    r.Open(CMvString(part.c_str()), false);
    try {
      for (;;) {
        bool isEnd;
        r.ReadNextTag(&isEnd);
        if (r.IsAtEnd()) break;
      }
      ADD_FAILURE() << "no error at cut " << cut;
    } catch (const CMvXMLParseError& e) {
      EXPECT_EQ(e.GetLine(), line) << cut;
      EXPECT_EQ(e.GetColumn(), column) << cut;
    }
  }
}

TEST(XMLFile, InvalidUtf8PassesAndHugeValuesAreRead) {
  CMvXMLFile r;
  // 0xFF never occurs in UTF-8, and 0xC3 needs a continuation byte, which neither > nor 0x28 is.
  // The reader must hand such bytes on unchanged in tags and values.
  r.Open(CMvString("<\xFF\xC3>\"\xC3\x28\"</\xFF\xC3>"), false);
  bool isEnd;
  r.ReadNextTag(&isEnd);
  EXPECT_STREQ(r.GetTag().GetText(), "\xFF\xC3");
  EXPECT_STREQ(r.GetValue().GetText(), "\xC3\x28");
  r.ReadNextTag(&isEnd);
  EXPECT_TRUE(isEnd);

  // The process id keeps test runs that go on at the same time from using the same file.
  const std::string path = ::testing::TempDir() + "/xmlfile_huge_" + std::to_string(::getpid()) + ".xml";
  std::string huge = "<v>\"";
  // 100u << 20 is 104,857,600 bytes. Checking the length is enough to show that the value was not
  // cut short.
  huge.append(100u << 20, 'y');
  huge += "\"</v>";
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(huge.data(), 1, huge.size(), f);
  fclose(f);
  CMvXMLFile big;
  ASSERT_TRUE(big.Open(CMvString(path.c_str()), true));
  big.ReadNextTag(&isEnd);
  EXPECT_EQ(big.GetValue().GetLength(), 100u << 20);
  big.ReadNextTag(&isEnd);
  EXPECT_TRUE(isEnd);
  remove(path.c_str());
}

}  // namespace
