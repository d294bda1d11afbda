// Whole-file load and save.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "os/os_files.h"
#include "os/os_testing.h"
#include "tinctor/foundation/MvString.h"

namespace {

std::string S(const CMvString& s) { return std::string(s.GetText(), s.GetLength()); }

// Gives each test a folder of its own, so the tests share no files.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/mvstring_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // The hook outlives the test that sets it, so it is removed here, before the assertion below
    // can leave the function early.
    mvos::SetFileSizeHookForTesting(nullptr);
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string p = dir_ + "/" + name;
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  std::string dir_;
};

TEST_F(FileTest, LoadNormalisesLineEndsUnlessRaw) {
  std::string p = Write("a.txt", "a\r\nb");
  CMvString s;
  ASSERT_TRUE(s.LoadFile(p.c_str()));
  EXPECT_EQ(S(s), "a\nb");
  ASSERT_TRUE(s.LoadFile(p.c_str(), true));
  EXPECT_EQ(S(s), "a\r\nb");
}

TEST_F(FileTest, LoadStopsAtFirstNulAndAcceptsBackslashes) {
  std::string p = Write("nul.bin", std::string("ab\0cd", 5));
  std::string back = p;
  for (char& c : back)
    if (c == '/') c = '\\';
  CMvString s;
  ASSERT_TRUE(s.LoadFile(back.c_str(), true));
  EXPECT_EQ(S(s), "ab");
}

TEST_F(FileTest, FailuresKeepThePreviousText) {
  // The old text may only be replaced once loading has succeeded, so each failure must leave
  // "previous" in place.
  CMvString s("previous");
  EXPECT_FALSE(s.LoadFile((dir_ + "/missing").c_str()));
  EXPECT_EQ(S(s), "previous");
  EXPECT_FALSE(s.LoadFile(dir_.c_str()));  // a folder is no file
  EXPECT_EQ(S(s), "previous");
  EXPECT_FALSE(s.LoadFile(""));
  EXPECT_EQ(S(s), "previous");
}

TEST_F(FileTest, TooLargeForTheStringFailsCleanly) {
  std::string p = Write("big.txt", "small");
  struct Size {
    u64 size;
    // 0x100000005 cut to 32 bits is 5, the true size of the file, so a careless conversion would
    // load it without complaint. 0xFFFFFFFF fits in 32 bits but leaves no room for the terminator.
    bool ok;
  } sizes[] = {{5, true}, {0xFFFFFFFFull, false}, {0x100000005ull, false}, {0xFFFFFFFFFFull, false}};
  for (const auto& c : sizes) {
    // A lambda that becomes a plain function pointer cannot capture, so the size reaches it
    // through a static variable.
    static u64 fake;
    fake = c.size;
    mvos::SetFileSizeHookForTesting([](int, u64& size) {
      size = fake;
      return true;
    });
    CMvString s("previous");
    EXPECT_EQ(s.LoadFile(p.c_str()), c.ok) << c.size;
    EXPECT_EQ(S(s), c.ok ? "small" : "previous") << c.size;
  }
}

TEST_F(FileTest, SaveWritesEveryByteInBothModes) {
  // Both kinds of line end are in the text, so a conversion in either mode would show.
  CMvString text("line1\nline2\r\n");
  for (bool binary : {true, false}) {
    std::string p = dir_ + (binary ? "/b.txt" : "/t.txt");
    ASSERT_TRUE(text.SaveFile(p.c_str(), binary));
    std::ifstream in(p, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "line1\nline2\r\n");  // "\n" stays "\n" on this system
  }
  // Saving does not create missing folders, and a folder itself cannot be written as a file.
  EXPECT_FALSE(text.SaveFile((dir_ + "/no/such/folder/x").c_str()));
  EXPECT_FALSE(text.SaveFile(dir_.c_str()));
}

}  // namespace
