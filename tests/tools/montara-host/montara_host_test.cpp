// montara-host as a program, end to end over the fake clip importer: every command, its
// output files read back with libpng and libsndfile, and the exit status of each failure.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Program.h"

namespace fs = std::filesystem;

namespace {

// Starts montara-host as a separate process for each command and checks its exit status, its two
// output streams and the files it leaves behind. Run() assembles the command line and passes the
// name of a fault in the environment, by which a test makes the fake module misbehave. The
// statuses seen here are 0 for success, 1 for a usage error, 2 for a clip or module that cannot be
// used, 3 for an error the module raises and 4 for a leak under --strict. SetUp() gives each test
// its own folder and a clip file.
class MontaraHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("montara-host-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed leaves its folder behind, and process ids are reused, so old
        // output could otherwise pass for new.
        fs::remove_all(dir);
        fs::create_directories(dir);
        clip = dir / "A001.mxf";
        // The file has to exist because the program refuses a missing clip before anything else
        // matters; its content is free. The temporary stream closes at the end of the statement,
        // so the text is on disk before a test starts.
        std::ofstream(clip) << "not read by the fake";
    }
    void TearDown() override { fs::remove_all(dir); }

    // montara-host --module <fake> --config-home <dir> ARGS, with FAKE_CLIP_FAULT=fault.
    Outcome Run(std::vector<std::string> args, const std::string& fault = "", bool withModule = true) {
        std::vector<std::string> argv = {MONTARA_HOST_PATH};
        // Without the module the config home is left out too, and the caller names a module of its
        // own in args.
        if (withModule) {
            argv.insert(argv.end(), {"--module", FAKE_CLIP_PATH, "--config-home", (dir / "config").string()});
        }
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, {"FAKE_CLIP_FAULT=" + fault}, dir);
    }

    fs::path dir, clip;
};

}  // namespace

TEST(MontaraHostHelp, ListsEveryCommand) {
    const std::string command = std::string(MONTARA_HOST_PATH) + " --help";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    // A line longer than the buffer arrives in pieces that are joined in text, so the searches
    // below do not depend on its size. Reading to the end before pclose also keeps the program
    // from writing into a closed pipe.
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe) != nullptr) text += buf;
    // pclose returns a wait status, which is 0 only when the command exited normally with 0.
    ASSERT_EQ(::pclose(pipe), 0);
    for (const char* c : {"info CLIP", "analysis CLIP", "frames CLIP", "audio CLIP", "play CLIP", "settings CLIP",
                          "--module", "--host-version", "--strict", "Exit status"})
        EXPECT_NE(text.find(c), std::string::npos) << c;
}

TEST_F(MontaraHostTest, UsageErrorsExitWith1) {
    // In order: no command, an unknown one, a missing clip, an unknown option, an unknown pixel
    // format, a start that is no number, two options that exclude each other, and a host version
    // without its second part.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"teleport", clip.string()},
        {"info"},
        {"info", clip.string(), "--colour"},
        {"frames", clip.string(), "--from", "0", "--count", "1", "--format", "rgba", "--out", "x"},
        {"frames", clip.string(), "--from", "x", "--count", "1", "--format", "bgrx", "--out", "x"},
        {"settings", clip.string(), "--cancel", "--choose", "S-Log2"},
        {"--host-version", "12", "info", clip.string()},
    };
    for (const auto& c : cases) {
        // Tracing is on so that a selector call would show in the error output. Without it, the
        // check for imInit below would pass whatever the program did.
        std::vector<std::string> args = {"--trace"};
        args.insert(args.end(), c.begin(), c.end());
        const Outcome o = Run(args);
        std::string joined;
        for (const std::string& a : args) joined += a + " ";
        EXPECT_EQ(o.status, 1) << joined << "\n" << o.err;
        EXPECT_NE(o.err.find("--help"), std::string::npos) << joined;
        EXPECT_EQ(o.err.find("imInit"), std::string::npos) << "a usage error runs no selector: " << joined;
    }
    // The command line is well formed here, so a missing clip counts as a failed run with status
    // 2, not as a usage error.
    const Outcome missing = Run({"info", (dir / "absent.mxf").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("no such clip"), std::string::npos) << missing.err;
}

