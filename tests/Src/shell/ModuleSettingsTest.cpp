// imGetPrefs8 and the preferences file through the module as the host loads it: the dialog
// from the module's own "F65SETUP" resource, the per-clip buffer, the host's refresh, and
// the preference that imInit reads and no dialog changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "hostapi/importer.h"
#include "hostsim/Host.h"
#include "zelui/host.h"

using namespace hostapi;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened yields an empty string, so a missing file and an empty one look
// alike here. Binary mode keeps the bytes exact for the comparisons.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test loads the built module into a fresh simulated host, with XDG_CONFIG_HOME pointing at a
// private folder. The tests then drive the module through selectors with host.Call and judge it by
// the caller's buffer, the host's counters, the dialog trace and the preferences file.
class ModuleSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs and neighbouring tests out of each
        // other's folders.
        root = fs::temp_directory_path() /
               ("brindle-settings-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a killed run with the same process id may have left behind.
        fs::remove_all(root);
        folder = root / "Quorvel" / "Velmont" / "9.0";
        // The version folder has to exist beforehand, because the module writes its file into an
        // existing folder and does not create missing ones.
        fs::create_directories(folder);
        // The old value is copied into a string before setenv replaces it, as the pointer from
        // getenv may not outlive that call. An unset variable leaves savedXdg empty, and TearDown
        // then unsets it again.
        if (const char* x = std::getenv("XDG_CONFIG_HOME")) savedXdg = x;
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        std::string error;
        // A failed load is fatal: gtest skips the test body but still runs TearDown, so the
        // environment is restored.
        ASSERT_TRUE(host.Load(BRINDLE_MODULE_PATH, &error)) << error;
        fileValue = host.FileValue("/clips/A001C001.mxf");
        // Discards any trace from earlier dialogs, so a later check for an empty trace concerns
        // this test alone.
        zelui::host::TakeDialogTrace();
    }
    void TearDown() override {
        zelui::host::SetResponseProvider(nullptr);
        if (savedXdg)
            ::setenv("XDG_CONFIG_HOME", savedXdg->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(root);
        // The streamed front() is evaluated only when the expectation fails, which means the list
        // has at least one entry.
        EXPECT_TRUE(host.GetCounters().faults.empty()) << host.GetCounters().faults.front();
    }

    int32_t Init() {
        hostsim::Record<hostsim::layout::ImporterInfo> info;
        return host.Call(imInit, info, nullptr);
    }
    // Returns the preference that the module reports for the whole process, as opposed to the
    // per-clip buffer. The sentinel start value makes a call that writes nothing fail the
    // comparisons with 0 and 1.
    uint32_t SourceSettingsCommand() {
        uint32_t value = 0xDEADBEEF;
        // The selector receives the address of a pointer to the value, so the module must go
        // through two levels to store it.
        uint32_t* slot = &value;
        EXPECT_EQ(host.Call(imPerformSourceSettingsCommand, nullptr, &slot), kOk);
        return value;
    }
    // imGetPrefs8 on a per-clip buffer holding before, under the dialog script.
    int32_t Prefs(const std::string& steps, uint32_t& buffer) {
        hostsim::Record<hostsim::layout::FileAccess> access;
        access.Set(rec::FileAccess::kFileValue, fileValue);
        hostsim::Record<hostsim::layout::Settings> settings;
        settings.Set(rec::Settings::kBuffer, static_cast<void*>(&buffer));
        settings.Set(rec::Settings::kSize, uint32_t(4));
        // Zero lets the dialog run; with 1 the module returns without showing it.
        settings.Set(rec::Settings::kReturnAtOnce, uint8_t(0));
        // The provider must be in place before the call, since the dialog takes its answers from
        // it while imGetPrefs8 runs. It is removed right after, so no later dialog is answered by
        // an old script.
        zelui::host::SetResponseProvider(zelui::host::ParseScript(steps));
        const int32_t r = host.Call(imGetPrefs8, access, settings);
        zelui::host::SetResponseProvider(nullptr);
        // The result may travel only through the buffer that the settings record points to; both
        // records themselves must come back unchanged.
        EXPECT_TRUE(access.Diff().Untouched()) << access.Diff().Describe();
        EXPECT_TRUE(settings.Diff().Untouched()) << settings.Diff().Describe();
        return r;
    }
    // A running total since the host was created, so callers compare it before and after a step or
    // expect 0.
    size_t Refreshes() const { return host.GetCounters().refreshes.size(); }

    hostsim::Host host;
    fs::path root, folder;
    std::optional<std::string> savedXdg;
    // The host's value for the clip, put into the access record and expected back in the refresh
    // request.
    uint64_t fileValue = 0;
};

