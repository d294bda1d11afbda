// Path, name and pattern utilities in native form: '/' written, '\' read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tinctor/foundation/MvPathText.h"
#include "tinctor/foundation/MvString.h"

namespace {

std::string S(const CMvString& s) { return std::string(s.GetText(), s.GetLength()); }

// A leading slash is a root that ".." cannot leave, while a relative path keeps the ".." parts it
// cannot resolve: "a/../../b" becomes "../b". Drive text is no root but an ordinary part, so the
// ".." in "C:\..\b" removes "C:" itself. A trailing slash is kept, and doubled slashes shrink to
// one, also at the start.
TEST(PathNormalize, Table) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"C:/a/./b/../c", "C:/a/c"},
      {"/a/./b/../c", "/a/c"},
      {"..\\x", "../x"},
      {"C:\\..\\b", "b"},
      {"/../b", "/b"},       // never above the root
      {"/a/../../b", "/b"},
      {"/..", "/"},
      {"a/../../b", "../b"},
      {"../../x", "../../x"},
      {"a//b///c", "a/b/c"},
      {"\\\\server\\share\\x", "/server/share/x"},
      {"/a/b/", "/a/b/"},
      {"a/b/../", "a/"},
      {".", "."},
      {"./", "./"},
      {"./a", "a"},
      {"a/.", "a"},
      {"", ""},
      {"/", "/"},
      {"a..b/c", "a..b/c"},
  };
  for (const auto& c : cases) {
    CMvString s(c.in);
    s.NormalizePath();
    EXPECT_EQ(S(s), c.want) << c.in;
  }
}

TEST(PathText, AbsoluteSplitCompose) {
  // To count as absolute a path must start with a slash of either kind and have no "." or ".."
  // part. Drive text does not qualify, and dots inside a name such as "a..b" do no harm.
  struct Abs {
    const char* path;
    bool absolute;
  } abs[] = {{"/a", true},           {"/clips/a..b/x", true}, {"\\\\server\\share", true},
             {"/a/../b", false},     {"relative/x", false},   {"C:a", false},
             {"c:\\a", false},       {"/a/./b", false},       {"", false}};
  for (const auto& c : abs) EXPECT_EQ(IsAbsolutePath(c.path), c.absolute) << c.path;

  // Quotes around the path are dropped. The extension begins at the last dot, so "file.tar.gz"
  // gives ".gz", but a dot that starts the name, as in ".cache", begins no extension.
  struct Split {
    const char* path;
    const char *folder, *name, *ext;
  } splits[] = {{"\"C:/a/b.c\"", "C:/a/", "b", ".c"},
                {"\"/a/b.c\"", "/a/", "b", ".c"},
                {"/a/.cache", "/a/", ".cache", ""},
                {"file.tar.gz", "", "file.tar", ".gz"},
                {"/a/b/", "/a/b/", "", ""}};
  for (const auto& c : splits) {
    // The drive starts out filled to show that it is cleared; "C:" is returned as part of the
    // folder.
    CMvString drive("x"), folder, name, ext;
    SplitPath(c.path, &drive, &folder, &name, &ext);
    EXPECT_EQ(S(drive), "");
    EXPECT_EQ(S(folder), c.folder) << c.path;
    EXPECT_EQ(S(name), c.name) << c.path;
    EXPECT_EQ(S(ext), c.ext) << c.path;
  }
  // Callers may pass null for the parts they do not want.
  SplitPath("/a/b.c", nullptr, nullptr, nullptr, nullptr);

  EXPECT_EQ(S(ComposePath("", "/a", "b", ".c")), "/a/b.c");
  // Missing separators and the dot of the extension are added, and the "./" in the name disappears
  // because the joined path is normalized.
  EXPECT_EQ(S(ComposePath("/", "a/", "./b", "c")), "/a/b.c");
  EXPECT_EQ(S(ComposePath("C:", "\\a", "b", ".c")), "C:/a/b.c");
  EXPECT_EQ(S(ComposePath("", "", "/abs/name", "txt")), "/abs/name.txt");
}

