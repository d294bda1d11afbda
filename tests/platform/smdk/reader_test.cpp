// The reader over small hand-built clips: every callback and the object graph.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/iostreams/stream.hpp>
#include <filesystem>
#include <fstream>

#include "mxf_builder.h"
#include "recorder.h"
#include "smdk/inspect.h"

using namespace mxftest;
using namespace smdk;

namespace {

Bytes Rat25() { return Cat({U32(25), U32(1)}); }

template <class T>
std::shared_ptr<T> As(const std::shared_ptr<MetadataRoot>& p) {
  // Gives null both for a set of another type and for a null argument, so results are asserted
  // before use.
  return std::dynamic_pointer_cast<T>(p);
}

TEST(Reader, HeaderGraphValues) {
  // The expected values below are those written by DefaultClip; a change there has to be repeated
  // here.
  MemoryClip clip(Assemble(DefaultClip()));
  clip.reader->ReadHeaderMetadata(0);
  ASSERT_EQ(clip.rec.roots.size(), 1u);
  auto preface = As<Preface>(clip.rec.roots[0]);
  ASSERT_TRUE(preface);
  EXPECT_EQ(preface->GetInstanceUID(), Uid(1));
  EXPECT_EQ(preface->GetVersion(), 259);
  auto packages = preface->GetContentStorage()->GetPackages();
  ASSERT_EQ(packages.size(), 2u);
  auto material = As<MaterialPackage>(packages[0]);
  auto source = As<SourcePackage>(packages[1]);
  ASSERT_TRUE(material && source);
  // Both package kinds share a base, so this makes sure that a material package does not also pass
  // for a source package.
  EXPECT_FALSE(As<SourcePackage>(packages[0]));
  EXPECT_EQ(source->GetPackageUID(), Umid(2));
  Timestamp c = source->GetPackageCreationDate();
  EXPECT_EQ(std::vector<int>({c.year, c.month, c.day, c.hour, c.minute, c.second, c.fraction}),
            std::vector<int>({2026, 1, 2, 3, 4, 5, 125}));

  auto mtracks = material->GetTracks();
  ASSERT_EQ(mtracks.size(), 2u);
  auto tcSeq = As<Sequence>(mtracks[0]->GetSegment());
  ASSERT_TRUE(tcSeq);
  auto tc = std::dynamic_pointer_cast<TimecodeComponent>(tcSeq->GetComponents().at(0));
  ASSERT_TRUE(tc);
  EXPECT_EQ(tc->GetStartTimecode(), 90000);
  EXPECT_EQ(tc->GetRoundedTimecodeBase(), 25);
  EXPECT_FALSE(tc->GetDropFrame());
  // A sequence without Duration lasts as long as its components.
  EXPECT_EQ(mtracks[1]->GetSegment()->GetDuration(), 3);

  auto stracks = source->GetTracks();
  ASSERT_EQ(stracks.size(), 2u);
  auto pic = As<TimelineTrack>(stracks[0]);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->GetTrackID(), 1u);
  EXPECT_EQ(pic->GetTrackNumber(), 0x15010201u);
  EXPECT_EQ(pic->GetEditRate().numerator, 25u);
  EXPECT_EQ(pic->GetEditRate().denominator, 1u);
  EXPECT_EQ(pic->GetOrigin(), 2);
  EXPECT_EQ(As<Component>(pic->GetSegment())->GetDataDefinition(), kPictureDef);
  EXPECT_EQ(As<TimelineTrack>(stracks[1])->GetOrigin(), 0);  // absent

