// The preferences file: its path from the application-data folder and the host version,
// what it may hold, and when it is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "BrindleTesting.h"
#include "ColorSpacePreference.h"
#include "HostSuites.h"
#include "Preferences.h"
#include "hostsim/Host.h"

namespace fs = std::filesystem;
using namespace hostapi;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream closes on return, so the code under test sees the complete text. Truncation matters
// because one test writes many contents to the same file.
void WriteAll(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Runs the preference functions in process against a simulated host that reports version 12.10.
// The path, the preference and the suites record are process-wide, so SetUp points them at this
// test's host and folder, and TearDown undoes that.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A two-digit minor version makes the folder "12.10", which a conversion through a decimal
        // number would turn into 12.1.
        host.SetHostVersion(12, 10);
        HostSuites::SetSuitesRecord(host.SuitesRecord());
        root = fs::temp_directory_path() /
               ("brindle-prefs-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        if (const char* x = std::getenv("XDG_CONFIG_HOME")) savedXdg = x;
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        folder = root / "Quorvel" / "Velmont" / "12.10";
        file = folder / "SonyRaw.pref";
        // A path built by an earlier test would still point into that test's folder.
        PreferencesTestHooks::ForgetPath();
        savedPreference = ColorSpacePreference;
    }
    void TearDown() override {
        ColorSpacePreference = savedPreference;
        PreferencesTestHooks::ForgetPath();
        // The host is a member and is destroyed after TearDown, so its record must be detached
        // while it still exists.
        HostSuites::SetSuitesRecord(nullptr);
        if (savedXdg)
            ::setenv("XDG_CONFIG_HOME", savedXdg->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        // One test takes write permission away from the folder, and removing its contents would
        // then fail. The error_code overload is used because some tests never create the folder,
        // and the other overload would throw.
        fs::permissions(folder, fs::perms::owner_all, ec);
        fs::remove_all(root);
    }

    hostsim::Host host;
    fs::path root, folder, file;
    std::optional<std::string> savedXdg;
    uint32_t savedPreference = 0;
};

// Building the path is pure text work from the environment and the version, and it leaves the disk
// alone.
TEST_F(PreferencesTest, PathIsTheConfigFolderTheVersionAndTheFileName) {
    ASSERT_TRUE(BuildPreferencesPath());
    EXPECT_EQ(std::string(PreferencesPath()), file.string());
    EXPECT_FALSE(fs::exists(root / "Quorvel")) << "no folder is created";

    // A relative XDG_CONFIG_HOME does not count: HOME/.config stands in.
    const char* home = std::getenv("HOME");
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    // The environment has changed, so the path from the first part must be dropped before the next
    // build.
    PreferencesTestHooks::ForgetPath();
    // The expected text is made from HOME, so this part applies only where HOME is set and
    // absolute.
    if (home != nullptr && home[0] == '/') {
        ASSERT_TRUE(BuildPreferencesPath());
        EXPECT_EQ(std::string(PreferencesPath()), std::string(home) + "/.config/Quorvel/Velmont/12.10/SonyRaw.pref");
    }

    // Longer than a path may be: no path at all.
    ::setenv("XDG_CONFIG_HOME", ("/" + std::string(5000, 'd')).c_str(), 1);
    PreferencesTestHooks::ForgetPath();
    // The folder name alone has 5001 characters. The build must report failure and leave an empty
    // path, not a cut one that could name some other file.
    EXPECT_FALSE(BuildPreferencesPath());
    EXPECT_STREQ(PreferencesPath(), "");
}

struct ContentCase {
    const char* content;
    uint32_t expected;  // from a preference of 1 before the read
    const char* why;
};

// Each content is read with the preference at 1, so a rejected text shows as 1 while 0 and 2 can
// only come from the file. "02" gives 2 and "3" leaves 1.
TEST_F(PreferencesTest, OnlyOneDecimalIntegerFrom0To2IsTaken) {
    const ContentCase cases[] = {
        {"0", 0, "Rec 709"},
        {"1", 1, "S-Log2"},
        {"2", 2, "the third tone table"},
        {"3", 1, "out of range: kept"},
        {"-1", 1, "negative: kept"},
        {"abc", 1, "letters: kept, not read as 0"},
        {"", 1, "empty: kept"},
        {"1x", 1, "a number with more after it"},
        {"0 2", 1, "two numbers"},
        {"+2", 1, "a sign is never written"},
        {"99999999999999999999999", 1, "too large for any integer"},
        {"2\n", 2, "a line end an editor added"},
        {"  0  ", 0, "blanks around the number"},
        {"02", 2, "leading zero"},
    };
    for (const ContentCase& c : cases) {
        fs::create_directories(folder);
        WriteAll(file, c.content);
        PreferencesTestHooks::ForgetPath();
        // Must be set again for each case, since the previous read may have changed it.
        ColorSpacePreference = 1;
        EXPECT_EQ(ReadPreferences(), c.expected) << c.why;
        EXPECT_EQ(ColorSpacePreference, c.expected) << c.why;
        // Holds for accepted texts as well: "02" is read as 2 but stays "02" on disk.
        EXPECT_EQ(ReadAll(file), c.content) << c.why << ": never rewritten";
    }
}

// A missing file is created from the preference in memory; an existing one wins over it.
TEST_F(PreferencesTest, AMissingFileIsWrittenWithTheCurrentPreference) {
    fs::create_directories(folder);
    ColorSpacePreference = 0;
    EXPECT_EQ(ReadPreferences(), 0u);
    EXPECT_EQ(ReadAll(file), "0");

    // Without the removal the read would find "0" and set the preference back to 0 instead of
    // writing 2.
    fs::remove(file);
    ColorSpacePreference = 2;
    EXPECT_EQ(ReadPreferences(), 2u);
    EXPECT_EQ(ReadAll(file), "2") << "decimal text, no sign, no line end";

    // Read back at the next start.
    PreferencesTestHooks::ForgetPath();
    // Memory says 0 and the file says 2, so the answer 2 proves that the file was read.
    ColorSpacePreference = 0;
    EXPECT_EQ(ReadPreferences(), 2u);
}

// Something that exists but cannot be read is not treated as missing: it is neither replaced nor
// removed, and the preference keeps its value.
TEST_F(PreferencesTest, AFileThatCannotBeReadIsLeftAlone) {
    fs::create_directories(file);  // a folder where the file belongs
    ColorSpacePreference = 1;
    EXPECT_EQ(ReadPreferences(), 1u);
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(PreferencesTest, MissingFoldersAreNotCreated) {
    ColorSpacePreference = 1;
    EXPECT_EQ(ReadPreferences(), 1u);
    EXPECT_FALSE(fs::exists(root / "Quorvel"));
    // Shows that the file is absent because its folder is, not because building the path failed.
    EXPECT_STRNE(PreferencesPath(), "") << "the path itself could be built";
}

// Read and search rights remain, so the file can be looked up and found missing, but creating it
// is refused. The child reports through its exit code: 0 for the expected result, 10 if it could
// not give up root, 11 for a wrong preference.
TEST_F(PreferencesTest, AnUnwritableFolderGetsNoFileAndThePreferenceStays) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Root writes anywhere: the read runs in a child that gives up root first.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because a process that has given up the root user may no longer
        // change its group. _exit ends the child without running the parent's exit handlers or
        // gtest's reporting a second time.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
        // After fork this changes the child's copy alone, so the result has to be checked in the
        // child.
        ColorSpacePreference = 1;
        const uint32_t got = ReadPreferences();
        ::_exit(got == 1 && ColorSpacePreference == 1 ? 0 : 11);
    }
    int status = 0;
    // Waiting first makes sure the child has finished its attempt before the folder is checked
    // below.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(PreferencesTest, WithoutTheHostVersionNoPathIsBuiltAndNoFileWritten) {
    // The version folder is left out on purpose, so the folder must stay empty and any stray file
    // in it is noticed.
    fs::create_directories(root / "Quorvel" / "Velmont");
    struct Failure {
        const char* why;
        std::function<void(hostsim::Host&)> inject;
    };
    // Three ways to lose the version: the call fails, its suite cannot be acquired, or there is no
    // basic suite to acquire from.
    const Failure failures[] = {
        {"version item fails", [](hostsim::Host& h) { h.Fail(kAppInfoSuite, kAppInfoGet, hostsim::FailWhen::always); }},
        {"suite cannot be acquired", [](hostsim::Host& h) { h.FailAcquire(kAppInfoSuite.name); }},
        {"no basic suite", [](hostsim::Host& h) { h.NullBasicSuite(); }},
    };
    for (const Failure& f : failures) {
        f.inject(host);
        PreferencesTestHooks::ForgetPath();
        ColorSpacePreference = 1;
        EXPECT_FALSE(BuildPreferencesPath()) << f.why;
        EXPECT_EQ(ReadPreferences(), 1u) << f.why;
        EXPECT_STREQ(PreferencesPath(), "") << f.why;
        host.ClearFailures();
        // Nothing anywhere under the host's folder, in particular no "Velmont/SonyRaw.pref".
        EXPECT_TRUE(fs::is_empty(root / "Quorvel" / "Velmont")) << f.why;
    }
    // No suites record at all (before imInit).
    HostSuites::SetSuitesRecord(nullptr);
    PreferencesTestHooks::ForgetPath();
    // The preference is still 1 from the last round of the loop.
    EXPECT_EQ(ReadPreferences(), 1u);
    EXPECT_TRUE(fs::is_empty(root / "Quorvel" / "Velmont"));
}

// No ForgetPath stands between the two reads, so the read itself must rebuild the path. With the
// old path the second read would take 0 from the 12.10 file, and the 13.0 folder would stay empty.
TEST_F(PreferencesTest, EveryReadFollowsTheHostsVersionAtThatTime) {
    const fs::path later = root / "Quorvel" / "Velmont" / "13.0";
    fs::create_directories(folder);
    fs::create_directories(later);
    ColorSpacePreference = 0;
    ReadPreferences();
    host.SetHostVersion(13, 0);
    ColorSpacePreference = 2;
    ReadPreferences();
    EXPECT_EQ(ReadAll(folder / "SonyRaw.pref"), "0");
    EXPECT_EQ(ReadAll(later / "SonyRaw.pref"), "2");
}

// A write changes the preference in memory together with the file. Writing 0 over 1 must leave
// "0"; appending would leave "10".
TEST_F(PreferencesTest, WriteSetsThePreferenceAndTheFile) {
    fs::create_directories(folder);
    WritePreferences(1);
    EXPECT_EQ(ColorSpacePreference, 1u);
    EXPECT_EQ(ReadAll(file), "1");
    WritePreferences(0);
    EXPECT_EQ(ReadAll(file), "0") << "truncated, not appended";
}

}  // namespace
