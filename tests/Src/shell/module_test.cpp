// The module as the host sees it: loaded with dlopen through the host simulator, called
// through its two exports with poisoned records.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "hostapi/importer.h"
#include "hostsim/Host.h"
#include "zelcore/utility.h"

using namespace hostapi;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file. Tests that
// need the file to be there therefore compare with non-empty text or check for emptiness first.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test its own Host and its own folder, named after the process id and the test, so
// that test runs side by side do not touch each other's files.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host.Load(BRINDLE_MODULE_PATH, &error)) << error;
        dir = fs::temp_directory_path() /
              ("brindle-module-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // imInit reads and may write the preferences file: keep it inside the test's folder.
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(dir);
        // Faults the host collected during the body are checked for each test of the fixture. The
        // streamed text is evaluated only when the expectation fails, so front() is not reached on
        // an empty list.
        EXPECT_TRUE(host.GetCounters().faults.empty()) << host.GetCounters().faults.front();
    }

    int32_t Init() {
        hostsim::Record<hostsim::layout::ImporterInfo> info;
        return host.Call(imInit, info, nullptr);
    }

    hostsim::Host host;
    fs::path dir;
};

}  // namespace

TEST_F(ModuleTest, EveryUnhandledSelectorAnswers3AndTouchesNothing) {
    for (uint32_t selector = 0; selector <= 80; ++selector) {
        // A handled selector would read its parameters as a real record, so the loop leaves these
        // out, and IsHandledSelector decides what is tested here.
        if (IsHandledSelector(selector)) continue;
        hostsim::RecordBase p1("p1 of " + std::to_string(selector), {}, 256);
        hostsim::RecordBase p2("p2 of " + std::to_string(selector), {}, 256);
        EXPECT_EQ(host.Call(selector, p1, p2), kUnhandled) << SelectorName(selector) << " " << selector;
        EXPECT_TRUE(p1.Diff().Untouched()) << selector << ": " << p1.Diff().Describe();
        EXPECT_TRUE(p2.Diff().Untouched()) << selector << ": " << p2.Diff().Describe();
    }
    // The largest selector equals -1 when read as signed, so it would slip past an upper bound
    // checked in signed arithmetic. Both parameters are poison pointers, which the module must not
    // follow.
    EXPECT_EQ(host.Call(0xFFFFFFFFu, hostsim::kPoisonPointer, hostsim::kPoisonPointer), kUnhandled);
}

TEST_F(ModuleTest, AsyncSelectorsBeyondCloseAnswer1) {
    for (uint32_t selector : {5u, 6u, 100u, 0xFFFFFFFFu}) {
        hostsim::RecordBase record("async " + std::to_string(selector), {}, 128);
        EXPECT_EQ(host.CallAsync(selector, record), kAsyncUnhandled) << selector;
        EXPECT_TRUE(record.Diff().Untouched()) << record.Diff().Describe();
    }
}

TEST_F(ModuleTest, PixelFormatsByIndex) {
    const struct {
        // Signed and as wide as a pointer, because the index itself travels in the first
        // parameter. Row -1 would pass a check that asks only whether the index is below 2.
        intptr_t index;
        int32_t result;
        const char* bytes;  // null: nothing written
    } cases[] = {
        {0, kOk, "bgrx"}, {1, kOk, "BGrx"}, {2, kNoMoreFormats, nullptr}, {-1, kNoMoreFormats, nullptr},
        {1000, kNoMoreFormats, nullptr},
    };
    for (const auto& c : cases) {
        hostsim::Record<hostsim::layout::PixelFormat> record;
        EXPECT_EQ(host.Call(imGetIndPixelFormat, reinterpret_cast<void*>(c.index), record), c.result) << c.index;
        const hostsim::RecordDiff diff = record.Diff();
        // Clean() is asked of each row, including those where the format is written, while
        // Untouched() further down is the stricter demand for rows past the last format.
        EXPECT_TRUE(diff.Clean()) << diff.Describe();
        if (c.bytes != nullptr) {
            const std::vector<uint8_t> got = record.GetBytes(rec::PixelFormat::kFormat.offset, 4);
            EXPECT_EQ(std::string(got.begin(), got.end()), c.bytes) << c.index;
        } else {
            EXPECT_TRUE(diff.Untouched()) << c.index;
        }
    }
}

TEST_F(ModuleTest, SupportsAndNullRecordsOfQuietAndClose) {
    hostsim::RecordBase p1("p1", {}, 64);
    hostsim::RecordBase p2("p2", {}, 64);
    EXPECT_EQ(host.Call(imGetSupports8, p1, p2), kSupports);
    EXPECT_TRUE(p1.Diff().Untouched() && p2.Diff().Untouched());
    EXPECT_EQ(host.Call(imCloseFile, p1, nullptr), kFailed);
    EXPECT_EQ(host.Call(imQuietFile, p1, nullptr), kOk);
    EXPECT_TRUE(p1.Diff().Untouched());
}

