// Storage XML: the written form, the read form, escaping, atomic saves and
// hostile input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "os/os_atomic_testing.h"
#include "os/os_testing.h"
#include "tinctor/storage/MvLocalizer.h"
#include "tinctor/storage/MvLog.h"
#include "tinctor/storage/MvStorageXMLFile.h"
#include "tinctor/storage/MvXMLFile.h"

namespace {

CMvString S(const char* s) { return CMvString(s); }

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

std::string TempPath(const char* name) {
  return ::testing::TempDir() + "/storage_xml_" + std::to_string(::getpid()) + "_" + name;
}

bool LoadText(CMvStorageXMLFile& st, CMvString& bound, const std::string& text) {
  bound = CMvString(text.data(), u32(text.size()));
  return st.Load();
}

const char kExample[] =
    "<?xml version=\"1.0\" ?>\n\n"
    "<values>\n"
    "  <Gamma>\"2.2\"</Gamma>\n"
    "  <Window>\n"
    "    <Width>\"800\"</Width>\n"
    "  </Window>\n"
    "</values>\n";

TEST(StorageXML, TheExampleFileByteForByte) {
  const std::string path = TempPath("example.xml");
  CMvStorageXMLFile st(S(path.c_str()), S("values"), false);
  st.SetString(S("Window.Width"), "800");
  st.SetDouble(S("Gamma"), 2.2);
  ASSERT_TRUE(st.Save(true));
  EXPECT_EQ(ReadFile(path), kExample);
  CMvStorageXMLFile back(S(path.c_str()), S("VALUES"), false);
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.GetValueCount(), 2u);
  EXPECT_STREQ(back.GetString(S("window.width"), S("")).GetText(), "800");
  EXPECT_EQ(back.GetDouble(S("Gamma"), 0), 2.2);
  unlink(path.c_str());
}

TEST(StorageXML, EmptyStorageIsTheHeaderAlone) {
  CMvString text;
  CMvStorageXMLFile st(&text, S("values"), false);
  ASSERT_TRUE(st.Save(false));
  EXPECT_STREQ(text.GetText(), "<?xml version=\"1.0\" ?>\n\n");
  EXPECT_EQ(text.GetLength(), 24u);
  EXPECT_TRUE(st.Load());
  EXPECT_EQ(st.GetValueCount(), 0u);
}

TEST(StorageXML, WrittenFormRules) {
  struct {
    bool writeEmpty;
    std::vector<std::pair<const char*, const char*>> values;
    const char* body;
  } cases[] = {
      {false, {{"e", ""}, {"f", "1"}}, "<values>\n  <f>\"1\"</f>\n</values>\n"},
      {true, {{"e", ""}}, "<values>\n  <e>\"\"</e>\n</values>\n"},
      {false, {{"a.b", "lost"}, {"a.b.c", "kept"}}, "<values>\n  <a>\n    <b>\n      <c>\"kept\"</c>\n    </b>\n  </a>\n</values>\n"},
      {false, {{"3D.Mode", "1"}, {"Preset.1", "x"}}, "<values>\n  <Preset>\n  </Preset>\n</values>\n"},
      {false, {{"Item10", "b"}, {"item2", "a"}}, "<values>\n  <item2>\"a\"</item2>\n  <Item10>\"b\"</Item10>\n</values>\n"},
      {false, {{"..x..y.", "1"}}, "<values>\n  <x>\n    <y>\"1\"</y>\n  </x>\n</values>\n"},
      // Names the reader could not read back are left out, like digit-led ones.
      {false, {{"bad name", "1"}, {"ok", "2"}, {"a<b", "3"}}, "<values>\n  <ok>\"2\"</ok>\n</values>\n"},
      {false, {{"q", "say \"hi\" & <go>"}}, "<values>\n  <q>\"say &quot;hi&quot; &amp; &lt;go&gt;\"</q>\n</values>\n"},
  };
  for (const auto& c : cases) {
    CMvString text;
    CMvStorageXMLFile st(&text, S("values"), c.writeEmpty);
    for (const auto& v : c.values) st.SetString(S(v.first), v.second);
    st.Save(true);
    EXPECT_STREQ(text.GetText(), (std::string("<?xml version=\"1.0\" ?>\n\n") + c.body).c_str());
  }
}

