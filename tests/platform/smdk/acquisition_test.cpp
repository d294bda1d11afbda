// The acquisition-metadata model parser over hand-built streams.

#include <gtest/gtest.h>

#include "mxf_builder.h"
#include "smdk/acquisition.h"

using namespace mxftest;
using namespace smdk;

namespace {

// The camera and user set keys differ only in byte 13, 0x01 against 0x02. A key with 0x09 there is
// used further down and must yield no object.
const UL kCameraSet = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01, 0x0F, 0x42, 0x52, 0x44, 0x02, 0x01, 0x00, 0x00};
const UL kUserSet = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01, 0x0F, 0x42, 0x52, 0x44, 0x02, 0x02, 0x00, 0x00};
const UL kUdam1 = {0x96, 0x69, 0x08, 0x00, 0x46, 0x78, 0x03, 0x1C, 0x20, 0x50, 0x00, 0x01, 0xF0, 0xC0, 0x11, 0x81};
UL DarkKey(uint8_t nn) {
  return {0x9C, 0xEF, 0x38, 0xE7, 0xD8, 0x04, 0x25, 0xC1, 0xC3, 0xD1, 0xE1, nn, 0x9C, 0xAD, 0x11, 0xE0};
}

// Each item is written as a 16-bit tag, a 16-bit length and the value, in the order given, so a
// test can repeat a tag on purpose. A value must stay below 65536 bytes, as its size is cast to
// uint16_t.
Bytes Items(const std::vector<Item>& items) {
  Bytes v;
  for (const Item& i : items) {
    Bytes h = Cat({U16(i.tag), U16(uint16_t(i.value.size())), i.value});
    v.insert(v.end(), h.begin(), h.end());
  }
  return v;
}

Bytes CameraSet(const std::vector<Item>& items) { return Klv(kCameraSet, Items(items)); }

// Files the stream under 136, the number the parser takes its data from. A stream under another
// number is ignored, as a later test checks with 7.
std::vector<std::shared_ptr<AcquisitionMetadataObject>> Parse(const Bytes& stream) {
  return createMXFAcquisitionMetadataModelParser()->Parse({{136, stream}});
}

TEST(AcquisitionParser, CameraUnitValues) {
  Bytes cdl;
  // Each pattern splits into 1 sign bit, 5 exponent bits and 10 fraction bits. 0xAC00 is 1 01011
  // 0000000000, which gives sign 1, exponent 11 and fraction 0, so -(2^(11-15)) = -0.0625.
  for (uint16_t p : {0x3C80, 0x3C00, 0x3B00, 0x2C00, 0x0000, 0xAC00, 0x3C00, 0x3C00, 0x3C00, 0xBC00}) {
    Bytes b = U16(p);
    cdl.insert(cdl.end(), b.begin(), b.end());
  }
  auto objects = Parse(CameraSet({{1, U16(1600)}, {2, U16(800)}, {3, U16(5600)}, {4, U8(3)}, {5, cdl},
                                  {6, Bytes{'a', 'b', 'c'}}, {7, U8(2)}, {0x99, U32(7)}}));
  ASSERT_EQ(objects.size(), 1u);
  auto cam = std::dynamic_pointer_cast<CameraUnitMetadata>(objects[0]);
  ASSERT_TRUE(cam);
  EXPECT_EQ(cam->GetISOSensitivity(), 1600);
  EXPECT_EQ(cam->GetExposureIndexOfPhotoMeter(), 800);
  EXPECT_EQ(cam->GetWhiteBalance(), 5600);
  EXPECT_EQ(cam->GetGammaForCDL(), 3);
  EXPECT_EQ(cam->GetCameraAttributes(), "abc");
  EXPECT_EQ(cam->GetAutoWhiteBalanceMode(), 2);
  const auto v = cam->GetASC_CDL();
  ASSERT_EQ(v.size(), 10u);
  EXPECT_EQ(std::vector<int>({v[0].sign, v[0].exponent, v[0].fraction}), std::vector<int>({0, 15, 128}));  // 1.125
  EXPECT_EQ(std::vector<int>({v[5].sign, v[5].exponent, v[5].fraction}), std::vector<int>({1, 11, 0}));    // -0.0625
  EXPECT_EQ(std::vector<int>({v[9].sign, v[9].exponent, v[9].fraction}), std::vector<int>({1, 15, 0}));    // -1
}

TEST(AcquisitionParser, AbsentItemsAndEmptyText) {
  // A zero-length item counts as present, so the Has call tells empty text apart from an item that
  // is not in the set.
  auto objects = Parse(CameraSet({{6, {}}}));
  auto cam = std::dynamic_pointer_cast<CameraUnitMetadata>(objects.at(0));
  ASSERT_TRUE(cam);
  EXPECT_TRUE(cam->HasCameraAttributes());
  EXPECT_EQ(cam->GetCameraAttributes(), "");
  EXPECT_FALSE(cam->HasISOSensitivity());
  EXPECT_FALSE(cam->HasASC_CDL());
  EXPECT_FALSE(cam->HasAutoWhiteBalanceMode());
  EXPECT_EQ(cam->GetWhiteBalance(), 0);
}

