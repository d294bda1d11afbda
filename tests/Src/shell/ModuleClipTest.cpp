// imAnalysis, imImportAudio7 and imGetPrefs8 end to end: through the module as the host
// simulator loads it, and through the montara-host program, checked against the clip
// writer's manifests, FFmpeg and ffprobe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AnalysisGolden.h"
#include "hostapi/importer.h"
#include "hostsim/Host.h"

using namespace hostapi;
using namespace analysis_test;
namespace fs = std::filesystem;

namespace {

// Runs the built module against fixture clips in two ways: in process through Session, which wraps
// the simulated host, and as a child process through MontaraHost, whose printed text and exit
// status are checked. Expected text comes from the manifests by way of GoldenLines and Joined, and
// expected samples from a separate decode of the same clip. ModuleClipTest gives each test its own
// configuration folder, so stored preferences cannot pass from one test to another. A Session has
// to end before its test does, because its destructor performs the shutdown and the leak check.
std::string Fixture(const std::string& name) { return std::string(ANALYSIS_FIXTURES_DIR) + "/" + name + ".mxf"; }

nlohmann::json ManifestOf(const std::string& name) {
    std::ifstream in(Fixture(name) + ".json");
    return nlohmann::json::parse(in);
}

// If the pipe cannot be opened, status is left alone, so callers set it to -1 beforehand. A
// command ended by a signal also reports -1.
std::string Output(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int s = ::pclose(pipe);
    if (status != nullptr) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return out;
}

// Bytes beyond the last whole 4-byte sample are dropped.
std::vector<float> Floats(const std::string& raw) {
    std::vector<float> v(raw.size() / 4);
    std::memcpy(v.data(), raw.data(), v.size() * 4);
    return v;
}

// The process id and test name in the folder's name keep parallel runs apart. XDG_CONFIG_HOME
// points there during the test, for the module loaded in this process and for child processes
// alike.
class ModuleClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("brindle-analysis-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run with the same process id would bring its preferences
        // along.
        fs::remove_all(root);
        // MontaraHostSettings later writes its preference file into this folder.
        fs::create_directories(root / "Quorvel" / "Velmont" / "9.0");
        if (const char* x = std::getenv("XDG_CONFIG_HOME")) savedXdg = x;
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    }
    void TearDown() override {
        // An empty optional means the variable was not set at all, which is different from set but
        // empty, so it is removed again instead of being set to an empty string.
        if (savedXdg)
            ::setenv("XDG_CONFIG_HOME", savedXdg->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(root);
    }

    fs::path root;
    std::optional<std::string> savedXdg;
};

// The host's whole sequence around one test body: load, imInit, open, body, close, shut down.
class Session {
public:
    // The module has to be loaded before imInit can be called. A constructor cannot use ASSERT
    // macros, so a failure is recorded and the test goes on.
    explicit Session(const std::string& clip) : path_(clip) {
        std::string error;
        EXPECT_TRUE(host.Load(BRINDLE_MODULE_PATH, &error)) << error;
        hostsim::Record<hostsim::layout::ImporterInfo> info;
        EXPECT_EQ(host.Call(imInit, info, nullptr), kInitOk);
    }
    ~Session() {
        // Each file is quieted and closed before imShutdown, and the module is unloaded after it.
        // Leaks are counted last, since only then has the module had every chance to free its
        // memory.
        for (hostsim::OpenFile& f : files_) {
            host.Quiet(f);
            host.Close(f);
        }
        EXPECT_EQ(host.Call(imShutdown, nullptr, nullptr), kOk);
        host.Unload();
        const hostsim::LeakReport leaks = host.Leaks();
        EXPECT_TRUE(leaks.Clean()) << leaks.Describe();
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(host.GetCounters().faults.empty()) << host.GetCounters().faults.front();
    }
    // The entry is added before the call, so the destructor handles it even if opening fails. The
    // reference points into files_, and a later Open may move the entries, so it should not be
    // used after another stream is opened.
    hostsim::OpenFile& Open(uint32_t stream) {
        files_.emplace_back();
        EXPECT_EQ(host.Open(path_, stream, &files_.back()), kOk) << "stream " << stream;
        return files_.back();
    }

