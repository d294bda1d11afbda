// The reader over the clip writer's fixtures, checked against their manifests and FFmpeg.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BrindleTesting.h"
#include "clipgen/Writer.h"

#include "F65AcquisitionMetadata.h"
#include "F65EssenceBuffer.h"
#include "F65FileReader.h"
#include "F65MXFIndexHandler.h"
#include "F65SMDKMetadataHandler.h"
#include "OsReader.h"
#include "PcmConvert.h"
#include "ReaderMemory.h"
#include "SMDKParser.h"
#include "SMDKParserRegistry.h"

namespace {

using json = nlohmann::json;

// An environment variable overrides the directory fixed at build time. Only an unset variable
// falls back; one that is set but empty is used as it is.
std::string Dir(const char* variable, const char* fallback) {
    const char* dir = std::getenv(variable);
    return dir ? dir : fallback;
}

std::string FixturePath(const std::string& name) {
    return Dir("READER_FIXTURES", READER_FIXTURES_DIR) + "/" + name + ".mxf";
}
// The tests also write their patched copies here, so the directory has to be writable.
std::string OwnClipPath(const std::string& name) {
    return Dir("READER_OWN_CLIPS", READER_OWN_CLIPS_DIR) + "/" + name + ".mxf";
}

// The manifest lies beside the clip, with .json added to the full file name. If it cannot be read,
// parse throws and the test fails.
json Manifest(const std::string& clipPath) {
    std::ifstream in(clipPath + ".json");
    return json::parse(in);
}

// Returns what the command wrote to standard output, or nothing if it could not be started. The
// exit status is not looked at, so a failed command shows up later as a JSON parse error or a size
// that does not match.
std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// A new id per opened clip keeps clips that are open together in one test from sharing a registry
// slot.
uint32_t NextClipId() {
    static uint32_t next = 9000;
    return next++;
}

// A clip opened the way the open selector does it: registry slot, new parser, validation.
class OpenedClip {
public:
    // The parser is put into the slot before validation, because the slot is what OpenClipReader
    // is given. parser_ is kept even when validation fails, so a test can still ask a refused clip
    // what had been read.
    explicit OpenedClip(const std::string& path) : id_(NextClipId()), path_(path) {
        SMDKParserRegistry::Slot* slot = nullptr;
        // Leaves parser_ null, so Parser() must not be used after a failed Acquire.
        if (!SMDKParserRegistry::Acquire(id_, slot)) return;
        *slot = SMDKParser::Create(path.c_str());
        validated_ = *slot && OpenClipReader(**slot, path.c_str(), id_);
        parser_ = *slot;
    }
    ~OpenedClip() {
        // Drops this object's reference first, so the parser is not kept alive past the release of
        // its slot by this object.
        parser_.reset();
        SMDKParserRegistry::Release(id_);
    }
    bool Validated() const { return validated_; }
    // Needs a parser, but not a validated one: tests call it on refused clips too.
    SMDKParser& Parser() { return *parser_; }
    uint32_t Id() const { return id_; }
    const std::string& Path() const { return path_; }

private:
    uint32_t id_;
    std::string path_;
    boost::shared_ptr<SMDKParser> parser_;
    bool validated_ = false;
};

struct FixtureCase {
    const char* name;
    bool opens;
    uint32_t camera;  // when it opens
};

TEST(ClipFixtures, EveryGoodFixtureOpensAndEveryBrokenOneIsRefused) {
    const FixtureCase cases[] = {
        {"f65-2398", true, 1},       {"f55-2997df", true, 2},    {"f5", true, 3},
        {"f65-udam1", true, 1},      {"fs700-2k", true, 4},      {"f65-hfr", true, 1},
        {"silent", true, 1},         {"no-metadata", true, 1},   {"two-bodies", true, 1},
        {"anc-10bit", true, 1},      {"anc-did", true, 1},       {"bits20", true, 1},
        {"huge-element", true, 1},   {"non-raw", false, 0},      {"two-index", false, 0},
        {"vbr-index", false, 0},     {"anc-seq", false, 0},      {"anc-dc", false, 0},
        {"anc-coding", false, 0},    {"anc-extra", false, 0},    {"anc-elemsize0", false, 0},
        {"anc-short", false, 0},     {"dark-black-3", false, 0}, {"dark-black-1", false, 0},
        {"stream-garbage", false, 0}, {"truncated", false, 0},   {"bits4", false, 0},
        {"zero-edit-rate", false, 0}, {"zero-audio-rate", false, 0},
    };
    // The camera is compared only for clips that open. A clip that should be refused is judged by
    // Validated() alone.
    for (const FixtureCase& c : cases) {
        OpenedClip clip(FixturePath(c.name));
        EXPECT_EQ(clip.Validated(), c.opens) << c.name;
        if (c.opens) {
            EXPECT_EQ(clip.Parser().GetCameraModel(), c.camera) << c.name;
        }
    }
    OpenedClip nonRaw(FixturePath("non-raw"));
    // No segments means that the camera check comes before the index step and ends the opening
    // there.
    EXPECT_TRUE(nonRaw.Parser().GetIndexHandler()->Segments().empty()) << "refused before any index was read";
}

// Byte pattern replaced everywhere in a copy of a clip; the number of places found.
size_t PatchCopy(const std::string& from, const std::string& to, const std::vector<uint8_t>& pattern,
                 const std::vector<uint8_t>& replacement) {
    // Reads the whole file into memory and replaces the pattern by plain search, without parsing
    // the clip. The replacement must have the pattern's length, or the offsets and lengths stored
    // in the file would no longer fit.
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string p(pattern.begin(), pattern.end()), r(replacement.begin(), replacement.end());
    size_t found = 0;
    // The search goes on behind the bytes just written. This ends even when the replacement equals
    // the pattern, as in the first camera case, which writes the label back unchanged.
    for (size_t at = bytes.find(p); at != std::string::npos; at = bytes.find(p, at + p.size())) {
        bytes.replace(at, p.size(), r);
        ++found;
    }
    // The temporary stream is closed at the end of the statement, so the copy is complete before
    // the caller opens it.
    std::ofstream(to, std::ios::binary) << bytes;
    return found;
}

TEST(ClipCameraModel, TheCodingLabelsVersionByteAndLastTwoBytesDoNotCount) {
    const std::vector<uint8_t> f65 = {0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01, 0x06,
                                      0x0E, 0x06, 0x04, 0x01, 0x02, 0x03, 0x02, 0x01};
    struct Case {
        uint8_t byte7, byte12, byte13, byte14, byte15;
        uint32_t camera;  // 0: refused
    };
    // Bytes 12 and 13 choose the coding: 02 03 is camera 1 and 02 04 is camera 2. The rows vary
    // the other listed bytes to show that they change nothing, and then 12 and 13 one at a time to
    // show that either is enough for a refusal.
    const Case cases[] = {
        {0x06, 0x02, 0x03, 0x02, 0x01, 1},  // the label itself
        {0x06, 0x02, 0x03, 0x7E, 0xFF, 1},  // last two bytes differ: still the F65 coding
        {0x01, 0x02, 0x03, 0x02, 0x01, 1},  // another version byte: still the F65 coding
        {0x0D, 0x02, 0x04, 0x09, 0x09, 2},  // the second RAW label, other version and last bytes
        {0x06, 0x02, 0x05, 0x02, 0x01, 0},  // byte 13 differs: no RAW coding
        {0x06, 0x03, 0x03, 0x02, 0x01, 0},  // byte 12 differs: no RAW coding
    };
    const std::string copy = OwnClipPath("label-patched");
    for (const Case& c : cases) {
        std::vector<uint8_t> patched = f65;
        patched[7] = c.byte7;
        patched[12] = c.byte12;
        patched[13] = c.byte13;
        patched[14] = c.byte14;
        patched[15] = c.byte15;
        // The count must be exactly 1: a label found twice would mean that the patch changed more
        // than the coding under test. The copy is overwritten in each round.
        ASSERT_EQ(PatchCopy(OwnClipPath("ntsc-7"), copy, f65, patched), 1u);
        OpenedClip clip(copy);
        const std::string what = std::to_string(c.byte7) + " " + std::to_string(c.byte13) + " " +
                                 std::to_string(c.byte14);
        EXPECT_EQ(clip.Validated(), c.camera != 0) << what;
        // A refused coding leaves the camera at 0, which is the table's value for "refused".
        EXPECT_EQ(clip.Parser().GetCameraModel(), c.camera) << what;
    }
    std::remove(copy.c_str());
}

// Rates whose terms are all non-zero but whose five-frame sample count is 0 (more than
// 240000 frames a second): refused, not a division by zero in every later sample lookup.
TEST(ClipRates, AFiveFrameSampleCountOfZeroIsRefused) {
    clipgen::Options o;
    o.output = OwnClipPath("rate-480000");
    o.camera = clipgen::Camera::F65;
    // At 48 kHz, five frames last 5 / 480000 s and hold 240000 / 480000 = 0.5 samples, which
    // becomes 0 in whole numbers.
    o.rate = {480000, 1};
    o.frames = 6;
    o.channels = 1;
    o.bits = 16;
    o.sampleBits = 12;
    o.packed12 = true;
    o.payloadWidth = 64;
    o.payloadHeight = 32;
    o.timecode = "00:00:00:00";
    try {
        // The writer may reject such a rate by throwing. The test is then skipped, since there is
        // no clip to open.
        clipgen::WriteClip(o);
    } catch (const std::exception& e) {
        GTEST_SKIP() << "the clip writer refuses the rate: " << e.what();
    }
    {
        // The inner block ends the lives of the clip and the second parser before the file is
        // removed.
        OpenedClip clip(o.output);
        EXPECT_FALSE(clip.Validated());
        // Every step before the rate check passes: the rates alone refuse the clip.
        const boost::shared_ptr<SMDKParser> stepwise = SMDKParser::Create(o.output.c_str());
        // The second parser is driven by hand, without the registry. The steps run in the order
        // validation needs: each uses what the one before it has read, and a failed ASSERT names
        // the step that broke.
        ASSERT_TRUE(stepwise);
        SMDKParser& parser = *stepwise;
        ASSERT_TRUE(parser.Open());
        ASSERT_TRUE(parser.ReadHeaderMetadata());
        ASSERT_EQ(parser.GetCameraModel(), 1u);
        ASSERT_TRUE(parser.ReadIndexTables());
        ASSERT_TRUE(parser.ReadPartitions());
        ASSERT_TRUE(parser.ReadFirstEditUnitMetadata());
        EXPECT_EQ(parser.GetMetadataHandler()->GetEditRate().numerator, 480000u);
        EXPECT_EQ(parser.GetSamplesPer5(), 0u);
        EXPECT_FALSE(parser.HasUsableRates());
        // Both results start at 7, so a frame of 0 shows that the function wrote it even though
        // the rate gives it nothing to divide by.
        uint64_t frame = 7, offset = 7;
        parser.SampleToFrame(1000, frame, offset);  // must not trap
        EXPECT_EQ(frame, 0u);
    }
    std::remove(o.output.c_str());
    std::remove(o.ManifestPath().c_str());
}

TEST(ClipDuration, ANegativeDurationIsRefused) {
    // Every duration of the 7-frame clip (tracks, sequences, clips) made -7.
    std::vector<uint8_t> seven = {0x02, 0x02, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 7};
    // The first four bytes are the tag 02 02 and the length 8, followed by the value with its high
    // byte first. -7 in two's complement is FF up to the last byte, F9.
    std::vector<uint8_t> minus = {0x02, 0x02, 0x00, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF9};
    const std::string copy = OwnClipPath("duration-negative");
    // The duration is stored in several sets, so the test asks only that the pattern was found at
    // all.
    ASSERT_GT(PatchCopy(OwnClipPath("ntsc-7"), copy, seven, minus), 0u);
    {
        OpenedClip clip(copy);
        EXPECT_FALSE(clip.Validated());
        // The value comes back signed: -7, not a huge positive number. It also proves that the
        // header step ran before the refusal.
        EXPECT_EQ(clip.Parser().GetDuration(), -7) << "the header was read";
        // Only the duration refuses it: every other step passes.
        const boost::shared_ptr<SMDKParser> stepwise = SMDKParser::Create(copy.c_str());
        ASSERT_TRUE(stepwise);
        SMDKParser& parser = *stepwise;
        // This chain stops at the first step that fails, and it leaves out the duration check. If
        // it holds while the clip is refused, the duration is the reason.
        EXPECT_TRUE(parser.Open() && parser.ReadHeaderMetadata() && parser.GetCameraModel() == 1 &&
                    parser.ReadIndexTables() && parser.ReadPartitions() && parser.ReadFirstEditUnitMetadata() &&
                    parser.HasUsableRates() && parser.MeasureAudioCadence(0, copy.c_str()));
    }
    std::remove(copy.c_str());
}

// Durations that are positive but whose sample count (or its bytes over the channels)
// does not fit 63 bits are refused at validation; up to there every step passes, and the
// counts are computed without overflow.
TEST(ClipDuration, DurationsWhoseSamplesDoNotFit63BitsAreRefused) {
    const std::vector<uint8_t> seven = {0x02, 0x02, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 7};
    struct Case {
        uint64_t duration;
        bool opens;
    };
    // At 1601.6 samples a frame, 2^62 frames come to about 7.4e21 samples, far above the signed
    // 64-bit limit of about 9.2e18.
    const Case cases[] = {
        {uint64_t(1) << 40, true},  // 1.8e15 samples: fits
        {uint64_t(1) << 62, false},
        {uint64_t(INT64_MAX), false},
    };
    const std::string copy = OwnClipPath("duration-huge");
    for (const Case& c : cases) {
        std::vector<uint8_t> huge = seven;
        // Writes the duration over the eight value bytes, high byte first: i = 0 takes the top
        // byte with a shift of 56, i = 7 the lowest with a shift of 0. Bytes 0 to 3, the tag and
        // length, stay.
        for (int i = 0; i < 8; ++i) huge[4 + i] = uint8_t(c.duration >> (56 - 8 * i));
        ASSERT_GT(PatchCopy(OwnClipPath("ntsc-7"), copy, seven, huge), 0u);
        OpenedClip clip(copy);
        EXPECT_EQ(clip.Validated(), c.opens) << c.duration;
        const boost::shared_ptr<SMDKParser> stepwise = SMDKParser::Create(copy.c_str());
        ASSERT_TRUE(stepwise);
        SMDKParser& parser = *stepwise;
        // AudioExtentFits is left out of the chain and checked below, because it is the one step
        // whose answer differs between the cases.
        ASSERT_TRUE(parser.Open() && parser.ReadHeaderMetadata() && parser.GetCameraModel() == 1 &&
                    parser.ReadIndexTables() && parser.ReadPartitions() && parser.ReadFirstEditUnitMetadata() &&
                    parser.HasUsableRates() && parser.MeasureAudioCadence(0, copy.c_str()))
            << c.duration;
        EXPECT_EQ(parser.GetDuration(), int64_t(c.duration));
        EXPECT_EQ(parser.AudioExtentFits(), c.opens) << c.duration;
        // 8008 samples every five frames at 30000/1001 and 48 kHz.
        const __int128 samples = __int128(8008) * (c.duration / 5) +
                                 (c.duration % 5 >= 1 ? 1602 : 0) + (c.duration % 5 >= 2 ? 1601 : 0) +
                                 (c.duration % 5 >= 3 ? 1602 : 0) + (c.duration % 5 >= 4 ? 1601 : 0);
        // The expected count is formed in 128 bits so that it cannot overflow itself; the parser
        // has to stop at INT64_MAX. For 7 frames the formula gives 8008 + 1602 + 1601 = 11211, the
        // total the cadence test expects.
        EXPECT_EQ(parser.GetAudioSampleCount(), samples > INT64_MAX ? INT64_MAX : int64_t(samples)) << c.duration;
    }
    std::remove(copy.c_str());
}

TEST(ClipDuration, OriginCountsOnlyWithoutSound) {
    // Every track's Origin made 3: a silent clip's duration is origin plus segment, a
    // clip with sound takes its first track's segment alone.
    std::vector<uint8_t> zero = {0x4B, 0x02, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0};
    // Laid out like the duration, with the tag 4B 02, the length 8 and a value with its high byte
    // first.
    std::vector<uint8_t> three = {0x4B, 0x02, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 3};
    struct Case {
        std::string clip;
        int64_t duration;
    };
    // The silent clip goes from 6 to 9, while the 7-frame clip with sound stays at 7 although its
    // origins were patched as well.
    const Case cases[] = {{FixturePath("silent"), 6 + 3}, {OwnClipPath("ntsc-7"), 7}};
    const std::string copy = OwnClipPath("origin-patched");
    for (const Case& c : cases) {
        // A pattern that was not found would leave the clip unchanged, and the row with sound
        // would then pass without testing anything.
        ASSERT_GT(PatchCopy(c.clip, copy, zero, three), 0u) << c.clip;
        OpenedClip clip(copy);
        ASSERT_TRUE(clip.Validated()) << c.clip;
        EXPECT_EQ(clip.Parser().GetDuration(), c.duration) << c.clip;
    }
    std::remove(copy.c_str());
}

// A set's key with the given kind byte (byte 14).
std::vector<uint8_t> SetKey(uint8_t kind) {
    return {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01, 0x0D, 0x01, 0x01, 0x01, 0x01, 0x01, kind, 0x00};
}

// Header metadata whose root is not a Preface (its Preface made an Identification) is a
// format error: the header step fails and the clip is refused.
TEST(ClipHeader, ARootThatIsNotAPrefaceIsAFormatError) {
    F65SMDKMetadataHandler handler;
    try {
        // Called directly, the handler throws. The second half of the test shows the same
        // condition through the parser, where it has to arrive as a false result and not as an
        // exception.
        handler.OnHeaderMetadata(std::make_shared<smdk::Identification>());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Media File Format Error");
    }
    const std::string copy = OwnClipPath("no-preface");
    ASSERT_EQ(PatchCopy(OwnClipPath("ntsc-7"), copy, SetKey(0x2F), SetKey(0x30)), 1u);
    {
        OpenedClip clip(copy);
        EXPECT_FALSE(clip.Validated());
        const boost::shared_ptr<SMDKParser> stepwise = SMDKParser::Create(copy.c_str());
        ASSERT_TRUE(stepwise);
        // Opening succeeds, since the header metadata is read only by the next step. The fault is
        // thereby pinned to that step.
        ASSERT_TRUE(stepwise->Open());
        EXPECT_FALSE(stepwise->ReadHeaderMetadata());
    }
    std::remove(copy.c_str());
}

// With no timeline track (every track made a static one), the track the picture
// descriptor links to is chosen, with origin 0; a link to no track chooses none.
TEST(ClipHeader, WithoutATimelineTrackTheLinkedTrackIsChosen) {
    const std::vector<uint8_t> zero = {0x4B, 0x02, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> three = {0x4B, 0x02, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 3};
    // The tag 30 06 and the length 4, then the linked track's number. Turning 1 into 99 makes the
    // link point at a track the clip does not have.
    const std::vector<uint8_t> link1 = {0x30, 0x06, 0x00, 0x04, 0, 0, 0, 1};
    const std::vector<uint8_t> link99 = {0x30, 0x06, 0x00, 0x04, 0, 0, 0, 99};
    const std::string origin = OwnClipPath("linked-origin"), copy = OwnClipPath("linked-static");
    const std::string unlinked = OwnClipPath("linked-none");
    // A silent clip: its duration is the chosen track's origin plus its segment (6 frames).
    ASSERT_GT(PatchCopy(FixturePath("silent"), origin, zero, three), 0u);
    // The files build on each other: origin has its Origins set to 3, copy is origin with its
    // timeline tracks made static, and unlinked is copy with the broken link. More than one key
    // must change, because a single timeline track left over would still be chosen.
    ASSERT_GT(PatchCopy(origin, copy, SetKey(0x3B), SetKey(0x3A)), 1u);
    ASSERT_EQ(PatchCopy(copy, unlinked, link1, link99), 1u);
    struct Case {
        std::string path;
        int64_t duration;
    };
    // With a timeline track the origin counts: 6 + 3 = 9. The linked static track gives 6,
    // although the bytes of the patched origin are still in the file. With no track chosen the
    // duration is 0.
    for (const Case& c : {Case{origin, 6 + 3}, Case{copy, 6}, Case{unlinked, 0}}) {
        const boost::shared_ptr<SMDKParser> parser = SMDKParser::Create(c.path.c_str());
        ASSERT_TRUE(parser);
        // Opening and reading the header are enough, as the duration is known from then on; the
        // clips are not validated here.
        ASSERT_TRUE(parser->Open() && parser->ReadHeaderMetadata()) << c.path;
        EXPECT_EQ(parser->GetDuration(), c.duration) << c.path;
    }
    for (const std::string& p : {origin, copy, unlinked}) std::remove(p.c_str());
}

TEST(ClipHeader, SoundDescriptorsOutOfRangeAreRefused) {
    OpenedClip clip(FixturePath("f55-2997df"));
    ASSERT_TRUE(clip.Validated());
    const F65SMDKMetadataHandler& md = *clip.Parser().GetMetadataHandler();
    const uint32_t n = md.GetSoundDescriptorCount();
    ASSERT_GT(n, 0u);
    std::shared_ptr<smdk::SoundDescriptor> d;
    EXPECT_TRUE(md.GetSoundDescriptor(n - 1, d));
    EXPECT_TRUE(d);
    // The first index past the end, the one after it and the largest 32-bit value, where an index
    // + 1 in a range check would wrap to 0.
    for (const uint32_t index : {n, n + 1, 0xFFFFFFFFu}) {
        std::shared_ptr<smdk::SoundDescriptor> none;
        EXPECT_FALSE(md.GetSoundDescriptor(index, none)) << index;
        // A refusal must also leave the caller's pointer null.
        EXPECT_FALSE(none) << index;
    }
    OpenedClip silent(FixturePath("silent"));
    ASSERT_TRUE(silent.Validated());
    std::shared_ptr<smdk::SoundDescriptor> none;
    // Without sound the count is 0, so even index 0 is out of range.
    EXPECT_FALSE(silent.Parser().GetMetadataHandler()->GetSoundDescriptor(0, none));
}

TEST(ClipFixtures, HeaderValuesMatchTheManifest) {
    for (const char* name : {"f65-2398", "f55-2997df", "f65-hfr", "fs700-2k", "silent", "two-bodies"}) {
        OpenedClip clip(FixturePath(name));
        ASSERT_TRUE(clip.Validated()) << name;
        const json m = Manifest(clip.Path());
        const F65SMDKMetadataHandler& h = *clip.Parser().GetMetadataHandler();
        EXPECT_EQ(h.GetEditRate().numerator, m["edit_rate"][0].get<uint32_t>()) << name;
        EXPECT_EQ(h.GetEditRate().denominator, m["edit_rate"][1].get<uint32_t>()) << name;
        EXPECT_EQ(clip.Parser().GetDuration(), m["frames"].get<int64_t>()) << name;
        EXPECT_EQ(clip.Parser().GetStartTimecodeText(), m["start_timecode"]["text"].get<std::string>()) << name;
        // Only the low byte of the recording mode is compared; the manifest makes no promise here
        // about higher bits.
        EXPECT_EQ(h.GetRecordingMode() & 0xFF, m["recording_mode"].get<uint32_t>() & 0xFF) << name;
        // Compared as a yes or no on both sides, so a clip of another size must answer false.
        EXPECT_EQ(clip.Parser().Is2048x1080(), m["display"]["width"] == 2048 && m["display"]["height"] == 1080) << name;
        EXPECT_EQ(h.GetDisplayWidth(), m["display"]["width"].get<uint32_t>()) << name;
        EXPECT_EQ(h.GetAspectRatio().numerator, m["display"]["aspect"][0].get<uint32_t>()) << name;
        EXPECT_EQ(h.GetSoundDescriptorCount(), m["audio"]["channels"].get<uint32_t>()) << name;
    }
    OpenedClip hfr(FixturePath("f65-hfr"));
    EXPECT_TRUE(hfr.Parser().GetMetadataHandler()->IsHighFrameRate());
    EXPECT_TRUE(hfr.Parser().GetMetadataHandler()->IsRawHQ());
    OpenedClip f65(FixturePath("f65-2398"));
    EXPECT_FALSE(f65.Parser().GetMetadataHandler()->IsHighFrameRate());
}

TEST(ClipFixtures, AcquisitionMetadataMatchesTheManifest) {
    for (const char* name : {"f65-2398", "f55-2997df", "f5", "fs700-2k", "anc-10bit", "anc-did"}) {
        OpenedClip clip(FixturePath(name));
        ASSERT_TRUE(clip.Validated()) << name;
        const json a = Manifest(clip.Path())["acquisition"];
        // The parser hands out an object that the caller owns and gives back with HostDelete, not
        // with delete.
        F65AcquisitionMetadata* copy = nullptr;
        ASSERT_TRUE(clip.Parser().CopyAcquisitionMetadata(copy));
        // A value may equal its default, so the presence flags are checked on their own before the
        // values.
        for (uint32_t flag = 0; flag < F65AcquisitionMetadata::kFlagCount; ++flag)
            EXPECT_EQ(copy->Present(flag), 1) << name << " flag " << flag;
        EXPECT_EQ(copy->GetISOSensitivity(), a["iso"].get<uint16_t>()) << name;
        EXPECT_EQ(copy->GetExposureIndex(), a["exposure_index"].get<uint16_t>()) << name;
        EXPECT_EQ(copy->GetWhiteBalance(), a["white_balance"].get<uint16_t>()) << name;
        EXPECT_EQ(copy->GetGammaForCDL(), a["gamma_for_cdl"].get<uint8_t>()) << name;
        EXPECT_EQ(copy->GetCameraAttributes(), a["camera_attributes"].get<std::string>()) << name;
        EXPECT_EQ(copy->GetAutoWhiteBalanceMode(), a["auto_white_balance_mode"].get<uint8_t>()) << name;
        EXPECT_EQ(copy->GetRawBlackCode(), a["raw_black"].get<uint16_t>()) << name;
        EXPECT_EQ(copy->GetRawWhiteCode(), a["raw_white"].get<uint16_t>()) << name;
        // The manifest holds the item as two 32-bit numbers, the lower half first: [1, 2] stands
        // for 0x0000000200000001.
        EXPECT_EQ(copy->GetVendorItemA(), a["vendor_a"][0].get<uint64_t>() | (a["vendor_a"][1].get<uint64_t>() << 32));
        EXPECT_EQ(copy->GetVendorItemB(), a["vendor_b"][0].get<uint64_t>() | (a["vendor_b"][1].get<uint64_t>() << 32));
        EXPECT_EQ(copy->GetVendorItemC(), a["vendor_c"].get<uint8_t>()) << name;
        EXPECT_EQ(copy->GetVendorItemD(), a["vendor_d"].get<uint16_t>()) << name;
        const auto cdl = copy->GetAscCdl();
        ASSERT_EQ(cdl.size(), 10u);
        // The comparison is exact, so the manifest has to list the values as they are after
        // rounding to 16-bit floats.
        for (int i = 0; i < 10; ++i) EXPECT_EQ(cdl[i].ToFloat(), a["asc_cdl_values"][i].get<float>()) << name << i;
        HostDelete(copy);
    }
    OpenedClip none(FixturePath("no-metadata"));
    ASSERT_TRUE(none.Validated());
    F65AcquisitionMetadata* copy = nullptr;
    // A clip without acquisition metadata still gives a copy. Its flags are 0 and the getters
    // return defaults, such as ISO 800, so callers need the flags to tell a recorded value from a
    // default.
    ASSERT_TRUE(none.Parser().CopyAcquisitionMetadata(copy));
    for (uint32_t flag = 0; flag < F65AcquisitionMetadata::kFlagCount; ++flag) EXPECT_EQ(copy->Present(flag), 0);
    EXPECT_EQ(copy->GetISOSensitivity(), 800);
    HostDelete(copy);
}

// Both reading paths: direct reads at the file system's sector size, and the buffered fallback.
class ClipReads : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { osreader::TestHooks::ForceBuffered(GetParam()); }
    // The hook is global to the process. Without this reset the tests that follow would go on
    // reading through the buffered path.
    void TearDown() override { osreader::TestHooks::ForceBuffered(false); }
};

struct Packet {
    uint64_t pos, size;
};

// Per stream, ffprobe's packets in order; stream kinds by index.
void Probe(const std::string& path, std::map<int, std::vector<Packet>>& packets, std::vector<std::string>& kinds) {
    // ffprobe lists the streams in index order, so the position in kinds is the stream index the
    // packets refer to.
    const json streams = json::parse(
        Output("ffprobe -v error -show_entries stream=index,codec_type -of json '" + path + "'"))["streams"];
    for (const json& s : streams) kinds.push_back(s["codec_type"].get<std::string>());
    // ffprobe writes pos and size as JSON strings, hence the stoull below, while stream_index is a
    // number.
    const json list = json::parse(Output("ffprobe -v error -show_packets -show_entries packet=stream_index,pos,size "
                                         "-of json '" + path + "'"))["packets"];
    for (const json& p : list)
        packets[p["stream_index"].get<int>()].push_back(
            {std::stoull(p["pos"].get<std::string>()), std::stoull(p["size"].get<std::string>())});
}

TEST_P(ClipReads, ElementOffsetsEqualFfprobePacketPositions) {
    for (const char* name : {"f65-2398", "f55-2997df", "two-bodies", "silent"}) {
        OpenedClip clip(FixturePath(name));
        ASSERT_TRUE(clip.Validated()) << name;
        std::map<int, std::vector<Packet>> packets;
        std::vector<std::string> kinds;
        Probe(clip.Path(), packets, kinds);
        const uint64_t frames = static_cast<uint64_t>(clip.Parser().GetDuration());
        int audio = 0;
        size_t checked = 0;
        F65FileReader reader;
        ASSERT_TRUE(reader.Open(clip.Path().c_str(), 0));
        for (size_t index = 0; index < kinds.size(); ++index) {
            // Elements are numbered 0 for data, 1 for the picture and 2 + k for sound channel k;
            // audio counts the sound streams met so far. A stream of another kind stays at -1 and
            // stops the test below.
            int32_t element = -1;
            if (kinds[index] == "video") element = 1;
            if (kinds[index] == "audio") element = 2 + audio++;
            if (kinds[index] == "data") element = 0;
            ASSERT_GE(element, 0) << name << " stream " << index;
            if (element == 0 && packets[static_cast<int>(index)].empty()) continue;  // no data packets listed
            // One packet per frame is required, or the lookup by frame number below would compare
            // the wrong packets or run past the end.
            ASSERT_EQ(packets[static_cast<int>(index)].size(), frames) << name << " stream " << index;
            for (uint64_t f = 0; f < frames; ++f) {
                const Packet& p = packets[static_cast<int>(index)][f];
                uint64_t offset = 0;
                uint32_t size = 0;
                ASSERT_TRUE(clip.Parser().GetElementOffset(f, element, offset));
                ASSERT_TRUE(clip.Parser().GetElementSize(f, element, size));
                // The offset is where the element's 16-byte key begins, not its data.
                EXPECT_EQ(offset, p.pos) << name << " frame " << f << " element " << element;
                F65EssenceBuffer buffer(16);
                ASSERT_TRUE(reader.Read(buffer, offset, size));
                // size covers the element as stored, whereas Size() after the read counts the data
                // behind key and length, which is what ffprobe reports.
                EXPECT_EQ(buffer.Size(), p.size) << name << " frame " << f << " element " << element;
                ++checked;
            }
        }
        // The picture and the sound elements must have been compared for the full clip; data
        // packets may add to the count. Without this, a stream that ffprobe left out would go
        // unnoticed.
        EXPECT_GE(checked, frames * (1 + clip.Parser().GetSoundElementCount())) << name;
        // The picture element through the registry, the way the frame path reads it.
        F65EssenceBuffer picture(16);
        // Uses the last frame, so the compared packet is the back of the list. Taking it from
        // packets[0] relies on stream 0 being the picture.
        ASSERT_TRUE(ReadFramePictureElement(frames - 1, picture, clip.Id(), &reader));
        EXPECT_EQ(picture.Size(), packets[0].back().size);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(picture.Data()), 4), "MOSA");
        reader.Close();
    }
}

