// Every good fixture read by FFmpeg, a reader nobody here wrote: streams, packet positions and
// sizes, decoded sound and the timecode must equal the manifest.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" {
#include <libavutil/timecode.h>
}

#include <nlohmann/json.hpp>

#include "FixtureTable.h"
#include "clipgen/Essence.h"

using nlohmann::json;

namespace {

// Runs ffprobe and ffmpeg as child processes on each fixture marked good and compares their
// answers with the JSON manifest stored beside the clip. SetUp loads path_ and manifest_, which
// the test bodies then share. RunCommand captures a command's standard output and exit status, and
// Probe adds JSON parsing on top. Where a tool is not installed the tests that need it are
// skipped, so a run without failures may have checked nothing.
struct Output {
  std::string text;
  // Stays -1 when the pipe cannot be opened, so a caller that compares it with 0 sees a failure.
  int status = -1;
};

Output RunCommand(const std::string& command) {
  Output out;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.text.append(buf, n);
  // The output has been read to its end by now, so the child cannot be stuck on a full pipe while
  // pclose waits for it.
  out.status = ::pclose(p);
  return out;
}

bool Have(const char* tool) { return RunCommand(std::string("command -v ") + tool + " >/dev/null 2>&1").status == 0; }

std::string Quote(const std::string& s) { return "'" + s + "'"; }

class Ffmpeg : public ::testing::TestWithParam<std::string> {
 protected:
  // A missing ffprobe skips the test, but a missing directory setting or manifest fails it. Either
  // way GoogleTest does not run the test body, so the bodies can rely on both members being
  // filled.
  void SetUp() override {
    if (!Have("ffprobe")) GTEST_SKIP() << "ffprobe is not installed: FFmpeg cross-checks skipped";
    const char* dir = std::getenv("CLIPGEN_FIXTURES");
    ASSERT_TRUE(dir && *dir) << "CLIPGEN_FIXTURES is not set";
    path_ = (std::filesystem::path(dir) / (GetParam() + ".mxf")).string();
    std::ifstream in(path_ + ".json");
    ASSERT_TRUE(in) << "no manifest for " << path_;
    manifest_ = json::parse(in);
  }
  // A bad exit status does not stop the helper. If the output is not JSON either, parse throws and
  // GoogleTest reports that as a failure.
  json Probe(const std::string& args) {
    const Output o = RunCommand("ffprobe -v error -of json " + args + " " + Quote(path_));
    EXPECT_EQ(o.status, 0) << args;
    return json::parse(o.text);
  }
  std::string path_;
  json manifest_;
};

TEST_P(Ffmpeg, ProbesWithoutAnyMessage) {
  const Output o = RunCommand("ffprobe -v error " + Quote(path_) + " 2>&1");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.text, "");
}

TEST_P(Ffmpeg, StreamsEqualTheManifest) {
  // Counting packets makes ffprobe read through the file to fill nb_read_packets. It prints that
  // number as a string, which is why frames is turned into text below.
  const json j = Probe("-show_streams -show_format -count_packets");
  const auto& m = manifest_;
  const uint32_t channels = m["audio"]["channels"], bits = m["audio"]["bits"];
  const std::string rate = std::to_string(m["edit_rate"][0].get<int>()) + "/" + std::to_string(m["edit_rate"][1].get<int>());
  const std::string frames = std::to_string(m["frames"].get<int>());
  int video = 0, audio = 0, data = 0;
  for (const auto& s : j["streams"]) {
    const std::string type = s["codec_type"];
    SCOPED_TRACE("stream " + std::to_string(s["index"].get<int>()) + " " + type);
    EXPECT_EQ(s["nb_read_packets"], frames);
    if (type == "video") {
      ++video;
      EXPECT_EQ(s["width"], m["display"]["width"]);
      EXPECT_EQ(s["height"], m["display"]["height"]);
      EXPECT_EQ(s["r_frame_rate"], rate);
      // The time base is the edit rate turned over, 1001/24000 for 24000/1001. One tick is then
      // one frame, so duration_ts equals the frame count.
      EXPECT_EQ(s["time_base"], std::to_string(m["edit_rate"][1].get<int>()) + "/" + std::to_string(m["edit_rate"][0].get<int>()));
      EXPECT_EQ(s["duration_ts"], m["frames"]);
    } else if (type == "audio") {
      ++audio;
      EXPECT_EQ(s["codec_name"], bits == 16 ? "pcm_s16le" : "pcm_s24le");
      EXPECT_EQ(s["sample_rate"], "48000");
      EXPECT_EQ(s["channels"], 1);
      EXPECT_EQ(s["bits_per_sample"], bits);
      EXPECT_EQ(s["duration_ts"], m["audio"]["total_samples"]);
    } else if (type == "data") {
      ++data;
      EXPECT_EQ(s["tags"]["data_type"], "vbi_vanc_smpte_436M");
    } else {
      ADD_FAILURE() << "unexpected stream";
    }
  }
  // The loop checks just the streams it meets, so these totals catch a stream that is missing.
  EXPECT_EQ(video, 1);
  EXPECT_EQ(audio, int(channels));
  EXPECT_EQ(data, 1);
  EXPECT_EQ(j["format"]["tags"]["timecode"], m["start_timecode"]["text"]);
}

