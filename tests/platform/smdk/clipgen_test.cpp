// The reader against the clip writer's fixtures: every callback is checked
// against the fixture's manifest.

#include <gtest/gtest.h>

#include <boost/iostreams/stream.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "recorder.h"
#include "smdk/inspect.h"

using namespace smdk;
using mxftest::Recorder;
using nlohmann::json;

namespace {

// Gives two lower-case digits per byte, high half first, so 0x2B becomes "2b". The manifest's keys
// are compared as text and must have the same form.
std::string Hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}
std::string Hex(const UL& k) { return Hex(k.data(), k.size()); }

// Without the variable the path is empty and fixture names resolve against the working directory.
// Files that are not found there make the tests skip, not fail.
std::filesystem::path FixtureDir() {
  const char* dir = std::getenv("SMDK_FIXTURES");
  return dir ? dir : "";
}

// Ties one clip to its manifest, reader and recorder. The handlers write into rec, which the tests
// read after each call, so a Fixture has to stay in place once Open has run.
struct Fixture {
  explicit Fixture(const std::string& name) {
    path = FixtureDir() / (name + ".mxf");
    // The manifest's name is the clip's full name plus ".json", as in f5.mxf.json. If it cannot be
    // opened, manifest stays null and Present() is false; malformed JSON throws here.
    std::ifstream m(path.string() + ".json");
    if (m) manifest = json::parse(m);
  }
  bool Present() const { return std::filesystem::exists(path) && !manifest.is_null(); }

  // Opens the clip as the module does: a Boost stream over the file source.
  void Open() {
    // The last argument is the stream's buffer size, 0x100000 = 1048576 bytes.
    stream = std::make_unique<boost::iostreams::stream<xdcam::fam_source>>(
        xdcam::fam_source(path.string(), 32, 178), 0x100000);
    reader = createSMDKRandomReader(*stream, SMDKValidationStrict);
    // The handlers are registered before any Read call, because those calls deliver their results
    // through them.
    reader->RegisterMetadataHandler(std::make_shared<mxftest::RecMetadata>(rec));
    reader->RegisterStructureHandler(std::make_shared<mxftest::RecStructure>(rec));
    reader->RegisterIndexHandler(std::make_shared<mxftest::RecIndex>(rec));
    reader->RegisterEssenceHandler(std::make_shared<mxftest::RecEssence>(rec));
  }

  std::filesystem::path path;
  json manifest;
  Recorder rec;
  // Members are destroyed in reverse order, so the reader goes first, then the stream it was
  // created on, then the recorder. Keep these declarations in this order.
  std::unique_ptr<boost::iostreams::stream<xdcam::fam_source>> stream;
  std::shared_ptr<SMDKRandomReader> reader;
};

// This is a macro because GTEST_SKIP returns from the function it stands in, and that must be the
// test body itself. It also declares the Fixture under the name passed as f.
#define OPEN_FIXTURE(f, name)                                                          \
  Fixture f(name);                                                                     \
  if (!f.Present()) GTEST_SKIP() << "fixture " << name << " not generated (clipgen)"; \
  f.Open()

// These nine names also open the kWellFormed list. The Header and Acquisition suites use this
// shorter list, while Structure runs over the longer one.
const char* const kGood[] = {"f65-2398", "f55-2997df", "f5", "f65-udam1", "fs700-2k",
                             "f65-hfr", "silent", "no-metadata", "two-bodies"};
// Broken for the module, yet well-formed MXF for the library.
const char* const kWellFormed[] = {"f65-2398", "f55-2997df", "f5", "f65-udam1", "fs700-2k", "f65-hfr",
                                   "silent", "no-metadata", "two-bodies", "non-raw", "two-index",
                                   "vbr-index", "anc-seq", "anc-dc", "anc-coding", "anc-extra",
                                   "anc-elemsize0", "anc-short", "dark-black-3", "dark-black-1",
                                   "anc-10bit", "anc-did", "stream-garbage", "bits20", "bits4",
                                   "zero-edit-rate", "zero-audio-rate", "huge-element"};

class Structure : public ::testing::TestWithParam<const char*> {};

