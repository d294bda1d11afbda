/*
 * Turns a ClipSpec into the bytes of a complete MXF file, and reports where its parts landed.
 * Small encoders write big-endian integers, BER lengths and KLV triplets; Set, PackValue and
 * PrimerValue combine them into larger values, and Assemble joins those into header, body and
 * footer partitions. Partition packs store offsets of later parts, so Assemble works out all sizes
 * before it writes anything. DefaultClip supplies a consistent graph of metadata sets that tests
 * change before assembly. Nothing is validated on the way, which lets tests build broken files
 * with the same functions.
 */
#include "mxf_builder.h"

#include <cstring>

namespace mxftest {

// The braces make a list of one byte with the value v; parentheses would make v zero bytes.
Bytes U8(uint8_t v) { return {v}; }
Bytes U16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
Bytes U32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
Bytes U64(uint64_t v) { return Cat({U32(uint32_t(v >> 32)), U32(uint32_t(v))}); }
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Of(const UL& k) { return Bytes(k.begin(), k.end()); }
// A reference array: item count, item size 16, then the items. An empty list still gives the eight
// header bytes.
Bytes Batch(const std::vector<UL>& items) {
  Bytes out = Cat({U32(uint32_t(items.size())), U32(16)});
  for (const UL& k : items) out.insert(out.end(), k.begin(), k.end());
  return out;
}
// Writes each code unit high byte first, with no length and no terminator.
Bytes Utf16(const std::u16string& s) {
  Bytes out;
  for (char16_t c : s) {
    out.push_back(uint8_t(c >> 8));
    out.push_back(uint8_t(c));
  }
  return out;
}

// With bytes 0, a length of 100 becomes 64 and 200 becomes 81 C8. A fixed count of 1 to 8 gives
// the long form even for small lengths, so 100 in three bytes is 83 00 00 64. The field is one
// byte longer than the count, and a length that does not fit loses its high bits.
Bytes Ber(uint64_t length, int bytes) {
  if (bytes == 0) {
    if (length < 0x80) return {uint8_t(length)};
    bytes = 1;
    while (bytes < 8 && (length >> (8 * bytes))) ++bytes;
  }
  Bytes out{uint8_t(0x80 | bytes)};
  for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(length >> (8 * i)));
  return out;
}

Bytes Klv(const UL& key, const Bytes& value, int berBytes) {
  return Cat({Of(key), Ber(value.size(), berBytes), value});
}

// Differs only in the last byte, so a test can name a set by a small number. The fixed first byte
// keeps even Uid(0) from being all zeros.
UL Uid(uint8_t n) {
  UL u{};
  u[0] = 0xA5;
  u[15] = n;
  return u;
}
UL SetKey(uint8_t kind) {
  return {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01, 0x0D, 0x01, 0x01, 0x01, 0x01, 0x01, kind, 0x00};
}
std::array<uint8_t, 32> Umid(uint8_t n) {
  std::array<uint8_t, 32> u{};
  u[0] = 0x06;
  u[31] = n;
  return u;
}

// Each item is a two-byte tag, a two-byte length and the value, so a value may have at most 65535
// bytes. The set's own length takes five bytes, 0x84 and four more, whatever its size. A uid of 0
// leaves the InstanceUID out.
Bytes Set(const UL& key, uint8_t uid, const std::vector<Item>& items) {
  Bytes v;
  auto add = [&](uint16_t t, const Bytes& value) {
    Bytes h = Cat({U16(t), U16(uint16_t(value.size())), value});
    v.insert(v.end(), h.begin(), h.end());
  };
  if (uid) add(0x3C0A, Of(Uid(uid)));
  for (const Item& i : items) add(i.tag, i.value);
  return Klv(key, v, 4);
}
Bytes Set(uint8_t kind, uint8_t uid, const std::vector<Item>& items) { return Set(SetKey(kind), uid, items); }