  auto multiple = As<MultipleDescriptor>(source->GetDescriptor());
  ASSERT_TRUE(multiple);
  auto subs = multiple->GetSubDescriptors();
  ASSERT_EQ(subs.size(), 2u);
  auto cdci = As<PictureDescriptor>(subs[0]);
  ASSERT_TRUE(cdci);
  EXPECT_TRUE(As<CDCIPictureDescriptor>(subs[0]));
  // This getter and those that follow belong to the general picture descriptor, though the set in
  // the file is the CDCI kind.
  EXPECT_EQ(cdci->GetPictureEssenceCoding(), kCdlLabel);
  EXPECT_EQ(cdci->GetAspectRatio().numerator, 256u);
  EXPECT_EQ(cdci->GetAspectRatio().denominator, 135u);
  EXPECT_TRUE(cdci->HasLinkedTrackID());
  EXPECT_EQ(cdci->GetLinkedTrackID(), 1u);
  EXPECT_EQ(cdci->GetContainerDuration(), 3);
  EXPECT_EQ(cdci->GetComponentDepth(), 16u);
  // Display size falls back to the sampled size.
  EXPECT_EQ(cdci->GetStoredWidth(), 64u);
  EXPECT_EQ(cdci->GetDisplayWidth(), 60u);
  EXPECT_EQ(cdci->GetDisplayHeight(), 30u);
  // Undecoded items stay available under their primer UL.
  Bytes dark;
  // The set stores only the tag 0x7777. The primer turns it into the UL used for the lookup.
  ASSERT_TRUE(cdci->GetDarkProperty(clip.rec.roots.size() ? DefaultClip().primer.at(0x7777) : UL{}, dark));
  EXPECT_EQ(dark, Bytes({9}));
  EXPECT_TRUE(cdci->HasDarkProperty(kRecordingMode));
  EXPECT_FALSE(multiple->HasLinkedTrackID());

  auto aes = As<AES3AudioDescriptor>(subs[1]);
  ASSERT_TRUE(aes);
  // Reads the values through the base type, so the AES3 class has to supply them there and not
  // only through members of its own.
  SoundDescriptor& sound = *aes;
  EXPECT_EQ(sound.GetAudioSamplingRate().numerator, 48000u);
  EXPECT_EQ(sound.GetChannelCount(), 1u);
  EXPECT_EQ(sound.GetQuantizationBits(), 24u);
  EXPECT_TRUE(sound.GetLocked());
  EXPECT_EQ(sound.GetBlockAlign(), 3);
  EXPECT_EQ(sound.GetAverageBytesPerSecond(), 144000u);
  EXPECT_FALSE(As<WaveAudioDescriptor>(subs[1]));
}

TEST(Reader, MasterMetadata) {
  MemoryClip clip(Assemble(DefaultClip()));
  clip.reader->ReadHeaderMetadata(0);
  auto m = createSMDKMasterMetadata(As<Preface>(clip.rec.roots.at(0)));
  EXPECT_EQ(m->GetStartTimecode(), 90000u);
  EXPECT_FALSE(m->GetDropFrame());
  EXPECT_EQ(m->GetRecordingMode(), 0x1012);  // under the dynamic tag 0xFF01
  // The year comes from the source package's creation date, 2026, and not from the preface, which
  // says 2025.
  EXPECT_EQ(m->GetCreationTimestamp().year, 2026);
  EXPECT_EQ(m->GetCreationTimestamp().fraction, 125);
}

TEST(Reader, MasterMetadataFallbacks) {
  ClipSpec spec = DefaultClip();
  // Source package without a creation date, material package without timecode,
  // a source timecode track with drop frame set.
  spec.sets[kSourceSet] = Set(0x37, 10, {{0x4403, Batch({Uid(11), Uid(17), Uid(40)})}, {0x4701, Of(Uid(14))}});
  // The material package now refers only to its picture track, so no timecode can be reached from
  // it.
  spec.sets[kMaterialSet] = Set(0x36, 3, {{0x4403, Batch({Uid(7)})}});
  // The slot is reused for a track with uid 40, which the source package lists above. Its segment
  // is the timecode component itself, with no sequence in between.
  spec.sets[kMatTcTrack] = Set(0x3B, 40, {{0x4801, U32(9)}, {0x4803, Of(Uid(6))}});
  spec.sets[kMatTcSequence] = Set(0x7E, 5, {});  // unreferenced, unknown kind
  // Keeps uid 6, the segment of the new track, and has drop frame set so that the flag can be told
  // from its default.
  spec.sets[kMatTcComponent] = Set(0x14, 6, {{0x1501, U64(1234)}, {0x1503, U8(1)}});
  // Has neither a sampled size nor the 0xFF01 item, so the display size must come from the stored
  // size and the recording mode must be 0.
  spec.sets[kCdciSet] = Set(0x28, 15, {{0x3203, U32(64)}, {0x3202, U32(32)}});
  MemoryClip clip(Assemble(spec));
  clip.reader->ReadHeaderMetadata(0);
  auto m = createSMDKMasterMetadata(As<Preface>(clip.rec.roots.at(0)));
  EXPECT_EQ(m->GetCreationTimestamp().year, 2025);  // LastModifiedDate
  EXPECT_EQ(m->GetCreationTimestamp().second, 10);
  EXPECT_EQ(m->GetStartTimecode(), 1234u);
  EXPECT_TRUE(m->GetDropFrame());
  EXPECT_EQ(m->GetRecordingMode(), 0);
  auto pic = As<PictureDescriptor>(As<MultipleDescriptor>(As<SourcePackage>(
      As<Preface>(clip.rec.roots[0])->GetContentStorage()->GetPackages()[1])->GetDescriptor())->GetSubDescriptors()[0]);
  EXPECT_EQ(pic->GetDisplayWidth(), 64u);  // stored size when nothing else
  EXPECT_EQ(pic->GetSampledHeight(), 32u);
}