// Channel k of frame f from one read of all the frame's sound elements.
std::vector<float> UnpackChannel(SMDKParser& parser, F65EssenceBuffer& sound, uint64_t frame, uint32_t k,
                                 uint32_t bytesPerSample) {
    // The buffer starts at the key of element 2, the first sound element, so channel k lies at the
    // difference of the two offsets; for channel 0 that is 0.
    uint64_t first = 0, here = 0;
    EXPECT_TRUE(parser.GetElementOffset(frame, 2, first));
    EXPECT_TRUE(parser.GetElementOffset(frame, static_cast<int32_t>(2 + k), here));
    const uint8_t* triplet = sound.RawData() + (here - first);
    EXPECT_EQ(triplet[0], 0x06);
    uint16_t consumed = 0;
    // Behind the 16-byte key comes a BER length whose own size varies and is returned in consumed.
    // With 4 length bytes the samples start at byte 20.
    const uint64_t length = DecodeBerLength(triplet + 16, consumed);
    // Checks that the channel ends inside what was read, header bytes included, before the samples
    // are converted.
    EXPECT_LE(here - first + 16 + consumed + length, sound.SizeWithKlvHeader());
    std::vector<float> samples(length / bytesPerSample);
    EXPECT_TRUE(ConvertPcmToFloat(static_cast<uint32_t>(samples.size()), triplet + 16 + consumed, bytesPerSample,
                                  samples.data()));
    return samples;
}

