// Each broken variant changes exactly what it names; the bytes are compared with a good clip of
// the same options.
#include <gtest/gtest.h>

#include "TestClip.h"

using namespace cliptest;

namespace {

// Checks deliberately damaged clips down to single bytes. Broken() makes a clip with the damage it
// is given by name, and Good() supplies an undamaged one from the same options. A test finds its
// place in the file through manifest offsets or by walking the key-length-value units. AncOf,
// AncBytes and Stream give three views of the first frame's ancillary element: parsed packets, raw
// bytes and joined acquisition data. Many tests also pin what must stay the same, so damage that
// spreads is caught.
const std::string kBase = "--frames 3 --channels 2 --bits 24 --sample-bits 12 --packing 12p --payload-size 16x8";

// The static local is built at the first call and then shared between tests, so it is handed out
// const.
const Clip& Good() {
  static const Clip c = Make("broken-good", kBase);
  return c;
}

Clip Broken(const std::string& name, const std::string& extra = "") {
  return Make("broken-" + name, kBase + " --broken " + name + extra);
}

std::string Hex(const mxfwalk::Bytes& b) { return clipgen::HexBytes(b.data(), b.size()); }
// Reads the property as one big-endian number. An absent property gives all ones, so the
// comparison fails instead of dereferencing null.
uint64_t U(const mxfwalk::Bytes* b) { return b ? mxfwalk::Be(b->data(), int(b->size())) : ~0ull; }

// The packets are returned even when parsing fails, so a caller that cares has to pass parsed and
// look at it.
std::vector<mxfwalk::AncPacket> AncOf(const Clip& c, bool* parsed = nullptr, uint16_t* declared = nullptr) {
  const auto& anc = c.manifest["elements"][0][0];
  std::vector<mxfwalk::AncPacket> packets;
  const bool ok = mxfwalk::ParseAnc(At(c, anc["value_offset"]), anc["value_length"], packets, declared);
  if (parsed) *parsed = ok;
  return packets;
}

mxfwalk::Bytes AncBytes(const Clip& c) {
  const auto& anc = c.manifest["elements"][0][0];
  const uint8_t* p = At(c, anc["value_offset"]);
  return mxfwalk::Bytes(p, p + anc["value_length"].get<size_t>());
}

mxfwalk::Bytes Stream(const Clip& c) { return mxfwalk::JoinAcquisition(AncOf(c)); }

TEST(Broken, NonRawCodingLabel) {
  const Clip b = Broken("non-raw");
  EXPECT_EQ(Hex(*mxfwalk::Find(SetOfKind(b, 0x28), 0x3201)), "060e2b3404010101040102017f000000");
  EXPECT_EQ(Hex(*mxfwalk::Find(SetOfKind(Good(), 0x28), 0x3201)), "060e2b34040101060e06040102030201");
  EXPECT_EQ(b.manifest["camera_model"], 0);
  EXPECT_EQ(b.bytes.size(), Good().bytes.size());
}

TEST(Broken, TwoIndexRepeatsTheSegmentInTheHeaderPartition) {
  const Clip b = Broken("two-index");
  const auto klvs = mxfwalk::Walk(b.bytes);
  std::vector<mxfwalk::Klv> segments;
  for (const auto& k : klvs)
    if (mxfwalk::IsIndexSegment(k.key)) segments.push_back(k);
  ASSERT_EQ(segments.size(), 2u);
  const auto header = mxfwalk::ParsePack(b.bytes, klvs[0]);
  EXPECT_EQ(header.indexSid, 2u);
  // The count covers the whole unit, key and length field included, not just the value.
  EXPECT_EQ(header.indexByteCount, segments[0].valueOffset + segments[0].length - segments[0].offset);
  EXPECT_EQ(segments[0].offset, klvs[0].valueOffset + klvs[0].length + header.headerByteCount);
  EXPECT_TRUE(std::equal(b.bytes.begin() + long(segments[0].offset), b.bytes.begin() + long(segments[0].valueOffset + segments[0].length),
                         b.bytes.begin() + long(segments[1].offset)));
  // Every later offset moved by the segment's length, and the packs say so.
  const uint64_t shift = header.indexByteCount;
  EXPECT_EQ(b.bytes.size(), Good().bytes.size() + shift);
  EXPECT_EQ(b.manifest["partitions"][1]["offset"].get<uint64_t>(),
            Good().manifest["partitions"][1]["offset"].get<uint64_t>() + shift);
}

TEST(Broken, VbrIndexHasNoEditUnitSizeButEntries) {
  const Clip b = Broken("vbr-index");
  const auto seg = FooterSegment(b);
  EXPECT_EQ(U(mxfwalk::Find(seg, 0x3F05)), 0u);
  const auto* entries = mxfwalk::Find(seg, 0x3F0A);
  ASSERT_NE(entries, nullptr);
  ASSERT_EQ(mxfwalk::Be(entries->data(), 4), 3u);
  ASSERT_EQ(mxfwalk::Be(entries->data() + 4, 4), 11u);
  const uint64_t eubc = U(mxfwalk::Find(FooterSegment(Good()), 0x3F05));
  // Entries follow two four-byte words, the count 3 and the entry size 11. The stream offset sits
  // three bytes into an entry, so entry 2 is read at 8 + 22 + 3 = 33 and must be twice the good
  // clip's constant edit unit size.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(mxfwalk::Be(entries->data() + 8 + 11 * i + 3, 8), i * eubc);
  // The content itself is unchanged.
  const uint64_t body = Good().manifest["partitions"][1]["offset"];
  const uint64_t footer = Good().manifest["partitions"][2]["offset"];
  EXPECT_TRUE(std::equal(Good().bytes.begin() + long(body), Good().bytes.begin() + long(footer), b.bytes.begin() + long(body)));
}

TEST(Broken, AncSequenceOneThenThree) {
  const auto p = AncOf(Broken("anc-seq"));
  ASSERT_GE(p.size(), 2u);
  EXPECT_EQ(p[0].array[3], 1);
  EXPECT_EQ(p[1].array[3], 3);
  EXPECT_EQ(mxfwalk::JoinAcquisition(p), Stream(Good())) << "only the sequence number changed";
}

TEST(Broken, AncDataCountLongerThanThePayload) {
  const auto p = AncOf(Broken("anc-dc"));
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p[0].array[2], 10);
  EXPECT_EQ(p[0].count, 12u);
  EXPECT_EQ(p[0].array.size(), 12u);  // 13 needed for DC 10
  for (size_t i = 1; i < p.size(); ++i) EXPECT_EQ(p[i].array[3], i + 1) << "later packets keep counting";
}