TEST(Reader, PartitionsIndexAndEditUnits) {
  ClipSpec spec = DefaultClip();
  // Together with the fill this shifts every part, so that absolute offsets differ from the stored
  // ones and mixing them up makes the test fail.
  spec.runIn = Bytes(37, 0x11);
  spec.fillAfterHeaderPack = true;
  Layout l;
  const Bytes file = Assemble(spec, &l);
  MemoryClip clip(file);
  // All three reads feed one recorder. The exact counts below therefore also show that no run-in,
  // pack or segment is reported by more than one of them.
  clip.reader->ReadHeaderMetadata(0);
  clip.reader->ReadIndexTables(0, 1);
  clip.reader->ReadPartitions();

  ASSERT_EQ(clip.rec.runIns, std::vector<uint64_t>({37}));
  ASSERT_EQ(clip.rec.packs.size(), 3u);
  const std::vector<uint64_t> offsets = {l.headerPack, l.bodyPack, l.footerPack};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // ThisPartition counts from the header pack, so the 37 bytes of run-in come off the absolute
    // offset.
    EXPECT_EQ(clip.rec.packs[i].pack.ThisPartition, offsets[i] - 37);
    EXPECT_EQ(clip.rec.packs[i].length, l.packTriplet);  // without the fill after it
    // Byte 13 of the key tells header, body and footer apart as 2, 3 and 4, and the packs must
    // arrive in that order.
    EXPECT_EQ(clip.rec.packs[i].key[13], 2 + i);
    EXPECT_EQ(clip.rec.packs[i].pack.MajorVersion, 1);
    EXPECT_EQ(clip.rec.packs[i].pack.MinorVersion, 3);
    EXPECT_EQ(clip.rec.packs[i].pack.EssenceContainers.size(), 1u);
  }
  EXPECT_EQ(clip.rec.packs[0].pack.HeaderByteCount, l.headerByteCount);
  EXPECT_EQ(clip.rec.packs[1].pack.BodySID, 1u);
  EXPECT_EQ(clip.rec.packs[2].pack.IndexSID, 2u);
  EXPECT_EQ(clip.rec.packs[2].pack.PreviousPartition, l.bodyPack - 37);

  ASSERT_EQ(clip.rec.segments.size(), 1u);
  const IndexTableSegment& s = clip.rec.segments[0];
  EXPECT_EQ(s.InstanceUID, Uid(99));
  EXPECT_EQ(s.EditUnitByteCount, l.editUnitByteCount);
  EXPECT_EQ(s.IndexDuration, 3);
  EXPECT_EQ(s.IndexSID, 2u);
  EXPECT_EQ(s.BodySID, 1u);
  ASSERT_EQ(s.DeltaEntries.size(), 2u);
  // The sound element starts after the picture's key, its four-byte length field and its 100 value
  // bytes.
  EXPECT_EQ(s.DeltaEntries[1].ElementDelta, 16u + 4 + 100);
  EXPECT_FALSE(s.SingleIndexLocation.has_value());

  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    // Container 0 stands for the first one in the file; the ReadEditUnit call further down names
    // container 1 and must find the same essence. Key offsets are absolute and include the run-in.
    auto els = inspect::ListEditUnitElements(*clip.reader, f, 0);
    ASSERT_EQ(els.size(), 2u);
    EXPECT_EQ(els[0].key, kPictureElement);
    EXPECT_EQ(els[0].keyOffset, l.pictureKeys[f]);
    EXPECT_EQ(els[0].valueLength, 100u);
    EXPECT_EQ(els[1].keyOffset, l.soundKeys[f]);
    EXPECT_EQ(els[1].valueLength, 40u);
  }
  clip.reader->ReadEditUnit(2, 1);
  // Only the two elements of this call may be recorded, so the listing in the loop must not have
  // gone to the recorder.
  ASSERT_EQ(clip.rec.elements.size(), 2u);
  // Frame 2 is filled with 2 + 1 for picture and 0x80 + 2 for sound, so the values prove which
  // edit unit was read.
  EXPECT_EQ(clip.rec.elements[0].value, Bytes(100, 3));
  EXPECT_EQ(clip.rec.elements[1].value, Bytes(40, 0x82));
}

