// montara-host with the real module on the clip writer's fixtures: what `info` reports
// equals the clip's manifest, frames come out at the requested size, and nothing leaks
// (--strict). Commands whose selectors the module does not handle are not run here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Program.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Runs the montara-host program with the real module against generated clips and compares its
// answers with the JSON manifest beside each clip. The parameterised test runs once per clip name,
// while the TEST_F tests share the fixture but take no parameter, so they must not call
// GetParam(). Run() puts the program's global options before the command and its arguments. The
// thread-limit test builds its own command line instead, because it has to put other programs in
// front. Files the tests write go under dir, which SetUp() creates and TearDown() removes.
class MontaraHostClipTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart. Tests within one
        // process get the same path, so each relies on the TearDown() before it.
        dir = fs::temp_directory_path() / ("montara-host-clip-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    static fs::path Fixture(const std::string& name) { return fs::path(CLIP_FIXTURES) / (name + ".mxf"); }
    // A manifest that cannot be opened leaves an empty stream, on which json::parse throws, so the
    // test fails here instead of comparing against nothing.
    static json Manifest(const std::string& name) {
        std::ifstream in(Fixture(name).string() + ".json");
        return json::parse(in);
    }

    Outcome Run(std::vector<std::string> args) {
        std::vector<std::string> argv = {MONTARA_HOST_PATH, "--strict", "--module", BRINDLE_MODULE_PATH,
                                         "--config-home", (dir / "config").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, {}, dir);
    }

    fs::path dir;
};

}  // namespace

