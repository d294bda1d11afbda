#pragma once
// Builds small MXF files byte by byte for the reader tests.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "smdk/types.h"

namespace mxftest {

using smdk::Bytes;
using smdk::UL;

Bytes U8(uint8_t v);
Bytes U16(uint16_t v);
Bytes U32(uint32_t v);
Bytes U64(uint64_t v);
Bytes Cat(std::initializer_list<Bytes> parts);
Bytes Of(const UL& k);
Bytes Batch(const std::vector<UL>& items);
Bytes Utf16(const std::u16string& s);
Bytes Ber(uint64_t length, int bytes = 0);  // 0: shortest form
Bytes Klv(const UL& key, const Bytes& value, int berBytes = 0);

UL Uid(uint8_t n);          // an InstanceUID
UL SetKey(uint8_t kind);    // header-metadata set key
std::array<uint8_t, 32> Umid(uint8_t n);

struct Item {
  uint16_t tag;
  Bytes value;
};
// A local set; the InstanceUID item comes first when uid is non-zero.
Bytes Set(const UL& key, uint8_t uid, const std::vector<Item>& items);
Bytes Set(uint8_t kind, uint8_t uid, const std::vector<Item>& items);

extern const UL kHeaderPack, kBodyPack, kFooterPack, kPrimer, kIndexSegment, kFill, kRip;
extern const UL kPictureElement, kSoundElement, kDataElement, kRecordingMode;
extern const UL kCdlLabel, kPictureDef, kSoundDef, kTimecodeDef;

struct PackFields {
  uint64_t thisPartition = 0, previousPartition = 0, footerPartition = 0;
  uint64_t headerByteCount = 0, indexByteCount = 0, bodyOffset = 0;
  uint32_t indexSID = 0, bodySID = 0, kag = 1;
};
Bytes PackValue(const PackFields& f);
Bytes PrimerValue(const std::map<uint16_t, UL>& entries);

// A complete small clip. Tests edit the ClipSpec before assembling it.
struct ClipSpec {
  Bytes runIn;
  bool fillAfterHeaderPack = false;
  std::map<uint16_t, UL> primer;
  std::vector<Bytes> sets;
  int frames = 3;
  uint32_t pictureSize = 100;  // value bytes
  uint32_t soundSize = 40;
  bool indexInFooter = true;
  Bytes indexOverride;         // replaces the index segment value when not empty
};

struct Layout {
  uint64_t headerPack = 0, bodyPack = 0, footerPack = 0, indexSegment = 0;  // absolute
  uint64_t packTriplet = 0;
  uint64_t headerByteCount = 0;
  uint64_t editUnitByteCount = 0;
  std::vector<uint64_t> pictureKeys, soundKeys;  // per frame, absolute
  uint64_t fileSize = 0;
};

ClipSpec DefaultClip();
Bytes Assemble(const ClipSpec& spec, Layout* layout = nullptr);

// Set indexes in DefaultClip().sets, for tests that replace one.
enum DefaultSet : size_t {
  kPrefaceSet, kContentStorageSet, kMaterialSet, kMatTcTrack, kMatTcSequence, kMatTcComponent,
  kMatPicTrack, kMatPicSequence, kMatPicClip, kSourceSet, kSrcPicTrack, kSrcPicSequence, kSrcPicClip,
  kMultipleSet, kCdciSet, kAes3Set, kSrcSoundTrack, kSrcSoundSequence, kSrcSoundClip, kSetCount
};

}  // namespace mxftest