TEST(StorageXML, UnsortedOrderIsTheHashOrderWhateverTheSettingOrder) {
  CMvString a, b;
  CMvStorageXMLFile sa(&a, S("values"), false), sb(&b, S("values"), false);
  const char* names[] = {"Zeta", "alpha", "Mid", "beta"};
  for (int i = 0; i < 4; ++i) sa.SetString(S(names[i]), "1");
  for (int i = 3; i >= 0; --i) sb.SetString(S(names[i]), "1");
  sa.Save(false);
  sb.Save(false);
  EXPECT_STREQ(a.GetText(), b.GetText());
}

// The standard CRC-32 of a text, bit by bit.
u32 ReferenceCrc32(const std::string& text) {
  u32 crc = 0xFFFFFFFFu;
  for (unsigned char c : text) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Unsorted, siblings follow the CRC-32 register of their upper-cased names
// (the complement of the standard CRC-32), not their natural order.
TEST(StorageXML, UnsortedSiblingsFollowTheirNamesCrc) {
  std::vector<std::string> names = {"Zeta", "alpha", "Mid", "beta", "Item2", "Item10", "gamma", "Delta"};
  CMvString text;
  CMvStorageXMLFile st(&text, S("values"), false);
  for (const std::string& n : names) st.SetString(S(("Group." + n).c_str()), "1");
  auto upperCrc = [](const std::string& n) {
    std::string u = n;
    for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    return ~ReferenceCrc32(u);
  };
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end(),
            [&](const std::string& a, const std::string& b) { return upperCrc(a) < upperCrc(b); });
  auto written = [&](bool sorted) {
    st.Save(sorted);
    std::vector<std::string> order;
    const std::string xml = text.GetText();
    for (size_t p = xml.find("    <"); p != std::string::npos; p = xml.find("    <", p + 1))
      order.push_back(xml.substr(p + 5, xml.find('>', p) - p - 5));
    return order;
  };
  EXPECT_EQ(written(false), expected);
  EXPECT_NE(written(true), expected);  // the natural order is another one
}

TEST(StorageXML, ReadFormRules) {
  struct {
    const char* text;
    bool ok;
    std::vector<std::pair<const char*, const char*>> values;
  } cases[] = {
      {"<values><a>  bare text  </a></values>", true, {{"a", "bare text  "}}},
      {"<values><a>\"line\none\"</a></values>", true, {{"a", "line\none"}}},
      {"<other><a>1</a></other>", true, {}},
      {"<values><a>1</a><A>2</A></values>", true, {{"a", "2"}}},
      {"<values><Item>1</ITEM></values>", true, {{"item", "1"}}},
      {"<values attr=\"x\"><a>1</a><b/></values>", false, {{"a", "1"}}},
      {"<!-- c --><?pi?><values><!-- in --><a>1</a></values>", true, {{"a", "1"}}},
      {"<values><a>\"v\"<!-- no --></a></values>", false, {{"a", "v"}}},
      {"</values>", false, {}},
      {"<values><a>1</a>", false, {{"a", "1"}}},
      {"<values><a", false, {}},
      {"<values>stray<a>1</a></values>", false, {}},
      {"<values><a>1</b></values>", false, {{"a", "1"}}},
      {"<values><a>x &amp; y &lt;&gt; &quot;q&quot; &bogus;</a></values>", true, {{"a", "x & y <> \"q\" &bogus;"}}},
      {"<values><9a>1</9a></values>", false, {}},
      {"<values><a>1</a></values>trailing", false, {{"a", "1"}}},
      {"<values><a><b>1</b><c>\"2\"</c></a></values>", true, {{"a.b", "1"}, {"a.c", "2"}}},
  };
  for (const auto& c : cases) {
    CMvString text;
    CMvStorageXMLFile st(&text, S("values"), false);
    EXPECT_EQ(LoadText(st, text, c.text), c.ok) << c.text;
    EXPECT_EQ(st.GetValueCount(), c.values.size()) << c.text;
    for (const auto& v : c.values) {
      const CMvValue* found = st.FindValue(S(v.first));
      ASSERT_NE(found, nullptr) << c.text << " " << v.first;
      EXPECT_STREQ(found->GetText().GetText(), v.second) << c.text;
    }
  }
}