TEST_P(ClipReads, UnpackedAudioEqualsFfmpegsDecode) {
    for (const char* name : {"f65-2398", "f55-2997df"}) {
        OpenedClip clip(FixturePath(name));
        ASSERT_TRUE(clip.Validated()) << name;
        SMDKParser& parser = clip.Parser();
        std::shared_ptr<smdk::SoundDescriptor> descriptor;
        ASSERT_TRUE(parser.GetMetadataHandler()->GetSoundDescriptor(0, descriptor));
        // The first descriptor's width is used for the other channels as well: 24 bits gives 3
        // bytes per sample.
        const uint32_t bytesPerSample = descriptor->GetQuantizationBits() / 8;
        const uint32_t channels = parser.GetSoundElementCount();
        const uint64_t frames = static_cast<uint64_t>(parser.GetDuration());
        F65FileReader reader;
        ASSERT_TRUE(reader.Open(clip.Path().c_str(), 0));
        std::vector<std::vector<float>> ours(channels);
        for (uint64_t f = 0; f < frames; ++f) {
            F65EssenceBuffer sound(16);
            // One read brings in the sound of the whole frame, and the loop below cuts it into
            // channels without reading again.
            ASSERT_TRUE(ReadFrameSoundElements(f, sound, clip.Id(), &reader)) << name << " frame " << f;
            for (uint32_t k = 0; k < channels; ++k) {
                const std::vector<float> s = UnpackChannel(parser, sound, f, k, bytesPerSample);
                // The number of samples found in the file must follow the cadence the parser
                // worked out, frame by frame.
                EXPECT_EQ(s.size(), parser.GetSamplesPerFrame(f)) << name << " frame " << f;
                ours[k].insert(ours[k].end(), s.begin(), s.end());
            }
        }
        reader.Close();
        for (uint32_t k = 0; k < channels; ++k) {
            // Each channel is an audio stream of its own, picked by 0:a:k. ffmpeg widens the
            // samples to signed 32-bit little-endian, so four bytes make one sample whatever the
            // clip's width.
            const std::string raw = Output("ffmpeg -v error -i '" + clip.Path() + "' -map 0:a:" + std::to_string(k) +
                                           " -f s32le -");
            ASSERT_EQ(raw.size() / 4, ours[k].size()) << name << " channel " << k;
            EXPECT_EQ(static_cast<int64_t>(ours[k].size()), parser.GetAudioSampleCount()) << name;
            size_t mismatches = 0;
            for (size_t i = 0; i < ours[k].size(); ++i) {
                int32_t v;
                // Copied out because the text buffer promises no alignment for int32_t. The bytes
                // are taken in the machine's order, so this expects a little-endian one.
                std::memcpy(&v, raw.data() + 4 * i, 4);
                // Differences are counted and reported once per channel; an EXPECT per sample
                // could print thousands of lines. The floats must be equal exactly, as both sides
                // scale by the same rule.
                if (ours[k][i] != ConvertPcmSampleToFloat(v)) ++mismatches;
                if (i == 1) {
                    EXPECT_EQ(ours[k][i] > 0, v > 0) << "same sign";
                }
            }
            EXPECT_EQ(mismatches, 0u) << name << " channel " << k;
        }
    }
}