TEST(Broken, AncPayloadCodingOne) {
  const auto p = AncOf(Broken("anc-coding"));
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p[0].coding, 1);
  auto good = AncOf(Good());
  EXPECT_EQ(p[0].array, good[0].array);
}

TEST(Broken, AncZeroPacketsWithBytesAfter) {
  const Clip b = Broken("anc-extra");
  const auto bytes = AncBytes(b), good = AncBytes(Good());
  ASSERT_EQ(bytes.size(), good.size());
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_NE(good[1], 0);
  EXPECT_TRUE(std::equal(bytes.begin() + 2, bytes.end(), good.begin() + 2));
}

TEST(Broken, AncElementSizeZero) {
  const Clip b = Broken("anc-elemsize0");
  const auto bytes = AncBytes(b), good = AncBytes(Good());
  ASSERT_EQ(bytes.size(), good.size());
  // First packet's element size at offset 2 + 10.
  EXPECT_EQ(mxfwalk::Be(&bytes[12], 4), 0u);
  EXPECT_EQ(mxfwalk::Be(&good[12], 4), 1u);
  auto diff = bytes;
  // The size is big-endian, so a 1 in its last byte, 12 + 3 = 15, restores the good value and
  // leaves any other difference exposed.
  diff[15] = 1;
  EXPECT_EQ(diff, good) << "nothing else changed";
}