TEST_F(ModuleTest, SaveAndDeleteFiles) {
    const fs::path src = dir / "clip.mxf", taken = dir / "taken.mxf", copy = dir / "copy.mxf",
                   moved = dir / "moved.mxf";
    std::ofstream(src) << "clip";
    std::ofstream(taken) << "taken";
    // The rows run in order on the same files. The refused move in the third must leave src in
    // place for the fourth, which takes it away, and so the fifth finds its source missing
    // although its target name is free.
    const struct {
        const char* what;
        fs::path from, to;
        uint8_t move;
        int32_t result;
    } saves[] = {
        {"copy onto an existing file", src, taken, 0, kCopyFailed},
        {"copy onto a free name", src, copy, 0, kOk},
        {"move onto an existing file", src, taken, 1, kCopyFailed},
        {"move onto a free name", src, moved, 1, kOk},
        {"move of a missing file", src, dir / "again.mxf", 1, kCopyFailed},
    };
    for (const auto& c : saves) {
        const std::u16string from = hostsim::ToUtf16(c.from.string()), to = hostsim::ToUtf16(c.to.string());
        hostsim::Record<hostsim::layout::Save> record;
        record.Set(rec::Save::kSource, from.c_str());
        record.Set(rec::Save::kDestination, to.c_str());
        record.Set(rec::Save::kMove, c.move);
        EXPECT_EQ(host.Call(imSaveFile8, record, hostsim::kPoisonPointer), c.result) << c.what;
        EXPECT_TRUE(record.Diff().Untouched()) << c.what << ": " << record.Diff().Describe();
    }
    EXPECT_EQ(ReadFile(taken), "taken");
    EXPECT_EQ(ReadFile(copy), "clip");
    EXPECT_EQ(ReadFile(moved), "clip");
    EXPECT_FALSE(fs::exists(src));

    // The same path twice: the first row removes the file, which makes it the missing file of the
    // second.
    const struct {
        const char* what;
        fs::path path;
        int32_t result;
    } deletes[] = {{"existing file", copy, kOk}, {"missing file", copy, kDeleteFailed}};
    for (const auto& c : deletes) {
        const std::u16string path = hostsim::ToUtf16(c.path.string());
        hostsim::Record<hostsim::layout::Delete> record;
        record.Set(rec::Delete::kPath, path.c_str());
        EXPECT_EQ(host.Call(imDeleteFile8, record, hostsim::kPoisonPointer), c.result) << c.what;
        EXPECT_TRUE(record.Diff().Untouched()) << c.what;
    }
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(ModuleTest, InitWritesExactlyTheImporterInformation) {
    hostsim::Record<hostsim::layout::ImporterInfo> info;
    EXPECT_EQ(host.Call(imInit, info, hostsim::kPoisonPointer), kInitOk);
    const hostsim::RecordDiff diff = info.Diff();
    EXPECT_TRUE(diff.Clean()) << diff.Describe();
    namespace r = rec::ImporterInfo;
    // The record starts out poisoned, so a 0 in this table shows that the module wrote the zero
    // and did not merely skip the field.
    const struct {
        Field<uint32_t> field;
        uint32_t value;
    } words[] = {{r::kAt8, 0}, {r::kAt24, 0}, {r::kAt32, 0}, {r::kAt48, 0},
                 {r::kAt52, 20}, {r::kAt84, 0}, {r::kAt92, 1}};
    for (const auto& w : words) EXPECT_EQ(info.Get(w.field), w.value) << "offset " << w.field.offset;
    EXPECT_EQ(info.Get(r::kAt36), 1u);
    // Comparing whole vectors checks the width too: a field that is not 16 bytes wide fails even
    // if it is all zero.
    EXPECT_EQ(info.GetBytes(r::kAt60.offset, r::kAt60.width), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(host.Call(imShutdown, hostsim::kPoisonPointer, hostsim::kPoisonPointer), kOk);
}

TEST_F(ModuleTest, InitAndShutdownTwiceLeaveNothingBehind) {
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Init(), kInitOk) << round;
        EXPECT_EQ(host.Call(imShutdown, nullptr, nullptr), kOk) << round;
    }
    // Unloading comes first because the module's static objects may hold resources until they are
    // destroyed, and the report should count only what outlives them.
    host.Unload();
    const hostsim::LeakReport leaks = host.Leaks();
    EXPECT_TRUE(leaks.Clean(true)) << leaks.Describe();
}