// The suite runs once per reading path, and the generated names show in the output which of the
// two failed.
INSTANTIATE_TEST_SUITE_P(Paths, ClipReads, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Buffered" : "Direct"; });

struct CadenceCase {
    const char* clip;
    bool own;
    uint32_t samplesPer5;
    std::vector<uint32_t> cadence;
    int64_t total;
};

TEST(ClipCadence, SamplesPerFrameAndTotals) {
    // The totals follow from the cadence: six frames of f55-2997df are 8008 + 1602 = 9610, and six
    // of f65-2398 are 10010 + 2002 = 12012. ntsc-3 has only three frames, so its last two entries
    // are 0 and its total is 1602 + 1601 + 1602 = 4805.
    const CadenceCase cases[] = {
        {"f55-2997df", false, 8008, {1602, 1601, 1602, 1601, 1602}, 9610},
        {"f65-2398", false, 10010, {2002, 2002, 2002, 2002, 2002}, 12012},
        {"ntsc-7", true, 8008, {1602, 1601, 1602, 1601, 1602}, 11211},
        {"ntsc-3", true, 8008, {1602, 1601, 1602, 0, 0}, 4805},
        {"silent", false, 0, {0, 0, 0, 0, 0}, 0},
    };
    for (const CadenceCase& c : cases) {
        OpenedClip clip(c.own ? OwnClipPath(c.clip) : FixturePath(c.clip));
        ASSERT_TRUE(clip.Validated()) << c.clip;
        EXPECT_EQ(clip.Parser().GetSamplesPer5(), c.samplesPer5) << c.clip;
        for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(clip.Parser().GetSamplesPerFrame(i), c.cadence[i]) << c.clip << i;
        // A count of 0 marks the silent clip, whose total is not compared.
        if (c.samplesPer5 != 0) {
            EXPECT_EQ(clip.Parser().GetAudioSampleCount(), c.total) << c.clip;
        }
    }
}

TEST(ClipCadence, SampleToFrame) {
    OpenedClip clip(OwnClipPath("ntsc-7"));
    ASSERT_TRUE(clip.Validated());
    struct Case {
        uint64_t sample, frame, offset;
    };
    // The samples sit on both sides of frame borders: 1601 is the last of frame 0 and 1602 the
    // first of frame 1, and 8008 begins the second group of five. Frame 6 starts at 8008 + 1602 =
    // 9610, so the clip's last sample, 11210, has offset 1600.
    const Case cases[] = {{0, 0, 0},       {1601, 0, 1601}, {1602, 1, 0},    {3202, 1, 1600}, {3203, 2, 0},
                          {8007, 4, 1601}, {8008, 5, 0},    {9610, 6, 0},    {11210, 6, 1600}};
    for (const Case& c : cases) {
        // Start values that match no row, so a result the function failed to write would be
        // noticed.
        uint64_t frame = 99, offset = 99;
        clip.Parser().SampleToFrame(c.sample, frame, offset);
        EXPECT_EQ(frame, c.frame) << c.sample;
        EXPECT_EQ(offset, c.offset) << c.sample;
    }
}

TEST(ClipReadsRefused, SilentClipHasNoSoundElements) {
    OpenedClip clip(FixturePath("silent"));
    ASSERT_TRUE(clip.Validated());
    F65FileReader reader;
    ASSERT_TRUE(reader.Open(clip.Path().c_str(), 0));
    F65EssenceBuffer buffer(16);
    // The sound read is refused while the picture of the same frame can be read with the same
    // reader and buffer, so a refusal does not spoil either of them.
    EXPECT_FALSE(ReadFrameSoundElements(0, buffer, clip.Id(), &reader));
    EXPECT_TRUE(ReadFramePictureElement(0, buffer, clip.Id(), &reader));
    // Test ids count up from 9000, so this one has not been registered.
    EXPECT_FALSE(ReadFramePictureElement(0, buffer, 77777, &reader)) << "unregistered clip";
    reader.Close();
}

TEST(ClipReadsRefused, ElementNear4GiBIsRefusedWithoutWriting) {
    OpenedClip clip(FixturePath("huge-element"));
    ASSERT_TRUE(clip.Validated());
    uint32_t size = 0;
    ASSERT_TRUE(clip.Parser().GetElementSize(0, 1, size));
    EXPECT_GT(size, 0xFF000000u) << "the crafted index gives a size near 4 GiB";
    // Direct reads work in whole sectors, and rounding up a size this close to 2^32 can wrap:
    // 0xFFFFFF00 rounded up to 512 is 2^32, which is 0 in 32 bits. A wrapped size would give a
    // small buffer for a huge read, so the refusal is tried at several sector sizes.
    for (uint32_t sector : {1u, 512u, 4096u}) {
        osreader::TestHooks::ForceSectorSize(sector);
        F65FileReader reader;
        ASSERT_TRUE(reader.Open(clip.Path().c_str(), 0));
        F65EssenceBuffer buffer(16);
        for (uint64_t frame : {0u, 1u, 5u}) EXPECT_FALSE(ReadFramePictureElement(frame, buffer, clip.Id(), &reader));
        reader.Close();
    }
    // Ends the forced sector size, which would otherwise stay in force for later tests in the
    // process.
    osreader::TestHooks::ForceSectorSize(0);
}

}  // namespace
