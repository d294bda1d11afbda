// Header metadata and acquisition metadata of good clips, read back from the file bytes.
#include <gtest/gtest.h>

#include "TestClip.h"
#include "clipgen/Labels.h"

using namespace cliptest;

namespace {

std::string Hex(const mxfwalk::Bytes& b) { return clipgen::HexBytes(b.data(), b.size()); }
// A missing item reads as all ones, so the comparison fails with a clear value and no null is
// followed. The item's own size sets the width, so 1, 2, 4 and 8 byte integers all compare as
// plain numbers.
uint64_t U(const mxfwalk::Bytes* b) { return b ? mxfwalk::Be(b->data(), int(b->size())) : ~0ull; }

const char* kF65 = "060e2b34040101060e06040102030201";
const char* kF55 = "060e2b34040101060e06040102040201";

struct CameraCase {
  const char* name;
  const char* options;
  const char* coding;
  int udam;  // set identifier byte 11, -1 none
  int model, code;
};

class Camera : public ::testing::TestWithParam<CameraCase> {};

// The coding label is checked in both the descriptor and the manifest. The UDAM byte is checked in
// the acquisition stream itself, which has to be rebuilt from its ANC packets first.
TEST_P(Camera, CodingLabelUdamSetAndCameraCode) {
  const auto& c = GetParam();
  const Clip clip = Make(c.name, std::string(c.options) + " --frames 1 --channels 1 --payload-size 16x8");
  const auto cdci = SetOfKind(clip, 0x28);
  ASSERT_FALSE(cdci.empty());
  EXPECT_EQ(Hex(*mxfwalk::Find(cdci, 0x3201)), c.coding);
  EXPECT_EQ(clip.manifest["coding_label"], c.coding);
  EXPECT_EQ(clip.manifest["camera_model"], c.model);
  EXPECT_EQ(clip.manifest["camera_code"], c.code);
  // The UDAM set identifier inside the ANC payload.
  const auto& anc = clip.manifest["elements"][0][0];
  std::vector<mxfwalk::AncPacket> packets;
  // ParseAnc returns true only when the declared packets use up the whole value, so leftover bytes
  // fail here too.
  ASSERT_TRUE(mxfwalk::ParseAnc(At(clip, anc["value_offset"]), anc["value_length"], packets));
  // Joining drops each packet's header, sequence byte and padding. A set that runs over a packet
  // boundary becomes contiguous again, and the text search below can find it.
  const auto stream = mxfwalk::JoinAcquisition(packets);
  std::string s = Hex(stream);
  // These are the 11 bytes in front of the identifier, bytes 0 to 10 of the sequence, so the two
  // hex digits after the match are byte 11.
  const std::string udamPrefix = "966908004678031c205000";
  const auto at = s.find(udamPrefix);
  if (c.udam < 0) {
    EXPECT_EQ(at, std::string::npos);
  } else {
    ASSERT_NE(at, std::string::npos);
    // One leading zero makes two hex digits, which holds for single-digit values: 2 is expected as
    // 02.
    EXPECT_EQ(s.substr(at + udamPrefix.size(), 2), "0" + std::to_string(c.udam));
  }
}

// In these rows the camera code is 16 * (model - 1), plus 1 for the 2048x1080 and 60000/1001 rows:
// model 2 gives 16 or 17, model 4 gives 48 or 49.
INSTANTIATE_TEST_SUITE_P(
    Cameras, Camera,
    ::testing::Values(CameraCase{"cam-f65", "--camera f65", kF65, 0, 1, 0},
                      CameraCase{"cam-f65-hfr", "--camera f65 --rate 60000/1001 --recording-mode 0x12", kF65, 0, 1, 1},
                      CameraCase{"cam-f65-udam1", "--camera f65 --udam 1", kF65, 1, 1, 0},
                      CameraCase{"cam-f55", "--camera f55", kF55, 2, 2, 16},
                      CameraCase{"cam-f55-2k", "--camera f55 --size 2048x1080", kF55, 2, 2, 17},
                      CameraCase{"cam-f5", "--camera f5 --size 2048x1080", kF55, 1, 3, 33},
                      CameraCase{"cam-fs700", "--camera fs700", kF55, 3, 4, 48},
                      CameraCase{"cam-fs700-2k", "--camera fs700 --size 2048x1080", kF55, 3, 4, 49},
                      CameraCase{"cam-f55-none", "--camera f55 --udam none", kF55, -1, 2, 16}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so
      // cam-f65-hfr becomes cam_f65_hfr. The results must also stay unique within the suite.
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == '-') ch = '_';
      return n;
    });

