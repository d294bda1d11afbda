// The reader against MXF files that FFmpeg writes, checked with ffprobe: a
// writer and a reader nobody here wrote.

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/iostreams/stream.hpp>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "recorder.h"
#include "smdk/inspect.h"

using namespace smdk;
using nlohmann::json;

namespace {

// Both programs must start and exit with 0; their output is discarded.
bool HaveTools() {
  return std::system("ffmpeg -version >/dev/null 2>&1") == 0 && std::system("ffprobe -version >/dev/null 2>&1") == 0;
}

// Collects the command's standard output. Its exit status is not kept, and a failed start gives an
// empty string, which json::parse in SetUp then rejects with an exception.
std::string Output(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

struct Case {
  const char* name;
  const char* rate;
  int audioStreams;
  const char* audioCodec;
  int bits;
  const char* seconds;
};

// The durations give whole frames: 25 * 2 = 50, and 30000/1001 * 1.001 = 30. The names go into
// gtest unchanged, so they may hold only letters, digits and underscores.
const Case kCases[] = {
    {"video_only_25", "25", 0, "", 0, "2"},
    {"video_pcm16_25", "25", 1, "pcm_s16le", 16, "2"},
    {"video_two_pcm24_2997", "30000/1001", 2, "pcm_s24le", 24, "1.001"},
};

class FfmpegFile : public ::testing::TestWithParam<Case> {
 protected:
  // Runs before each test, so every test writes and probes its own clip. A skip or a failed ASSERT
  // here keeps the test body from running.
  void SetUp() override {
    if (!HaveTools()) GTEST_SKIP() << "ffmpeg/ffprobe not installed: FFmpeg cross-check skipped";
    const Case& c = GetParam();
    // The process number keeps test runs that go on at the same time from overwriting each other's
    // clip.
    path_ = std::filesystem::temp_directory_path() /
            ("smdk-ffmpeg-" + std::string(c.name) + "-" + std::to_string(::getpid()) + ".mxf");
    std::string cmd = "ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=320x240:rate=" + std::string(c.rate);
    std::string maps = " -map 0";
    // Input 0 is the picture, so sound a is input a + 1 and gets its own -map. The maps are
    // gathered apart because they are output options and must follow the last input.
    for (int a = 0; a < c.audioStreams; ++a) {
      cmd += " -f lavfi -i sine=frequency=" + std::to_string(440 + 100 * a) + ":sample_rate=48000";
      maps += " -map " + std::to_string(a + 1);
    }
    cmd += maps + " -t " + std::string(c.seconds) + " -c:v mpeg2video";
    if (c.audioStreams) cmd += " -c:a " + std::string(c.audioCodec);
    cmd += " -f mxf '" + path_.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    streams_ = json::parse(Output("ffprobe -v error -show_streams -of json '" + path_.string() + "'"))["streams"];
    packets_ = json::parse(
        Output("ffprobe -v error -show_packets -show_entries packet=stream_index,pos,size -of json '" + path_.string() + "'"))
        ["packets"];
    // The picture is mapped first and is therefore stream 0; its packets give the frame count that
    // the tests rely on.
    for (const json& p : packets_)
      if (p["stream_index"] == 0) ++frames_;
    ASSERT_GT(frames_, 10);

    stream_ = std::make_unique<boost::iostreams::stream<xdcam::fam_source>>(
        xdcam::fam_source(path_.string(), 32, 178), 0x100000);
    reader_ = createSMDKRandomReader(*stream_, SMDKValidationStrict);
    reader_->RegisterMetadataHandler(std::make_shared<mxftest::RecMetadata>(rec_));
    reader_->RegisterStructureHandler(std::make_shared<mxftest::RecStructure>(rec_));
    reader_->RegisterIndexHandler(std::make_shared<mxftest::RecIndex>(rec_));
  }
  void TearDown() override {
    // The reader goes before the stream it was created on, and the file is removed once both are
    // closed. The path is empty when SetUp skipped early.
    reader_.reset();
    stream_.reset();
    if (!path_.empty()) std::filesystem::remove(path_);
  }

  std::filesystem::path path_;
  json streams_, packets_;
  int frames_ = 0;  // video packets ffprobe lists
  mxftest::Recorder rec_;
  std::unique_ptr<boost::iostreams::stream<xdcam::fam_source>> stream_;
  std::shared_ptr<SMDKRandomReader> reader_;
};

template <class T>
std::shared_ptr<T> As(const std::shared_ptr<MetadataRoot>& p) {
  return std::dynamic_pointer_cast<T>(p);
}

// Expects ffprobe's form with a slash: "30000/1001" gives {30000, 1001} and "25/1" gives {25, 1}.
Rational ParseRate(const std::string& s) {
  const auto slash = s.find('/');
  return {uint32_t(std::stoul(s.substr(0, slash))), uint32_t(std::stoul(s.substr(slash + 1)))};
}

TEST_P(FfmpegFile, PartitionsAndIndex) {
  const Case& c = GetParam();
  reader_->ReadIndexTables(0, 1);
  reader_->ReadPartitions();  // strict: every ThisPartition and PreviousPartition checked
  ASSERT_GE(rec_.packs.size(), 3u);
  // Byte 13 of a partition key tells the kind: 0x02 is a header and 0x04 a footer.
  EXPECT_EQ(rec_.packs.front().key[13], 0x02);
  EXPECT_EQ(rec_.packs.back().key[13], 0x04);
  const uint64_t footer = rec_.packs.back().pack.ThisPartition;
  for (const auto& p : rec_.packs) {
    EXPECT_EQ(p.pack.KAGSize, 512u);
    EXPECT_EQ(p.pack.OperationalPattern[12], 0x01);  // OP1a
    EXPECT_EQ(p.pack.OperationalPattern[13], 0x01);
    // Value 0x04 in byte 14 marks a closed and complete partition, which has to know where the
    // footer is. An open one may have been written before that was known.
    if (p.key[14] == 0x04) {
      EXPECT_EQ(p.pack.FooterPartition, footer);
    }
  }
  EXPECT_GT(rec_.packs.front().pack.HeaderByteCount, 0u);
  ASSERT_FALSE(rec_.segments.empty());
  int64_t indexed = 0;
  for (const auto& s : rec_.segments) {
    EXPECT_EQ(s.EditUnitByteCount, 0u);  // VBR
    // With a variable frame size each edit unit needs its own entry, and the durations of all
    // segments must add up to the frame count.
    EXPECT_EQ(s.IndexEntries.size(), size_t(s.IndexDuration));
    EXPECT_GE(s.DeltaEntries.size(), size_t(1 + c.audioStreams));
    indexed += s.IndexDuration;
  }
  EXPECT_EQ(indexed, frames_);
}

TEST_P(FfmpegFile, PackagesTracksDescriptorsAndEditRate) {
  const Case& c = GetParam();
  reader_->ReadHeaderMetadata(0);
  auto preface = As<Preface>(rec_.roots.at(0));
  ASSERT_TRUE(preface);
  std::vector<std::shared_ptr<SourcePackage>> sources;
  std::vector<std::shared_ptr<MaterialPackage>> materials;
  for (const auto& p : preface->GetContentStorage()->GetPackages()) {
    if (auto s = As<SourcePackage>(p)) sources.push_back(s);
    if (auto m = As<MaterialPackage>(p)) materials.push_back(m);
  }
  ASSERT_EQ(sources.size(), 1u);
  ASSERT_EQ(materials.size(), 1u);

  const json& video = streams_.at(0);
  const Rational rate = ParseRate(video["r_frame_rate"]);
  // Timecode, picture and sound tracks, all at the edit rate.
  for (const auto& pkg : {std::shared_ptr<GenericPackage>(sources[0]), std::shared_ptr<GenericPackage>(materials[0])}) {
    auto tracks = pkg->GetTracks();
    ASSERT_EQ(tracks.size(), size_t(2 + c.audioStreams));
    for (const auto& t : tracks) {
      auto tl = As<TimelineTrack>(t);
      ASSERT_TRUE(tl);
      EXPECT_EQ(tl->GetEditRate().numerator, rate.numerator);
      EXPECT_EQ(tl->GetEditRate().denominator, rate.denominator);
      // Duration is counted in edit units on the sound tracks too, so it equals the number of
      // frames, not of samples.
      EXPECT_EQ(t->GetSegment()->GetDuration(), frames_);
    }
  }

  auto descriptor = sources[0]->GetDescriptor();
  std::vector<std::shared_ptr<GenericDescriptor>> subs;
  // With a single stream the package holds the descriptor directly; with several it holds a
  // MultipleDescriptor. Both are brought to one list so the checks below need no second form.
  if (auto m = As<MultipleDescriptor>(descriptor))
    subs = m->GetSubDescriptors();
  else
    subs = {descriptor};
  ASSERT_EQ(subs.size(), size_t(1 + c.audioStreams));
  auto picture = As<PictureDescriptor>(subs[0]);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->GetDisplayWidth(), video["width"]);
  EXPECT_EQ(picture->GetDisplayHeight(), video["height"]);
  EXPECT_EQ(picture->GetSampleRate().numerator, rate.numerator);
  EXPECT_EQ(picture->GetSampleRate().denominator, rate.denominator);
  // The test picture is 320x240, which is 4:3.
  EXPECT_EQ(picture->GetAspectRatio().numerator, 4u);
  EXPECT_EQ(picture->GetAspectRatio().denominator, 3u);
  for (int a = 0; a < c.audioStreams; ++a) {
    const json& audio = streams_.at(1 + a);
    auto sound = As<SoundDescriptor>(subs[1 + a]);
    ASSERT_TRUE(sound);
    // ffprobe writes the sample rate as text, unlike the channel count and bit depth, so it is
    // converted first.
    EXPECT_EQ(sound->GetAudioSamplingRate().numerator, std::stoul(audio["sample_rate"].get<std::string>()));
    EXPECT_EQ(sound->GetAudioSamplingRate().denominator, 1u);
    EXPECT_EQ(sound->GetChannelCount(), audio["channels"]);
    EXPECT_EQ(sound->GetQuantizationBits(), audio["bits_per_sample"]);
  }
}

TEST_P(FfmpegFile, ElementPositionsEqualFfprobePackets) {
  const Case& c = GetParam();
  const int streams = 1 + c.audioStreams;
  std::vector<std::vector<std::pair<uint64_t, uint64_t>>> expected(streams);
  // Sorts the packets by stream, keeping their order, so that expected[s][f] is packet f of stream
  // s. ffprobe gives both numbers as text.
  for (const json& p : packets_)
    expected.at(p["stream_index"].get<size_t>())
        .push_back({std::stoull(p["pos"].get<std::string>()), std::stoull(p["size"].get<std::string>())});
  ASSERT_EQ(expected[0].size(), size_t(frames_));

  for (int f = 0; f < frames_; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    std::vector<std::pair<uint64_t, uint64_t>> picture, sound;
    for (const auto& e : inspect::ListEditUnitElements(*reader_, f, 0)) {
      // Byte 12 of an element key separates picture, 0x15, from sound, 0x16. Other elements in the
      // edit unit are passed over.
      if (e.key[12] == 0x15) picture.push_back({e.keyOffset, e.valueLength});
      if (e.key[12] == 0x16) sound.push_back({e.keyOffset, e.valueLength});
    }
    ASSERT_EQ(picture.size(), 1u);
    // ffprobe's pos is compared with the offset of the element's key, not of its value, while size
    // is the length of the value alone.
    EXPECT_EQ(picture[0], expected[0][f]);
    ASSERT_EQ(sound.size(), size_t(c.audioStreams));
    // A sound stream may have fewer packets than there are frames, so frames past its end are
    // checked for the element's presence only.
    for (int a = 0; a < c.audioStreams; ++a)
      if (size_t(f) < expected[1 + a].size()) {
        EXPECT_EQ(sound[a], expected[1 + a][f]) << "sound " << a;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Ffmpeg, FfmpegFile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
