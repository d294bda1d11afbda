/*
 * Writes a synthetic MXF clip and a JSON manifest of its layout. MakePlan works out sizes,
 * offsets, metadata and index bytes in memory before the output file is opened, and that plan is
 * then read-only. WriteClip streams the partitions from it front to back without seeking, and
 * Output stops the run when a checked position drifts from the planned offset. The manifest is
 * built from the same plan plus the number of bytes written. Sizes are therefore stated twice, in
 * MakePlan's arithmetic and in the serializing code, and the two must change together.
 */
#include "clipgen/Writer.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "LocalSet.h"
#include "clipgen/Acquisition.h"
#include "clipgen/Bytes.h"
#include "clipgen/Essence.h"
#include "clipgen/Labels.h"

namespace clipgen {

using nlohmann::json;

// High nibble first, in lower case and without separators: the bytes 06 0e give "060e". Zero
// length gives an empty string.
std::string HexBytes(const uint8_t* p, size_t n) {
  static const char* kHex = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += kHex[p[i] >> 4];
    s += kHex[p[i] & 15];
  }
  return s;
}

namespace {

using Umid = std::array<uint8_t, 32>;

std::string Hex(const UL& u) { return HexBytes(u.data(), u.size()); }

constexpr uint32_t kBodySid = 1, kIndexSid = 2;
// 8 bytes of version and KAG, 40 of five offsets and counts, 16 of SIDs and body offset, 16 of
// operational pattern and 8 of batch header make 88. A field added to PartitionPack changes this
// sum.
constexpr uint64_t kPackFixed = 88;  // partition pack value without its container labels

Timestamp ParseCreation(const std::string& s) {
  unsigned y, mo, d, h, mi, se;
  int used = 0;
  // %n stores how many characters were consumed, so comparing it with the length rejects trailing
  // text. The range checks come before the narrowing casts below, which therefore lose nothing.
  if (std::sscanf(s.c_str(), "%4u-%2u-%2u %2u:%2u:%2u%n", &y, &mo, &d, &h, &mi, &se, &used) != 6 ||
      used != int(s.size()) || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 59)
    throw std::runtime_error("creation time must be \"YYYY-MM-DD HH:MM:SS\"");
  Timestamp t;
  t.year = uint16_t(y);
  t.month = uint8_t(mo);
  t.day = uint8_t(d);
  t.hour = uint8_t(h);
  t.minute = uint8_t(mi);
  t.second = uint8_t(se);
  return t;
}

struct PartitionInfo {
  UL key;
  uint64_t offset = 0, packLength = 0;
  // previous and footer are offsets from the start of the file, while bodyOffset counts essence
  // bytes alone and leaves out the partition packs and metadata between them.
  uint64_t previous = 0, footer = 0, headerByteCount = 0, indexByteCount = 0, bodyOffset = 0;
  // Zero means that the partition carries no index or no essence. ManifestOf picks out the body
  // partitions by a nonzero bodySid.
  uint32_t indexSid = 0, bodySid = 0;
  uint32_t firstFrame = 0, frameCount = 0;  // content packages that follow (body partitions)
};

struct ElementPlacement {
  std::string kind;
  int channel = -1;
  UL key;
  uint64_t delta = 0;  // offset of the key in the content package
  // Key plus length field, so the value starts at delta + headerBytes within the package.
  uint64_t headerBytes = 0;
};

// Everything about the file decided before the first byte is written.
struct Plan {
  Options o;
  PictureFormat picture;
  StartTimecode tc;
  uint32_t fps = 0;
  Timestamp creation;
  // -1 when metadata is switched off. ManifestOf then reports no set.
  int udam = -1;
  int cameraModel = 0, cameraCode = 0;
  UL coding;
  uint32_t quantBits = 24, bytesPerSample = 3;
  std::array<uint32_t, 5> cadence{};
  uint32_t maxSamples = 0;
  AcquisitionValues acq;
  Bytes acqStream, ancValue;
  uint8_t pictureBer = 3;
  std::vector<ElementPlacement> elements;
  // slot is the constant room of one sound channel in a package, fill item included. packageSize
  // is the constant distance between frames within a body partition.
  uint64_t slot = 0, packageSize = 0;
  uint32_t indexEubc = 0;
  std::vector<UL> containers;
  Bytes headerMetadata;
  Bytes indexSegment;
  UL indexInstance;
  std::vector<PartitionInfo> partitions;  // header, bodies, footer
  uint64_t ripOffset = 0, fileSize = 0;
};

// The fixed 16-byte prefix is followed by 16 bytes drawn from the seeded generator, so the same
// seed and draw order give the same package id.
Umid MakeUmid(SplitMix64& rng) {
  Umid u{};
  for (int i = 0; i < 16; ++i) u[i] = labels::kUmidPrefix[i];
  UL m = rng.NextUid();
  for (int i = 0; i < 16; ++i) u[16 + i] = m[i];
  return u;
}

// Byte 13 carries the channel count, byte 14 the wrapping type and byte 15 the channel counted
// from 1. With two channels the keys end in 1 and 2 and both hold 2 in byte 13.
UL SoundKey(const Plan& p, uint32_t channel) {
  UL k = keys::kSoundElementTemplate;
  k[13] = uint8_t(p.o.channels);
  k[14] = p.o.soundContainer == SoundContainer::Aes3 ? keys::kSoundTypeAes3 : keys::kSoundTypeBwf;
  k[15] = uint8_t(channel + 1);
  return k;
}

// Packs the last four key bytes, most significant first: 16 02 03 01 would give 0x16020301. Source
// tracks use this number to point at their essence element.
uint32_t TrackNumber(const UL& key) {
  return uint32_t(key[12]) << 24 | uint32_t(key[13]) << 16 | uint32_t(key[14]) << 8 | key[15];
}

Bytes BuildHeaderMetadata(const Plan& p, SplitMix64& rng) {
  const Options& o = p.o;
  const uint32_t n = o.channels;
  const uint64_t frames = o.frames;
  std::vector<LocalSet> sets;
  // The returned reference is good only until the next make, because emplace_back may move the
  // vector's storage. That is why the code keeps indexes and looks sets up again when it fills
  // them.
  auto make = [&](uint8_t kind) -> LocalSet& {
    sets.emplace_back(kind, rng.NextUid());
    return sets.back();
  };
  // Both package ids are drawn before any set exists, and each make then draws one more id. Moving
  // or adding a draw changes the ids that follow it for a given seed.
  const Umid materialUmid = MakeUmid(rng), sourceUmid = MakeUmid(rng);

  // Sets are created first, cross-referenced by instance UID, then filled.
  const size_t iPreface = sets.size();
  make(sets::kPreface);
  const size_t iIdent = sets.size();
  make(sets::kIdentification);
  const size_t iStorage = sets.size();
  make(sets::kContentStorage);
  const size_t iEcd = sets.size();
  make(sets::kEssenceContainerData);
  const size_t iMaterial = sets.size();
  make(sets::kMaterialPackage);
  const size_t iSource = sets.size();
  make(sets::kSourcePackage);

  // number is the essence track number and stays 0 for timecode and for material tracks, which
  // have no element of their own in the body.
  struct TrackSpec {
    uint32_t id, number;
    UL def;
    bool timecode;
    uint32_t sourceTrack;  // material tracks: the source track they point at
  };
  const UL ancKey = keys::kAncElement;
  std::vector<TrackSpec> material, source;
  // The material package puts timecode first and the source package puts it last, so ids differ by
  // one. With two channels, material tracks 2 to 5 point at source tracks 1 to 4, and source track
  // 5 is timecode.
  material.push_back({1, 0, labels::kDefTimecode, true, 0});
  material.push_back({2, 0, labels::kDefPicture, false, 1});
  for (uint32_t c = 0; c < n; ++c) material.push_back({3 + c, 0, labels::kDefSound, false, 2 + c});
  material.push_back({n + 3, 0, labels::kDefData, false, n + 2});
  source.push_back({1, TrackNumber(keys::kPictureElement), labels::kDefPicture, false, 0});
  for (uint32_t c = 0; c < n; ++c) source.push_back({2 + c, TrackNumber(SoundKey(p, c)), labels::kDefSound, false, 0});
  source.push_back({n + 2, TrackNumber(ancKey), labels::kDefData, false, 0});
  source.push_back({n + 3, 0, labels::kDefTimecode, true, 0});

  // Builds track, sequence and one component per entry, each linked to the next by instance id.
  // The result lists the track ids in spec order for the package's track batch.
  auto addTracks = [&](const std::vector<TrackSpec>& specs, bool isMaterial) {
    std::vector<UL> refs;
    for (const auto& t : specs) {
      const size_t iTrack = sets.size();
      make(sets::kTrack);
      const size_t iSeq = sets.size();
      make(sets::kSequence);
      const size_t iComp = sets.size();
      make(t.timecode ? sets::kTimecodeComponent : sets::kSourceClip);
      // This reference stays valid because the three sets of this track already exist and nothing
      // is appended before the iteration ends.
      LocalSet& comp = sets[iComp];
      comp.ul(tags::kDataDefinition, t.def).u64(tags::kDuration, frames);
      if (t.timecode) {
        comp.u64(tags::kStartTimecode, p.tc.frames)
            .u16(tags::kRoundedTimecodeBase, uint16_t(p.fps))
            .u8(tags::kDropFrame, p.tc.drop ? 1 : 0);
      } else {
        // Clips of the source package keep a zero package id and track 0, which in MXF ends the
        // reference chain. Material clips name the source package and one of its tracks.
        Umid target{};
        if (isMaterial) target = sourceUmid;
        comp.u64(tags::kStartPosition, 0)
            .umid(tags::kSourcePackageId, target)
            .u32(tags::kSourceTrackId, isMaterial ? t.sourceTrack : 0);
      }
      sets[iSeq]
          .ul(tags::kDataDefinition, t.def)
          .u64(tags::kDuration, frames)
          .batch(tags::kStructuralComponents, {sets[iComp].instance()});
      sets[iTrack]
          .u32(tags::kTrackId, t.id)
          .u32(tags::kTrackNumber, t.number)
          .rational(tags::kEditRate, Rate{o.rate.numerator, o.rate.denominator})
          .u64(tags::kOrigin, 0)
          .ul(tags::kSequence, sets[iSeq].instance());
      refs.push_back(sets[iTrack].instance());
    }
    return refs;
  };
  const std::vector<UL> materialTracks = addTracks(material, true);
  const std::vector<UL> sourceTracks = addTracks(source, false);

  // Descriptors.
  const size_t iMulti = sets.size();
  make(sets::kMultipleDescriptor);
  const size_t iPicture = sets.size();
  make(sets::kCdciDescriptor);
  // One descriptor per channel, remembered by position so that it can be filled after the
  // ancillary descriptor has been appended.
  std::vector<size_t> iSound;
  const bool aes3 = o.soundContainer == SoundContainer::Aes3;
  for (uint32_t c = 0; c < n; ++c) {
    iSound.push_back(sets.size());
    make(aes3 ? sets::kAes3Descriptor : sets::kWaveDescriptor);
  }
  const size_t iAnc = sets.size();
  make(sets::kAncDescriptor);

  const Rate editRate{o.rate.numerator, o.rate.denominator};
  {
    // The order is picture, sound channels, ancillary data, the same as the source tracks that the
    // descriptors link to.
    std::vector<UL> subs{sets[iPicture].instance()};
    for (size_t i : iSound) subs.push_back(sets[i].instance());
    subs.push_back(sets[iAnc].instance());
    sets[iMulti]
        .rational(tags::kSampleRate, editRate)
        .u64(tags::kContainerDuration, frames)
        .ul(tags::kEssenceContainer, labels::kMultipleWrappings)
        .batch(tags::kSubDescriptors, subs);
  }
  {
    // The zero rate goes into the picture descriptor alone. The tracks, the other descriptors and
    // the index keep the real edit rate, so a reader meets two different values.
    const Rate pictureRate = o.broken == Broken::ZeroEditRate ? Rate{0, 1} : editRate;
    ByteWriter lineMap;
    // An array header of two items of four bytes each, followed by two zero line numbers.
    lineMap.u32(2).u32(4).u32(0).u32(0);
    sets[iPicture]
        .u32(tags::kLinkedTrackId, 1)
        .rational(tags::kSampleRate, pictureRate)
        .u64(tags::kContainerDuration, frames)
        .ul(tags::kEssenceContainer, labels::kPictureContainer)
        .ul(tags::kPictureEssenceCoding, p.coding)
        .u8(tags::kFrameLayout, 0)
        .u32(tags::kStoredWidth, o.width)
        .u32(tags::kStoredHeight, o.height)
        .u32(tags::kSampledWidth, o.width)
        .u32(tags::kSampledHeight, o.height)
        .u32(tags::kDisplayWidth, o.width)
        .u32(tags::kDisplayHeight, o.height)
        .rational(tags::kAspectRatio, o.aspect)
        .item(tags::kVideoLineMap, lineMap.data())
        .u32(tags::kComponentDepth, o.sampleBits)
        .u32(tags::kHorizontalSubsampling, 1)
        .u32(tags::kVerticalSubsampling, 1)
        .u16(tags::kRecordingMode, o.recordingMode);
    // CDCI has no pixel-format property; FFmpeg takes one from PixelLayout in any picture
    // descriptor and otherwise cannot open the stream. One 8-bit component; other readers skip it.
    sets[iPicture].item(tags::kPixelLayout, Bytes{'A', 8, 0, 0});
  }
  for (uint32_t c = 0; c < n; ++c) {
    const Rate audioRate = o.broken == Broken::ZeroAudioRate ? Rate{int32_t(kAudioRate), 0}
                                                             : Rate{int32_t(kAudioRate), 1};
    // Each descriptor covers a single channel, so a block is one sample: 20 or 24 bits take 3
    // bytes. The linked id 2 + c is the source track of that channel.
    sets[iSound[c]]
        .u32(tags::kLinkedTrackId, 2 + c)
        .rational(tags::kSampleRate, editRate)
        .u64(tags::kContainerDuration, frames)
        .ul(tags::kEssenceContainer, aes3 ? labels::kAes3Container : labels::kBwfContainer)
        .rational(tags::kAudioSamplingRate, audioRate)
        .u8(tags::kLocked, 1)
        .u32(tags::kChannelCount, 1)
        .u32(tags::kQuantizationBits, p.quantBits)
        .u16(tags::kBlockAlign, uint16_t(p.bytesPerSample))
        .u32(tags::kAvgBps, kAudioRate * p.bytesPerSample);
  }
  sets[iAnc]
      .u32(tags::kLinkedTrackId, n + 2)
      .rational(tags::kSampleRate, editRate)
      .u64(tags::kContainerDuration, frames)
      .ul(tags::kEssenceContainer, labels::kVancContainer);

  sets[iMaterial]
      .umid(tags::kPackageUid, materialUmid)
      .item(tags::kPackageName, Utf16Be("clipgen material"))
      .timestamp(tags::kPackageCreationDate, p.creation)
      .timestamp(tags::kPackageModifiedDate, p.creation)
      .batch(tags::kTracks, materialTracks);
  sets[iSource]
      .umid(tags::kPackageUid, sourceUmid)
      .item(tags::kPackageName, Utf16Be("clipgen source"))
      .timestamp(tags::kPackageCreationDate, p.creation)
      .timestamp(tags::kPackageModifiedDate, p.creation)
      .batch(tags::kTracks, sourceTracks)
      .ul(tags::kDescriptor, sets[iMulti].instance());
  // Ties the source package to the essence and index streams. The two SIDs must match those in the
  // partition packs and the index segment.
  sets[iEcd]
      .umid(tags::kLinkedPackageUid, sourceUmid)
      .u32(tags::kIndexSid, kIndexSid)
      .u32(tags::kBodySid, kBodySid);
  sets[iStorage]
      .batch(tags::kPackages, {sets[iMaterial].instance(), sets[iSource].instance()})
      .batch(tags::kEssenceContainerData, {sets[iEcd].instance()});
  // Drawn after the set ids and before the index instance id that MakePlan takes from the same
  // generator.
  const UL generation = rng.NextUid();
  sets[iIdent]
      .ul(tags::kThisGenerationUid, generation)
      .item(tags::kCompanyName, Utf16Be("Brindle"))
      .item(tags::kProductName, Utf16Be("clipgen"))
      .item(tags::kVersionString, Utf16Be("1.0"))
      .ul(tags::kProductUid, labels::kProductUid)
      .timestamp(tags::kModificationDate, p.creation);
  sets[iPreface]
      .timestamp(tags::kLastModifiedDate, p.creation)
      .u16(tags::kVersion, 0x0103)
      .batch(tags::kIdentifications, {sets[iIdent].instance()})
      .ul(tags::kContentStorage, sets[iStorage].instance())
      .ul(tags::kOperationalPattern, labels::kOp1a)
      .batch(tags::kEssenceContainers, p.containers)
      .batch(tags::kDmSchemes, {});

  ByteWriter out;
  {
    ByteWriter primer;
    const size_t count = sizeof(tags::kPrimer) / sizeof(tags::kPrimer[0]);
    // Each primer entry is 18 bytes, a 2-byte local tag and its 16-byte label.
    primer.u32(uint32_t(count)).u32(18);
    for (const auto& e : tags::kPrimer) primer.u16(e.tag).ul(e.label);
    out.klv(keys::kPrimerPack, primer.data());
  }
  // Sets are written in creation order, which puts the preface directly after the primer.
  // References go by instance id, so the order in which they were filled does not matter.
  for (const auto& s : sets) s.AppendTo(out);
  return out.data();
}

Bytes BuildIndexSegment(const Plan& p) {
  const Options& o = p.o;
  ByteWriter v;
  // The length is stated by hand and must equal the bytes chained after the call, otherwise a
  // reader loses its place at the next tag.
  auto tag = [&](uint16_t t, uint16_t len) -> ByteWriter& { return v.u16(t).u16(len); };
  tag(tags::kInstanceUid, 16).ul(p.indexInstance);
  tag(tags::kIndexEditRate, 8).u32(uint32_t(o.rate.numerator)).u32(uint32_t(o.rate.denominator));
  tag(tags::kIndexStartPosition, 8).u64(0);
  tag(tags::kIndexDuration, 8).u64(o.frames);
  tag(tags::kEditUnitByteCount, 4).u32(p.indexEubc);
  tag(tags::kIndexSid, 4).u32(kIndexSid);
  tag(tags::kBodySid, 4).u32(kBodySid);
  tag(tags::kSliceCount, 1).u8(0);
  tag(tags::kPosTableCount, 1).u8(0);
  // An 8-byte array header and 6 bytes per element: with two sound channels there are four
  // elements, so the length is 8 + 24 = 32. MakePlan's package limit keeps the 32-bit deltas from
  // overflowing.
  tag(tags::kDeltaEntryArray, uint16_t(8 + 6 * p.elements.size())).u32(uint32_t(p.elements.size())).u32(6);
  for (const auto& e : p.elements) v.u8(0).u8(0).u32(uint32_t(e.delta));
  // Pairs with the zero edit unit byte count that MakePlan sets for this case. Each 11-byte entry
  // is three single bytes and a 64-bit offset, and the offsets still advance by the constant
  // package size.
  if (o.broken == Broken::VbrIndex) {
    tag(tags::kIndexEntryArray, uint16_t(8 + 11 * o.frames)).u32(o.frames).u32(11);
    for (uint32_t i = 0; i < o.frames; ++i) v.u8(0).u8(0).u8(0x80).u64(uint64_t(i) * p.packageSize);
  }
  ByteWriter seg;
  seg.klv(keys::kIndexTableSegment, v.data());
  return seg.data();
}

// The value must stay at kPackFixed plus 16 bytes per container label, since MakePlan places the
// partitions by that length without serializing them.
Bytes PartitionPack(const Plan& p, const PartitionInfo& part) {
  ByteWriter v;
  v.u16(1).u16(3).u32(1);
  v.u64(part.offset).u64(part.previous).u64(part.footer).u64(part.headerByteCount).u64(part.indexByteCount);
  v.u32(part.indexSid).u64(part.bodyOffset).u32(part.bodySid);
  v.ul(labels::kOp1a);
  v.u32(uint32_t(p.containers.size())).u32(16);
  for (const auto& c : p.containers) v.ul(c);
  ByteWriter pack;
  pack.klv(part.key, v.data());
  return pack.data();
}

// Order matters here: the packages need the serialized ancillary value, the index needs the
// element deltas, and the partition offsets need the finished metadata and index. Bad timecode,
// creation time or package size throws before an output file exists.
Plan MakePlan(const Options& o) {
  Plan p;
  p.o = o;
  std::string error;
  if (!ParseTimecode(o.timecode, o.rate, p.tc, error)) throw std::runtime_error(error);
  p.fps = NominalFps(o.rate);
  p.creation = ParseCreation(o.creation);
  p.udam = o.metadata ? o.EffectiveUdam() : -1;

  const bool f65 = o.camera == Camera::F65;
  p.coding = o.broken == Broken::NonRaw ? labels::kCodingNotRaw : f65 ? labels::kCodingF65Raw : labels::kCodingF55Raw;
  // Looks at the low four bits alone, so 0x12 counts and 0x21 does not. The result affects the
  // camera code of model 1 only.
  const bool hfr = (o.recordingMode & 0x0F) == 2;
  const bool is2k = o.width == 2048 && o.height == 1080;
  // The non-raw case is tested first, so it overrides the camera choice and leads to code 0 below.
  // Without metadata udam is -1, and a camera other than the F65 ends up as model 2.
  if (o.broken == Broken::NonRaw) p.cameraModel = 0;
  else if (f65) p.cameraModel = 1;
  else if (p.udam == 1) p.cameraModel = 3;
  else if (p.udam == 3) p.cameraModel = 4;
  else p.cameraModel = 2;
  switch (p.cameraModel) {
    case 1: p.cameraCode = hfr ? 1 : 0; break;
    case 2: p.cameraCode = is2k ? 17 : 16; break;
    case 3: p.cameraCode = is2k ? 33 : 32; break;
    case 4: p.cameraCode = is2k ? 49 : 48; break;
    default: p.cameraCode = 0;
  }

  p.picture.width = o.PayloadWidth();
  p.picture.height = o.PayloadHeight();
  p.picture.bits = o.sampleBits;
  p.picture.packed = o.packed12;
  p.picture.cfa = o.cfa;
  p.picture.black = o.black;
  p.picture.white = o.white;

  p.quantBits = o.broken == Broken::Bits20 ? 20 : o.broken == Broken::Bits4 ? 4 : o.bits;
  // Rounds up to whole bytes: 20 bits take 3 bytes and 4 bits take 1.
  p.bytesPerSample = (p.quantBits + 7) / 8;
  p.cadence = Cadence(o.rate);
  // Taken over the frames of this clip and not over the cadence, so a short clip reserves no more
  // room than its own longest frame needs.
  for (uint32_t i = 0; i < o.frames; ++i) p.maxSamples = std::max(p.maxSamples, SamplesInFrame(i, o.rate));

  p.acq = AcquisitionFromOptions(o);
  p.acq.udam = p.udam;
  if (o.metadata) p.acqStream = BuildAcquisitionStream(p.acq, o.broken);
  p.ancValue = BuildAncElement(o, p.acqStream);

  // Content package: ANC, picture, one slot per sound channel.
  const uint64_t payload = PayloadSize(p.picture);
  p.pictureBer = payload <= 0xFFFFFF ? 3 : 4;  // 0x83 unless the value needs four length bytes
  uint64_t at = 0;
  p.elements.push_back({"anc", -1, keys::kAncElement, at, 20});
  at += 20 + p.ancValue.size();
  // 16 key bytes, one byte that gives the length of the length, and 3 or 4 length bytes, so 20 or
  // 21 in total.
  p.elements.push_back({"picture", -1, keys::kPictureElement, at, uint64_t(17 + p.pictureBer)});
  at += 17 + p.pictureBer + payload;
  // Sound header, the longest frame's samples, and a fill header. If the longest frame has 1602
  // samples of 3 bytes, the slot is 20 + 4806 + 20 = 4846 bytes, and a frame of 1601 samples makes
  // up the difference with 3 bytes of fill.
  p.slot = 20 + uint64_t(p.maxSamples) * p.bytesPerSample + 20;
  for (uint32_t c = 0; c < o.channels; ++c) {
    p.elements.push_back({"sound", int(c), SoundKey(p, c), at, 20});
    at += p.slot;
  }
  p.packageSize = at;
  // The index stores this size in 32 bits. The same limit lets BuildIndexSegment narrow the
  // element deltas.
  if (p.packageSize > 0xFFFFFFFFull) throw std::runtime_error("content package exceeds 32-bit edit unit size");
  // Only the index value changes in the two broken cases. The packages themselves keep their real
  // size, and offsets are computed from packageSize.
  p.indexEubc = o.broken == Broken::VbrIndex      ? 0
                : o.broken == Broken::HugeElement ? 0xFFFFFF00u
                                                  : uint32_t(p.packageSize);

  // The list must be complete before the header metadata is built and packLength is computed,
  // because both depend on it. A clip without sound channels leaves out the sound label.
  p.containers = {labels::kMultipleWrappings, labels::kPictureContainer};
  if (o.channels)
    p.containers.push_back(o.soundContainer == SoundContainer::Aes3 ? labels::kAes3Container : labels::kBwfContainer);
  p.containers.push_back(labels::kVancContainer);

  SplitMix64 rng(o.seed);
  p.headerMetadata = BuildHeaderMetadata(p, rng);
  p.indexInstance = rng.NextUid();
  p.indexSegment = BuildIndexSegment(p);

  // Partition offsets.
  const uint64_t packLength = 20 + kPackFixed + 16 * p.containers.size();
  PartitionInfo header;
  header.key = keys::kHeaderPartition;
  header.offset = 0;
  header.packLength = packLength;
  header.headerByteCount = p.headerMetadata.size();
  // Puts a second copy of the index segment behind the header metadata. Its size has to enter the
  // byte count here, as the first body offset is derived from it.
  if (o.broken == Broken::TwoIndex) {
    header.indexByteCount = p.indexSegment.size();
    header.indexSid = kIndexSid;
  }
  p.partitions.push_back(header);
  uint64_t next = packLength + header.headerByteCount + header.indexByteCount;
  const uint32_t bodies = o.bodyPartitions;
  uint32_t first = 0;
  for (uint32_t b = 0; b < bodies; ++b) {
    // With two body partitions the first takes the larger half: five frames split into 3 and 2.
    const uint32_t count = bodies == 1 ? o.frames : b == 0 ? (o.frames + 1) / 2 : o.frames - (o.frames + 1) / 2;
    PartitionInfo body;
    body.key = keys::kBodyPartition;
    body.offset = next;
    body.packLength = packLength;
    body.previous = p.partitions.back().offset;
    body.bodySid = kBodySid;
    // Continues the essence count across partitions. In the split of 3 and 2 the second body
    // starts at three package sizes, although its file offset also includes packs and metadata.
    body.bodyOffset = uint64_t(first) * p.packageSize;
    body.firstFrame = first;
    body.frameCount = count;
    p.partitions.push_back(body);
    next += packLength + uint64_t(count) * p.packageSize;
    first += count;
  }
  PartitionInfo footer;
  footer.key = keys::kFooterPartition;
  footer.offset = next;
  footer.packLength = packLength;
  footer.previous = p.partitions.back().offset;
  footer.indexByteCount = p.indexSegment.size();
  footer.indexSid = kIndexSid;
  p.partitions.push_back(footer);
  // The footer's offset is known only after the bodies have been placed, so it is filled in
  // afterwards, in the footer's own entry too.
  for (auto& part : p.partitions) part.footer = footer.offset;
  p.ripOffset = next + packLength + p.indexSegment.size();
  // Header of 20 bytes, 12 per partition and a closing 4-byte length: three partitions give 60.
  // WriteClip must serialize the same amount or its end-of-file check throws.
  const uint64_t ripLength = 20 + 12 * p.partitions.size() + 4;
  p.fileSize = p.ripOffset + ripLength;
  return p;
}

// Owns the file handle and counts the bytes that went through it. The buffer handed to setvbuf
// must outlive the stream, which holds because the destructor body closes the file before the
// members are destroyed.
class Output {
 public:
  explicit Output(const std::string& path) : file_(std::fopen(path.c_str(), "wb")), path_(path) {
    if (!file_) throw std::runtime_error("cannot create '" + path + "'");
    buffer_ = std::make_unique<char[]>(kBuffer);
    std::setvbuf(file_, buffer_.get(), _IOFBF, kBuffer);
  }
  ~Output() {
    // Reached with an open file when an exception unwinds. The result of closing is ignored here,
    // so the normal path has to go through Close.
    if (file_) std::fclose(file_);
  }
  void Write(const uint8_t* p, size_t n) {
    // An empty write returns early, so a null data pointer from an empty vector is not passed to
    // fwrite. The position advances only after a full write.
    if (n && std::fwrite(p, 1, n, file_) != n) throw std::runtime_error("write failed on '" + path_ + "'");
    position_ += n;
  }
  void Write(const Bytes& b) { Write(b.data(), b.size()); }
  uint64_t Position() const { return position_; }
  void Expect(uint64_t at, const char* what) const {
    if (position_ != at) throw std::runtime_error(std::string("layout mismatch at ") + what);
  }
  void Close() {
    // Closing flushes the buffer, so a late write error can first show up here. file_ is cleared
    // on both paths, which keeps the destructor from closing it twice.
    if (std::fclose(file_) != 0) {
      file_ = nullptr;
      throw std::runtime_error("close failed on '" + path_ + "'");
    }
    file_ = nullptr;
  }