TEST_P(Structure, PartitionsIndexAndElementsMatchTheManifest) {
  OPEN_FIXTURE(f, GetParam());
  f.reader->ReadHeaderMetadata(0);
  f.reader->ReadIndexTables(0, 1);
  f.reader->ReadPartitions();
  const json& m = f.manifest;

  // The three reads above must together produce a single run-in callback, and the next check wants
  // one pack per partition. A read that reported packs as a side effect would break that count.
  EXPECT_EQ(f.rec.runIns, std::vector<uint64_t>({0}));
  const json& parts = m["partitions"];
  ASSERT_EQ(f.rec.packs.size(), parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE("partition " + std::to_string(i));
    const auto& got = f.rec.packs[i];
    const json& p = parts[i];
    EXPECT_EQ(Hex(got.key), p["key"]);
    EXPECT_EQ(got.length, p["pack_length"]);
    // ThisPartition is held against both the place where the partition really starts and the value
    // written in the pack, so in these fixtures the two must agree.
    EXPECT_EQ(got.pack.ThisPartition, p["offset"]);
    EXPECT_EQ(got.pack.ThisPartition, p["this_partition"]);
    EXPECT_EQ(got.pack.PreviousPartition, p["previous_partition"]);
    EXPECT_EQ(got.pack.FooterPartition, p["footer_partition"]);
    EXPECT_EQ(got.pack.HeaderByteCount, p["header_byte_count"]);
    EXPECT_EQ(got.pack.IndexByteCount, p["index_byte_count"]);
    EXPECT_EQ(got.pack.IndexSID, p["index_sid"]);
    EXPECT_EQ(got.pack.BodyOffset, p["body_offset"]);
    EXPECT_EQ(got.pack.BodySID, p["body_sid"]);
    EXPECT_EQ(got.pack.KAGSize, p["kag_size"]);
    EXPECT_EQ(got.pack.MajorVersion, p["major_version"]);
    EXPECT_EQ(got.pack.MinorVersion, p["minor_version"]);
    EXPECT_EQ(Hex(got.pack.OperationalPattern), p["operational_pattern"]);
    std::vector<std::string> ecs;
    for (const UL& k : got.pack.EssenceContainers) ecs.push_back(Hex(k));
    EXPECT_EQ(ecs, p["essence_containers"].get<std::vector<std::string>>());
  }

  const json& idx = m["index"];
  ASSERT_EQ(f.rec.segments.size(), idx["copies"].get<size_t>());
  // The manifest describes one segment and says how many copies the file has, so every copy is
  // checked against the same values.
  for (const IndexTableSegment& s : f.rec.segments) {
    EXPECT_EQ(Hex(s.InstanceUID), idx["instance_uid"]);
    EXPECT_EQ(s.IndexEditRate.numerator, idx["edit_rate"][0]);
    EXPECT_EQ(s.IndexEditRate.denominator, idx["edit_rate"][1]);
    EXPECT_EQ(s.IndexStartPosition, idx["start_position"]);
    EXPECT_EQ(s.IndexDuration, idx["duration"]);
    EXPECT_EQ(s.EditUnitByteCount, idx["edit_unit_byte_count"]);
    EXPECT_EQ(s.IndexSID, idx["index_sid"]);
    EXPECT_EQ(s.BodySID, idx["body_sid"]);
    EXPECT_EQ(s.SliceCount, idx["slice_count"]);
    EXPECT_EQ(s.PosTableCount, idx["pos_table_count"]);
    EXPECT_EQ(s.IndexEntries.size(), idx["entries"]);
    // A hard stop, since the loop below indexes both lists with the same i.
    ASSERT_EQ(s.DeltaEntries.size(), idx["deltas"].size());
    for (size_t i = 0; i < s.DeltaEntries.size(); ++i) {
      EXPECT_EQ(s.DeltaEntries[i].ElementDelta, idx["deltas"][i]["element_delta"]);
      EXPECT_EQ(s.DeltaEntries[i].Slice, idx["deltas"][i]["slice"]);
      EXPECT_EQ(s.DeltaEntries[i].PosTableIndex, idx["deltas"][i]["pos_table_index"]);
    }
  }

  const json& frames = m["elements"];
  for (size_t fr = 0; fr < frames.size(); ++fr) {
    SCOPED_TRACE("frame " + std::to_string(fr));
    // Finds the elements of each frame by listing them, without the essence handler. The key, its
    // file offset and the value length must all fit, so a wrong index offset shows up here.
    auto els = inspect::ListEditUnitElements(*f.reader, int64_t(fr), 0);
    ASSERT_EQ(els.size(), frames[fr].size());
    for (size_t i = 0; i < els.size(); ++i) {
      EXPECT_EQ(Hex(els[i].key), frames[fr][i]["key"]);
      EXPECT_EQ(els[i].keyOffset, frames[fr][i]["key_offset"]);
      EXPECT_EQ(els[i].valueLength, frames[fr][i]["value_length"]);
    }
  }
  // Edit unit 0 through the essence handler: values as well as keys.
  f.reader->ReadEditUnit(0, 0);
  ASSERT_EQ(f.rec.elements.size(), frames[0].size());
  for (size_t i = 0; i < f.rec.elements.size(); ++i)
    EXPECT_EQ(f.rec.elements[i].value.size(), frames[0][i]["value_length"]);

  // The delivered values are the elements themselves: the mosaic payload's
  // header and the first samples of every channel.
  for (size_t i = 0; i < f.rec.elements.size(); ++i) {
    const Bytes& v = f.rec.elements[i].value;
    const json& e = frames[0][i];
    SCOPED_TRACE("element " + std::to_string(i) + " " + e["kind"].get<std::string>());
    // Reads n bytes as a little-endian number by going from the last byte to the first: 80 07 00
    // 00 gives 0x780 = 1920. at() throws if the value is too short.
    auto le = [&](size_t at, int n) {
      uint64_t x = 0;
      for (int k = n - 1; k >= 0; --k) x = (x << 8) | v.at(at + size_t(k));
      return x;
    };
    if (e["kind"] == "picture") {
      ASSERT_GE(v.size(), 32u);
      EXPECT_EQ(std::string(v.begin(), v.begin() + 4), "MOSA");
      EXPECT_EQ(le(8, 4), m["picture"]["width"]);
      EXPECT_EQ(le(12, 4), m["picture"]["height"]);
      EXPECT_EQ(le(20, 4), 0u);  // frame number
    } else if (e["kind"] == "sound") {
      const uint64_t c = e["channel"], bits = m["audio"]["bits"], b = m["audio"]["bytes_per_sample"];
      // The value must be a whole number of samples, or the division below would quietly drop the
      // rest.
      ASSERT_EQ(v.size() % b, 0u);
      for (uint64_t t = 0; t < v.size() / b; ++t) {
        // Rebuilds the sample from its time t and channel c. Adding half the range flips the top
        // bit: with 24 bits, channel 0 and t = 1 this is 131 + 0x800000 = 0x800083.
        const uint64_t want = ((t * (c + 1) * 131 + c * 4099) + (1ull << (bits - 1))) & ((1ull << bits) - 1);
        // The mask drops bits above the sample's depth, such as the top 4 when 20 bits sit in 3
        // bytes. ASSERT stops at the first wrong sample, which avoids one failure for each that
        // follows.
        ASSERT_EQ(le(size_t(t * b), int(b)) & ((1ull << bits) - 1), want) << "sample " << t;
      }
    }
  }
}

