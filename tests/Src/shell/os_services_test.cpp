/*
 * Runs the file operations of os:: on real files in a folder made for each test and compares
 * contents, permissions and inode numbers afterwards. The tests write the files through narrow
 * paths and hand the same paths to the code as UTF-16, which P() builds. Where an operation has
 * several ways to do its work, test hooks refuse the preferred ones, so that the later ones run
 * too. The hooks belong to no test object and stay set until changed, so TearDown switches them
 * off again.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "BrindleTesting.h"
#include "OsServices.h"

namespace fs = std::filesystem;

namespace {

std::u16string U16(const std::string& s) {
    return std::u16string(s.begin(), s.end());  // test paths are ASCII
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

class OsServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("brindle-os-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Needed here and not at the end of the tests, because a failed ASSERT leaves a test early
        // and the refusals would carry over to the next one.
        os::OsServicesTestHooks::RefuseRenameNoReplace(false);
        os::OsServicesTestHooks::RefuseLink(false);
        os::OsServicesTestHooks::RefuseCopyFileRange(false);
        fs::remove_all(dir);
    }
    // Returns a string by value. P(name).c_str() holds until the end of the full expression, long
    // enough for a call argument but not for a stored pointer.
    std::u16string P(const char* name) const { return U16((dir / name).string()); }
    fs::path dir;
};

}  // namespace

TEST(OsServicesUtf, StrictConversion) {
    // U+1F600 is the pair D83D DE00 in UTF-16 and becomes one four-byte sequence; half of such a
    // pair has no UTF-8 form and is refused. The output is compared only for accepted input.
    const struct {
        std::u16string in;
        bool ok;
        std::string out;
    } cases[] = {
        {u"abc", true, "abc"},
        {u"\u00e9\u20ac", true, "\xc3\xa9\xe2\x82\xac"},
        {u"\U0001F600", true, "\xf0\x9f\x98\x80"},
        {std::u16string(1, char16_t(0xD83D)) + u"x", false, ""},  // lone high surrogate
        {std::u16string(1, char16_t(0xDE00)), false, ""},         // lone low surrogate
        {std::u16string(1, char16_t(0xD83D)), false, ""},         // high surrogate at the end
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(os::UTF16ToUTF8Strict(c.in.c_str(), out), c.ok);
        if (c.ok) {
            EXPECT_EQ(out, c.out);
        }
    }
    std::string out;
    EXPECT_FALSE(os::UTF16ToUTF8Strict(nullptr, out));
}

TEST_F(OsServicesTest, CopyRefusesAnExistingDestinationAndKeepsIt) {
    Put(dir / "src", "new");
    Put(dir / "dst", "old");
    EXPECT_FALSE(os::CopyFileNoReplace(P("src").c_str(), P("dst").c_str()));
    EXPECT_EQ(Slurp(dir / "dst"), "old");
    EXPECT_EQ(Slurp(dir / "src"), "new");
}

TEST_F(OsServicesTest, CopyMakesAnEqualFileWithTheSourcePermissions) {
    // Large enough that a loop with a buffer of usual size needs several rounds, with a different
    // ending so that a lost last piece shows up.
    const std::string content(200000, 'x');
    Put(dir / "src", content + "end");
    ::chmod((dir / "src").c_str(), 0640);
    for (bool refuseRange : {false, true}) {
        os::OsServicesTestHooks::RefuseCopyFileRange(refuseRange);
        const char* name = refuseRange ? "dst-rw" : "dst-range";
        ASSERT_TRUE(os::CopyFileNoReplace(P("src").c_str(), P(name).c_str())) << name;
        EXPECT_EQ(Slurp(dir / name), content + "end") << name;
        struct stat st;
        ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << name;
    }
}

TEST_F(OsServicesTest, CopyOfAMissingSourceLeavesNoDestination) {
    // A copy that created the destination before opening the source would leave an empty file
    // behind.
    EXPECT_FALSE(os::CopyFileNoReplace(P("missing").c_str(), P("dst").c_str()));
    EXPECT_FALSE(fs::exists(dir / "dst"));
}

// Each way a move can be done: rename, link and unlink, copy and unlink.
TEST_F(OsServicesTest, MoveByEveryPath) {
    const struct {
        const char* name;
        bool refuseRename, refuseLink;
    } cases[] = {{"rename", false, false}, {"link", true, false}, {"copy", true, true}};
    for (const auto& c : cases) {
        os::OsServicesTestHooks::RefuseRenameNoReplace(c.refuseRename);
        os::OsServicesTestHooks::RefuseLink(c.refuseLink);
        // The source is written again in each round, as the successful move of the round before
        // took it away.
        Put(dir / "src", c.name);
        Put(dir / "taken", "keep");
        EXPECT_FALSE(os::MoveFile(P("src").c_str(), P("taken").c_str())) << c.name;
        EXPECT_EQ(Slurp(dir / "taken"), "keep") << c.name;
        EXPECT_TRUE(fs::exists(dir / "src")) << c.name;
        ASSERT_TRUE(os::MoveFile(P("src").c_str(), P("moved").c_str())) << c.name;
        EXPECT_FALSE(fs::exists(dir / "src")) << c.name;
        EXPECT_EQ(Slurp(dir / "moved"), c.name) << c.name;
        fs::remove(dir / "moved");
        fs::remove(dir / "taken");
    }
}

// Renaming and linking keep the file itself; only the copy, taken when both are refused,
// makes a new one. Shows that the refusals reach the module's code.
TEST_F(OsServicesTest, OnlyTheCopyFallbackMakesANewFile) {
    const struct {
        const char* name;
        bool refuseRename, refuseLink, newFile;
    } cases[] = {{"rename", false, false, false}, {"link", true, false, false}, {"copy", true, true, true}};
    for (const auto& c : cases) {
        os::OsServicesTestHooks::RefuseRenameNoReplace(c.refuseRename);
        os::OsServicesTestHooks::RefuseLink(c.refuseLink);
        Put(dir / "src", c.name);
        struct stat before, after;
        ASSERT_EQ(::stat((dir / "src").c_str(), &before), 0);
        // Kept open so that the inode number cannot be reused by the copy.
        std::ifstream hold(dir / "src");
        ASSERT_TRUE(os::MoveFile(P("src").c_str(), P("moved").c_str())) << c.name;
        ASSERT_EQ(::stat((dir / "moved").c_str(), &after), 0);
        // Inode numbers can be compared because both names lie in one folder, hence on one file
        // system.
        EXPECT_EQ(after.st_ino != before.st_ino, c.newFile) << c.name;
        fs::remove(dir / "moved");
    }
}

TEST_F(OsServicesTest, DeleteAndBadPaths) {
    Put(dir / "f", "x");
    EXPECT_TRUE(os::DeleteFile(P("f").c_str()));
    EXPECT_FALSE(fs::exists(dir / "f"));
    EXPECT_FALSE(os::DeleteFile(P("f").c_str()));

    Put(dir / "g", "x");
    std::u16string bad = P("g");
    // A lone low surrogate in place of the g makes the path unconvertible, so the calls must fail
    // and leave the file alone.
    bad.back() = char16_t(0xDC00);
    EXPECT_FALSE(os::DeleteFile(bad.c_str()));
    EXPECT_FALSE(os::MoveFile(P("g").c_str(), bad.c_str()));
    EXPECT_FALSE(os::CopyFileNoReplace(P("g").c_str(), bad.c_str()));
    EXPECT_FALSE(os::DeleteFile(u""));
    EXPECT_TRUE(fs::exists(dir / "g"));
}
