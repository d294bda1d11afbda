// The localiser: keyed texts, dictionaries in every encoding, the check of
// printf conversions, quoted keys and the name helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "os/os_testing.h"
#include "tinctor/storage/MvLocalizer.h"
#include "tinctor/storage/MvLog.h"

namespace {

// Feeds dictionaries to the one shared localiser through temporary files and checks the texts it
// returns. A lookup has the form "$$$/key=default": a matching translation wins if its printf
// conversions agree with the default, otherwise the default is used. Dictionary, cache and log
// outlive a single test, so the fixture loads an entry-free dictionary and empties the log before
// each one. Engine log output is diverted to a recording log, which lets tests count refusals.
CMvString S(const char* s) { return CMvString(s); }

class CRecordingLog : public CMvLog {
 public:
  void Write(const char* text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

CRecordingLog g_log;
// The provider is a plain function without context, so the log it returns has to be a global.
CMvLog* TestLog() { return &g_log; }

class LocalizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEngineLogProvider(&TestLog);
    g_log.lines.clear();
    // A file with only a comment still loads successfully and replaces the dictionary of the
    // previous test; a failed load would keep the old one.
    Load("# nothing\n");
  }
  void TearDown() override { SetEngineLogProvider(nullptr); }

  std::string Path(const char* name) {
    // The process id keeps test programs running at the same time from overwriting each other's
    // files.
    return ::testing::TempDir() + "/localizer_" + std::to_string(::getpid()) + "_" + name;
  }
  bool LoadBytes(const std::string& bytes) {
    const std::string p = Path("dict.txt");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the localiser opens the file.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    const bool ok = loc.LoadDictionary(S(p.c_str()));
    unlink(p.c_str());
    return ok;
  }
  bool Load(const char* text) { return LoadBytes(text); }
  // Copies the text into a std::string, so the result does not depend on what the localiser does
  // with its own string later.
  std::string L(const char* text) { return loc.Localize(S(text)).GetText(); }