 private:
  static constexpr size_t kBuffer = 4 << 20;
  std::FILE* file_;
  std::string path_;
  std::unique_ptr<char[]> buffer_;
  uint64_t position_ = 0;
};

json PartitionJson(const Plan& p, const PartitionInfo& part) {
  std::vector<std::string> containers;
  for (const auto& c : p.containers) containers.push_back(Hex(c));
  // The version and KAG numbers repeat the constants that PartitionPack writes, so a change there
  // must be made here as well.
  return json{{"key", Hex(part.key)},
              {"offset", part.offset},
              {"pack_length", part.packLength},
              {"major_version", 1},
              {"minor_version", 3},
              {"kag_size", 1},
              {"this_partition", part.offset},
              {"previous_partition", part.previous},
              {"footer_partition", part.footer},
              {"header_byte_count", part.headerByteCount},
              {"index_byte_count", part.indexByteCount},
              {"index_sid", part.indexSid},
              {"body_offset", part.bodyOffset},
              {"body_sid", part.bodySid},
              {"operational_pattern", Hex(labels::kOp1a)},
              {"essence_containers", containers},
              {"first_frame", part.firstFrame},
              {"frame_count", part.frameCount}};
}

// Describes the planned layout without reading the file back. Only writtenSize comes from the
// output, so for a truncated clip file_size is smaller than some of the offsets listed.
json ManifestOf(const Plan& p, uint64_t writtenSize) {
  const Options& o = p.o;
  json m;
  m["options"] = o.arguments;
  m["file_size"] = writtenSize;
  m["camera_model"] = p.cameraModel;
  m["camera_name"] = CameraName(o.camera);
  m["camera_code"] = p.cameraCode;
  m["coding_label"] = Hex(p.coding);
  m["display"] = {{"width", o.width}, {"height", o.height}, {"aspect", {o.aspect.numerator, o.aspect.denominator}}};
  m["edit_rate"] = {o.rate.numerator, o.rate.denominator};
  m["frames"] = o.frames;
  m["start_timecode"] = {{"frames", p.tc.frames}, {"drop", p.tc.drop}, {"text", p.tc.text}, {"rounded_base", p.fps}};
  char created[32];
  std::snprintf(created, sizeof created, "%04u-%02u-%02u %02u:%02u:%02u", p.creation.year, p.creation.month,
                p.creation.day, p.creation.hour, p.creation.minute, p.creation.second);
  m["creation_time"] = created;
  m["recording_mode"] = o.recordingMode;
  m["header_metadata"] = {{"offset", p.partitions[0].packLength}, {"length", p.headerMetadata.size()}};
  json parts = json::array();
  for (const auto& part : p.partitions) parts.push_back(PartitionJson(p, part));
  m["partitions"] = parts;
  json deltas = json::array();
  for (const auto& e : p.elements) deltas.push_back({{"pos_table_index", 0}, {"slice", 0}, {"element_delta", e.delta}});
  const PartitionInfo& footer = p.partitions.back();
  // The offset is that of the footer's copy, right behind its partition pack. When the header
  // holds a second copy, only the count in "copies" tells.
  m["index"] = {{"offset", footer.offset + footer.packLength},
                {"length", p.indexSegment.size()},
                {"instance_uid", Hex(p.indexInstance)},
                {"edit_rate", {o.rate.numerator, o.rate.denominator}},
                {"start_position", 0},
                {"duration", o.frames},
                {"edit_unit_byte_count", p.indexEubc},
                {"index_sid", kIndexSid},
                {"body_sid", kBodySid},
                {"slice_count", 0},
                {"pos_table_count", 0},
                {"deltas", deltas},
                {"entries", o.broken == Broken::VbrIndex ? o.frames : 0},
                {"copies", o.broken == Broken::TwoIndex ? 2 : 1}};
  m["content_package_size"] = p.packageSize;
  m["sound_slot_size"] = p.slot;
  json frames = json::array();
  for (const auto& part : p.partitions) {
    if (part.bodySid == 0) continue;
    for (uint32_t k = 0; k < part.frameCount; ++k) {
      const uint64_t base = part.offset + part.packLength + uint64_t(k) * p.packageSize;
      const uint32_t frame = part.firstFrame + k;
      json list = json::array();
      for (const auto& e : p.elements) {
        // Sound lengths are those of the frame's real samples, without the fill, so they can vary
        // from frame to frame while the key offsets keep a constant step.
        uint64_t length = e.kind == "anc"       ? p.ancValue.size()
                          : e.kind == "picture" ? PayloadSize(p.picture)
                                                : uint64_t(SamplesInFrame(frame, o.rate)) * p.bytesPerSample;
        json el = {{"kind", e.kind},
                   {"key", Hex(e.key)},
                   {"key_offset", base + e.delta},
                   {"value_offset", base + e.delta + e.headerBytes},
                   {"value_length", length}};
        if (e.kind == "sound") el["channel"] = e.channel;
        list.push_back(el);
      }
      frames.push_back(list);
    }
  }
  m["elements"] = frames;
  uint64_t total = 0;
  for (uint32_t i = 0; i < o.frames; ++i) total += SamplesInFrame(i, o.rate);
  m["audio"] = {{"channels", o.channels},
                {"bits", p.quantBits},
                {"bytes_per_sample", p.bytesPerSample},
                {"rate", kAudioRate},
                {"container", o.soundContainer == SoundContainer::Aes3 ? "aes3" : "bwf"},
                {"cadence", p.cadence},
                {"max_samples_per_frame", p.maxSamples},
                {"total_samples", total},
                {"signal", "((t*(c+1)*131 + c*4099) mod 2^bits) - 2^(bits-1), t from the clip start"}};
  json acq = {{"present", o.metadata}};
  if (o.metadata) {
    acq["iso"] = p.acq.iso;
    acq["exposure_index"] = p.acq.ei;
    acq["white_balance"] = p.acq.wb;
    acq["gamma_for_cdl"] = p.acq.gamma;
    acq["asc_cdl"] = p.acq.cdl;
    acq["asc_cdl_values"] = o.cdl;
    acq["camera_attributes"] = p.acq.attributes;
    acq["auto_white_balance_mode"] = p.acq.awb;
    if (p.udam >= 0) {
      // The identifier is the template with one byte replaced by the set number.
      UL id = acquisition::kUdamTemplate;
      id[acquisition::kUdamNumberByte] = uint8_t(p.udam);
      acq["udam_set"] = p.udam;
      acq["udam_identifier"] = Hex(id);
      acq["raw_black"] = p.acq.black;
      acq["raw_white"] = p.acq.white;
      acq["vendor_a"] = p.acq.vendorA;
      acq["vendor_b"] = p.acq.vendorB;
      acq["vendor_c"] = p.acq.vendorC;
      acq["vendor_d"] = p.acq.vendorD;
    } else {
      acq["udam_set"] = nullptr;
    }
    acq["stream_length"] = p.acqStream.size();
  }
  acq["anc_element_length"] = p.ancValue.size();
  m["acquisition"] = acq;
  m["picture"] = {{"width", p.picture.width},
                  {"height", p.picture.height},
                  {"bits", p.picture.bits},
                  {"cfa", CfaName(p.picture.cfa)},
                  {"packing", p.picture.packed ? "12p" : "16"},
                  {"black", p.picture.black},
                  {"white", p.picture.white},
                  {"payload_length", PayloadSize(p.picture)}};
  m["rip"] = {{"offset", p.ripOffset}};
  m["broken"] = o.broken == Broken::None ? json(nullptr) : json(BrokenName(o.broken));
  return m;
}

}  // namespace