TEST_P(Ffmpeg, PacketPositionsAndSizesEqualTheElements) {
  const json streams = Probe("-show_streams");
  const json j = Probe("-show_entries packet=stream_index,pos,size -show_packets");
  // Stream index to the manifest's element number within a frame.
  std::map<int, size_t> element;
  int audio = 0;
  for (const auto& s : streams["streams"]) {
    const std::string type = s["codec_type"];
    // A frame's elements are ordered ancillary data, picture, then sound channels. Mapping by type
    // keeps the test independent of how ffprobe numbers the streams; the second sound stream gets
    // 2 + 1 = 3.
    element[s["index"]] = type == "video" ? 1 : type == "data" ? 0 : 2 + audio++;
  }
  std::map<int, size_t> next;  // packets seen per stream
  const auto& frames = manifest_["elements"];
  size_t checked = 0;
  for (const auto& p : j["packets"]) {
    const int si = p["stream_index"];
    const size_t frame = next[si]++;
    ASSERT_LT(frame, frames.size()) << "more packets than frames on stream " << si;
    const auto& e = frames[frame][element.at(si)];
    // The position is that of the element's key, while the size counts the value alone, without
    // key and length field.
    EXPECT_EQ(p["pos"], std::to_string(e["key_offset"].get<uint64_t>())) << e["kind"] << " frame " << frame;
    EXPECT_EQ(p["size"], std::to_string(e["value_length"].get<uint64_t>())) << e["kind"] << " frame " << frame;
    ++checked;
  }
  EXPECT_EQ(checked, frames.size() * frames[0].size()) << "one packet per element of every frame";
}

TEST_P(Ffmpeg, DecodedSoundEqualsTheGeneratedSamples) {
  if (!Have("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed: decode check skipped";
  const uint32_t channels = manifest_["audio"]["channels"], bits = manifest_["audio"]["bits"];
  const uint64_t total = manifest_["audio"]["total_samples"];
  if (channels == 0) GTEST_SKIP() << "no sound in this fixture";
  for (uint32_t k = 0; k < channels; ++k) {
    const Output o = RunCommand("ffmpeg -nostdin -v error -i " + Quote(path_) + " -map 0:a:" + std::to_string(k) + " -f s32le -");
    ASSERT_EQ(o.status, 0) << "channel " << k;
    ASSERT_EQ(o.text.size(), total * 4) << "channel " << k;
    const auto* b = reinterpret_cast<const uint8_t*>(o.text.data());
    for (uint64_t t = 0; t < total; ++t, b += 4) {
      const uint32_t got = b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24;
      // Decoding to 32 bits puts the sample in the top bits, so the expected value moves up by 8
      // for 24-bit sound and by 16 for 16-bit. At 24 bits, sample 0 of channel 0 is -8388608 and
      // becomes 0x80000000.
      const uint32_t want = uint32_t(clipgen::SampleValue(t, k, bits)) << (32 - bits);
      ASSERT_EQ(got, want) << "channel " << k << " sample " << t;
    }
  }
}

TEST_P(Ffmpeg, TimecodeTextAgreesWithLibavutil) {
  const auto& tc = manifest_["start_timecode"];
  AVTimecode t;
  const AVRational rate{manifest_["edit_rate"][0].get<int>(), manifest_["edit_rate"][1].get<int>()};
  ASSERT_EQ(av_timecode_init(&t, rate, tc["drop"].get<bool>() ? AV_TIMECODE_FLAG_DROPFRAME : 0,
                             tc["frames"].get<int>(), nullptr),
            0);
  char buf[AV_TIMECODE_STR_SIZE];
  EXPECT_EQ(tc["text"], av_timecode_make_string(&t, buf, 0));
  EXPECT_EQ(tc["rounded_base"], t.fps);
}

std::vector<std::string> GoodFixtures() {
  std::vector<std::string> out;
  for (const auto& f : clipgen_fixtures::Fixtures())
    if (f.good) out.push_back(f.name);
  return out;
}

INSTANTIATE_TEST_SUITE_P(GoodFixtures, Ffmpeg, ::testing::ValuesIn(GoodFixtures()), [](const auto& info) {
  // GoogleTest accepts letters, digits and underscores in these names, so hyphens are replaced.
  // The results must stay unique, so two fixtures may not differ merely by a hyphen against an
  // underscore.
  std::string n = info.param;
  for (char& ch : n)
    if (ch == '-') ch = '_';
  return n;
});

}  // namespace