// imInit reads the host version through the suites to find the preferences file: a
// two-digit minor ("12.10") reaches its own folder, and every suite acquired is released.
// The module keeps the path it built, so each version gets a freshly loaded module.
TEST_F(ModuleTest, InitFindsThePreferencesFolderOfEveryHostVersion) {
    const struct {
        uint32_t major, minor;
        const char* folder;
    } cases[] = {{9, 0, "9.0"}, {12, 10, "12.10"}};
    for (const auto& c : cases) {
        // The test makes the folder itself, and the file found in it afterwards proves which path
        // the module built. Version 12.10 must not end up in "12.1".
        const fs::path folder = dir / "config" / "Quorvel" / "Velmont" / c.folder;
        fs::create_directories(folder);
        host.SetHostVersion(c.major, c.minor);
        std::string error;
        ASSERT_TRUE(host.Load(BRINDLE_MODULE_PATH, &error)) << error;
        EXPECT_EQ(Init(), kInitOk) << c.folder;
        EXPECT_EQ(host.Call(imShutdown, nullptr, nullptr), kOk);
        EXPECT_EQ(ReadFile(folder / "SonyRaw.pref"), "0") << c.folder;
        EXPECT_GT(host.GetCounters().Acquires(kAppInfoSuite), 0u);
    }
    host.Unload();
    const hostsim::LeakReport leaks = host.Leaks();
    EXPECT_TRUE(leaks.Clean(true)) << leaks.Describe();
}

TEST_F(ModuleTest, SourceSettingsCommandBeforeInitWritesZero) {
    // Starts non-zero so that the 0 expected below can only come from the module, which reaches it
    // through two levels: the parameter points to slot, and slot to value.
    uint32_t value = 0xA5A5A5A5;
    uint32_t* slot = &value;
    EXPECT_EQ(host.Call(imPerformSourceSettingsCommand, hostsim::kPoisonPointer, &slot), kOk);
    EXPECT_EQ(value, 0u);
}

TEST_F(ModuleTest, ResourcesAreInTheModuleNote) {
    const void* entry = dlsym(host.ModuleHandle(), "xImportEntry");
    ASSERT_NE(entry, nullptr);
    const zelcore::utility::ModuleHandle module = zelcore::utility::GetModuleFromAddress(entry);
    ASSERT_NE(module, nullptr);
    const std::string tavi = ReadFile(BRINDLE_RESOURCES_DIR "/F65Setup.tavi");
    ASSERT_FALSE(tavi.empty());
    // Type and name match without regard to case, but only as a whole: "F65Setu" finds nothing
    // although "F65Setup" exists. An entry that is not there gives empty data.
    const struct {
        const char* type;
        const char* name;
        std::string data;
    } cases[] = {
        {"TYPE", "#1000", "IMPT"}, {"IMPT", "#1000", "SRAW"}, {"TAVI", "F65Setup", tavi},
        {"tavi", "F65SETUP", tavi}, {"TAVI", "F65Setu", ""}, {"IMPT", "#1001", ""},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> got = zelcore::utility::GetBinaryFromModule(module, c.type, c.name);
        EXPECT_EQ(std::string(got.begin(), got.end()), c.data) << c.type << " " << c.name;
    }
    EXPECT_NE(tavi.find("layout F65Setup\r\n{\r\n\tview zel_dialog("), std::string::npos);
}

TEST(ModuleExports, ExactlyTheTwoEntryPoints) {
    const std::string command = std::string(BRINDLE_NM " -D --defined-only ") + BRINDLE_MODULE_PATH;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        // The name is the last word: "00001139 T xImportEntry" gives "xImportEntry". A line
        // without a space is kept whole, because npos + 1 wraps to 0. Trailing blanks had to go
        // first, or the last word would be empty.
        names.insert(text.substr(text.find_last_of(' ') + 1));
    }
    ASSERT_EQ(::pclose(pipe), 0) << command;
    EXPECT_EQ(names, (std::set<std::string>{"xAsyncImportEntry", "xImportEntry"}));
}

// Load and unload record the static objects' construction and destruction.
TEST(ModuleStatics, ConstructedInOrderAndDestroyedInReverse) {
    const fs::path trace = fs::temp_directory_path() / ("brindle-statics-" + std::to_string(::getpid()));
    // Events left by an earlier process with the same id would be counted too. The variable is set
    // before Load because static constructors run inside dlopen.
    fs::remove(trace);
    ::setenv("BRINDLE_STATIC_TRACE", trace.c_str(), 1);
    {
        hostsim::Host host;
        std::string error;
        ASSERT_TRUE(host.Load(BRINDLE_MODULE_PATH, &error)) << error;
        // Static destructors run as the module is unloaded, so the trace is complete only after
        // this.
        host.Unload();
    }
    ::unsetenv("BRINDLE_STATIC_TRACE");
    std::ifstream in(trace);
    std::vector<std::string> events;
    for (std::string line; std::getline(in, line);) events.push_back(line);
    fs::remove(trace);
    std::vector<std::string> order = {"DecoderPool", "SMDKParserRegistry", "F65AudioBlockCache",
                                      "DialogStrings", "RequestManager", "ChannelLayouts", "SuiteCache"};
    std::vector<std::string> expected;
    for (const std::string& name : order) expected.push_back("+" + name);
    // The expected trace runs from +DecoderPool to +SuiteCache and then back from -SuiteCache to
    // -DecoderPool, 14 lines in all. Reverse destruction lets an object rely on those built before
    // it until its own destructor ends.
    for (auto it = order.rbegin(); it != order.rend(); ++it) expected.push_back("-" + *it);
    EXPECT_EQ(events, expected);
}