TEST(Reader, EssenceHandlerDecidesWhatIsDelivered) {
  MemoryClip clip(Assemble(DefaultClip()));
  clip.rec.acceptAll = false;
  clip.reader->ReadEditUnit(0, 0);
  // The handler is asked about both elements even though it turns down the first.
  EXPECT_EQ(clip.rec.offered, std::vector<UL>({kPictureElement, kSoundElement}));
  EXPECT_TRUE(clip.rec.elements.empty());
}

TEST(Reader, IndexTablesFilterAndEntries) {
  ClipSpec spec = DefaultClip();
  // Must agree with the two index entries below. The element sizes stay at their defaults, and 120
  // + 60 gives the offset 180 of the second entry.
  spec.frames = 2;
  // A VBR segment: two entries, the second at stream offset 180.
  spec.indexOverride = Cat({U16(0x3F05), U16(4), U32(0), U16(0x3F06), U16(4), U32(2), U16(0x3F07), U16(4), U32(1),
                            U16(0x3F0D), U16(8), U64(2), U16(0x3F12), U16(1), U8(1),
                            U16(0x3F0A), U16(38), U32(2), U32(15), Bytes{0, 0, 0x80}, U64(0), U32(7),
                            Bytes{1, 0xFF, 0}, U64(180), U32(9)});
  Layout l;
  MemoryClip clip(Assemble(spec, &l));
  // Slice offsets need the slice count, which this segment lacks: 15-byte
  // entries with 0 slices keep only the fixed fields.
  clip.reader->ReadIndexTables(2, 0);
  // With 0 as the second argument the segment arrives without its entries; the call with 1 further
  // down delivers them.
  ASSERT_EQ(clip.rec.segments.size(), 1u);
  EXPECT_TRUE(clip.rec.segments[0].IndexEntries.empty());
  EXPECT_EQ(clip.rec.segments[0].SingleEssenceLocation, std::optional<uint8_t>(1));
  // The file's only segment has IndexSID 2, so asking for 3 adds nothing to the recorder.
  clip.reader->ReadIndexTables(3, 1);
  EXPECT_EQ(clip.rec.segments.size(), 1u);
  clip.reader->ReadIndexTables(0, 1);
  // IndexSID 0 matches the segment again, and the recorder keeps the earlier one, hence two.
  ASSERT_EQ(clip.rec.segments.size(), 2u);
  const auto& e = clip.rec.segments[1].IndexEntries;
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].Flags, 0x80);
  EXPECT_EQ(e[1].TemporalOffset, 1);
  // The stored byte is 0xFF and has to be read as a signed number.
  EXPECT_EQ(e[1].KeyFrameOffset, -1);
  EXPECT_EQ(e[1].StreamOffset, 180u);
  // Edit unit 0 runs to the next entry's offset; the last one to the footer.
  for (int f = 0; f < 2; ++f) {
    auto els = inspect::ListEditUnitElements(*clip.reader, f, 1);
    ASSERT_EQ(els.size(), 2u);
    EXPECT_EQ(els[0].keyOffset, l.pictureKeys[f]);
    EXPECT_EQ(els[1].keyOffset, l.soundKeys[f]);
  }
  // The index covers edit units 0 and 1, so 2 is the first position outside it.
  EXPECT_THROW(inspect::ListEditUnitElements(*clip.reader, 2, 1), Error);
}

// The triplet with its length re-encoded in n length bytes after 0x80 | n
// (n 0: the short form where the length allows it).
Bytes WithBer(const Bytes& klv, int n) {
  // The length field starts right after the 16-byte key. A byte below 0x80 is the length itself;
  // otherwise its low seven bits count the length bytes that follow.
  uint64_t length = klv.at(16);
  size_t used = 1;
  if (length >= 0x80) {
    // used includes the first byte: the sets come with 0x84, so their values start at 16 + 5.
    used = 1 + (length & 0x7F);
    length = 0;
    for (size_t i = 17; i < 16 + used; ++i) length = (length << 8) | klv.at(i);
  }
  // The loop stops at eight because a shift by 64 bits would be undefined.
  int needed = 1;
  while (needed < 8 && (length >> (8 * needed))) ++needed;
  UL key;
  std::copy(klv.begin(), klv.begin() + 16, key.begin());
  // A length that does not fit into n bytes gets as many as it needs, so 300 with n = 1 is written
  // in two. Without this Ber would drop the high bits.
  return Klv(key, Bytes(klv.begin() + long(16 + used), klv.end()), n == 0 ? 0 : std::max(n, needed));
}