TEST_P(MontaraHostClipTest, InfoEqualsTheManifest) {
    const std::string name = GetParam();
    const json m = Manifest(name);
    const Outcome o = Run({"info", Fixture(name).string(), "--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    // Leak reports go to the error stream, so it has to be empty as well as the status 0.
    EXPECT_EQ(o.err, "");
    const json j = json::parse(o.out);
    EXPECT_EQ(j["file_type"]["type"], "SRAW");
    EXPECT_EQ(j["file_type"]["format_name"], "SonyRAW Format");
    EXPECT_EQ(j["resources"]["TYPE"], "IMPT");
    EXPECT_EQ(j["resources"]["IMPT"], "SRAW");

    const json& v = j["streams"][0];
    EXPECT_EQ(v["kind"], "video");
    EXPECT_EQ(v["width"], m["display"]["width"]);
    EXPECT_EQ(v["height"], m["display"]["height"]);
    EXPECT_EQ(v["rate"], m["edit_rate"]);
    EXPECT_EQ(v["frames"], m["frames"]);
    EXPECT_EQ(v["match_name"], "Jq.QRVL SonyRawF65.SourceSettings");

    // One mono audio stream per channel.
    const int channels = m["audio"]["channels"].get<int>();
    // Must stay an ASSERT ahead of the loop, which indexes streams up to channels. Four channels
    // need five entries, the video being stream 0; with no channels the loop does not run.
    ASSERT_EQ(j["streams"].size(), size_t(1 + channels));
    for (int s = 1; s <= channels; ++s) {
        const json& a = j["streams"][s];
        EXPECT_EQ(a["kind"], "audio");
        EXPECT_EQ(a["channels"], 1);
        EXPECT_EQ(a["bits"], m["audio"]["bits"]);
        EXPECT_EQ(a["samples"], m["audio"]["total_samples"]);
    }
    EXPECT_EQ(j["time_info"]["timecode"], m["start_timecode"]["text"]);
    EXPECT_EQ(j["time_info"]["rate"], m["edit_rate"]);
    ASSERT_EQ(j["frame_sizes"].size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Clips, MontaraHostClipTest, ::testing::Values("f65-2398", "f55-2997df", "silent"),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so f65-2398 becomes f65_2398.
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

// Frames through imGetSourceVideo and through the asynchronous selectors, at the module's
// own sixteenth size of the clip.
TEST_F(MontaraHostClipTest, FramesBySelectorAndAsynchronously) {
    const fs::path clip = Fixture("f65-2398");
    const Outcome info = Run({"info", clip.string(), "--json"});
    ASSERT_EQ(info.status, 0) << info.err;
    // Copied out, not bound by reference, because the parsed document is a temporary that dies at
    // the end of this statement. Index 4 is the last of the five sizes that the info test
    // requires.
    const json sixteenth = json::parse(info.out)["frame_sizes"][4];
    const struct {
        std::vector<std::string> extra;
        int depth;
    } cases[] = {{{"--format", "bgrx"}, 8}, {{"--format", "BGrx", "--async"}, 16}};
    for (const auto& c : cases) {
        const fs::path out = dir / "frames";
        // Without this, the PNGs of the 8-bit case could stand in for ones the 16-bit case failed
        // to write.
        fs::remove_all(out);
        std::vector<std::string> args = {"frames", clip.string(), "--from", "4", "--count", "2", "--size",
                                         "sixteenth", "--out", out.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Outcome o = Run(args);
        ASSERT_EQ(o.status, 0) << o.err;
        for (const char* name : {"frame-000004.png", "frame-000005.png"}) {
            const Png png = ReadPng(out / name);
            EXPECT_EQ(png.width, sixteenth[0].get<uint32_t>()) << name;
            EXPECT_EQ(png.height, sixteenth[1].get<uint32_t>()) << name;
            EXPECT_EQ(png.depth, c.depth) << name;
        }
    }
}

// Under a process limit that leaves the module no threads to start (root is exempt, so
// the program runs as nobody), frames come out as without it, or the run ends with 2;
// it never aborts.
TEST_F(MontaraHostClipTest, AThreadLimitGivesTheSameFramesOrACleanFailure) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer's runtime needs threads of its own";
#else
    const fs::path clip = Fixture("f65-2398");
    // The program may run as another user, who must be able to pass through this folder and write
    // below it.
    fs::permissions(dir, fs::perms::all);
    // Runs `frames` behind the given command prefix and returns the outcome with its output
    // folder, which serves as the config home too, so runs share no files.
    const auto frames = [&](const std::string& name, const std::vector<std::string>& limit, bool async) {
        const fs::path out = dir / name;
        fs::create_directories(out);
        // Set explicitly because the umask reduces the mode that create_directories gives.
        fs::permissions(out, fs::perms::all);
        std::vector<std::string> argv = limit;
        for (const std::string& a : {std::string(MONTARA_HOST_PATH), std::string("--module"),
                                     std::string(BRINDLE_MODULE_PATH), std::string("--config-home"), out.string(),
                                     std::string("frames"), clip.string(), std::string("--from"), std::string("1"),
                                     std::string("--count"), std::string("2"), std::string("--size"),
                                     std::string("half"), std::string("--format"), std::string("bgrx"),
                                     std::string("--out"), out.string()})
            argv.push_back(a);
        if (async) argv.push_back("--async");
        // The leak check at exit needs a thread of its own, which the limit refuses.
        return std::make_pair(RunProgram(argv, {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"}, out), out);
    };
    std::vector<std::string> drop;
    // Stays empty for an ordinary user, to whom the process limit already applies.
    if (geteuid() == 0) drop = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    // The reference run drops privileges in the same way, which leaves the limit as the difference
    // between it and the synchronous runs below.
    const auto [free, freeOut] = frames("free", drop, false);
    ASSERT_EQ(free.status, 0) << free.err;
    for (const char* nproc : {"--nproc=1", "--nproc=3"})
        for (const bool async : {false, true}) {
            std::vector<std::string> limit = drop;
            // Appended after setpriv, so the chain is setpriv, prlimit, montara-host. Linux counts
            // this limit per user, not per program, so other processes of the same user use it up
            // too.
            limit.insert(limit.end(), {"/usr/bin/prlimit", nproc});
            const auto [o, out] = frames(std::string("limited") + nproc + (async ? "-async" : ""), limit, async);
            // Only an asynchronous run may end this way. A synchronous one has to deliver its
            // frames under either limit, and any status other than 0 or 2 fails below.
            if (async && o.status == 2) continue;  // no reading thread: the importer is refused
            ASSERT_EQ(o.status, 0) << nproc << " async " << async << ": " << o.err;
            for (const char* name : {"frame-000001.png", "frame-000002.png"})
                EXPECT_EQ(Slurp(out / name), Slurp(freeOut / name)) << nproc << " " << name;
        }
#endif
}