// One dialog run: the script, the buffer value before it, the value expected after it, and whether
// the host must be asked for a refresh.
struct Session {
    const char* steps;
    uint32_t before;
    uint32_t stored;
    bool refreshed;
    const char* why;
};

// A session that ends in OK, or closes with response 1, stores the choice and asks for one
// refresh. The other endings, including scripts that name a missing item or button, return kOk too
// but leave the buffer and the refresh count alone.
TEST_F(ModuleSettingsTest, DialogSessionsStoreTheClipsSettingAndAskForARefresh) {
    const Session sessions[] = {
        {"select ColorSpace 'S-Log2'; press okButton", 0, 1, true, "OK with S-Log2"},
        {"select ColorSpace 'Rec 709'; press okButton", 1, 0, true, "OK with Rec 709"},
        {"press cancelButton", 0, 0, false, "Cancel"},
        {"select ColorSpace 'S-Log2'; press cancelButton", 0, 0, false, "Cancel after a change"},
        {"select ColorSpace 'S-Log2'; close 7", 0, 0, false, "a response the dialog does not know"},
        {"select ColorSpace 'ACES'", 0, 0, false, "an item the script does not have"},
        {"press applyButton", 1, 1, false, "a button the script does not have"},
        {"select ColorSpace #1; close 1", 0, 1, true, "closed with response 1"},
    };
    for (const Session& s : sessions) {
        uint32_t buffer = s.before;
        // The count grows over the sessions, so the difference is checked: the second session
        // starts at 1 and ends at 2, which is one refresh.
        const size_t before = Refreshes();
        EXPECT_EQ(Prefs(s.steps, buffer), kOk) << s.why;
        EXPECT_EQ(buffer, s.stored) << s.why;
        EXPECT_EQ(Refreshes() - before, s.refreshed ? 1u : 0u) << s.why;
        if (s.refreshed) {
            // The refresh must name the clip whose settings were edited.
            EXPECT_EQ(host.GetCounters().refreshes.back(), fileValue) << s.why;
        }
        // A script that cannot be carried out must not leave an error for the host either.
        EXPECT_EQ(host.TakeHostError(), std::nullopt) << s.why;
    }
    const hostsim::Counters c = host.GetCounters();
    // Compared after all sessions, so one missed release in any of them shows up here.
    EXPECT_EQ(c.Releases(kFileManagerSuite), c.Acquires(kFileManagerSuite));
}

// Two ways to call imGetPrefs8 without a dialog: a null buffer asks how many bytes to allocate,
// and the return-at-once flag suppresses the dialog although a buffer is there.
TEST_F(ModuleSettingsTest, ANullBufferAsksOnlyForTheSizeAndReturnAtOnceShowsNothing) {
    hostsim::Record<hostsim::layout::FileAccess> access;
    access.Set(rec::FileAccess::kFileValue, fileValue);
    hostsim::Record<hostsim::layout::Settings> ask;
    ask.Set(rec::Settings::kBuffer, static_cast<void*>(nullptr));
    ask.Set(rec::Settings::kSize, uint32_t(0));
    ask.Set(rec::Settings::kReturnAtOnce, uint8_t(0));
    // The script would choose S-Log2 and press OK, so a dialog shown by mistake would leave a
    // trace and could change the buffer.
    zelui::host::SetResponseProvider(zelui::host::ParseScript("select ColorSpace 'S-Log2'; press okButton"));
    EXPECT_EQ(host.Call(imGetPrefs8, access, ask), kOk);
    EXPECT_EQ(ask.Get(rec::Settings::kSize), 4u);
    // Untouched would not fit here, because the size field has rightly gone from 0 to 4.
    EXPECT_TRUE(ask.Diff().Clean()) << ask.Diff().Describe();

    uint32_t buffer = 0;
    hostsim::Record<hostsim::layout::Settings> atOnce;
    atOnce.Set(rec::Settings::kBuffer, static_cast<void*>(&buffer));
    atOnce.Set(rec::Settings::kSize, uint32_t(4));
    atOnce.Set(rec::Settings::kReturnAtOnce, uint8_t(1));
    EXPECT_EQ(host.Call(imGetPrefs8, access, atOnce), kOk);
    EXPECT_TRUE(atOnce.Diff().Untouched()) << atOnce.Diff().Describe();
    EXPECT_EQ(buffer, 0u);
    // Covers both calls, as the trace is not taken in between.
    EXPECT_TRUE(zelui::host::TakeDialogTrace().empty()) << "no dialog shown";
    EXPECT_EQ(Refreshes(), 0u);
}