// For a path that ends in a slash the folder is the path itself, while the parent is one level up:
// "/a/b/" gives "/a/b/" and "/a/". Without that slash the last part counts as a file and both
// agree. The root has no parent. The results are normalized, so ".." is already resolved in them.
TEST(PathText, FolderNameExtensionParent) {
  struct Case {
    const char* path;
    const char *folder, *file, *ext, *parent, *last;
  } cases[] = {
      {"/a/b.c", "/a/", "b.c", ".c", "/a/", "b.c"},
      {"/a/b/", "/a/b/", "", "", "/a/", "b"},
      {"/a/", "/a/", "", "", "/", "a"},
      {"/", "/", "", "", "", ""},
      {"b.c", "", "b.c", ".c", "", "b.c"},
      {"\\\\srv\\share\\x.mxf", "/srv/share/", "x.mxf", ".mxf", "/srv/share/", "x.mxf"},
      {"/clips/.cache", "/clips/", ".cache", "", "/clips/", ".cache"},
      {"C:\\a\\..\\b\\take.1.wav", "C:/b/", "take.1.wav", ".wav", "C:/b/", "take.1.wav"},
      {"", "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(S(GetFolderOfPath(c.path)), c.folder) << c.path;
    EXPECT_EQ(S(GetFileNameOfPath(c.path)), c.file) << c.path;
    EXPECT_EQ(S(GetExtensionOfPath(c.path)), c.ext) << c.path;
    EXPECT_EQ(S(GetParentFolder(c.path)), c.parent) << c.path;
    EXPECT_EQ(S(GetLastFolderName(c.path)), c.last) << c.path;
  }
}

// Shared leading parts are dropped, each part left over in the base becomes "../", and the rest of
// the path follows. From "/a/d" to "/a/b/c.txt" only "d" is left over, which gives "../b/c.txt".
// Whole parts are compared without case, so "/ab" shares nothing with "/a". Unless both paths are
// absolute the call fails and leaves the text untouched, backslashes included.
TEST(PathRelative, Table) {
  struct Case {
    const char* path;
    const char* base;
    bool ok;
    const char* want;
  } cases[] = {
      {"C:\\a\\b\\c.txt", "C:\\A\\d\\", false, "C:\\a\\b\\c.txt"},  // drive text is relative
      {"/a/b/c.txt", "/A/d/", true, "../b/c.txt"},
      {"/a/b/c.txt", "/a/d", true, "../b/c.txt"},
      {"/ab/c", "/a", true, "../ab/c"},
      {"/srv/share/x", "/srv/share", true, "x"},
      {"\\\\srv\\share\\x", "\\\\srv\\share", true, "x"},
      {"/a/b/c.txt", "/x/a", true, "../../a/b/c.txt"},
      {"/a/b", "/a/b", true, ""},
      {"/a/b/", "/a", true, "b"},
      {"rel/x", "/a", false, "rel/x"},
      {"/a/x", "rel", false, "/a/x"},
  };
  for (const auto& c : cases) {
    CMvString s(c.path);
    EXPECT_EQ(s.MakeRelativePath(c.base), c.ok) << c.path << " to " << c.base;
    EXPECT_EQ(S(s), c.want) << c.path << " to " << c.base;
  }
}

// Parts are compared whole and without case, so "/ab" is not inside "/a". A folder counts as
// inside itself, with or without a trailing slash. Unlike MakeRelativePath, drive text is accepted
// here.
TEST(PathSub, Table) {
  struct Case {
    const char* path;
    const char* folder;
    bool in;
  } cases[] = {{"/a/b", "/A", true},   {"/a/b", "/a/", true}, {"/ab", "/a", false},
               {"/a", "/a", true},     {"/a/", "/a", true},   {"C:\\a\\b", "C:/A", true},
               {"/x/y", "/", true},    {"/a", "/a/b", false}};
  for (const auto& c : cases)
    EXPECT_EQ(CMvString(c.path).IsSubPathOf(c.folder), c.in) << c.path << " in " << c.folder;
}

// A name needs a percent sign on both sides; a lone one stays as text. An unset variable is
// replaced by nothing. In "%%MV_TEST_HOME%" the first sign is kept and the second opens the name.
TEST(PathEnvironment, Expansion) {
  setenv("MV_TEST_HOME", "/home/u", 1);
  setenv("MV_TEST_LOOP", "%MV_TEST_HOME%", 1);
  unsetenv("MV_TEST_UNSET");
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {{"%MV_TEST_HOME%/x", "/home/u/x"},
               {"100%", "100%"},
               {"%MV_TEST_UNSET%x", "x"},
               {"%%MV_TEST_HOME%", "%/home/u"},
               {"%MV_TEST_LOOP%", "%MV_TEST_HOME%"},  // values are not expanded again
               {"a%b", "a%b"}};
  for (const auto& c : cases) {
    CMvString s(c.in);
    s.ExpandEnvironmentVariables();
    EXPECT_EQ(S(s), c.want) << c.in;
  }
}

// Patterns are separated by ';' or ',', case is ignored and one match is enough. Empty patterns
// are skipped, so an empty list matches nothing. '?' needs exactly one character, and "*.*" also
// accepts text without a dot. For "*ab" on "abab" the star must be tried again further on, because
// the first "ab" leaves text behind.
TEST(PathWildcards, Table) {
  struct Case {
    const char* text;
    const char* patterns;
    bool match;
  } cases[] = {
      {"clip.DPX", "a.tif;*.dpx", true},
      {"clip.dpx", "x*;*.DPX", true},
      {"abab", "*ab", true},  // backtracking
      {"clip.dpx.dpx", "*.dpx", true},
      {"anything", "*.*", true},
      {"", "*", true},
      {"", "**", true},
      {"", "?", false},
      {"abc", "a?c", true},
      {"abc", "a?", false},
      {"abc", ",;;abc", true},
      {"shot_0001.exr", "shot_????.exr", true},
      {"shot_01.exr", "shot_????.exr", false},
      {"a.b", "*.c,*.d", false},
      {"x", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CMvString(c.text).MatchesWildcards(c.patterns), c.match) << c.text << " ~ " << c.patterns;
}

TEST(NameChecks, SafeAndValid) {
  EXPECT_TRUE(CMvString("a-b_c.9").IsSafeName());
  EXPECT_FALSE(CMvString("a b").IsSafeName());
  EXPECT_TRUE(CMvString().IsSafeName());
  CMvString u("a b/c");
  u.ReplaceUnsafeNameChars('_');
  EXPECT_EQ(S(u), "a_b_c");
  CMvString n("abc");
  // The first argument lists the characters to keep, and every other one is replaced.
  n.ReplaceCharsNotIn("ab", '*');
  EXPECT_EQ(S(n), "ab*");

  // A file name may hold neither slashes nor colons. A path allows slashes, and a colon at index
  // 1. Both require that UTF-8 sequences are complete.
  struct Case {
    const char* text;
    bool file, path;
  } cases[] = {
      {"clip (1).mxf", true, true},
      {"a:b", false, true},  // ':' at position 1 is a drive
      {"1:\\x", false, true},
      {"/clips/a", false, true},
      {"caf\xC3\xA9", true, true},     // a two-byte sequence passes
      {"bad\x80", false, false},        // a stray continuation byte
      {"cut\xE2\x82", false, false},    // a sequence cut by the end
      {"", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CMvString(c.text).IsValidFileName(), c.file) << c.text;
    EXPECT_EQ(CMvString(c.text).IsValidPath(), c.path) << c.text;
  }
  // Forbidden characters are replaced one for one, but a stray UTF-8 byte is dropped, so the
  // result can be shorter: "x\x80y" becomes "xy". The path repair keeps the colon after the letter
  // C and replaces the one after the digit 1.
  struct Repair {
    const char* in;
    const char* file;
    const char* path;
  } repairs[] = {
      {"C:\\a:b?", "C__a_b_", "C:\\a_b_"},
      {"/clips/a:b?", "_clips_a_b_", "/clips/a_b_"},
      {"1:\\x", "1__x", "1_\\x"},
      {"x\x80y\xC3\xA9", "xy\xC3\xA9", "xy\xC3\xA9"},
  };
  for (const auto& r : repairs) {
    // Both repairs work in place, so each needs its own copy of the input.
    CMvString f(r.in), p(r.in);
    f.MakeValidFileName('_');
    p.MakeValidPath('_');
    EXPECT_EQ(S(f), r.file) << r.in;
    EXPECT_EQ(S(p), r.path) << r.in;
  }
}

TEST(NameParts, ExtensionsAndNumbers) {
  CMvString a("/clips/shot");
  EXPECT_TRUE(a.AddExtensionIfMissing("dpx"));
  EXPECT_EQ(S(a), "/clips/shot.dpx");
  // Any extension counts as present, not just the one asked for, so "tif" is not added behind
  // ".dpx".
  EXPECT_FALSE(a.AddExtensionIfMissing("tif"));
  EXPECT_EQ(S(a), "/clips/shot.dpx");
  CMvString b("name");
  EXPECT_TRUE(b.AddExtensionIfMissing(".txt"));
  EXPECT_EQ(S(b), "name.txt");

  // A last extension made only of digits is taken for a frame number, and the one before it is
  // returned. "clip.0012" has nothing before the number, so the result is empty.
  EXPECT_EQ(S(CMvString("clip.dpx.0012").GetExtensionSkippingNumber()), ".dpx");
  EXPECT_EQ(S(CMvString("clip.0012").GetExtensionSkippingNumber()), "");
  EXPECT_EQ(S(CMvString("/a/clip.exr").GetExtensionSkippingNumber()), ".exr");

  // Only the last run of digits is replaced. A leading zero means a fixed width, so "0012" becomes
  // %04i, while "12" becomes plain %i.
  struct Frame {
    const char* in;
    const char* pattern;
    u32 number;
  } frames[] = {{"shot_0012.dpx", "shot_%04i.dpx", 12},
                {"take12.wav", "take%i.wav", 12},
                {"a1b22c", "a1b%ic", 22},
                {"none", "none", 0},
                {"0", "%01i", 0}};
  for (const auto& f : frames) {
    // The start value of 99 shows that the number is set to 0 even when the text has no digits.
    u32 n = 99;
    EXPECT_EQ(S(CMvString(f.in).ToFrameNumberPattern(n)), f.pattern) << f.in;
    EXPECT_EQ(n, f.number) << f.in;
  }

  // Counters become '#' whether they end in d or D. Width 15 is still replaced and width 16 is
  // left alone.
  struct Counter {
    const char* in;
    const char* want;
  } counters[] = {{"f_%04d.%02d", "f_#.#"}, {"f_%04D", "f_#"}, {"%016d", "%016d"}, {"plain", "plain"},
                  {"%015d", "#"}};
  for (const auto& c : counters) {
    CMvString s(c.in);
    s.ReplacePrintfCounters();
    EXPECT_EQ(S(s), c.want) << c.in;
  }

  // The suffix goes, with its separator, only if at least one character follows the last separator
  // and all of them are digits. So "take_1a" and "take_" stay, and "a_b_3" loses one part only.
  struct Suffix {
    const char* in;
    const char* want;
  } suffixes[] = {{"take_12", "take"}, {"take_1a", "take_1a"}, {"a_b_3", "a_b"}, {"take", "take"},
                  {"take_", "take_"}};
  for (const auto& c : suffixes) {
    CMvString s(c.in);
    s.StripNumericSuffix('_');
    EXPECT_EQ(S(s), c.want) << c.in;
  }
}

TEST(TextShapes, TabsColumnsTokensTags) {
  CMvString t("ab\tc");
  // A tab fills up to the next multiple of the width: after "ab" it adds 2 spaces to reach column
  // 4. The result tells whether there was a tab. Either way, empty lines go and the text ends in a
  // newline.
  EXPECT_TRUE(t.ExpandTabs(4));
  EXPECT_EQ(S(t), "ab  c\n");
  CMvString t2("a\n\nb");
  EXPECT_FALSE(t2.ExpandTabs(4));
  EXPECT_EQ(S(t2), "a\nb\n");
  CMvString t3("\tx\tyz\t");
  EXPECT_TRUE(t3.ExpandTabs(3));
  EXPECT_EQ(S(t3), "   x  yz \n");

  CMvString c("1   2\t3,4");
  // The run of spaces becomes ", " and the tab becomes ",". The comma already in the text turns
  // into a space, so that it cannot pass for a separator.
  c.ToCommaSeparatedLine();
  EXPECT_EQ(S(c), "1, 2,3 4\n");

  CMvString d("b,A,a,B,c");
  // Tokens are compared without case, so 'a' and 'B' drop out as repeats of 'A' and 'b'. A comma
  // follows each token that stays, the last one included.
  d.RemoveDuplicateTokens(",");
  // One of each, the first spelling, in the index's hash order.
  EXPECT_EQ(d.CountChar(','), 3u);
  EXPECT_TRUE(d.Contains("b,") && d.Contains("A,") && d.Contains("c,"));
  EXPECT_FALSE(d.Contains("a,", 0, true) || d.Contains("B,", 0, true));
  // The expected order is worked out from the hashes, not written down, so the check follows the
  // index if the hash changes.
  EXPECT_EQ(CMvString("A").GetHash(true) < CMvString("B").GetHash(true), d.Find("A,") < d.Find("b,"));
  EXPECT_EQ(CMvString("B").GetHash(true) < CMvString("C").GetHash(true), d.Find("b,") < d.Find("c,"));

  CMvString x("head\n  <Tag>body</TAG>  \r\ntail");
  CMvString out;
  // The whole lines are cut, with indent and line end, so "head" and "tail" end up on neighbouring
  // lines. The tag name matches in any case.
  EXPECT_TRUE(x.ExtractTagBlock("tag", &out));
  EXPECT_EQ(S(out), "  <Tag>body</TAG>  \r\n");
  EXPECT_EQ(S(x), "head\ntail");
  CMvString y("<a>no close");
  // Without a closing tag nothing is cut, and the output pointer may be null.
  EXPECT_FALSE(y.ExtractTagBlock("a", nullptr));
  EXPECT_EQ(S(y), "<a>no close");

  CMvString r("Hello World 2024");
  // Each character of the argument is removed wherever it stands; "lo" is not searched for as a
  // word.
  r.RemoveAllOf("lo");
  EXPECT_EQ(S(r), "He Wrd 2024");
  r.RemoveDigits();
  EXPECT_EQ(S(r), "He Wrd ");
}

// The name changes with the clock, so only its fixed marks and its characters can be checked.
TEST(TextShapes, TimeStampNameIsSafe) {
  CMvString n = CMvString::TimeStampName();
  EXPECT_TRUE(n.StartsWith("_d"));
  EXPECT_TRUE(n.Contains("_t"));
  EXPECT_TRUE(n.IsSafeName());
}

}  // namespace