// The header's extern declarations give these constants external linkage, which const objects
// would otherwise lack. The three partition keys differ only in byte 13: 2 for header, 3 for body,
// 4 for footer.
const UL kHeaderPack = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x02, 0x04, 0x00};
const UL kBodyPack = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x03, 0x04, 0x00};
const UL kFooterPack = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x04, 0x04, 0x00};
const UL kPrimer = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x05, 0x01, 0x00};
const UL kIndexSegment = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x10, 0x01, 0x00};
const UL kFill = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x02, 0x03, 0x01, 0x02, 0x10, 0x01, 0x00, 0x00, 0x00};
const UL kRip = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x11, 0x01, 0x00};
// The last four bytes of the picture and sound keys are the track numbers that DefaultClip gives
// the source tracks, 0x15010201 and 0x16010301. Change them together.
const UL kPictureElement = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01, 0x01, 0x0D, 0x01, 0x03, 0x01, 0x15, 0x01, 0x02, 0x01};
const UL kSoundElement = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01, 0x01, 0x0D, 0x01, 0x03, 0x01, 0x16, 0x01, 0x03, 0x01};
const UL kDataElement = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01, 0x01, 0x0D, 0x01, 0x03, 0x01, 0x17, 0x01, 0x02, 0x01};
const UL kRecordingMode = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x0E, 0x0F, 0x42, 0x52, 0x44, 0x01, 0x01, 0x00, 0x00};
const UL kCdlLabel = {0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01, 0x06, 0x0E, 0x06, 0x04, 0x01, 0x02, 0x03, 0x02, 0x01};
const UL kPictureDef = {0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01, 0x01, 0x01, 0x03, 0x02, 0x02, 0x01, 0x00, 0x00, 0x00};
const UL kSoundDef = {0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01, 0x01, 0x01, 0x03, 0x02, 0x02, 0x02, 0x00, 0x00, 0x00};
const UL kTimecodeDef = {0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01, 0x01, 0x01, 0x03, 0x02, 0x01, 0x01, 0x00, 0x00, 0x00};

// Every field has a fixed width and there is one container label, so the value is always 104
// bytes. That fits a one-byte BER length, which the tests rely on when they patch fields at fixed
// offsets.
Bytes PackValue(const PackFields& f) {
  static const UL op = {0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x01, 0x09, 0x00};
  static const UL mw = {0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01, 0x03, 0x0D, 0x01, 0x03, 0x01, 0x02, 0x7F, 0x01, 0x00};
  return Cat({U16(1), U16(3), U32(f.kag), U64(f.thisPartition), U64(f.previousPartition),
              U64(f.footerPartition), U64(f.headerByteCount), U64(f.indexByteCount), U32(f.indexSID),
              U64(f.bodyOffset), U32(f.bodySID), Of(op), Batch({mw})});
}

Bytes PrimerValue(const std::map<uint16_t, UL>& entries) {
  // 18 is the entry size, a two-byte tag and a 16-byte UL. Three entries give 8 + 54 = 62 bytes.
  Bytes v = Cat({U32(uint32_t(entries.size())), U32(18)});
  for (const auto& [t, k] : entries) {
    Bytes e = Cat({U16(t), Of(k)});
    v.insert(v.end(), e.begin(), e.end());
  }
  return v;
}

namespace {
// Eight bytes in all; q is the last one, which the reader returns as the fraction.
Bytes Ts(uint16_t y, uint8_t mo, uint8_t d, uint8_t h, uint8_t mi, uint8_t s, uint8_t q) {
  return Cat({U16(y), {mo, d, h, mi, s, q}});
}
Bytes Rat(uint32_t n, uint32_t d) { return Cat({U32(n), U32(d)}); }
Bytes I64(int64_t v) { return U64(uint64_t(v)); }
Bytes U(const std::array<uint8_t, 32>& u) { return Bytes(u.begin(), u.end()); }
}  // namespace