// The refresh is a follow-up to the stored setting: losing the suite, or the whole basic suite,
// costs the refresh but neither the setting nor the kOk answer.
TEST_F(ModuleSettingsTest, WithoutTheFileManagerSuiteTheSettingIsStoredButNoRefreshAsked) {
    host.FailAcquire(kFileManagerSuite.name);
    uint32_t buffer = 0;
    EXPECT_EQ(Prefs("select ColorSpace 'S-Log2'; press okButton", buffer), kOk);
    EXPECT_EQ(buffer, 1u);
    EXPECT_EQ(Refreshes(), 0u);
    host.ClearFailures();
    host.NullBasicSuite();
    // Reset to 0, so that the 1 expected below must come from the second dialog.
    buffer = 0;
    EXPECT_EQ(Prefs("select ColorSpace 'S-Log2'; press okButton", buffer), kOk);
    EXPECT_EQ(buffer, 1u);
    EXPECT_EQ(Refreshes(), 0u);
}

TEST_F(ModuleSettingsTest, WithoutAMainWindowTheDialogStillRuns) {
    host.SetMainWindow(false);
    uint32_t buffer = 0;
    EXPECT_EQ(Prefs("select ColorSpace 'S-Log2'; press okButton", buffer), kOk);
    EXPECT_EQ(buffer, 1u);
    host.SetMainWindow(true);
}

// The file holds 1 and the dialog sets the clip to 0, so the two values differ and a mix-up
// between clip setting and process-wide preference becomes visible.
TEST_F(ModuleSettingsTest, InitReadsThePreferenceAndTheDialogNeverChangesIt) {
    const fs::path file = folder / "SonyRaw.pref";
    {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before imInit reads it.
        std::ofstream(file, std::ios::binary) << "1";
    }
    ASSERT_EQ(Init(), kInitOk);
    EXPECT_EQ(SourceSettingsCommand(), 1u);
    uint32_t buffer = 1;
    EXPECT_EQ(Prefs("select ColorSpace 'Rec 709'; press okButton", buffer), kOk);
    EXPECT_EQ(buffer, 0u);
    EXPECT_EQ(SourceSettingsCommand(), 1u) << "the process-wide preference stays";
    EXPECT_EQ(ReadAll(file), "1") << "the preferences file stays";
    EXPECT_EQ(host.Call(imShutdown, nullptr, nullptr), kOk);
}

// The first start finds no file and writes the current preference, 0. The second finds text that
// is not a number, keeps 0 and does not overwrite the text.
TEST_F(ModuleSettingsTest, InitWritesAMissingFileAndLeavesABadOneAlone) {
    const fs::path file = folder / "SonyRaw.pref";
    ASSERT_EQ(Init(), kInitOk);
    EXPECT_EQ(ReadAll(file), "0");
    // Shuts the module down before the second imInit, so each start is paired with its own
    // shutdown.
    EXPECT_EQ(host.Call(imShutdown, nullptr, nullptr), kOk);

    {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "S-Log2";
    }
    ASSERT_EQ(Init(), kInitOk);
    EXPECT_EQ(SourceSettingsCommand(), 0u);
    EXPECT_EQ(ReadAll(file), "S-Log2");
    EXPECT_EQ(host.Call(imShutdown, nullptr, nullptr), kOk);
}

// The version names the last folder of the path. Without it imInit still succeeds, but there is no
// path to read from or write to.
TEST_F(ModuleSettingsTest, InitWithoutAHostVersionWritesNoFile) {
    host.Fail(kAppInfoSuite, kAppInfoGet, hostsim::FailWhen::always);
    ASSERT_EQ(Init(), kInitOk);
    EXPECT_EQ(SourceSettingsCommand(), 0u);
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(fs::is_empty(root / "Quorvel" / "Velmont" / "9.0"));
    // A path put together without its version part would end up here, one level too high.
    EXPECT_FALSE(fs::exists(root / "Quorvel" / "Velmont" / "SonyRaw.pref"));
    EXPECT_EQ(host.Call(imShutdown, nullptr, nullptr), kOk);
}

}  // namespace