// The dash is not allowed in a gtest name, so f65-2398 becomes f65_2398. Two fixtures whose names
// differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Fixtures, Structure, ::testing::ValuesIn(kWellFormed), [](const auto& info) {
  std::string n = info.param;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

// Returns null both for a null pointer and for an object of another class, which is why callers
// assert the result before using it.
template <class T>
std::shared_ptr<T> As(const std::shared_ptr<MetadataRoot>& p) {
  return std::dynamic_pointer_cast<T>(p);
}

class Header : public ::testing::TestWithParam<const char*> {};

TEST_P(Header, GraphAndMasterMetadataMatchTheManifest) {
  OPEN_FIXTURE(f, GetParam());
  f.reader->ReadHeaderMetadata(0);
  const json& m = f.manifest;
  auto preface = As<Preface>(f.rec.roots.at(0));
  ASSERT_TRUE(preface);
  std::shared_ptr<SourcePackage> source;
  std::shared_ptr<MaterialPackage> material;
  // Keeps the first package of each kind, whatever their order in the storage.
  for (const auto& p : preface->GetContentStorage()->GetPackages()) {
    if (!source) source = As<SourcePackage>(p);
    if (!material) material = As<MaterialPackage>(p);
  }
  ASSERT_TRUE(source && material);
  const int channels = m["audio"]["channels"];
  // Tracks are one per audio channel plus three, and descriptors are one per channel plus two.
  // With 4 channels that is 7 tracks and 6 descriptors.
  EXPECT_EQ(source->GetTracks().size(), size_t(channels + 3));
  EXPECT_EQ(material->GetTracks().size(), size_t(channels + 3));

  auto multiple = As<MultipleDescriptor>(source->GetDescriptor());
  ASSERT_TRUE(multiple);
  auto subs = multiple->GetSubDescriptors();
  ASSERT_EQ(subs.size(), size_t(channels + 2));
  auto picture = As<PictureDescriptor>(subs[0]);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->GetSampleRate().numerator, m["edit_rate"][0]);
  EXPECT_EQ(picture->GetSampleRate().denominator, m["edit_rate"][1]);
  EXPECT_EQ(picture->GetDisplayWidth(), m["display"]["width"]);
  EXPECT_EQ(picture->GetDisplayHeight(), m["display"]["height"]);
  EXPECT_EQ(picture->GetAspectRatio().numerator, m["display"]["aspect"][0]);
  EXPECT_EQ(picture->GetAspectRatio().denominator, m["display"]["aspect"][1]);
  EXPECT_EQ(Hex(picture->GetPictureEssenceCoding()), m["coding_label"]);
  EXPECT_EQ(picture->GetContainerDuration(), m["frames"]);
  EXPECT_EQ(picture->GetLinkedTrackID(), 1u);
  for (int c = 0; c < channels; ++c) {
    // Position matters: the picture descriptor is at 0, the channels follow from 1, and the data
    // descriptor comes last.
    auto aes = As<AES3AudioDescriptor>(subs[1 + c]);
    ASSERT_TRUE(aes) << c;
    EXPECT_EQ(aes->GetQuantizationBits(), m["audio"]["bits"]);
    EXPECT_EQ(aes->GetAudioSamplingRate().numerator, m["audio"]["rate"]);
    EXPECT_EQ(aes->GetChannelCount(), 1u);
  }
  EXPECT_TRUE(As<DataDescriptor>(subs.back()));

  auto tracks = source->GetTracks();
  auto pictureTrack = As<TimelineTrack>(tracks[0]);
  ASSERT_TRUE(pictureTrack);
  EXPECT_EQ(pictureTrack->GetSegment()->GetDuration(), m["frames"]);
  EXPECT_EQ(pictureTrack->GetEditRate().numerator, m["edit_rate"][0]);
  // A track number equals the last four bytes of its element's key. Character 24 of the hex text
  // is where byte 12 starts, and the picture is the second element of the frame.
  EXPECT_EQ(pictureTrack->GetTrackNumber(),
            std::stoul(m["elements"][0][1]["key"].get<std::string>().substr(24), nullptr, 16));

  auto master = createSMDKMasterMetadata(preface);
  EXPECT_EQ(master->GetStartTimecode(), m["start_timecode"]["frames"]);
  EXPECT_EQ(master->GetDropFrame(), m["start_timecode"]["drop"]);
  EXPECT_EQ(master->GetRecordingMode(), m["recording_mode"]);
  const Timestamp t = master->GetCreationTimestamp();
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute, t.second);
  EXPECT_EQ(text, m["creation_time"].get<std::string>());

  // The timecode text the module builds from these values.
  const double rate = double(picture->GetSampleRate().numerator) / picture->GetSampleRate().denominator;
  // Rounds to the nearest whole rate: 24000/1001 is about 23.976 and gives 24, 30000/1001 is about
  // 29.97 and gives 30.
  const auto fps = uint8_t(rate + 0.5);
  // The drop flag counts only at multiples of 30, such as 30 and 60. At 24 the text keeps the
  // colon even if the flag is set.
  const bool drop = fps % 30 == 0 && master->GetDropFrame();
  TimecodeCalculator* calc = createTimecodeCalculator(fps, drop, false);
  uint8_t h, mi, s, fr, mark;
  calc->SplitTimecode(calc->FramesToTimecode(uint32_t(master->GetStartTimecode())), h, mi, s, fr, mark);
  // The calculator is given back through Release, not delete. The parts of the timecode are
  // already in local variables by then.
  calc->Release();
  std::snprintf(text, sizeof text, "%02u:%02u:%02u%c%02u", h, mi, s, drop ? ';' : ':', fr);
  EXPECT_EQ(text, m["start_timecode"]["text"].get<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Header, ::testing::ValuesIn(kGood), [](const auto& info) {
  std::string n = info.param;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

// SMPTE 436M unpacking of the acquisition element: the payloads of DID 43
// SDID 05 packets joined, as the module does it.
Bytes JoinAncPayloads(const Bytes& v) {
  Bytes out;
  size_t p = 0;
  // Reads n bytes as a big-endian number and moves p past them, so the order of the calls below is
  // the field order. Reading past the end throws.
  auto be = [&](int n) {
    uint64_t x = 0;
    for (int i = 0; i < n; ++i) x = (x << 8) | v.at(p++);
    return x;
  };
  const uint64_t packets = be(2);
  for (uint64_t i = 0; i < packets; ++i) {
    // This and the next call are made only to step over two fields whose values are not used.
    be(2);
    be(1);
    const uint64_t coding = be(1);
    const uint64_t count = be(2);
    const uint64_t n = be(4), size = be(4);
    const size_t start = p;
    // The cursor moves to the next packet before any test can skip this one. The step is the whole
    // stored array, n * size bytes, which may be longer than the count of samples.
    p += n * size;
    if (coding != 4 || count < 4 || v.at(start) != 0x43 || v.at(start + 1) != 0x05) continue;
    const uint8_t dc = v.at(start + 2);
    // The data starts at start + 3, and its first byte is left out. With dc = 5 the four bytes
    // from start + 4 to start + 7 are copied.
    out.insert(out.end(), v.begin() + long(start + 4), v.begin() + long(start + 4 + dc - 1));
  }
  return out;
}

// Needs an opened fixture. acceptAll is set before the read so that the recorder has it in force
// when the elements arrive, and a clip without an element of type 0x17 raises an exception.
std::vector<std::shared_ptr<AcquisitionMetadataObject>> ParseFixtureMetadata(Fixture& f) {
  f.rec.acceptAll = true;
  f.reader->ReadEditUnit(0, 0);
  const Recorder::Element* anc = nullptr;
  for (const auto& e : f.rec.elements)
    if (e.key[12] == 0x17) anc = &e;
  if (!anc) throw std::runtime_error("no acquisition element");
  auto parser = createMXFAcquisitionMetadataModelParser();
  // The bytes under 7 are not a valid set. They show that the parser leaves other streams alone,
  // since reading them would fail the parse.
  return parser->Parse({{136, JoinAncPayloads(anc->value)}, {7, Bytes{1, 2, 3}}});
}

class Acquisition : public ::testing::TestWithParam<const char*> {};

TEST_P(Acquisition, DecodedObjectsMatchTheManifest) {
  OPEN_FIXTURE(f, GetParam());
  const json& a = f.manifest["acquisition"];
  auto objects = ParseFixtureMetadata(f);
  // A clip without acquisition data must still carry the element, or the helper above throws; it
  // is the list of objects that has to be empty.
  if (!a["present"].get<bool>()) {
    EXPECT_TRUE(objects.empty());
    return;
  }
  std::shared_ptr<CameraUnitMetadata> cam;
  std::shared_ptr<UserDefinedAcquisitionMetadata> udam;
  for (const auto& o : objects) {
    if (auto c = std::dynamic_pointer_cast<CameraUnitMetadata>(o)) cam = c;
    if (auto u = std::dynamic_pointer_cast<UserDefinedAcquisitionMetadata>(o)) udam = u;
  }
  ASSERT_TRUE(cam);
  EXPECT_EQ(cam->GetISOSensitivity(), a["iso"]);
  EXPECT_EQ(cam->GetExposureIndexOfPhotoMeter(), a["exposure_index"]);
  EXPECT_EQ(cam->GetWhiteBalance(), a["white_balance"]);
  EXPECT_EQ(cam->GetGammaForCDL(), a["gamma_for_cdl"]);
  EXPECT_EQ(cam->GetAutoWhiteBalanceMode(), a["auto_white_balance_mode"]);
  EXPECT_EQ(cam->GetCameraAttributes(), a["camera_attributes"]);
  ASSERT_TRUE(cam->HasASC_CDL());
  const auto cdl = cam->GetASC_CDL();
  ASSERT_EQ(cdl.size(), a["asc_cdl"].size());
  for (size_t i = 0; i < cdl.size(); ++i) {
    const unsigned bits = a["asc_cdl"][i];
    EXPECT_EQ(cdl[i].sign, bits >> 15) << i;
    EXPECT_EQ(cdl[i].exponent, (bits >> 10) & 31) << i;
    EXPECT_EQ(cdl[i].fraction, bits & 1023) << i;
  }
  // Clips with no user set end here, after the camera values have been checked.
  if (a["udam_set"].is_null()) return;
  ASSERT_TRUE(udam);
  EXPECT_EQ(Hex(udam->GetSetIdentifier()), a["udam_identifier"]);
  // Folds the property's bytes into one number, first byte highest. EXPECT is used because ASSERT
  // cannot return from a lambda that yields a value.
  auto dark = [&](uint8_t nn) {
    UL k = {0x9C, 0xEF, 0x38, 0xE7, 0xD8, 0x04, 0x25, 0xC1, 0xC3, 0xD1, 0xE1, nn, 0x9C, 0xAD, 0x11, 0xE0};
    EXPECT_TRUE(udam->HasDarkProperty(k)) << int(nn);
    uint64_t v = 0;
    for (uint8_t b : udam->GetDarkProperty(k)) v = (v << 8) | b;
    return v;
  };
  // The manifest holds an 8-byte property as two 32-bit halves, high half first: 1 and 2 make
  // 0x0000000100000002.
  EXPECT_EQ(dark(1), (uint64_t(a["vendor_a"][0]) << 32) | uint64_t(a["vendor_a"][1]));
  EXPECT_EQ(dark(2), (uint64_t(a["vendor_b"][0]) << 32) | uint64_t(a["vendor_b"][1]));
  EXPECT_EQ(dark(4), a["vendor_c"]);
  EXPECT_EQ(dark(5), a["raw_black"]);
  EXPECT_EQ(dark(6), a["vendor_d"]);
  EXPECT_EQ(dark(7), a["raw_white"]);
  // A key differing only in byte 7 is another dark key.
  EXPECT_FALSE(udam->HasDarkProperty({0x9C, 0xEF, 0x38, 0xE7, 0xD8, 0x04, 0x25, 0xC2, 0xC3, 0xD1, 0xE1, 5, 0x9C,
                                      0xAD, 0x11, 0xE0}));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Acquisition, ::testing::ValuesIn(kGood), [](const auto& info) {
  std::string n = info.param;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

TEST(BrokenFixtures, TruncatedFileFailsTheWalk) {
  OPEN_FIXTURE(f, "truncated");
  f.reader->ReadHeaderMetadata(0);  // the header is intact
  EXPECT_THROW(f.reader->ReadIndexTables(0, 1), Error);
  // The failed read must not have delivered part of its results before it threw.
  EXPECT_TRUE(f.rec.segments.empty());
  EXPECT_THROW(f.reader->ReadPartitions(), Error);
  EXPECT_TRUE(f.rec.packs.empty());
}

TEST(BrokenFixtures, GarbageInTheAcquisitionStreamIsRefused) {
  OPEN_FIXTURE(f, "stream-garbage");
  EXPECT_THROW(ParseFixtureMetadata(f), Error);
}

TEST(BrokenFixtures, DarkPropertiesComeBackWithTheirOwnLength) {
  for (const auto& [name, length] : {std::pair{"dark-black-3", 3u}, std::pair{"dark-black-1", 1u}}) {
    // A missing fixture skips the whole test here, not just this round of the loop.
    OPEN_FIXTURE(f, name);
    std::shared_ptr<UserDefinedAcquisitionMetadata> udam;
    for (const auto& o : ParseFixtureMetadata(f))
      if (auto u = std::dynamic_pointer_cast<UserDefinedAcquisitionMetadata>(o)) udam = u;
    ASSERT_TRUE(udam) << name;
    // The size must come back as stored, 3 or 1, with no padding or cutting to the 2 bytes used
    // for this key elsewhere.
    EXPECT_EQ(udam->GetDarkProperty({0x9C, 0xEF, 0x38, 0xE7, 0xD8, 0x04, 0x25, 0xC1, 0xC3, 0xD1, 0xE1, 5, 0x9C,
                                     0xAD, 0x11, 0xE0}).size(),
              length)
        << name;
  }
}

}  // namespace