TEST(StorageXML, LoadReplacesValuesAndFailsOnUnreadableFiles) {
  const std::string path = TempPath("replace.xml");
  CMvStorageXMLFile st(S(path.c_str()), S("values"), false);
  st.SetString(S("keep"), "1");
  EXPECT_FALSE(st.Load());  // missing
  WriteFile(path, "");
  EXPECT_FALSE(st.Load());  // empty
  EXPECT_EQ(st.GetValueCount(), 1u);
  WriteFile(path, "<values><new>2</new></values>");
  EXPECT_TRUE(st.Load());
  EXPECT_EQ(st.FindValue(S("keep")), nullptr);
  EXPECT_EQ(st.GetU32(S("new"), 0), 2u);
  CMvStorageXMLFile noPath(S(""), S("values"), false);
  EXPECT_FALSE(noPath.Load());
  EXPECT_FALSE(noPath.Save(false));
  unlink(path.c_str());
}

// Every text survives a save and a load, whatever it holds.
TEST(StorageXML, SaveThenLoadGivesTheSameValues) {
  const char* texts[] = {"plain", "a & b", "<tag>", "\"quoted\"", "&amp; literal", "tab\there",
                         "line\nend", "  spaced  ", "\xC3\xA9t\xC3\xA9", "x > y < z", "", "%s %d"};
  CMvString text;
  CMvStorageXMLFile st(&text, S("values"), true);
  for (u32 i = 0; i < sizeof texts / sizeof *texts; ++i) st.SetString(S(("v" + std::to_string(i)).c_str()), texts[i]);
  st.Save(true);
  CMvStorageXMLFile back(&text, S("values"), true);
  ASSERT_TRUE(back.Load()) << text.GetText();
  ASSERT_EQ(back.GetValueCount(), st.GetValueCount());
  for (u32 i = 0; i < sizeof texts / sizeof *texts; ++i)
    EXPECT_STREQ(back.GetString(S(("v" + std::to_string(i)).c_str()), S("?")).GetText(), texts[i]);
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

// libxml2's own reader accepts what Save writes, and a file it reformats
// loads to the same values (for texts without a double quote or CR, which
// it writes back in other forms).
TEST(StorageXML, LibXml2AcceptsAndReformatsSavedFiles) {
  if (Shell("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint not installed";
  const std::string path = TempPath("xmllint.xml"), formatted = TempPath("xmllint-formatted.xml");
  CMvStorageXMLFile st(S(path.c_str()), S("values"), false);
  st.SetString(S("A.Text"), "fish & chips <b>");
  st.SetString(S("A.Path"), "/data/clips/a.mxf");
  st.SetDouble(S("Gamma"), 2.4);
  st.SetString(S("Quote"), "say \"x\"");
  st.SetU32(S("Deep.Er.Still"), 12);
  ASSERT_TRUE(st.Save(false));
  ASSERT_EQ(Shell("xmllint --noout '" + path + "'"), 0);
  CMvStorageXMLFile back(S(path.c_str()), S("values"), false);
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.GetValueCount(), 5u);
  EXPECT_STREQ(back.GetString(S("Quote"), S("")).GetText(), "say \"x\"");
  st.FindValue(S("Quote"))->SetText("no quote");
  ASSERT_TRUE(st.Save(true));
  ASSERT_EQ(Shell("xmllint --format '" + path + "' > '" + formatted + "'"), 0);
  CMvStorageXMLFile reformatted(S(formatted.c_str()), S("values"), false);
  ASSERT_TRUE(reformatted.Load());
  ASSERT_EQ(reformatted.GetValueCount(), st.GetValueCount());
  for (u32 i = 0; i < st.GetValueCount(); ++i)
    EXPECT_STREQ(reformatted.GetString(*st.GetNameAt(i), S("?")).GetText(), st.GetValueAt(i)->GetText().GetText());
  unlink(path.c_str());
  unlink(formatted.c_str());
}

// A folder of this run's own under the test temporary folder.
std::string MakeTempFolder() {
  std::string t = ::testing::TempDir() + "/storage_xml_XXXXXX";
  return mkdtemp(t.data()) ? t : std::string();
}

// Values of every byte but NUL (control characters, invalid UTF-8, quotes, CR)
// under random names: libxml2 accepts the file, and the file and libxml2's
// reformatted copy of it both load to the same values.
TEST(StorageXML, EveryByteSurvivesLibXml2BothWays) {
  if (Shell("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint not installed";
  const std::string dir = MakeTempFolder();
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/random.xml", formatted = dir + "/formatted.xml";
  const char alphabet[] = "_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-";
  for (u32 seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    CMvStorageXMLFile st(S(path.c_str()), S("values"), true);
    std::vector<std::pair<std::string, std::string>> values;
    for (u32 i = 0; i < 60; ++i) {
      // A random group of name characters (not led by a digit) and a leaf
      // unique to the value, so that no name is a parent of another.
      std::string name(1, alphabet[rng() % 53]);
      for (u32 k = rng() % 6; k; --k) name += alphabet[rng() % 64];
      name += ".v" + std::to_string(i);
      std::string value;
      // Every byte but NUL, which ends a text.
      if (i == 0)
        for (int b = 1; b < 256; ++b) value += char(b);
      for (u32 k = rng() % 24; k; --k) value += char(1 + rng() % 255);
      st.SetString(S(name.c_str()), CMvString(value.data(), u32(value.size())));
      values.emplace_back(name, value);
    }
    // Names the reader cannot read are not written at all.
    st.SetString(CMvString("bad\x01name.x"), "1");
    ASSERT_TRUE(st.Save(seed % 2 == 0));
    ASSERT_EQ(Shell("xmllint --noout '" + path + "'"), 0) << seed;
    ASSERT_EQ(Shell("xmllint --format '" + path + "' > '" + formatted + "'"), 0) << seed;
    for (const std::string& file : {path, formatted}) {
      CMvStorageXMLFile back(S(file.c_str()), S("values"), true);
      ASSERT_TRUE(back.Load()) << seed << " " << file;
      EXPECT_EQ(back.GetValueCount(), values.size()) << seed << " " << file;
      for (const auto& v : values) {
        const CMvValue* found = back.FindValue(S(v.first.c_str()));
        ASSERT_NE(found, nullptr) << v.first;
        EXPECT_EQ(std::string(found->GetText().GetText(), found->GetText().GetLength()), v.second)
            << seed << " " << file << " " << v.first;
      }
    }
  }
  Shell("rm -rf '" + dir + "'");
}

// What libxml2 writes for a file that declares no encoding, and what older
// files hold, reads as the characters meant.
TEST(StorageXML, CharacterReferencesAndByteCharactersRead) {
  const struct {
    const char* text;
    std::string value;
  } cases[] = {
      {"<values><a>\"&#xE9;t&#xE9;\"</a></values>", "\xC3\xA9t\xC3\xA9"},
      {"<values><a>\"&#233;&#x1F600;&apos;\"</a></values>", "\xC3\xA9\xF0\x9F\x98\x80'"},
      {"<values><a>\"&#xF701;\xEF\x9F\xBF&#xD;\"</a></values>", std::string("\x01\xFF\r")},
      // Not references: kept as written.
      {"<values><a>\"&#0; &#xD800; &#x110000; &#; &#x; &bogus; & \"</a></values>",
       "&#0; &#xD800; &#x110000; &#; &#x; &bogus; & "},
      // A plain quote inside the value, as a reformatting tool leaves it.
      {"<values><a>\"say \"x\" \" </a></values>", "say \"x\" "},
      // An older file with raw bytes and brackets inside the quotes.
      {"<values><a>\"\x01 x < y > z\"</a></values>", "\x01 x < y > z"},
  };
  for (const auto& c : cases) {
    CMvString text;
    CMvStorageXMLFile st(&text, S("values"), false);
    ASSERT_TRUE(LoadText(st, text, c.text)) << c.text;
    const CMvString got = st.GetString(S("a"), S("?"));
    EXPECT_EQ(std::string(got.GetText(), got.GetLength()), c.value) << c.text;
  }
}

TEST(StorageXML, AFailedSaveLeavesThePreviousFile) {
  const std::string dir = TempPath("atomic");
  mkdir(dir.c_str(), 0777);
  const std::string path = dir + "/settings.xml";
  CMvStorageXMLFile st(S(path.c_str()), S("values"), false);
  st.SetString(S("v"), "old");
  ASSERT_TRUE(st.Save(true));
  const std::string before = ReadFile(path);
  st.SetString(S("v"), "new");
  for (bool failSync : {false, true}) {
    if (failSync)
      mvos::InjectSyncFailureForTesting(EIO, 1);
    else
      mvos::InjectWriteErrorForTesting(ENOSPC, 1);
    EXPECT_FALSE(st.Save(true));
    mvos::InjectSyncFailureForTesting(0, 0);
    mvos::InjectWriteErrorForTesting(0, 0);
    EXPECT_EQ(ReadFile(path), before);
  }
  // No temporary file is left behind.
  EXPECT_EQ(Shell("test $(ls -A '" + dir + "' | wc -l) -eq 1"), 0);
  ASSERT_TRUE(st.Save(true));
  EXPECT_NE(ReadFile(path).find("new"), std::string::npos);
  // A link keeps pointing at the saved file.
  const std::string link = dir + "/link.xml";
  ASSERT_EQ(symlink("settings.xml", link.c_str()), 0);
  CMvStorageXMLFile viaLink(S(link.c_str()), S("values"), false);
  viaLink.SetString(S("v"), "linked");
  ASSERT_TRUE(viaLink.Save(true));
  struct stat ls;
  ASSERT_EQ(lstat(link.c_str(), &ls), 0);
  EXPECT_TRUE(S_ISLNK(ls.st_mode));
  EXPECT_NE(ReadFile(path).find("linked"), std::string::npos);
  // A folder that cannot be written: false, nothing changed.
  CMvStorageXMLFile missing(S((dir + "/no/such/folder/x.xml").c_str()), S("values"), false);
  EXPECT_FALSE(missing.Save(true));
  Shell("rm -rf '" + dir + "'");
}

// Runs f, which must not block on the FIFO at path: when f is still busy
// after two seconds, a writer opens the FIFO to release it and the result is
// false.
bool ReturnsWithoutBlocking(const std::string& fifo, const std::function<bool()>& f) {
  std::mutex m;
  std::condition_variable cv;
  bool done = false, blocked = false;
  std::thread watcher([&] {
    std::unique_lock<std::mutex> lock(m);
    if (cv.wait_for(lock, std::chrono::seconds(2), [&] { return done; })) return;
    blocked = true;
    // The reader's open returns once a writer comes; closing ends its read.
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  });
  const bool result = f();
  {
    std::lock_guard<std::mutex> lock(m);
    done = true;
  }
  cv.notify_one();
  watcher.join();
  EXPECT_FALSE(result);
  return !blocked;
}

class CRecordingLog : public CMvLog {
 public:
  void Write(const char* text) override { lines += text; }
  std::string lines;
};
CRecordingLog g_log;
CMvLog* RecordingLog() { return &g_log; }

bool HugeSize(int, std::uint64_t& size) {
  size = 2200000000ull;
  return true;
}

// What is not a regular file, what is too large and what is not a document:
// refused at once, and the values held before stay.
TEST(StorageXML, FilesThatAreNoDocumentsAreRefused) {
  const std::string dir = MakeTempFolder();
  ASSERT_FALSE(dir.empty());
  const std::string fifo = dir + "/fifo.xml";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  SetEngineLogProvider(&RecordingLog);
  g_log.lines.clear();
  CMvStorageXMLFile st(S(fifo.c_str()), S("values"), false);
  st.SetString(S("keep"), "1");
  EXPECT_TRUE(ReturnsWithoutBlocking(fifo, [&] { return st.Load(); }));
  EXPECT_TRUE(ReturnsWithoutBlocking(fifo, [&] { return CMvXMLFile().Open(S(fifo.c_str()), true); }));
  EXPECT_TRUE(ReturnsWithoutBlocking(fifo, [&] { return CMvLocalizer::GetInstance().LoadDictionary(S(fifo.c_str())); }));
  EXPECT_EQ(st.GetString(S("keep"), S("")), "1");
  EXPECT_NE(g_log.lines.find("Not a regular file: " + fifo), std::string::npos) << g_log.lines;

  const std::string path = dir + "/settings.xml";
  CMvStorageXMLFile file(S(path.c_str()), S("values"), false);
  file.SetString(S("keep"), "1");
  // A file of 2.2 GB (its size faked): not read.
  WriteFile(path, "<values><new>2</new></values>");
  mvos::SetFileSizeHookForTesting(&HugeSize);
  const bool hugeLoaded = file.Load();
  const bool hugeOpened = CMvXMLFile().Open(S(path.c_str()), true);
  mvos::SetFileSizeHookForTesting(nullptr);
  EXPECT_FALSE(hugeLoaded);
  EXPECT_FALSE(hugeOpened);
  EXPECT_NE(g_log.lines.find("File larger than 268435456 bytes: " + path), std::string::npos) << g_log.lines;
  SetEngineLogProvider(nullptr);
  EXPECT_EQ(file.GetString(S("keep"), S("")), "1");
  // Zero bytes and other binary data.
  for (const std::string& bytes : {std::string(4096, '\0'), std::string("\x89PNG\r\n\x1a\n\0\0", 10),
                                   std::string("  \n\0<values><a>1</a></values>", 30)}) {
    WriteFile(path, bytes);
    EXPECT_FALSE(file.Load());
    EXPECT_EQ(file.GetString(S("keep"), S("")), "1");
    EXPECT_EQ(file.GetValueCount(), 1u);
  }
  // A document still loads, and replaces the values.
  WriteFile(path, "<?xml version=\"1.0\" ?>\n<values><new>2</new></values>");
  EXPECT_TRUE(file.Load());
  EXPECT_EQ(file.GetString(S("keep"), S("gone")), "gone");
  Shell("rm -rf '" + dir + "'");
}

// A name deeper than Load could read is left out whole: no empty chain of
// its parents in the file.
TEST(StorageXML, ANameTooDeepLeavesNothingBehind) {
  CMvString text;
  CMvStorageXMLFile st(&text, S("values"), false);
  std::string deep = "A";
  for (int i = 0; i < 1200; ++i) deep += ".e";
  st.SetString(S(deep.c_str()), "1");
  st.SetString(S("ok"), "2");
  for (bool sorted : {false, true}) {
    ASSERT_TRUE(st.Save(sorted));
    EXPECT_STREQ(text.GetText(), "<?xml version=\"1.0\" ?>\n\n<values>\n  <ok>\"2\"</ok>\n</values>\n");
  }
}

// Truncated, unterminated, deeply nested, huge, invalid UTF-8 and NUL input:
// false, never a crash.
TEST(StorageXML, HostileInputFails) {
  CMvString text;
  CMvStorageXMLFile st(&text, S("values"), false);
  const std::string whole = kExample;
  // Every cut but the one of the last line feed.
  for (size_t cut = 0; cut + 1 < whole.size(); ++cut) {
    const bool ok = LoadText(st, text, whole.substr(0, cut));
    // Only the header alone (or less of it) reads as an empty storage.
    if (cut >= whole.find("<values>") + 1) {
      EXPECT_FALSE(ok) << cut;
    }
  }
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "<e>";
  EXPECT_FALSE(LoadText(st, text, deep));
  std::string deepClosed = "<values>";
  for (int i = 0; i < 10000; ++i) deepClosed += "<e>";
  deepClosed += "1";
  for (int i = 0; i < 10000; ++i) deepClosed += "</e>";
  deepClosed += "</values>";
  EXPECT_FALSE(LoadText(st, text, deepClosed));
  EXPECT_FALSE(LoadText(st, text, "<values><a>\"never closed</a></values>"));
  EXPECT_TRUE(LoadText(st, text, "<values><a>\xFF\xFE\xC3</a></values>"));
  EXPECT_EQ(st.FindValue(S("a"))->GetText().GetLength(), 3u);
  EXPECT_FALSE(LoadText(st, text, std::string("<values><a>1\0</a></values>", 26)));
  // A NUL wherever the reader skips ahead fails too (a file: a text ends at
  // its first NUL).
  {
    const std::string dir = MakeTempFolder();
    ASSERT_FALSE(dir.empty());
    CMvStorageXMLFile nulFile(S((dir + "/nul.xml").c_str()), S("values"), false);
    using namespace std::string_literals;
    const std::string cases[] = {"<!-- \0 --><values><a>1</a></values>"s, "<values x=\"\0\"><a>1</a></values>"s,
                                 "<values><o><a>\"\0\"</a></o></values>"s, "<other><a>\"\0\"</a></other>"s,
                                 "<values><a>1</a></values>\0"s};
    for (const std::string& nul : cases) {
      WriteFile(dir + "/nul.xml", nul);
      EXPECT_FALSE(nulFile.Load()) << nul;
      WriteFile(dir + "/nul.xml", std::string(nul).erase(nul.find('\0'), 1));
      EXPECT_TRUE(nulFile.Load()) << nul;
    }
    Shell("rm -rf '" + dir + "'");
  }

  const std::string path = TempPath("huge.xml");
  std::string huge = "<values><big>\"";
  huge.append(100u << 20, 'x');
  huge += "\"</big></values>";
  WriteFile(path, huge);
  CMvStorageXMLFile file(S(path.c_str()), S("values"), false);
  ASSERT_TRUE(file.Load());
  EXPECT_EQ(file.FindValue(S("big"))->GetText().GetLength(), 100u << 20);
  huge.resize(huge.size() - 10);
  WriteFile(path, huge);
  EXPECT_FALSE(file.Load());
  unlink(path.c_str());
}

}  // namespace
