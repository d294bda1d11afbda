// The file layout of good clips, walked KLV by KLV and compared with the manifest.
#include <gtest/gtest.h>

#include "TestClip.h"
#include "clipgen/Essence.h"
#include "clipgen/Labels.h"

using namespace cliptest;
using mxfwalk::Klv;

namespace {

// The channel and body counts repeat what the options say, so the test has expectations that come
// from neither the file nor the manifest.
struct LayoutCase {
  const char* name;
  const char* options;
  uint32_t channels, bodies;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

// One index, k, moves through the KLV list while the manifest's frames and elements are visited in
// step. Any KLV too many or too few therefore shows up as a wrong offset in what follows.
TEST_P(Layout, EveryKlvSitsWhereTheManifestSays) {
  const auto& c = GetParam();
  const Clip clip = Make(c.name, c.options);
  const auto& m = clip.manifest;
  bool complete = false;
  // The walk stops at the first KLV that does not fit. The flag is true only when the last one
  // ends exactly at the end of the file.
  const auto klvs = mxfwalk::Walk(clip.bytes, &complete);
  ASSERT_TRUE(complete) << "KLVs do not tile the file";
  EXPECT_EQ(m["file_size"].get<uint64_t>(), clip.bytes.size());

  // Partitions: header, bodies, footer; every pack's offsets exact.
  std::vector<Klv> packs;
  for (const auto& k : klvs)
    if (mxfwalk::IsPartition(k.key)) packs.push_back(k);
  ASSERT_EQ(packs.size(), 2 + c.bodies);
  ASSERT_EQ(m["partitions"].size(), packs.size());
  for (size_t i = 0; i < packs.size(); ++i) {
    SCOPED_TRACE("partition " + std::to_string(i));
    const auto& mp = m["partitions"][i];
    const auto p = mxfwalk::ParsePack(clip.bytes, packs[i]);
    // Key byte 13 tells the partition kind: 2 for the header, 3 for a body, 4 for the footer.
    EXPECT_EQ(packs[i].key[13], i == 0 ? 0x02 : i + 1 == packs.size() ? 0x04 : 0x03);
    EXPECT_EQ(packs[i].key[14], 0x04) << "closed complete";
    EXPECT_EQ(p.major, 1);
    EXPECT_EQ(p.minor, 3);
    EXPECT_EQ(p.kag, 1u);
    EXPECT_EQ(p.thisPartition, packs[i].offset);
    EXPECT_EQ(p.previous, i == 0 ? 0 : packs[i - 1].offset);
    EXPECT_EQ(p.footer, packs.back().offset);
    EXPECT_EQ(mp["offset"].get<uint64_t>(), packs[i].offset);
    // The pack length in the manifest covers key, length field and value, not the value alone.
    EXPECT_EQ(mp["pack_length"].get<uint64_t>(), packs[i].valueOffset + packs[i].length - packs[i].offset);
    EXPECT_EQ(mp["header_byte_count"].get<uint64_t>(), p.headerByteCount);
    EXPECT_EQ(mp["body_offset"].get<uint64_t>(), p.bodyOffset);
    const bool body = i > 0 && i + 1 < packs.size();
    // Stream 1 is the essence and belongs to body partitions only. Stream 2 is the index and
    // belongs to the footer only.
    EXPECT_EQ(p.bodySid, body ? 1u : 0u);
    EXPECT_EQ(p.indexSid, i + 1 == packs.size() ? 2u : 0u);
    if (i == 0) {
      // Header metadata runs from the primer to the first body pack.
      EXPECT_EQ(packs[0].valueOffset + packs[0].length + p.headerByteCount, packs[1].offset);
    } else {
      EXPECT_EQ(p.headerByteCount, 0u);
    }
  }
  const uint64_t eubc = m["index"]["edit_unit_byte_count"];
  EXPECT_EQ(eubc, m["content_package_size"].get<uint64_t>());
  if (c.bodies == 2) {
    const auto second = mxfwalk::ParsePack(clip.bytes, packs[2]);
    // The body offset counts essence bytes and leaves out the partition pack between the bodies,
    // so it is the first body's frame count times the package size.
    EXPECT_EQ(second.bodyOffset, m["partitions"][1]["frame_count"].get<uint64_t>() * eubc);
  }

  // Exactly one index segment, in the footer, with the delta of every element.
  std::vector<Klv> segments;
  for (const auto& k : klvs)
    if (mxfwalk::IsIndexSegment(k.key)) segments.push_back(k);
  ASSERT_EQ(segments.size(), 1u);
  // The segment must start right behind the footer pack, with no fill between them.
  EXPECT_EQ(segments[0].offset, packs.back().valueOffset + packs.back().length);
  const auto items = mxfwalk::Items(clip.bytes, segments[0]);
  ASSERT_NE(mxfwalk::Find(items, 0x3F05), nullptr);
  EXPECT_EQ(mxfwalk::Be(mxfwalk::Find(items, 0x3F05)->data(), 4), eubc);
  EXPECT_EQ(mxfwalk::Be(mxfwalk::Find(items, 0x3F0D)->data(), 8), m["frames"].get<uint64_t>());
  const auto* deltas = mxfwalk::Find(items, 0x3F09);
  ASSERT_NE(deltas, nullptr);
  // The array starts with a 4-byte count and a 4-byte entry size. There is one entry each for ANC,
  // picture and channel, so 4 channels give 6; sound fills have none.
  ASSERT_EQ(mxfwalk::Be(deltas->data(), 4), c.channels + 2);
  EXPECT_EQ(mxfwalk::Find(items, 0x3F0A), nullptr) << "no index entries at a constant edit unit size";

  // Content packages: ANC, picture, then per channel a sound element and its fill; the same
  // size every frame, and the element keys where the deltas put them.
  const auto& frames = m["elements"];
  ASSERT_EQ(frames.size(), m["frames"].get<size_t>());
  // The loop below moves k to the KLV that follows the first body pack, which is the first element
  // of frame 0.
  size_t k = 0;
  while (k < klvs.size() && klvs[k].offset != packs[1].valueOffset + packs[1].length) ++k;
  for (size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    // The second body's pack lies between two frames and is no element. It must be skipped before
    // base is taken, or all deltas of that frame would be off by its size.
    if (c.bodies == 2 && klvs[k].offset == packs[2].offset) ++k;
    const uint64_t base = klvs[k].offset;
    for (size_t e = 0; e < frames[f].size(); ++e) {
      const auto& me = frames[f][e];
      ASSERT_LT(k, klvs.size());
      const Klv& el = klvs[k++];
      // An entry is 6 bytes with the offset in its last 4, hence the + 2: for element 1 the entry
      // starts at byte 14 and the offset at byte 16.
      EXPECT_EQ(mxfwalk::Be(deltas->data() + 8 + 6 * e + 2, 4), el.offset - base) << "delta " << e;
      EXPECT_EQ(me["key_offset"].get<uint64_t>(), el.offset);
      EXPECT_EQ(me["value_offset"].get<uint64_t>(), el.valueOffset);
      EXPECT_EQ(me["value_length"].get<uint64_t>(), el.length);
      EXPECT_EQ(me["key"].get<std::string>(), clipgen::HexBytes(el.key.data(), 16));
      if (me["kind"] == "sound") {
        // A fixed 3-byte length keeps the sound header at 20 bytes whatever the sample count.
        EXPECT_EQ(el.berFirst, 0x83);
        // The fill is not listed in the manifest, so k has to step over it here to reach the next
        // element.
        const Klv& fill = klvs[k++];
        EXPECT_TRUE(mxfwalk::KeyIs(fill.key, {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x02, 0x03, 0x01, 0x02, 0x10,
                                              0x01, 0x00, 0x00, 0x00}));
        // Sound element and fill together take the same slot in each frame, which keeps the
        // package size and the deltas constant.
        EXPECT_EQ(fill.valueOffset + fill.length - el.offset, m["sound_slot_size"].get<uint64_t>());
      }
    }
    // Here k is at the KLV after the frame: the next frame's ANC element, the second body pack or
    // the footer pack.
    EXPECT_EQ(klvs[k].offset - base, eubc) << "content package size";
  }

  // Random index pack: every partition, and the pack's own length at the end.
  const Klv& rip = klvs.back();
  ASSERT_TRUE(mxfwalk::KeyIs(rip.key, {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01,
                                       0x11, 0x01, 0x00}));
  // Each partition takes a 4-byte stream number and an 8-byte offset, and 4 bytes of length
  // follow: 40 bytes for three partitions.
  ASSERT_EQ(rip.length, 12 * packs.size() + 4);
  for (size_t i = 0; i < packs.size(); ++i) {
    const uint8_t* e = At(clip, rip.valueOffset + 12 * i);
    EXPECT_EQ(mxfwalk::Be(e, 4), (i > 0 && i + 1 < packs.size()) ? 1u : 0u);
    EXPECT_EQ(mxfwalk::Be(e + 4, 8), packs[i].offset);
  }
  // This length counts the whole pack from its key, so a reader can step back from the end of the
  // file to find it.
  EXPECT_EQ(mxfwalk::Be(At(clip, clip.bytes.size() - 4), 4), clip.bytes.size() - rip.offset);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, Layout,
    ::testing::Values(
        LayoutCase{"layout-f65", "--frames 7 --channels 4 --sample-bits 12 --packing 12p --payload-size 64x32", 4, 1},
        LayoutCase{"layout-2997", "--camera f55 --size 2048x1080 --rate 30000/1001 --frames 7 --channels 2 --bits 16 "
                                  "--payload-size 32x16", 2, 1},
        LayoutCase{"layout-bodies", "--frames 5 --channels 1 --body-partitions 2 --payload-size 16x8", 1, 2},
        LayoutCase{"layout-silent", "--frames 3 --channels 0 --payload-size 16x8", 0, 1},
        LayoutCase{"layout-bwf", "--frames 3 --channels 8 --sound-container bwf --payload-size 16x8", 8, 1}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == '-') ch = '_';
      return n;
    });

TEST(Layout, SoundElementsCarryTheSignalAndPadToTheLargestFrame) {
  const Clip clip = Make("sound-2997", "--rate 30000/1001 --frames 6 --channels 2 --bits 24 --payload-size 16x8");
  const auto& m = clip.manifest;
  // Samples per channel before the current frame. The signal runs on across frames, so the
  // expected value depends on t + s and not on s alone.
  uint64_t t = 0;
  for (size_t f = 0; f < 6; ++f) {
    const uint32_t n = clipgen::SamplesInFrame(f, {30000, 1001});
    for (uint32_t ch = 0; ch < 2; ++ch) {
      // Elements 0 and 1 are ANC and picture, so sound starts at 2.
      const auto& el = m["elements"][f][2 + ch];
      ASSERT_EQ(el["value_length"].get<uint64_t>(), 3u * n);
      const uint8_t* p = At(clip, el["value_offset"]);
      for (uint32_t s = 0; s < n; ++s, p += 3) {
        // The sample is 24-bit little-endian. Moving it to the top of 32 bits and shifting back
        // copies the sign: ff ff ff becomes -1 and not 16777215.
        const int32_t v = int32_t(uint32_t(p[0] | p[1] << 8 | p[2] << 16) << 8) >> 8;
        ASSERT_EQ(v, clipgen::SampleValue(t + s, ch, 24)) << "frame " << f << " ch " << ch << " sample " << s;
      }
      // Fill covers the slot up to the largest frame (1602 samples).
      const auto fill = mxfwalk::ReadKlv(clip.bytes, el["value_offset"].get<uint64_t>() + 3u * n);
      ASSERT_TRUE(fill);
      // A frame of 1601 samples leaves 3 bytes of fill value. At 1602 the value is empty, but the
      // fill KLV must still be there.
      EXPECT_EQ(fill->length, 3u * (1602 - n));
    }
    // Both channels of a frame start at the same t, so it moves on only after the channel loop.
    t += n;
  }
  EXPECT_EQ(m["audio"]["total_samples"].get<uint64_t>(), t);
  // 48000 samples a second at 30000/1001 is 1601.6 a frame, so five frames hold a whole 8008
  // samples, which is the sum of this list.
  EXPECT_EQ(m["audio"]["cadence"], nlohmann::json({1602, 1601, 1602, 1601, 1602}));
}

TEST(Layout, PicturesCarryTheirFrameNumberAndAValidChecksum) {
  const Clip clip = Make("picture-frames", "--frames 3 --channels 1 --sample-bits 12 --packing 12p --payload-size 32x24");
  for (uint32_t f = 0; f < 3; ++f) {
    const auto& el = clip.manifest["elements"][f][1];
    const uint8_t* p = At(clip, el["value_offset"]);
    const uint64_t len = el["value_length"];
    // A 32-byte header precedes the payload. Two 12-bit samples pack into 3 bytes, so 32 * 24
    // samples take 1152 bytes and the value 1184.
    ASSERT_EQ(len, 32u + 32 * 24 * 3 / 2);
    EXPECT_EQ(p[20] | p[21] << 8, int(f));
    // The top byte is cast before the shift because a value of 0x80 or more would not fit a signed
    // int.
    const uint32_t sum = p[28] | p[29] << 8 | p[30] << 16 | uint32_t(p[31]) << 24;
    // The checksum covers the payload only and leaves out the header that stores it.
    EXPECT_EQ(sum, clipgen::PayloadChecksum(p + 32, len - 32));
  }
}

// The value is 17694752 bytes, and three length bytes reach only 16777215.
TEST(Layout, FullSizeSixteenBitPictureNeedsAFourByteLength) {
  // 4096 x 2160 x 2 + 32 bytes exceed what 0x83 can hold.
  const Clip clip = Make("picture-4k16", "--frames 1 --channels 0");
  const auto& el = clip.manifest["elements"][0][1];
  EXPECT_EQ(el["value_length"].get<uint64_t>(), 4096u * 2160 * 2 + 32);
  const uint64_t key = el["key_offset"];
  // The length field follows the 16-byte key: 0x84, then 4 bytes of length, so the value starts 21
  // bytes after the key.
  EXPECT_EQ(clip.bytes[key + 16], 0x84);
  EXPECT_EQ(mxfwalk::Be(At(clip, key + 17), 4), 4096u * 2160 * 2 + 32);
  EXPECT_EQ(el["value_offset"].get<uint64_t>(), key + 21);
}

TEST(Layout, OutputIsDeterministicAndSeeded) {
  const std::string opts = "--frames 2 --channels 1 --payload-size 16x8";
  const Clip a = Make("seed-a", opts), b = Make("seed-b", opts), c = Make("seed-c", opts + " --seed 7");
  // The two clips have different file names, so equal bytes also show that the name does not get
  // into the file.
  EXPECT_EQ(a.bytes, b.bytes);
  ASSERT_EQ(a.bytes.size(), c.bytes.size()) << "the seed changes identifiers, not the layout";
  EXPECT_NE(a.bytes, c.bytes);
  // Only header metadata and the index segment's instance UID differ.
  const uint64_t firstBody = a.manifest["partitions"][1]["offset"];
  const uint64_t footer = a.manifest["partitions"][2]["offset"];
  // Partition 1 is the only body and partition 2 the footer, so this range holds all the essence.
  // The size check above ensures that the second clip has as many bytes to compare.
  EXPECT_TRUE(std::equal(a.bytes.begin() + long(firstBody), a.bytes.begin() + long(footer), c.bytes.begin() + long(firstBody)));
}

}  // namespace