TEST(AcquisitionParser, LastOfTwoEqualTagsWins) {
  auto cam = std::dynamic_pointer_cast<CameraUnitMetadata>(Parse(CameraSet({{1, U16(100)}, {1, U16(200)}})).at(0));
  EXPECT_EQ(cam->GetISOSensitivity(), 200);
}

TEST(AcquisitionParser, SetOrderUnknownSetsAndOtherTags) {
  // The value of item 2 is itself a run of KLV packets, one for each dark property. DarkKey(5)
  // comes twice, with 512 and then 64, so that the lookup shows which one is kept.
  const Bytes dark = Cat({Klv(DarkKey(5), U16(512)), Klv(DarkKey(7), U16(5472)), Klv(DarkKey(5), U16(64))});
  const UL unknown = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01, 0x0F, 0x42, 0x52, 0x44, 0x02, 0x09, 0x00, 0x00};
  const Bytes stream = Cat({Klv(kUserSet, Items({{1, Of(kUdam1)}, {2, dark}})), Klv(unknown, Bytes(5, 1)),
                            CameraSet({{1, U16(1)}})});
  auto parser = createMXFAcquisitionMetadataModelParser();
  // The stream under 7 holds a valid camera set. If it were parsed too, or if the unknown set made
  // an object, the count below would be 3 and not 2.
  auto objects = parser->Parse({{7, CameraSet({{1, U16(9)}})}, {136, stream}});
  ASSERT_EQ(objects.size(), 2u);
  auto udam = std::dynamic_pointer_cast<UserDefinedAcquisitionMetadata>(objects[0]);
  ASSERT_TRUE(udam);
  EXPECT_TRUE(std::dynamic_pointer_cast<CameraUnitMetadata>(objects[1]));
  EXPECT_EQ(udam->GetSetIdentifier(), kUdam1);
  EXPECT_EQ(udam->GetDarkProperty(DarkKey(5)), U16(64));  // the last of two
  EXPECT_EQ(udam->GetDarkProperty(DarkKey(7)), U16(5472));
  EXPECT_FALSE(udam->HasDarkProperty(DarkKey(4)));
  EXPECT_TRUE(udam->GetDarkProperty(DarkKey(4)).empty());
}

TEST(AcquisitionParser, UserSetWithoutIdentifierHasZeros) {
  auto udam = std::dynamic_pointer_cast<UserDefinedAcquisitionMetadata>(Parse(Klv(kUserSet, {})).at(0));
  ASSERT_TRUE(udam);
  EXPECT_EQ(udam->GetSetIdentifier(), UL{});
}

struct BadCase {
  const char* name;
  Bytes stream;
};

class AcquisitionBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(AcquisitionBad, Throws) { EXPECT_THROW(Parse(GetParam().stream), Error) << GetParam().name; }

// Ten 16-bit values take 20 bytes, so the 18 and 22 byte rows sit on both sides of the right size.
// In the truncated set, two 6-byte items make a length of 12, yet 9 bytes remain after the cut.
// The overlong item announces 4 bytes and has 2.
const BadCase kBad[] = {
    {"iso of 3 bytes", CameraSet({{1, Bytes(3, 0)}})},
    {"white balance of 1 byte", CameraSet({{3, Bytes(1, 0)}})},
    {"gamma of 2 bytes", CameraSet({{4, U16(3)}})},
    {"cdl of 18 bytes", CameraSet({{5, Bytes(18, 0)}})},
    {"cdl of 22 bytes", CameraSet({{5, Bytes(22, 0)}})},
    {"auto white balance of 0 bytes", CameraSet({{7, {}}})},
    {"set identifier of 15 bytes", Klv(kUserSet, Items({{1, Bytes(15, 0)}}))},
    {"truncated set", [] { Bytes b = CameraSet({{1, U16(1)}, {2, U16(2)}}); b.resize(b.size() - 3); return b; }()},
    {"item longer than its set", Klv(kCameraSet, Cat({U16(1), U16(4), U16(1)}))},
    {"half an item header", Klv(kCameraSet, Bytes{0x00, 0x01, 0x00})},
    {"truncated dark property", Klv(kUserSet, Items({{2, Cat({Of(DarkKey(5)), Bytes{0x05, 0x02}})}}))},
    {"dark property key cut short", Klv(kUserSet, Items({{2, Bytes(10, 0x9C)}}))},
    {"indefinite length set", Cat({Of(kCameraSet), Bytes{0x80}})},
    {"garbage after a set", Cat({CameraSet({{1, U16(1)}}), Bytes{0x12, 0x34}})},
};

// gtest takes only letters, digits and underscores in a test name, so "iso of 3 bytes" becomes
// iso_of_3_bytes. Names must still differ after this change.
INSTANTIATE_TEST_SUITE_P(Table, AcquisitionBad, ::testing::ValuesIn(kBad), [](const auto& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

}  // namespace