TEST(Header, PictureDescriptorRecordingModeAndPrimer) {
  const Clip clip = Make("hdr-picture", "--camera f55 --size 2048x1080 --aspect 17/9 --recording-mode 0x22 "
                                        "--sample-bits 12 --frames 2 --channels 1 --payload-size 16x8");
  const auto cdci = SetOfKind(clip, 0x28);
  // Stored, sampled and display sizes all have to equal the --size value. The 16x8 payload option
  // shrinks only the picture data and must not show up in the descriptor.
  const std::pair<uint16_t, uint64_t> u32s[] = {{0x3203, 2048}, {0x3202, 1080}, {0x3205, 2048}, {0x3204, 1080},
                                                {0x3209, 2048}, {0x3208, 1080}, {0x3301, 12},   {0x3302, 1},
                                                {0x3308, 1},    {0x3006, 1},    {0x3002, 2},    {0x320C, 0}};
  for (const auto& [tag, v] : u32s) EXPECT_EQ(U(mxfwalk::Find(cdci, tag)), v) << std::hex << tag;
  // A rational is two 32-bit big-endian numbers: 0x11 over 0x09 is the 17/9 given with --aspect.
  EXPECT_EQ(Hex(*mxfwalk::Find(cdci, 0x320E)), "0000001100000009");
  // 0x5dc0 over 0x3e9 is 24000/1001, the default rate, as the options above set none.
  EXPECT_EQ(Hex(*mxfwalk::Find(cdci, 0x3001)), "00005dc0000003e9");
  // An array starts with its count and element size: two elements of 4 bytes, both zero.
  EXPECT_EQ(Hex(*mxfwalk::Find(cdci, 0x320D)), "00000002000000040000000000000000");
  EXPECT_EQ(U(mxfwalk::Find(cdci, 0xFF01)), 0x22u);
  // The primer maps the dynamic tag to the recording-mode label.
  const auto klvs = mxfwalk::Walk(clip.bytes);
  // The primer has to be the second KLV, directly after the header partition pack.
  const auto& primer = klvs[1];
  ASSERT_TRUE(mxfwalk::KeyIs(primer.key, {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01,
                                          0x05, 0x01, 0x00}));
  const uint8_t* p = At(clip, primer.valueOffset);
  const uint32_t count = uint32_t(mxfwalk::Be(p, 4));
  // Each entry is a 2-byte tag and a 16-byte label. The loop below steps by a fixed 18 bytes, so
  // this must hold before it runs.
  ASSERT_EQ(mxfwalk::Be(p + 4, 4), 18u);
  std::string recording;
  for (uint32_t i = 0; i < count; ++i)
    if (mxfwalk::Be(p + 8 + 18 * i, 2) == 0xFF01) recording = clipgen::HexBytes(p + 10 + 18 * i, 16);
  EXPECT_EQ(recording, "060e2b340101010e0f42524401010000");
}

TEST(Header, SoundDescriptorsOnePerChannel) {
  const Clip clip = Make("hdr-sound", "--frames 2 --channels 3 --bits 16 --payload-size 16x8");
  for (int ch = 0; ch < 3; ++ch) {
    // The last argument skips that many sets of the same kind, so each pass reads the next sound
    // descriptor in file order.
    const auto aes = SetOfKind(clip, 0x47, ch);
    ASSERT_FALSE(aes.empty()) << ch;
    // The picture descriptor has 1 in this item, so three channels take 2, 3 and 4, and the ANC
    // descriptor below follows with 5.
    EXPECT_EQ(U(mxfwalk::Find(aes, 0x3006)), uint64_t(2 + ch));
    EXPECT_EQ(U(mxfwalk::Find(aes, 0x3D07)), 1u);
    EXPECT_EQ(U(mxfwalk::Find(aes, 0x3D01)), 16u);
    // One 16-bit channel makes 2 bytes a sample, and 48000 samples a second (0xbb80) make the
    // 96000 bytes below.
    EXPECT_EQ(U(mxfwalk::Find(aes, 0x3D0A)), 2u);
    EXPECT_EQ(U(mxfwalk::Find(aes, 0x3D09)), 96000u);
    EXPECT_EQ(U(mxfwalk::Find(aes, 0x3D02)), 1u);
    EXPECT_EQ(Hex(*mxfwalk::Find(aes, 0x3D03)), "0000bb8000000001");
  }
  // Asking for a fourth set finds nothing, which proves there are exactly three.
  EXPECT_TRUE(SetOfKind(clip, 0x47, 3).empty());
  const auto anc = SetOfKind(clip, 0x5C);
  EXPECT_EQ(U(mxfwalk::Find(anc, 0x3006)), 5u);
}

// The timecode counts at a nominal 60 although the rate is 60000/1001. Numbers are dropped in
// every minute but each tenth, so 10:00:00;04 is 2160000 + 4 - 2160 = frame 2157844.
TEST(Header, TimecodeComponentsInBothPackages) {
  const Clip clip = Make("hdr-tc", "--rate 60000/1001 --timecode 10:00:00;04 --frames 2 --channels 0 "
                                   "--payload-size 16x8");
  for (int which = 0; which < 2; ++which) {
    const auto tc = SetOfKind(clip, 0x14, which);
    ASSERT_FALSE(tc.empty()) << which;
    EXPECT_EQ(U(mxfwalk::Find(tc, 0x1502)), 60u);
    EXPECT_EQ(U(mxfwalk::Find(tc, 0x1503)), 1u);
    // 10 hours at 60 drop-frame: 600 minutes, 540 of them drop 4 numbers.
    EXPECT_EQ(U(mxfwalk::Find(tc, 0x1501)), 10ull * 3600 * 60 + 4 - 540 * 4);
    EXPECT_EQ(U(mxfwalk::Find(tc, 0x0202)), 2u);
  }
  EXPECT_EQ(clip.manifest["start_timecode"]["text"], "10:00:00;04");
}