TEST(Reader, EveryBerLengthForm) {
  for (int n = 0; n <= 8; ++n) {
    SCOPED_TRACE("length bytes " + std::to_string(n));
    ClipSpec spec = DefaultClip();
    // Done before assembly, so that HeaderByteCount and the partition offsets follow the changed
    // set sizes. With n = 0 not every set gets the short form: the CDCI set has 135 value bytes
    // and is written as 81 87.
    for (Bytes& set : spec.sets) set = WithBer(set, n);
    Bytes file = Assemble(spec);
    // The file walk meets the same form at the very end.
    const Bytes tail = WithBer(Klv(kFill, Bytes(n == 0 ? 100 : 200, 0)), n);
    // Goes after the last triplet that Assemble writes, so the walk has to continue past it to the
    // real end of the file.
    file.insert(file.end(), tail.begin(), tail.end());
    // Checks the helper itself: n = 3 must give 16 + 4 + 200 = 220 bytes. Otherwise the test could
    // pass without covering the form it names.
    ASSERT_EQ(tail.size(), 16 + (n == 0 ? 1 : 1 + size_t(n)) + (n == 0 ? 100 : 200));

    MemoryClip clip(file);
    clip.reader->ReadHeaderMetadata(0);
    auto preface = As<Preface>(clip.rec.roots.at(0));
    ASSERT_TRUE(preface);
    EXPECT_EQ(preface->GetVersion(), 259);
    auto source = As<SourcePackage>(preface->GetContentStorage()->GetPackages().at(1));
    ASSERT_TRUE(source);
    auto multiple = As<MultipleDescriptor>(source->GetDescriptor());
    ASSERT_TRUE(multiple);
    // The picture descriptor is the longest set in the clip, so reading it correctly shows that
    // its length field was decoded and skipped properly.
    EXPECT_EQ(As<PictureDescriptor>(multiple->GetSubDescriptors().at(0))->GetDisplayWidth(), 60u);
    clip.reader->ReadPartitions();
    EXPECT_EQ(clip.rec.packs.size(), 3u);
    clip.reader->ReadEditUnit(2, 1);
    ASSERT_EQ(clip.rec.elements.size(), 2u);
    EXPECT_EQ(clip.rec.elements[0].value, Bytes(100, 3));
  }
}

TEST(Reader, DynamicTagsResolveThroughThePrimer) {
  // 0x8003 names the UL the primer also gives static StoredWidth; 0x8004 is in no primer entry.
  const UL storedWidth = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x01, 0x04, 0x01, 0x05, 0x02, 0x02, 0, 0, 0};
  ClipSpec spec = DefaultClip();
  // Two tags now lead to the same UL, and the set below uses only the dynamic one.
  spec.primer[0x3203] = storedWidth;
  spec.primer[0x8003] = storedWidth;
  // The item with tag 0x8004 cannot be resolved, but it must not disturb the items around it.
  spec.sets[kCdciSet] = Set(0x28, 15, {{0x3001, Rat25()}, {0x8003, U32(128)}, {0x8004, U32(7)}, {0xFF01, U16(0x2012)}});
  MemoryClip clip(Assemble(spec));
  clip.reader->ReadHeaderMetadata(0);
  auto preface = As<Preface>(clip.rec.roots.at(0));
  ASSERT_TRUE(preface);
  auto source = As<SourcePackage>(preface->GetContentStorage()->GetPackages().at(1));
  auto cdci = As<PictureDescriptor>(As<MultipleDescriptor>(source->GetDescriptor())->GetSubDescriptors().at(0));
  ASSERT_TRUE(cdci);
  EXPECT_EQ(cdci->GetStoredWidth(), 128u);
  // Once resolved to a known property, the value belongs to the getter and must not appear a
  // second time among the undecoded ones.
  EXPECT_FALSE(cdci->HasDarkProperty(storedWidth));
  EXPECT_EQ(createSMDKMasterMetadata(preface)->GetRecordingMode(), 0x2012);
}