ClipSpec DefaultClip() {
  ClipSpec c;
  c.primer = {{0x3C0A, UL{}}, {0xFF01, kRecordingMode}};
  // The durations below are fixed here. A test that changes spec.frames afterwards changes the
  // essence and the index, but not the durations in the sets.
  const int64_t frames = c.frames;
  std::vector<Bytes>& s = c.sets;
  // Each set sits at its DefaultSet index and has the uid index + 1, so kSourceSet (9) is uid 10.
  // Tests use both numbers to replace sets and redirect references.
  s.resize(kSetCount);
  s[kPrefaceSet] = Set(0x2F, 1, {{0x3B02, Ts(2025, 6, 7, 8, 9, 10, 0)}, {0x3B05, U16(259)}, {0x3B03, Of(Uid(2))}});
  s[kContentStorageSet] = Set(0x18, 2, {{0x1901, Batch({Uid(3), Uid(10)})}});
  s[kMaterialSet] = Set(0x36, 3, {{0x4401, U(Umid(1))}, {0x4403, Batch({Uid(4), Uid(7)})}});
  s[kMatTcTrack] = Set(0x3B, 4, {{0x4801, U32(1)}, {0x4804, U32(0)}, {0x4B01, Rat(25, 1)}, {0x4B02, I64(0)}, {0x4803, Of(Uid(5))}});
  s[kMatTcSequence] = Set(0x0F, 5, {{0x0201, Of(kTimecodeDef)}, {0x0202, I64(frames)}, {0x1001, Batch({Uid(6)})}});
  s[kMatTcComponent] = Set(0x14, 6, {{0x0201, Of(kTimecodeDef)}, {0x0202, I64(frames)}, {0x1501, I64(90000)}, {0x1502, U16(25)}, {0x1503, U8(0)}});
  s[kMatPicTrack] = Set(0x3B, 7, {{0x4801, U32(2)}, {0x4804, U32(0)}, {0x4B01, Rat(25, 1)}, {0x4B02, I64(0)}, {0x4803, Of(Uid(8))}});
  // No Duration: the sequence lasts as long as its clip.
  s[kMatPicSequence] = Set(0x0F, 8, {{0x0201, Of(kPictureDef)}, {0x1001, Batch({Uid(9)})}});
  // Umid(2) with track 1 points at the source package below and its picture track.
  s[kMatPicClip] = Set(0x11, 9, {{0x0201, Of(kPictureDef)}, {0x0202, I64(frames)}, {0x1201, I64(0)}, {0x1101, U(Umid(2))}, {0x1102, U32(1)}});
  s[kSourceSet] = Set(0x37, 10, {{0x4401, U(Umid(2))}, {0x4405, Ts(2026, 1, 2, 3, 4, 5, 125)}, {0x4403, Batch({Uid(11), Uid(17)})}, {0x4701, Of(Uid(14))}});
  s[kSrcPicTrack] = Set(0x3B, 11, {{0x4801, U32(1)}, {0x4804, U32(0x15010201)}, {0x4B01, Rat(25, 1)}, {0x4B02, I64(2)}, {0x4803, Of(Uid(12))}});
  s[kSrcPicSequence] = Set(0x0F, 12, {{0x0201, Of(kPictureDef)}, {0x0202, I64(frames)}, {0x1001, Batch({Uid(13)})}});
  s[kSrcPicClip] = Set(0x11, 13, {{0x0201, Of(kPictureDef)}, {0x0202, I64(frames)}});
  s[kMultipleSet] = Set(0x44, 14, {{0x3001, Rat(25, 1)}, {0x3F01, Batch({Uid(15), Uid(16)})}});
  // Linked to track 1. It has a stored size of 64x32 and a sampled size of 60x30 but no display
  // size, and 0x7777 is a property the reader does not decode.
  s[kCdciSet] = Set(0x28, 15, {{0x3006, U32(1)}, {0x3001, Rat(25, 1)}, {0x3002, I64(frames)}, {0x3201, Of(kCdlLabel)},
                               {0x320E, Rat(256, 135)}, {0x3203, U32(64)}, {0x3202, U32(32)}, {0x3205, U32(60)},
                               {0x3204, U32(30)}, {0x3301, U32(16)}, {0xFF01, U16(0x1012)}, {0x7777, U8(9)}});
  // The figures agree with each other: 24 bits in one channel are 3 bytes per sample, and 48000 of
  // them make 144000 bytes per second.
  s[kAes3Set] = Set(0x47, 16, {{0x3006, U32(2)}, {0x3001, Rat(25, 1)}, {0x3D03, Rat(48000, 1)}, {0x3D07, U32(1)},
                               {0x3D01, U32(24)}, {0x3D02, U8(1)}, {0x3D0A, U16(3)}, {0x3D09, U32(144000)}});
  // Item 0x4B02 is left out, unlike in the picture track, so that a missing origin is covered.
  s[kSrcSoundTrack] = Set(0x3B, 17, {{0x4801, U32(2)}, {0x4804, U32(0x16010301)}, {0x4B01, Rat(25, 1)}, {0x4803, Of(Uid(18))}});
  s[kSrcSoundSequence] = Set(0x0F, 18, {{0x0201, Of(kSoundDef)}, {0x0202, I64(frames)}, {0x1001, Batch({Uid(19)})}});
  s[kSrcSoundClip] = Set(0x11, 19, {{0x0201, Of(kSoundDef)}, {0x0202, I64(frames)}});
  c.primer[0x7777] = UL{0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x01, 0x0E, 0x77, 0x77, 0, 0, 0, 0, 0};
  return c;
}