TEST(Broken, AncShortEndsInsideTheLastPacket) {
  const Clip b = Broken("anc-short");
  bool parsed = true;
  AncOf(b, &parsed);
  EXPECT_FALSE(parsed);
  const auto bytes = AncBytes(b), good = AncBytes(Good());
  const auto goodPackets = AncOf(Good());
  ASSERT_LT(bytes.size(), good.size());
  // The short value is a prefix of the good one, so the packet count in its first two bytes still
  // includes the packet that was cut.
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), good.begin()));
  // The cut lies after the last packet's header.
  const uint64_t lastStart = good.size() - goodPackets.back().array.size() - 14;
  EXPECT_GT(bytes.size(), lastStart + 14);
  // The content package shrank with it and the layout still tiles.
  bool complete = false;
  mxfwalk::Walk(b.bytes, &complete);
  EXPECT_TRUE(complete);
}

TEST(Broken, RawBlackDarkPropertyLengths) {
  const std::string key = "9cef38e7d80425c1c3d1e1059cad11e0";
  // In the hex text a one-byte length and the value follow the key: 02, then 0200, which is 512.
  // Length 3 adds a zero byte; length 1 keeps just 02, and the next key follows at once.
  EXPECT_NE(Hex(Stream(Good())).find(key + "02" "0200"), std::string::npos);
  EXPECT_NE(Hex(Stream(Broken("dark-black-3"))).find(key + "03" "020000"), std::string::npos);
  const std::string one = Hex(Stream(Broken("dark-black-1")));
  EXPECT_NE(one.find(key + "01" "02" "9cef38e7d80425c1c3d1e106"), std::string::npos) << one;
}

TEST(Broken, ExtraPacketsFirstThatReadersIgnore) {
  const auto good = AncOf(Good());
  for (const char* name : {"anc-10bit", "anc-did"}) {
    SCOPED_TRACE(name);
    const auto p = AncOf(Broken(name));
    ASSERT_EQ(p.size(), good.size() + 1);
    if (std::string(name) == "anc-10bit") {
      EXPECT_EQ(p[0].coding, 7);
      EXPECT_EQ(p[0].array[0], 0x43);
    } else {
      EXPECT_EQ(p[0].coding, 4);
      EXPECT_EQ(p[0].array[0], 0x45);
    }
    EXPECT_EQ(p[0].array[3], 1) << "looks like a first packet, so a reader that takes it fails the sequence";
    for (size_t i = 0; i < good.size(); ++i) EXPECT_EQ(p[i + 1].array, good[i].array);
    EXPECT_EQ(mxfwalk::JoinAcquisition(p), Stream(Good()));
  }
}

TEST(Broken, StreamGarbageAppendsATruncatedSet) {
  const auto s = Stream(Broken("stream-garbage")), good = Stream(Good());
  // The tail is a 16-byte key, one length byte and 8 value bytes. The length 0x28 promises 40, so
  // the set ends 32 bytes early.
  ASSERT_EQ(s.size(), good.size() + 16 + 1 + 8);
  EXPECT_TRUE(std::equal(good.begin(), good.end(), s.begin()));
  EXPECT_EQ(Hex(mxfwalk::Bytes(s.begin() + long(good.size()), s.begin() + long(good.size()) + 17)),
            "060e2b34025301010f42524402010000" "28");
}

TEST(Broken, TruncatedInsideTheLastPicture) {
  const Clip b = Broken("truncated");
  // Frame 2 is the last of three and element 1 is the picture. The manifest still gives its full
  // length, so the cut can be computed from it.
  const auto& pic = b.manifest["elements"][2][1];
  const uint64_t cut = pic["value_offset"].get<uint64_t>() + pic["value_length"].get<uint64_t>() / 2;
  EXPECT_EQ(b.bytes.size(), cut);
  EXPECT_EQ(b.manifest["file_size"].get<uint64_t>(), cut);
  EXPECT_TRUE(std::equal(b.bytes.begin(), b.bytes.end(), Good().bytes.begin())) << "a prefix of the good clip";
  bool complete = true;
  const auto klvs = mxfwalk::Walk(b.bytes, &complete);
  EXPECT_FALSE(complete);
  for (const auto& k : klvs) EXPECT_FALSE(mxfwalk::IsIndexSegment(k.key));
}