TEST(Acquisition, StreamCarriesTheGivenValues) {
  const Clip clip = Make("acq-values", "--iso 3200 --ei 1250 --wb 4300 --awb 2 --gamma 5 --black 256 --white 4000 "
                                       "--cdl 1,2,0.5,0,0.25,-1,1,1,1,0.5 --attributes ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ --frames 1 --channels 0 "
                                       "--payload-size 16x8");
  const auto& anc = clip.manifest["elements"][0][0];
  std::vector<mxfwalk::AncPacket> packets;
  ASSERT_TRUE(mxfwalk::ParseAnc(At(clip, anc["value_offset"]), anc["value_length"], packets));
  // Packets: line 9, wrapping 1, coding 4, sample count DC + 3, array zero-padded to 4, size 1.
  uint8_t seq = 0;
  for (const auto& p : packets) {
    EXPECT_EQ(p.line, 9);
    EXPECT_EQ(p.wrapping, 1);
    EXPECT_EQ(p.coding, 4);
    EXPECT_EQ(p.size, 1u);
    EXPECT_EQ(p.count % 4, 0u);
    // The three bytes beyond DC are DID, SDID and DC itself. A full packet has DC 255 and 258
    // samples, and its array is padded to 260.
    EXPECT_EQ(p.sampleCount, p.array[2] + 3);
    EXPECT_LE(p.array[2], 255);
    // DC counts this sequence byte as well as the data. Numbering starts at 1 and must have no
    // gaps.
    EXPECT_EQ(p.array[3], ++seq);
  }
  // Full packets carry 254 data bytes (DC 255); only the last one is shorter.
  const size_t joined = mxfwalk::JoinAcquisition(packets).size();
  // This is a division rounded up: 254 joined bytes need one packet, 255 need two.
  EXPECT_EQ(packets.size(), (joined + 253) / 254);
  for (size_t i = 0; i + 1 < packets.size(); ++i) EXPECT_EQ(packets[i].array[2], 255);
  const std::string s = Hex(mxfwalk::JoinAcquisition(packets));
  // Camera-unit set, then its items in order.
  const std::string camera = "060e2b34025301010f42524402010000";
  // Searching backwards from position 0 can match only at the start, so this is a starts-with
  // test.
  ASSERT_EQ(s.rfind(camera, 0), 0u);
  // Each item is a 2-byte tag, a 2-byte length and the value. 3200 is 0x0c80, 1250 is 0x04e2 and
  // 4300 is 0x10cc. The ten CDL numbers are half floats, 20 (0x14) bytes in all: 1 is 3c00, 0.5 is
  // 3800 and -1 is bc00. The items are searched as one string, so they must be adjacent and in
  // this order.
  const std::string items = "00010002" "0c80" "00020002" "04e2" "00030002" "10cc" "00040001" "05"
                            "00050014" "3c00" "4000" "3800" "0000" "3400" "bc00" "3c00" "3c00" "3c00" "3800"
                            "00060024" "4142434445464748494a4b4c4d4e4f505152535455565758595a4142434445464748494a" "00070001" "02";
  EXPECT_NE(s.find(items), std::string::npos) << s;
  // Raw black and white as dark properties of the user-defined set.
  EXPECT_NE(s.find("9cef38e7d80425c1c3d1e1059cad11e0" "02" "0100"), std::string::npos);
  // The 16-byte key is followed by the length 2 and the value: 0x0fa0 is 4000, as 0x0100 above is
  // 256.
  EXPECT_NE(s.find("9cef38e7d80425c1c3d1e1079cad11e0" "02" "0fa0"), std::string::npos);
  EXPECT_EQ(clip.manifest["acquisition"]["raw_black"], 256);
}

TEST(Acquisition, MetadataOffLeavesAnEmptyAncElement) {
  const Clip clip = Make("acq-off", "--metadata off --frames 2 --channels 0 --payload-size 16x8");
  for (int f = 0; f < 2; ++f) {
    const auto& anc = clip.manifest["elements"][f][0];
    // The element stays in each frame and holds only its 2-byte packet count, which is zero.
    ASSERT_EQ(anc["value_length"], 2);
    EXPECT_EQ(Hex(mxfwalk::Bytes(At(clip, anc["value_offset"]), At(clip, anc["value_offset"]) + 2)), "0000");
  }
}

}  // namespace