TEST(Reader, LenientModeAcceptsWrongPartitionPositions) {
  ClipSpec spec = DefaultClip();
  Layout l;
  Bytes file = Assemble(spec, &l);
  // Body pack claims PreviousPartition 5.
  const uint64_t prev = l.bodyPack + 16 + 1 + 16;  // key, short BER, 2+2+4+8
  // The field is big-endian, so its last byte is the lowest and the value changes from 0 to 5. The
  // pack before the body is the header pack at position 0, which is what strict mode compares
  // with.
  file[prev + 7] = 5;
  MemoryClip strict(file, SMDKValidationStrict);
  try {
    strict.reader->ReadPartitions();
    FAIL() << "strict mode accepted a wrong PreviousPartition";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("PreviousPartition"), std::string::npos) << e.what();
  }
  // A second clip over the same bytes, with its own recorder, so packs reported before the strict
  // failure are not counted.
  MemoryClip lenient(file, SMDKValidationLenient);
  lenient.reader->ReadPartitions();
  ASSERT_EQ(lenient.rec.packs.size(), 3u);
  // The wrong value is reported as it stands in the file and is not corrected.
  EXPECT_EQ(lenient.rec.packs[1].pack.PreviousPartition, 5u);
}

// Has no base class, so a reader that caught std::exception and threw its own error instead would
// not be enough to explain a pass; logic_error below covers that side.
struct HandlerFailure {};
struct ThrowingMetadata : SMDKMetadataHandler {
  void OnHeaderMetadata(std::shared_ptr<MetadataRoot>) override { throw HandlerFailure{}; }
};
struct ThrowingEssence : MXFGCEssenceHandler {
  bool AcceptElement(const UL&) override { return true; }
  void OnElement(const UL&, const uint8_t*, uint64_t) override { throw std::logic_error("refused"); }
};

TEST(Reader, HandlerExceptionsPassThroughUnchanged) {
  const Bytes file = Assemble(DefaultClip());
  std::istringstream in(std::string(file.begin(), file.end()));
  auto reader = createSMDKRandomReader(in, SMDKValidationStrict);
  reader->RegisterMetadataHandler(std::make_shared<ThrowingMetadata>());
  reader->RegisterEssenceHandler(std::make_shared<ThrowingEssence>());
  EXPECT_THROW(reader->ReadHeaderMetadata(0), HandlerFailure);
  // The reader must still be usable after the metadata handler threw. Here the exception comes
  // from the middle of an edit unit.
  EXPECT_THROW(reader->ReadEditUnit(0, 0), std::logic_error);
}

TEST(Reader, FileSourceAndClosedStream) {
  // The process id keeps test runs that happen at the same time from using the same file.
  const auto path = std::filesystem::temp_directory_path() / ("smdk-reader-" + std::to_string(::getpid()) + ".mxf");
  const Bytes file = Assemble(DefaultClip());
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the file is opened for reading.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  {
    // The last argument is the stream's buffer size, 1 MiB, which is more than this whole file.
    boost::iostreams::stream<xdcam::fam_source> stream(xdcam::fam_source(path.string(), 32, 178), 0x100000);
    ASSERT_TRUE(stream.good());
    Recorder rec;
    auto reader = createSMDKRandomReader(stream, SMDKValidationStrict);
    // No metadata or essence handler is registered, so the header read below also shows that it
    // works without one.
    reader->RegisterStructureHandler(std::make_shared<RecStructure>(rec));
    reader->ReadHeaderMetadata(0);
    reader->ReadPartitions();
    EXPECT_EQ(rec.packs.size(), 3u);
    stream.close();
    // Closing the stream must lead to an Error on the next read, and not to a walk that quietly
    // reports nothing.
    EXPECT_THROW(reader->ReadPartitions(), Error);
    EXPECT_THROW(reader->ReadEditUnit(0, 0), Error);
  }
  // Runs after the block has destroyed the reader and the stream, and leaves the path missing for
  // the check below.
  std::filesystem::remove(path);
  try {
    // The constructor itself has to throw, before any stream is built on the source.
    xdcam::fam_source missing(path.string(), 32, 178);
    FAIL() << "opened a missing file";
  } catch (const Error& e) {
    // Compares the fixed start of the message only; the reason after the colon is left open.
    EXPECT_EQ(std::string(e.what()).rfind("cannot open '" + path.string() + "': ", 0), 0u) << e.what();
  }
}

}  // namespace