TEST(Broken, OddSoundQuantisations) {
  struct Case {
    const char* name;
    uint32_t bits, bytes;
  };
  for (const Case c : {Case{"bits20", 20, 3}, Case{"bits4", 4, 1}}) {
    SCOPED_TRACE(c.name);
    const Clip b = Broken(c.name);
    const auto aes = SetOfKind(b, 0x47);
    EXPECT_EQ(U(mxfwalk::Find(aes, 0x3D01)), c.bits);
    EXPECT_EQ(U(mxfwalk::Find(aes, 0x3D0A)), c.bytes);
    // Element 2 of frame 1 is the first sound channel. At 24000/1001 a frame holds 2002 samples,
    // so this one opens with sample 2002.
    const auto& el = b.manifest["elements"][1][2];
    ASSERT_EQ(el["value_length"].get<uint64_t>(), 2002u * c.bytes);
    const uint8_t* p = At(b, el["value_offset"]);
    // Sample 2002 of channel 0 at this depth, sign-extended from its bit count.
    uint32_t raw = 0;
    for (uint32_t k = 0; k < c.bytes; ++k) raw |= uint32_t(p[k]) << (8 * k);
    // The shifts work on whole bytes, so the bits above the sample's depth must already carry its
    // sign in the file. For 4 bits, 2002 * 131 = 262262 leaves 6 modulo 16, and 6 - 8 gives -2,
    // stored as 0xFE.
    const int32_t v = int32_t(raw << (32 - 8 * c.bytes)) >> (32 - 8 * c.bytes);
    EXPECT_EQ(v, int32_t((2002u * 131) % (1u << c.bits)) - (1 << (c.bits - 1)));
  }
}

TEST(Broken, ZeroRates) {
  const Clip e = Broken("zero-edit-rate");
  // Rates are two big-endian 32-bit numbers, numerator first, so this is 0/1. The untouched edit
  // rate, 0x5dc0 over 0x3e9, is 24000/1001, and the broken sampling rate below is 48000/0.
  EXPECT_EQ(Hex(*mxfwalk::Find(SetOfKind(e, 0x28), 0x3001)), "0000000000000001");
  EXPECT_EQ(Hex(*mxfwalk::Find(SetOfKind(e, 0x44), 0x3001)), "00005dc0000003e9") << "only the picture descriptor";
  const Clip a = Broken("zero-audio-rate");
  for (int ch = 0; ch < 2; ++ch) EXPECT_EQ(Hex(*mxfwalk::Find(SetOfKind(a, 0x47, ch), 0x3D03)), "0000bb8000000000");
  EXPECT_EQ(Hex(*mxfwalk::Find(SetOfKind(a, 0x28), 0x3001)), "00005dc0000003e9");
}

TEST(Broken, HugeElementEditUnitSize) {
  const Clip b = Make("broken-huge-element", "--broken huge-element --frames 1 --channels 0 --payload-size 16x8");
  const auto seg = FooterSegment(b);
  EXPECT_EQ(U(mxfwalk::Find(seg, 0x3F05)), 0xFFFFFF00u);
  // Delta entries take six bytes each after an eight-byte array header, with the four-byte delta
  // two bytes in. Entry 1, the picture, is therefore read at 8 + 6 + 2 = 16.
  const auto* deltas = mxfwalk::Find(seg, 0x3F09);
  ASSERT_NE(deltas, nullptr);
  EXPECT_EQ(mxfwalk::Be(deltas->data(), 4), 2u);
  // The picture's size by the index (edit unit size minus its delta) exceeds the file many times.
  EXPECT_GT(0xFFFFFF00ull - mxfwalk::Be(deltas->data() + 8 + 6 + 2, 4), 1000 * b.bytes.size());
  bool complete = false;
  mxfwalk::Walk(b.bytes, &complete);
  EXPECT_TRUE(complete);
}

}  // namespace