TEST_F(MontaraHostTest, InfoAsJson) {
    // A second part of 10 shows that the version is not handled as a decimal number, which would
    // turn 12.10 into 12.1; the folder checked further down must keep both digits.
    const Outcome o = Run({"--host-version", "12.10", "info", clip.string(), "--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    const nlohmann::json j = nlohmann::json::parse(o.out);
    EXPECT_EQ(j["clip"], fs::absolute(clip).lexically_normal().string());
    EXPECT_EQ(j["clip_id"], 1001);
    EXPECT_EQ(j["file_type"]["type"], "SRAW");
    // JSON carries this as a plain number, 49160 in decimal.
    EXPECT_EQ(j["file_type"]["flags"], 0xC008);
    EXPECT_EQ(j["file_type"]["format_name"], "SonyRAW Format");
    EXPECT_EQ(j["file_type"]["short_name"], "SonyRAW File");
    EXPECT_EQ(j["file_type"]["extensions"], "mxf");
    EXPECT_EQ(j["file_type"]["open_type"], "SRM_");
    ASSERT_EQ(j["streams"].size(), 3u);
    const auto& v = j["streams"][0];
    EXPECT_EQ(v["kind"], "video");
    EXPECT_EQ(v["width"], 64);
    EXPECT_EQ(v["height"], 32);
    EXPECT_EQ(v["rate"], nlohmann::json::array({24, 1}));
    EXPECT_EQ(v["frames"], 6);
    // Six frames at 24/1 per second: 6 / 24 = 0.25.
    EXPECT_DOUBLE_EQ(v["seconds"].get<double>(), 0.25);
    EXPECT_EQ(v["match_name"], "Jq.QRVL SonyRawF65.SourceSettings");
    for (int s : {1, 2}) {
        const auto& a = j["streams"][s];
        EXPECT_EQ(a["kind"], "audio");
        EXPECT_EQ(a["index"], s);
        EXPECT_EQ(a["channels"], 1);
        EXPECT_EQ(a["bits"], 24);
        // The audio tests depend on this total: it is where a count gets cut and past which a
        // start is refused.
        EXPECT_EQ(a["samples"], 120000);
    }
    EXPECT_EQ(j["time_info"]["timecode"], "01:00:00:00");
    // Full size and four halvings, 64 down to 4 and 32 down to 2.
    EXPECT_EQ(j["frame_sizes"], nlohmann::json::parse("[[64,32],[32,16],[16,8],[8,4],[4,2]]"));
    // The host's folder for this host version exists before imInit.
    EXPECT_TRUE(fs::is_directory(dir / "config" / "Quorvel" / "Velmont" / "12.10"));

    const Outcome text = Run({"info", clip.string()});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("stream 0: video 64x32"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("frame sizes: 64x32 32x16 16x8 8x4 4x2"), std::string::npos) << text.out;
}

// A module that does not handle the time and size selectors yet: the rest is reported.
TEST_F(MontaraHostTest, InfoReportsWhatTheModuleHandles) {
    const Outcome o = Run({"info", clip.string()}, "unhandled-time");
    // The status reports the gap, yet the output still holds what the module did answer, down to
    // the last stream.
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.out.find("stream 2: audio"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("timecode: not handled by the module yet (imGetTimeInfo8 answered 3)"), std::string::npos);
    EXPECT_NE(o.out.find("frame sizes: not handled by the module yet (imGetPreferredFrameSize answered 3)"),
              std::string::npos);
    EXPECT_NE(o.err.find("the module does not handle imGetTimeInfo8, imGetPreferredFrameSize yet (it answered 3)"),
              std::string::npos)
        << o.err;
    const Outcome json = Run({"info", clip.string(), "--json"}, "unhandled-time");
    EXPECT_EQ(json.status, 2);
    const nlohmann::json j = nlohmann::json::parse(json.out);
    // An unhandled selector leaves its key in place with a null value, and the output remains
    // valid JSON although the run ends with 2.
    EXPECT_TRUE(j["time_info"].is_null());
    EXPECT_TRUE(j["frame_sizes"].is_null());
    EXPECT_EQ(j["streams"].size(), 3u);
}

TEST_F(MontaraHostTest, TraceShowsEveryCallAndWhatItWrote) {
    const Outcome o = Run({"--trace", "analysis", clip.string()});
    ASSERT_EQ(o.status, 0) << o.err;
    // The number in brackets is the selector and the one after the arrow its answer. Each line is
    // searched for on its own, so their order is not checked.
    for (const char* line : {"trace: imInit (0) -> 400", "trace: imOpenFile8 (39) -> 0", "trace: imAnalysis (12) -> 0",
                             "trace: imCloseFile (9) -> 0", "trace: imShutdown (1) -> 0",
                             "trace:   imOpenFile8 wrote"})
        EXPECT_NE(o.err.find(line), std::string::npos) << line << "\n" << o.err;
    // An exact match, which also proves that the trace stays out of standard output.
    EXPECT_EQ(o.out, "Creation Date: 2026-01-02 03:04:05 UTC\n\nfake analysis\n");

    const Outcome play = Run({"--trace", "play", clip.string()});
    ASSERT_EQ(play.status, 0) << play.err;
    // Get frame has to answer 3 at least once and 0 at least once, and the run still succeeds, so
    // a 3 from this selector does not end playback.
    for (const char* line : {"trace: imCreateAsyncImporter (46) -> 0", "trace: async queue (0) -> 0",
                             "trace: async get frame (3) -> 3", "trace: async get frame (3) -> 0",
                             "trace: async close (4) -> 0"})
        EXPECT_NE(play.err.find(line), std::string::npos) << line << "\n" << play.err;
}

TEST_F(MontaraHostTest, FramesSynchronousAndAsynchronousAsPng) {
    const struct {
        const char* what;
        std::vector<std::string> extra;
        int depth;
        // What the chosen colour space adds to the red of an 8-bit pixel.
        uint32_t colour;
    } cases[] = {
        {"bgrx", {"--format", "bgrx"}, 8, 0},
        {"bgrx, S-Log2", {"--format", "bgrx", "--colour-space", "1"}, 8, 1},
        {"BGrx, async", {"--format", "BGrx", "--async"}, 16, 0},
    };
    for (const auto& c : cases) {
        const fs::path out = dir / "frames";
        fs::remove_all(out);
        std::vector<std::string> args = {"frames", clip.string(), "--from", "2", "--count", "3", "--out", out.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Outcome o = Run(args);
        ASSERT_EQ(o.status, 0) << c.what << "\n" << o.err;
        EXPECT_NE(o.out.find("wrote 3 frame(s) of 64x32"), std::string::npos) << o.out;
        // A start of 2 and a count of 3 give frames 2, 3 and 4; the check after this loop makes
        // sure that no frame 5 was written.
        for (uint32_t f = 2; f < 5; ++f) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%06u.png", f);
            const Png png = ReadPng(out / name);
            ASSERT_EQ(png.width, 64u) << c.what << " " << name;
            ASSERT_EQ(png.height, 32u);
            ASSERT_EQ(png.depth, c.depth);
            // The fake's pixel (x, y) of frame f: blue x, green y, red f (and the colour space).
            for (uint32_t y : {1u, 17u, 31u})
                for (uint32_t x : {0u, 5u, 63u}) {
                    // Three values a pixel and 64 pixels a row without padding: pixel (5, 17)
                    // starts at (17 * 64 + 5) * 3 = 3279. Row 0 is left out of the loop because
                    // its red holds special values in the 16-bit case.
                    const uint16_t* px = &png.rgb[(size_t(y) * 64 + x) * 3];
                    if (c.depth == 8) {
                        // Red is ten times the frame number plus the colour space, so frame 4 in
                        // S-Log2 gives 41.
                        EXPECT_EQ(px[0], f * 10 + c.colour);
                        EXPECT_EQ(px[1], y);
                        EXPECT_EQ(px[2], x);
                    } else {
                        // The float channels run from 0 to 1 and are scaled to 16 bits with
                        // rounding: red of frame 2 is 0.2 * 65535 = 13107, and green of row 17 is
                        // 17 / 31 * 65535 = 35938.5, stored as 35939.
                        EXPECT_EQ(px[0], std::lround(f / 10.0 * 65535.0));
                        EXPECT_EQ(px[1], std::lround(y / 31.0 * 65535.0));
                        EXPECT_EQ(px[2], std::lround(x / 63.0 * 65535.0));
                    }
                }
            if (c.depth == 16) {
                // Row 0's red of -0.5, 1.5 and NaN: clamped to 0, 65535 and 0.
                EXPECT_EQ(png.rgb[0], 0);
                EXPECT_EQ(png.rgb[3], 65535);
                EXPECT_EQ(png.rgb[6], 0);
            }
        }
        EXPECT_FALSE(fs::exists(out / "frame-000005.png"));
    }
}

TEST_F(MontaraHostTest, AudioAsInterleavedFloatWav) {
    const fs::path wav = dir / "sound.wav";
    const Outcome o = Run({"audio", clip.string(), "--out", wav.string(), "--from", "100", "--count", "50000"});
    ASSERT_EQ(o.status, 0) << o.err;
    // libsndfile wants the format field zero when it opens a file for reading, hence the braces.
    SF_INFO info{};
    SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    // The clip's two mono streams become the two channels of one file.
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.frames, 50000);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    std::vector<float> samples(size_t(info.frames) * 2);
    // sf_readf_float counts in frames, not single values, so the buffer needs room for two floats
    // per frame.
    ASSERT_EQ(sf_readf_float(f, samples.data(), info.frames), info.frames);
    sf_close(f);
    // Stream 1 counts up, stream 2 down; 48000 samples a call, so 50000 takes two calls.
    for (size_t i : {size_t(0), size_t(47999), size_t(48000), size_t(49999)}) {
        // The start of 100 shifts the ramp, which repeats after 1000 samples: i = 47999 is sample
        // 48099, so 0.099 on the first channel and -0.099 on the second.
        const float expected = float((100 + i) % 1000) / 1000.0f;
        EXPECT_FLOAT_EQ(samples[2 * i], expected) << i;
        EXPECT_FLOAT_EQ(samples[2 * i + 1], -expected) << i;
    }
}

// A count past the clip's end is cut at the end; a start past it is refused.
TEST_F(MontaraHostTest, AudioPastTheEndIsCutThere) {
    const fs::path wav = dir / "tail.wav";
    // 119000 + 5000 would reach 124000, but the stream ends at 120000, which leaves 1000 samples.
    const Outcome o = Run({"audio", clip.string(), "--out", wav.string(), "--from", "119000", "--count", "5000"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("wrote 1000 sample(s)"), std::string::npos) << o.out;
    SF_INFO info{};
    SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.frames, 1000);
    sf_close(f);
    EXPECT_NE(Run({"audio", clip.string(), "--out", wav.string(), "--from", "120001"}).status, 0);
}

TEST_F(MontaraHostTest, PlayAndSettings) {
    const Outcome play = Run({"play", clip.string(), "--size", "half", "--window", "3"});
    ASSERT_EQ(play.status, 0) << play.err;
    // The window of 3 is smaller than the clip, yet all six frames have to be played. Half of
    // 64x32 is 32x16.
    EXPECT_NE(play.out.find("played 6 frame(s) of 32x16 'bgrx'"), std::string::npos) << play.out;

    const Outcome choose = Run({"settings", clip.string(), "--choose", "S-Log2"});
    ASSERT_EQ(choose.status, 0) << choose.err;
    EXPECT_EQ(choose.out, "old: 0 (Rec 709)\nnew: 1 (S-Log2)\nrefresh: asked\n");
    const Outcome cancel = Run({"settings", clip.string(), "--cancel"});
    ASSERT_EQ(cancel.status, 0) << cancel.err;
    // This run starts from Rec 709 again although the one before chose S-Log2 with the same config
    // home, so a choice does not carry over from one run to the next.
    EXPECT_EQ(cancel.out, "old: 0 (Rec 709)\nnew: 0 (Rec 709)\nrefresh: not asked\n");
}

// Each way the module can misbehave gives its exit status and says what happened.
TEST_F(MontaraHostTest, FailuresAndTheirExitStatus) {
    // Each row pairs a fault with the command that meets it. The overrun row allows 16 bytes,
    // numbered 0 to 15, so byte 16 is the first one outside. The leak fault appears twice: the
    // message is printed both times, but only --strict turns it into status 4.
    const struct {
        const char* fault;
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {"unhandled-analysis", {"analysis", clip.string()}, 2, "the module does not handle imAnalysis yet (it answered 3)"},
        {"outside", {"info", clip.string()}, 2, "imGetInfo8 wrote byte 220 outside its fields"},
        {"overrun", {"analysis", clip.string(), "--buffer", "16"}, 2, "imAnalysis text wrote byte 16 beyond its 16 bytes"},
        {"raise", {"analysis", clip.string()}, 3, "the module raised a host error in imAnalysis: No analysis today."},
        {"leak", {"--strict", "frames", clip.string(), "--from", "0", "--count", "1", "--format", "bgrx", "--out",
                  (dir / "f").string()}, 4, "leak: host frame"},
        {"leak", {"frames", clip.string(), "--from", "0", "--count", "1", "--format", "bgrx", "--out",
                  (dir / "f").string()}, 0, "leak: host frame"},
        {"suite", {"--strict", "analysis", clip.string()}, 4, "leak: suite \"Montara Time Suite\" 1"},
    };
    for (const auto& c : cases) {
        const Outcome o = Run(c.args, c.fault);
        EXPECT_EQ(o.status, c.status) << c.fault << "\n" << o.err;
        // A substring search, since the error output may hold more than the expected message.
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.fault << "\n" << o.err;
    }
}

TEST_F(MontaraHostTest, AModuleThatCannotBeLoaded) {
    // The folder is new, so none.so cannot exist in it. Passing false keeps Run() from adding the
    // fake module next to this one.
    const Outcome o = Run({"--module", (dir / "none.so").string(), "info", clip.string()}, "", false);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("cannot load the module"), std::string::npos) << o.err;
}