    hostsim::Host host;

private:
    std::string path_;
    std::vector<hostsim::OpenFile> files_;
};

std::string Analyse(Session& s, hostsim::OpenFile& video, uint32_t size, int32_t* result, std::string* overrun) {
    // The buffer is exactly as large as the size reported to the module, and any write beyond it
    // shows up in the overrun report.
    hostsim::OutBuffer text("imAnalysis text", size);
    hostsim::Record<hostsim::layout::Analysis> a;
    a.Set(rec::Analysis::kPrivate, video.record);
    a.Set(rec::Analysis::kSize, size);
    a.Set(rec::Analysis::kBuffer, reinterpret_cast<char*>(text.data()));
    *result = s.host.Call(imAnalysis, hostsim::kPoisonPointer, a);
    // The module may write to the text buffer but must leave the record itself as it was.
    EXPECT_TRUE(a.Diff().Untouched()) << a.Diff().Describe();
    *overrun = text.OverrunReport();
    // The search is limited to size, so text without a terminator is reported instead of being
    // read past the buffer.
    const void* end = std::memchr(text.data(), 0, size);
    return end ? std::string(reinterpret_cast<const char*>(text.data()), static_cast<const char*>(end))
               : "<no terminator>";
}

TEST_F(ModuleClipTest, AnalysisThroughTheModuleEqualsTheManifestsText) {
    for (const char* name : {"f65-2398", "no-metadata", "fs700-2k"}) {
        Session s(Fixture(name));
        hostsim::OpenFile& video = s.Open(0);
        const std::vector<std::string> lines = GoldenLines(ManifestOf(name), "9.0.0");
        int32_t result = -1;
        std::string overrun;
        EXPECT_EQ(Analyse(s, video, 4096, &result, &overrun), Joined(lines)) << name;
        EXPECT_EQ(result, kOk);
        EXPECT_EQ(overrun, "");
        // A buffer that ends inside line 4, and one too small for line 0.
        const uint32_t inside4 = uint32_t(Joined(lines, 4).size() + 10);
        EXPECT_EQ(Analyse(s, video, inside4, &result, &overrun), Joined(lines, 4)) << name;
        EXPECT_EQ(overrun, "");
        // Too little room for even the first line is no error: the result is kOk with an empty,
        // terminated string.
        EXPECT_EQ(Analyse(s, video, 40, &result, &overrun), "") << name;
        EXPECT_EQ(result, kOk);
        EXPECT_EQ(overrun, "");
    }
}

TEST_F(ModuleClipTest, AudioThroughTheModuleEqualsFfmpegsDecode) {
    const std::string clip = Fixture("f65-2398");
    Session s(clip);
    // The video stream is opened first and stays open while the sound streams are read.
    s.Open(0);
    const uint32_t channels = ManifestOf("f65-2398")["audio"]["channels"].get<uint32_t>();
    const uint64_t total = ManifestOf("f65-2398")["audio"]["total_samples"].get<uint64_t>();
    for (uint32_t k = 0; k < channels; ++k) {
        hostsim::OpenFile& f = s.Open(k + 1);
        const std::vector<float> expected =
            Floats(Output("ffmpeg -v error -i '" + clip + "' -map 0:a:" + std::to_string(k) + " -f f32le -"));
        ASSERT_EQ(expected.size(), total);
        std::vector<float> got;
        constexpr uint32_t kChunk = 1500;  // never a frame's 2002
        for (uint64_t at = 0; at < total; at += kChunk) {
            // The count is cut to what remains, so every sample of the exactly sized buffer has to
            // be filled and got ends up with total samples.
            const uint32_t n = uint32_t(std::min<uint64_t>(kChunk, total - at));
            hostsim::OutBuffer out("imImportAudio7 samples", size_t(n) * 4);
            float* p = reinterpret_cast<float*>(out.data());
            hostsim::Record<hostsim::layout::Audio> a;
            // Only the first request names a start. The others continue from the position kept in
            // the module's private record: the second covers samples 1500 to 2999 and so crosses
            // the frame edge at 2002.
            a.Set(rec::Audio::kStart, at == 0 ? int64_t(0) : int64_t(-1));
            a.Set(rec::Audio::kCount, n);
            // The field takes a list of channel pointers, and &p serves as a list of one.
            a.Set(rec::Audio::kBuffers, &p);
            a.Set(rec::Audio::kPrivate, f.record);
            ASSERT_EQ(s.host.Call(imImportAudio7, hostsim::kPoisonPointer, a), kOk) << k << " at " << at;
            EXPECT_TRUE(a.Diff().Untouched()) << a.Diff().Describe();
            EXPECT_EQ(out.OverrunReport(), "");
            got.insert(got.end(), p, p + n);
        }
        EXPECT_EQ(std::memcmp(got.data(), expected.data(), total * 4), 0) << "channel " << k;
    }
}

// montara-host with this test's configuration folder.
std::string MontaraHost(const fs::path& config, const std::string& args, int* status) {
    // Standard error is discarded, so the returned text is what the program prints to standard
    // output. The quotes keep a path with spaces in one piece.
    return Output(std::string(MONTARA_HOST_PATH) + " --module " + BRINDLE_MODULE_PATH + " --config-home '" +
                      config.string() + "' --strict " + args + " 2>/dev/null",
                  status);
}

TEST_F(ModuleClipTest, MontaraHostAnalysis) {
    int status = -1;
    EXPECT_EQ(MontaraHost(root, "analysis '" + Fixture("f55-2997df") + "'", &status),
              Joined(GoldenLines(ManifestOf("f55-2997df"), "9.0.0")));
    EXPECT_EQ(status, 0);
    const std::vector<std::string> lines = GoldenLines(ManifestOf("f65-hfr"), "9.0.0");
    EXPECT_EQ(MontaraHost(root,
                          "analysis '" + Fixture("f65-hfr") + "' --buffer " + std::to_string(Joined(lines, 3).size() + 1),
                          &status),
              Joined(lines, 3));
    EXPECT_EQ(status, 0);
}

TEST_F(ModuleClipTest, MontaraHostAudioWritesAWavThatFfprobeReads) {
    for (const char* name : {"f65-2398", "f55-2997df"}) {
        const nlohmann::json m = ManifestOf(name);
        const uint32_t channels = m["audio"]["channels"].get<uint32_t>();
        const uint64_t total = m["audio"]["total_samples"].get<uint64_t>();
        const fs::path wav = root / (std::string(name) + ".wav");
        int status = -1;
        MontaraHost(root, "audio '" + Fixture(name) + "' --out '" + wav.string() + "'", &status);
        ASSERT_EQ(status, 0) << name;
        const nlohmann::json streams = nlohmann::json::parse(
            Output("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,duration_ts -of json '" +
                   wav.string() + "'"))["streams"];
        // The clip has one stream per channel, while the WAV holds all channels in a single
        // interleaved stream.
        ASSERT_EQ(streams.size(), 1u) << name;
        EXPECT_EQ(streams[0]["sample_rate"], "48000") << name;
        EXPECT_EQ(streams[0]["channels"].get<uint32_t>(), channels) << name;
        EXPECT_EQ(streams[0]["codec_name"], "pcm_f32le") << name;
        // In a WAV the time base is one sample, so duration_ts counts samples per channel.
        EXPECT_EQ(streams[0]["duration_ts"].get<uint64_t>(), total) << name;
        // The samples, interleaved, are FFmpeg's own decode of the clip's channels.
        const std::vector<float> written = Floats(Output("ffmpeg -v error -i '" + wav.string() + "' -f f32le -"));
        ASSERT_EQ(written.size(), total * channels) << name;
        size_t mismatches = 0;
        for (uint32_t k = 0; k < channels; ++k) {
            const std::vector<float> decoded = Floats(
                Output("ffmpeg -v error -i '" + Fixture(name) + "' -map 0:a:" + std::to_string(k) + " -f f32le -"));
            ASSERT_EQ(decoded.size(), total);
            // Sample i of channel k sits at i * channels + k: with two channels, sample 3 of
            // channel 1 is at index 7.
            for (uint64_t i = 0; i < total; ++i) mismatches += std::memcmp(&written[i * channels + k], &decoded[i], 4) != 0;
        }
        EXPECT_EQ(mismatches, 0u) << name;
    }
}

// A count past the clip's end is cut at the end, and the WAV holds only the clip's own
// samples (FFmpeg's decode of its tail); a start past the end is refused.
TEST_F(ModuleClipTest, MontaraHostAudioStopsAtTheClipsEnd) {
    const std::string name = "f55-2997df";
    const nlohmann::json m = ManifestOf(name);
    const uint32_t channels = m["audio"]["channels"].get<uint32_t>();
    const uint64_t total = m["audio"]["total_samples"].get<uint64_t>();
    // Only 1000 samples are left from here, so the count of 5000 below has to be cut to 1000.
    const uint64_t from = total - 1000;
    const fs::path wav = root / "tail.wav";
    int status = -1;
    const std::string said = MontaraHost(root, "audio '" + Fixture(name) + "' --out '" + wav.string() + "' --from " +
                                                   std::to_string(from) + " --count 5000", &status);
    ASSERT_EQ(status, 0) << said;
    EXPECT_NE(said.find("wrote 1000 sample(s)"), std::string::npos) << said;
    const std::vector<float> written = Floats(Output("ffmpeg -v error -i '" + wav.string() + "' -f f32le -"));
    ASSERT_EQ(written.size(), 1000u * channels);
    for (uint32_t k = 0; k < channels; ++k) {
        const std::vector<float> decoded = Floats(
            Output("ffmpeg -v error -i '" + Fixture(name) + "' -map 0:a:" + std::to_string(k) + " -f f32le -"));
        ASSERT_EQ(decoded.size(), total);
        // Index 0 of the WAV corresponds to sample from of the clip, hence the offset on the
        // decoded side.
        for (uint64_t i = 0; i < 1000; ++i)
            ASSERT_EQ(std::memcmp(&written[i * channels + k], &decoded[from + i], 4), 0) << "sample " << i;
    }
    // The WAV of the first run is still at this path, so only the exit status is checked here.
    MontaraHost(root, "audio '" + Fixture(name) + "' --out '" + wav.string() + "' --from " +
                          std::to_string(total + 1) + " --count 10", &status);
    EXPECT_NE(status, 0) << "a start past the end";
}

TEST_F(ModuleClipTest, MontaraHostSettings) {
    struct Case {
        const char* args;
        const char* output;
    };
    // The cases share one configuration folder, and each expects the old value 0. The first case
    // therefore also shows that choosing S-Log2 for a clip does not change the stored preference.
    // Cancelling, or closing the dialog with 5 after a selection, keeps the old value and asks for
    // no refresh.
    const Case cases[] = {
        {"--choose S-Log2", "old: 0 (Rec 709)\nnew: 1 (S-Log2)\nrefresh: asked\n"},
        {"--cancel", "old: 0 (Rec 709)\nnew: 0 (Rec 709)\nrefresh: not asked\n"},
        {"--dialog \"select ColorSpace 'S-Log2'; close 5\"", "old: 0 (Rec 709)\nnew: 0 (Rec 709)\nrefresh: not asked\n"},
    };
    for (const Case& c : cases) {
        int status = -1;
        EXPECT_EQ(MontaraHost(root, "settings '" + Fixture("f65-2398") + "' " + c.args, &status), c.output) << c.args;
        EXPECT_EQ(status, 0) << c.args;
    }
    // The clip's setting starts from the preference the file holds.
    {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the program starts and reads it.
        std::ofstream(root / "Quorvel" / "Velmont" / "9.0" / "SonyRaw.pref", std::ios::binary | std::ios::trunc) << "1";
    }
    int status = -1;
    // The old value is now 1, taken from the file, and going back to Rec 709 counts as a change
    // that asks for a refresh.
    EXPECT_EQ(MontaraHost(root, "settings '" + Fixture("f65-2398") + "' --choose 'Rec 709'", &status),
              "old: 1 (S-Log2)\nnew: 0 (Rec 709)\nrefresh: asked\n");
    EXPECT_EQ(status, 0);
}

}  // namespace