  CMvLocalizer& loc = CMvLocalizer::GetInstance();
};

TEST_F(LocalizerTest, WithoutADictionaryTheDefaultOrTheTextItself) {
  EXPECT_EQ(L("$$$/Errors/Description/Line=Line"), "Line");
  EXPECT_EQ(L("plain text"), "plain text");
  // A text counts as keyed only with both the "$$$/" start and an equals sign; otherwise it comes
  // back whole. An empty key, as in the last case, is accepted.
  EXPECT_EQ(L("$$$/NoEquals"), "$$$/NoEquals");
  EXPECT_EQ(L("$$$=x"), "$$$=x");
  EXPECT_EQ(L("$$$/=empty key"), "empty key");
}

TEST_F(LocalizerTest, TranslationsAndTheirLines) {
  // Blanks around a line, a carriage return and quotes around the whole entry are dropped, but a
  // blank before the equals sign belongs to the key. That is why "Key" and "Key " give different
  // answers below.
  ASSERT_TRUE(Load("; comment\n\n  $$$/A/Hello=Bonjour  \r\n\"$$$/A/Quoted=Cit\xC3\xA9\"\n"
                   "$$$/A/Key =spaced key\n$$$/A/Esc=a\\x41b\\n\\t\\\"\\\\\\q\\xZZc\\\n"
                   "$$$/a/hello=Salut\nnot a line=x\n"));
  EXPECT_EQ(L("$$$/A/Hello=Hello"), "Salut");  // later line, keys without case
  EXPECT_EQ(L("$$$/A/Quoted=Quoted"), "Cit\xC3\xA9");
  EXPECT_EQ(L("$$$/A/Key=x"), "x");
  EXPECT_EQ(L("$$$/A/Key =x"), "spaced key");
  // \x41 becomes A, an unknown escape such as \q loses its backslash, \xZZ without hex digits
  // vanishes, and a lone backslash at the end of the line stays.
  EXPECT_EQ(L("$$$/A/Esc=e"), "aAb\n\t\"\\qc\\");
}

TEST_F(LocalizerTest, TheCacheTellsWholeTextsApartByCase) {
  ASSERT_TRUE(Load("$$$/K/One=Eins\n"));
  EXPECT_EQ(L("$$$/K/One=One"), "Eins");
  EXPECT_EQ(L("$$$/k/one=One"), "Eins");
  // A key first answered by its default keeps that default for later texts.
  EXPECT_EQ(L("$$$/K/Two=First"), "First");
  EXPECT_EQ(L("$$$/K/Two=Second"), "First");
}

// The translation's conversions must match the default's in order, with the same flags, width,
// precision and length. It may leave out trailing ones, as "%s" does for "%s in %d", but never add
// any, since printf would read an argument that was not passed. "%%" takes no argument and may
// move freely.
TEST_F(LocalizerTest, ConversionsMustAgree) {
  const struct {
    const char* deflt;
    const char* translation;
    bool ok;
  } cases[] = {
      {"%s files", "%s fichiers", true},     {"%d files", "%s fichiers", false},
      {"no conversions", "a %s added", false}, {"%s in %d", "%s", true},
      {"%s", "%s and %d", false},
      // A blank after "%" is printf's space flag: "% s" reads a pointer.
      {"100% sure %d", "sicher %d", false},  {"Count: %d", "Anzahl: % s", false},
      {"Count: %d", "Anzahl: % n", false},   {"% d items", "% d Dinge", true},
      {"% d items", "%d Dinge", false},      {"%-+ #08.3lf", "%-+ #08.3lf", true},
      {"%5.2f", "%5.2f", true},              {"%5.2f", "%.2f", false},
      {"%I64d", "%I64d", true},              {"%I64d", "%d", false},
      {"100%% %s", "%s 100%%", true},        {"%S", "%s", false},
      {"%ld", "%lld", false},                {"tail %", "tail %", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CMvLocalizer::ConversionsAgree(S(c.deflt), S(c.translation)), c.ok)
        << c.deflt << " / " << c.translation;
}

TEST_F(LocalizerTest, ARefusedTranslationIsLoggedOnceAndTheDefaultStays) {
  ASSERT_TRUE(Load("$$$/F/Count=%s Dateien\n$$$/F/Name=Datei %s\n"));
  EXPECT_EQ(L("$$$/F/Count=%d files"), "%d files");
  // The repeated lookup must not log again, which the count of one line below confirms.
  EXPECT_EQ(L("$$$/F/Count=%d files"), "%d files");
  EXPECT_EQ(L("$$$/F/Name=File %s"), "Datei %s");
  ASSERT_EQ(g_log.lines.size(), 1u);
  EXPECT_NE(g_log.lines[0].find("[Localization]    Format string mismatch in: $$$/F/Count"), std::string::npos)
      << g_log.lines[0];
  // The default now stands under the key.
  EXPECT_EQ(L("$$$/F/Count=%d items"), "%d files");
}

// A translation that printf would read as another conversion never reaches
// a format call.
TEST_F(LocalizerTest, ASpaceFlagConversionIsRefused) {
  // "% n" is %n with a space flag; printf would treat the integer argument as a pointer and write
  // through it.
  ASSERT_TRUE(Load("$$$/T/Count=Anzahl: % s\n$$$/T/Write=% n geschrieben\n"));
  EXPECT_EQ(L("$$$/T/Count=Count: %d"), "Count: %d");
  EXPECT_EQ(L("$$$/T/Write=%d written"), "%d written");
  EXPECT_EQ(g_log.lines.size(), 2u);
}

TEST_F(LocalizerTest, RefusingKeepsEarlierResultsValid) {
  ASSERT_TRUE(Load("$$$/R/K=%s T\n"));
  // Holds a reference into the localiser, not a copy. The next lookup refuses this translation and
  // replaces it under the key, yet the old text must stay alive for callers who still hold it.
  const CMvString& first = loc.Localize(S("$$$/R/K=%s D"));
  EXPECT_STREQ(first.GetText(), "%s T");
  EXPECT_EQ(L("$$$/R/K=%d D"), "%d D");
  EXPECT_STREQ(first.GetText(), "%s T");  // still readable (ASan would see a freed text)
}

bool HugeFile(int, std::uint64_t& size) {
  // One byte more than 200 MiB (200 * 1048576 = 209715200), reported without creating such a file.
  size = 209715201;
  return true;
}

TEST_F(LocalizerTest, BadFilesKeepThePreviousDictionary) {
  ASSERT_TRUE(Load("$$$/B/K=kept\n"));
  EXPECT_FALSE(LoadBytes("abc"));
  mvos::SetFileSizeHookForTesting(&HugeFile);
  // The content is valid, so only the reported size can make this load fail. The result is kept
  // until the hook is removed, so that later loads see real sizes again.
  const bool huge = LoadBytes("$$$/B/K=replaced\n");
  mvos::SetFileSizeHookForTesting(nullptr);
  EXPECT_FALSE(huge);
  EXPECT_FALSE(loc.LoadDictionary(S(Path("missing.txt").c_str())));
  EXPECT_EQ(L("$$$/B/K=x"), "kept");
}

// The same dictionary in UTF-8 (with and without its mark), UTF-16 and
// UTF-32 in both byte orders, converted by iconv, loads to the same texts.
TEST_F(LocalizerTest, EveryEncodingLoadsTheSameDictionary) {
  if (std::system("command -v iconv >/dev/null 2>&1") != 0) GTEST_SKIP() << "iconv not installed";
  // Holds characters of two, three and four UTF-8 bytes; the four-byte one needs a surrogate pair
  // in UTF-16.
  const std::string utf8 = "$$$/E/A=\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\n$$$/E/B=\xF0\x9F\x8E\xAC clap\n$$$/E/C=plain\n";
  const std::string src = Path("utf8.txt");
  std::ofstream(src, std::ios::binary | std::ios::trunc) << utf8;
  struct {
    const char* encoding;
    const char* mark;
    // The length is given explicitly because the UTF-32 marks contain zero bytes, where a C string
    // would end. The UTF-32LE mark also begins with the two bytes of the UTF-16LE one, so a loader
    // must look at the longer mark first.
    size_t markBytes;
  } forms[] = {{"UTF-8", "", 0},           {"UTF-8", "\xEF\xBB\xBF", 3},    {"UTF-16LE", "\xFF\xFE", 2},
               {"UTF-16BE", "\xFE\xFF", 2}, {"UTF-32LE", "\xFF\xFE\0\0", 4}, {"UTF-32BE", "\0\0\xFE\xFF", 4}};
  for (const auto& f : forms) {
    const std::string out = Path("converted.txt");
    const std::string mark = Path("mark.bin");
    std::ofstream(mark, std::ios::binary | std::ios::trunc).write(f.mark, std::streamsize(f.markBytes));
    // iconv writes no mark when the byte order is part of the encoding name, so the mark is put in
    // front by cat.
    const std::string cmd = "{ cat '" + mark + "'; iconv -f UTF-8 -t " + f.encoding + " '" + src + "'; } > '" + out + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    ASSERT_TRUE(loc.LoadDictionary(S(out.c_str()))) << f.encoding;
    EXPECT_EQ(L("$$$/E/A=a"), "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC") << f.encoding << f.markBytes;
    EXPECT_EQ(L("$$$/E/B=b"), "\xF0\x9F\x8E\xAC clap") << f.encoding;
    EXPECT_EQ(L("$$$/E/C=c"), "plain") << f.encoding;
    unlink(out.c_str());
    unlink(mark.c_str());
  }
  unlink(src.c_str());
}

TEST_F(LocalizerTest, QuotedKeysAreReplacedInPlace) {
  ASSERT_TRUE(Load("$$$/Q/Self=\"$$$/Q/Self=x\" again\n$$$/Q/T=Titel\n"));
  // The second key has no translation, so its default is used, with the escaped inner quotes
  // restored. The quotes around each key disappear with it.
  CMvString t = S("label \"$$$/Q/T=Title\" and \"$$$/Q/Say=say \\\"hi\\\"\" end");
  loc.LocalizeQuotedKeys(t);
  EXPECT_STREQ(t.GetText(), "label Titel and say \"hi\" end");
  // A translation holding its own quoted key is not resolved again.
  CMvString loop = S("<\"$$$/Q/Self=s\">");
  // The search must continue behind the inserted text; scanning it again would find the same key
  // and never finish.
  loc.LocalizeQuotedKeys(loop);
  EXPECT_STREQ(loop.GetText(), "<\"$$$/Q/Self=x\" again>");
  CMvString open = S("a \"$$$/Q/T=no close");
  loc.LocalizeQuotedKeys(open);
  EXPECT_STREQ(open.GetText(), "a \"$$$/Q/T=no close");
}

TEST_F(LocalizerTest, NameKeysAndFallbackLocales) {
  // The key is built from the last part of the path. A path ending in a slash has no file name and
  // gives an empty string, while the folder variant keeps the trailing slash in both key and
  // default.
  EXPECT_STREQ(CMvLocalizer::MakeFileNameKey(S("/a/b/Look.xml")).GetText(),
               "\"$$$/LocalizedFileNames/Look.xml=Look.xml\"");
  EXPECT_STREQ(CMvLocalizer::MakeFileNameKey(S("")).GetText(), "");
  EXPECT_STREQ(CMvLocalizer::MakeFileNameKey(S("/a/b/")).GetText(), "");
  EXPECT_STREQ(CMvLocalizer::MakeFolderNameKey(S("/a/Presets/")).GetText(),
               "\"$$$/LocalizedFolderNames/Presets/=Presets/\"");
  // Only the language part decides, without regard to case: French and Spanish regions fall back
  // to fr_FR and es_ES, and German, having no entry of its own here, to en_US.
  EXPECT_STREQ(CMvLocalizer::GetFallbackLocale(S("FR_ca")).GetText(), "fr_FR");
  EXPECT_STREQ(CMvLocalizer::GetFallbackLocale(S("fr_MA")).GetText(), "fr_FR");
  EXPECT_STREQ(CMvLocalizer::GetFallbackLocale(S("es_mx")).GetText(), "es_ES");
  EXPECT_STREQ(CMvLocalizer::GetFallbackLocale(S("de_DE")).GetText(), "en_US");
}

}  // namespace