Bytes Assemble(const ClipSpec& spec, Layout* layout) {
  Layout l;
  Bytes header = Klv(kPrimer, PrimerValue(spec.primer), 4);
  for (const Bytes& s : spec.sets) header.insert(header.end(), s.begin(), s.end());
  const Bytes fill = spec.fillAfterHeaderPack ? Klv(kFill, Bytes(7, 0), 4) : Bytes{};
  // All packs have the same size, so an empty one gives the length of each: 16 + 1 + 104 = 121.
  const uint64_t packTriplet = Klv(kHeaderPack, PackValue({})).size();
  // 16 key bytes and a four-byte length field, which must match the 3 passed to Klv in the frame
  // loop. The default sizes give 120 + 60 = 180 bytes per edit unit.
  const uint64_t picTriplet = 16 + 4 + spec.pictureSize, sndTriplet = 16 + 4 + spec.soundSize;
  const uint64_t eubc = picTriplet + sndTriplet;
  // Offsets stored in the file count from the header pack, so the run-in is not included here.
  // Layout offsets are absolute and do include it.
  const uint64_t bodyPack = packTriplet + fill.size() + header.size();
  const uint64_t footerPack = bodyPack + packTriplet + eubc * uint64_t(spec.frames);

  Bytes index = spec.indexOverride;
  // The default segment describes edit units of constant size with two delta entries, the sound
  // element starting picTriplet bytes after the picture. Its 20-byte delta item is 8 + 2 * 6.
  if (index.empty()) {
    index = Cat({U16(0x3C0A), U16(16), Of(Uid(99)), U16(0x3F0B), U16(8), U32(25), U32(1), U16(0x3F0C), U16(8), U64(0),
                 U16(0x3F0D), U16(8), U64(uint64_t(spec.frames)), U16(0x3F05), U16(4), U32(uint32_t(eubc)),
                 U16(0x3F06), U16(4), U32(2), U16(0x3F07), U16(4), U32(1), U16(0x3F08), U16(1), U8(0),
                 U16(0x3F0E), U16(1), U8(0), U16(0x3F09), U16(20), U32(2), U32(6), U8(0), U8(0), U32(0), U8(0), U8(0),
                 U32(uint32_t(picTriplet))});
  }
  const Bytes indexKlv = Klv(kIndexSegment, index, 4);

  PackFields hp;
  hp.footerPartition = footerPack;
  hp.headerByteCount = header.size();
  PackFields bp;
  bp.thisPartition = bodyPack;
  bp.footerPartition = footerPack;
  bp.bodySID = 1;
  PackFields fp;
  fp.thisPartition = footerPack;
  fp.previousPartition = bodyPack;
  fp.footerPartition = footerPack;
  fp.indexSID = 2;
  fp.indexByteCount = spec.indexInFooter ? indexKlv.size() : 0;

  Bytes out = spec.runIn;
  const uint64_t r = out.size();
  auto put = [&](const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); };
  l.headerPack = r;
  put(Klv(kHeaderPack, PackValue(hp)));
  put(fill);
  put(header);
  l.bodyPack = out.size();
  put(Klv(kBodyPack, PackValue(bp)));
  for (int f = 0; f < spec.frames; ++f) {
    l.pictureKeys.push_back(out.size());
    // The fill byte identifies the frame: frame 2 has picture bytes of 3 and sound bytes of 0x82.
    put(Klv(kPictureElement, Bytes(spec.pictureSize, uint8_t(f + 1)), 3));
    l.soundKeys.push_back(out.size());
    put(Klv(kSoundElement, Bytes(spec.soundSize, uint8_t(0x80 + f)), 3));
  }
  l.footerPack = out.size();
  put(Klv(kFooterPack, PackValue(fp)));
  l.indexSegment = out.size();
  if (spec.indexInFooter) put(indexKlv);
  // Three pairs of SID and offset, then the distance from the header pack to the end of this
  // triplet. The triplet is 16 + 1 + 40 bytes long and out does not contain it yet, so its size is
  // added by hand.
  put(Klv(kRip, Cat({U32(0), U64(0), U32(1), U64(bodyPack), U32(0), U64(footerPack), U32(uint32_t(out.size() + 16 + 1 + 40 - r))})));
  l.packTriplet = packTriplet;
  l.headerByteCount = header.size();
  l.editUnitByteCount = eubc;
  l.fileSize = out.size();
  if (layout) *layout = l;
  return out;
}

}  // namespace mxftest