json WriteClip(const Options& o) {
  const Plan p = MakePlan(o);
  Output out(o.output);
  const bool truncate = o.broken == Broken::Truncated;
  // The cut: half-way into the last frame's picture value.
  const uint64_t cutAt = [&]() -> uint64_t {
    // The footer is the last partition, so the one before it is the last body. Element 1 is the
    // picture, by the order in which MakePlan adds the elements.
    const PartitionInfo& last = p.partitions[p.partitions.size() - 2];
    const uint64_t base = last.offset + last.packLength + uint64_t(last.frameCount - 1) * p.packageSize;
    return base + p.elements[1].delta + p.elements[1].headerBytes + PayloadSize(p.picture) / 2;
  }();

  out.Write(PartitionPack(p, p.partitions[0]));
  out.Write(p.headerMetadata);
  if (o.broken == Broken::TwoIndex) out.Write(p.indexSegment);

  Bytes payload, sound, fill;
  bool stopped = false;
  // Skips the first and last partitions, the header and the footer, which are written outside the
  // loop.
  for (size_t b = 1; b + 1 < p.partitions.size() && !stopped; ++b) {
    const PartitionInfo& part = p.partitions[b];
    out.Expect(part.offset, "body partition");
    out.Write(PartitionPack(p, part));
    for (uint32_t k = 0; k < part.frameCount && !stopped; ++k) {
      const uint32_t frame = part.firstFrame + k;
      ByteWriter anc;
      anc.klv(keys::kAncElement, p.ancValue);
      out.Write(anc.data());
      BuildPayload(p.picture, frame, payload);
      ByteWriter head;
      // The length field must have the width that the plan assumed, since the sound offsets after
      // the picture depend on it.
      head.ul(keys::kPictureElement).berLong(payload.size(), p.pictureBer);
      out.Write(head.data());
      if (truncate && frame + 1 == o.frames) {
        // The position is now at the start of the picture value, so this writes half of the
        // payload. The frame's sound, the footer and the random index pack are then left out.
        out.Write(payload.data(), size_t(cutAt - out.Position()));
        stopped = true;
        break;
      }
      out.Write(payload);
      const uint32_t samples = SamplesInFrame(frame, o.rate);
      const uint64_t first = FirstSampleOfFrame(frame, o.rate);
      for (uint32_t c = 0; c < o.channels; ++c) {
        // AppendPcm adds to the buffer, so the previous channel's samples have to go first.
        sound.clear();
        AppendPcm(sound, first, samples, c, p.quantBits, p.bytesPerSample);
        ByteWriter el;
        el.ul(p.elements[2 + c].key).berLong(sound.size(), 3).put(sound);
        // Pads to the longest frame so that each slot has the same size. The fill item is written
        // even when it is empty, because the slot always reserves its 20-byte header.
        fill.assign(size_t(p.maxSamples - samples) * p.bytesPerSample, 0);
        el.ul(keys::kFill).berLong(fill.size(), 3).put(fill);
        out.Write(el.data());
      }
    }
  }
  if (!stopped) {
    const PartitionInfo& footer = p.partitions.back();
    out.Expect(footer.offset, "footer partition");
    out.Write(PartitionPack(p, footer));
    out.Write(p.indexSegment);
    out.Expect(p.ripOffset, "random index pack");
    ByteWriter rip;
    Bytes v;
    {
      ByteWriter e;
      for (const auto& part : p.partitions) e.u32(part.bodySid).u64(part.offset);
      // The closing number is the length of the whole pack, itself included, which lets a reader
      // find the pack from the end of the file. Three partitions give 20 + 36 + 4 = 60.
      e.u32(uint32_t(20 + e.size() + 4));
      v = e.data();
    }
    rip.klv(keys::kRandomIndexPack, v);
    out.Write(rip.data());
    out.Expect(p.fileSize, "end of file");
  }
  const uint64_t written = out.Position();
  // Comes before the manifest is opened, so a clip whose last flush failed leaves no new manifest
  // behind.
  out.Close();

  json m = ManifestOf(p, written);
  std::ofstream mf(o.ManifestPath());
  mf << m.dump(1) << "\n";
  // Also catches a manifest that could not be opened. The clip is already complete on disk at this
  // point and is not removed.
  if (!mf) throw std::runtime_error("cannot write manifest '" + o.ManifestPath() + "'");
  return m;
}

}  // namespace clipgen
