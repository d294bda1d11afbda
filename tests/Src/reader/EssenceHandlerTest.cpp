#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssertionFailure.h"
#include "F65MXFGCEssenceHandler.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutU16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void PutBer4(Bytes& out, size_t n) {
    out.push_back(0x83);
    out.push_back(static_cast<uint8_t>(n >> 16));
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(n));
}

void PutItem(Bytes& set, uint16_t tag, const Bytes& value) {
    PutU16(set, tag);
    PutU16(set, static_cast<uint16_t>(value.size()));
    set.insert(set.end(), value.begin(), value.end());
}

Bytes Set(uint8_t kind, const Bytes& items) {
    Bytes out = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01, 0x0F, 0x42, 0x52, 0x44, 0x02, kind, 0x00, 0x00};
    PutBer4(out, items.size());
    out.insert(out.end(), items.begin(), items.end());
    return out;
}

Bytes Dark(uint8_t item, const Bytes& value) {
    Bytes out = {0x9C, 0xEF, 0x38, 0xE7, 0xD8, 0x04, 0x25, 0xC1, 0xC3, 0xD1, 0xE1, item, 0x9C, 0xAD, 0x11, 0xE0};
    out.push_back(static_cast<uint8_t>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

Bytes CameraUnit() {
    Bytes items;
    PutItem(items, 0x0001, {0x06, 0x40});  // ISO 1600
    PutItem(items, 0x0002, {0x03, 0x20});  // EI 800
    PutItem(items, 0x0003, {0x15, 0xE0});  // 5600 K
    PutItem(items, 0x0004, {0x03});
    Bytes cdl;
    for (uint16_t h : {0x3C80, 0x3C00, 0x3B00, 0x2C00, 0x0000, 0xAC00, 0x3C00, 0x3C00, 0x3C00, 0x3C00}) PutU16(cdl, h);
    PutItem(items, 0x0005, cdl);
    const std::string attributes = "synthetic scene";
    PutItem(items, 0x0006, Bytes(attributes.begin(), attributes.end()));
    PutItem(items, 0x0007, {0x01});
    return Set(0x01, items);
}

Bytes UserDefined(const smdk::UL& id, const Bytes& darkProperties) {
    Bytes items;
    PutItem(items, 0x0001, Bytes(id.begin(), id.end()));
    PutItem(items, 0x0002, darkProperties);
    return Set(0x02, items);
}

Bytes StandardDark(const Bytes& black = {0x02, 0x00}) {
    Bytes d;
    for (const Bytes& p : {Dark(0x01, {0, 0, 0, 1, 0, 0, 0, 2}), Dark(0x02, {0, 0, 0, 3, 0, 0, 0, 4}),
                           Dark(0x04, {0x05}), Dark(0x05, black), Dark(0x06, {0x00, 0x06}),
                           Dark(0x07, {0x15, 0x60})})
        d.insert(d.end(), p.begin(), p.end());
    return d;
}

// The stream split into 8-bit ANC packets of at most 254 data bytes.
Bytes AncElement(const Bytes& stream) {
    Bytes element;
    const size_t count = (stream.size() + 253) / 254;
    PutU16(element, static_cast<uint16_t>(count));
    for (size_t k = 0; k < count; ++k) {
        const size_t begin = k * 254;
        const size_t n = std::min<size_t>(254, stream.size() - begin);
        Bytes payload = {0x43, 0x05, static_cast<uint8_t>(n + 1), static_cast<uint8_t>(k + 1)};
        payload.insert(payload.end(), stream.begin() + begin, stream.begin() + begin + n);
        PutU16(element, 9);
        element.push_back(1);
        element.push_back(4);
        PutU16(element, static_cast<uint16_t>(payload.size()));
        for (uint32_t v : {static_cast<uint32_t>(payload.size()), 1u}) {
            PutU16(element, static_cast<uint16_t>(v >> 16));
            PutU16(element, static_cast<uint16_t>(v));
        }
        element.insert(element.end(), payload.begin(), payload.end());
    }
    return element;
}

std::string Feed(F65MXFGCEssenceHandler& handler, const Bytes& stream) {
    const Bytes element = AncElement(stream);
    try {
        handler.OnElement(kAcquisitionMetadataElementKey, element.data(), element.size());
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(EssenceHandler, CameraUnitAndUdamSet1) {
    F65MXFGCEssenceHandler handler;
    ASSERT_EQ(Feed(handler, Concat({CameraUnit(), UserDefined(kUdamSet1, StandardDark())})), "");
    const F65AcquisitionMetadata& m = handler.GetMetadata();
    for (uint32_t flag = 0; flag < F65AcquisitionMetadata::kFlagCount; ++flag) EXPECT_EQ(m.Present(flag), 1) << flag;
    EXPECT_EQ(m.GetISOSensitivity(), 1600);
    EXPECT_EQ(m.GetExposureIndex(), 800);
    EXPECT_EQ(m.GetWhiteBalance(), 5600);
    EXPECT_EQ(m.GetGammaForCDL(), 3);
    const auto cdl = m.GetAscCdl();
    ASSERT_EQ(cdl.size(), 10u);
    EXPECT_EQ(cdl[0].ToFloat(), 1.125f);
    EXPECT_EQ(cdl[5].ToFloat(), -0.0625f);
    EXPECT_EQ(m.GetCameraAttributes(), "synthetic scene");
    EXPECT_EQ(m.GetAutoWhiteBalanceMode(), 1);
    EXPECT_EQ(m.GetVendorItemA(), 0x0000000200000001ull) << "the first value in the low half";
    EXPECT_EQ(m.GetVendorItemB(), 0x0000000400000003ull);
    EXPECT_EQ(m.GetVendorItemC(), 5);
    EXPECT_EQ(m.GetRawBlackCode(), 512);
    EXPECT_EQ(m.GetVendorItemD(), 6);
    EXPECT_EQ(m.GetRawWhiteCode(), 5472);
    EXPECT_TRUE(handler.HasUdamSet1());
    EXPECT_FALSE(handler.HasUdamSet0() || handler.HasUdamSet2() || handler.HasUdamSet3());
}

TEST(EssenceHandler, DefaultsWithoutMetadata) {
    F65MXFGCEssenceHandler handler;
    const Bytes empty;
    handler.OnElement(kAcquisitionMetadataElementKey, empty.data(), 0);
    const F65AcquisitionMetadata& m = handler.GetMetadata();
    for (uint32_t flag = 0; flag < F65AcquisitionMetadata::kFlagCount; ++flag) EXPECT_EQ(m.Present(flag), 0) << flag;
    EXPECT_EQ(m.GetISOSensitivity(), 800);
    EXPECT_EQ(m.GetExposureIndex(), 800);
    EXPECT_EQ(m.GetWhiteBalance(), 3200);
    EXPECT_EQ(m.GetRawBlackCode(), 512);
    EXPECT_EQ(m.GetRawWhiteCode(), 5472);
    const float cdl[10] = {1, 1, 1, 0, 0, 0, 1, 1, 1, 1};
    const auto values = m.GetAscCdl();
    ASSERT_EQ(values.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(values[i].ToFloat(), cdl[i]) << i;
}

TEST(EssenceHandler, UdamSetsAndDarkPropertyTable) {
    const smdk::UL unknown = {0x96, 0x69, 0x08, 0x00, 0x46, 0x78, 0x03, 0x1C,
                              0x20, 0x50, 0x00, 0x09, 0xF0, 0xC0, 0x11, 0x81};
    smdk::UL set3OtherVersion = kUdamSet3;
    set3OtherVersion[7] = 0x55;
    struct Case {
        const char* why;
        Bytes stream;
        const char* failure;
        int set;           // which UDAM flag ends up set, -1 none
        uint16_t black;    // raw black code after the call
    };
    const Case cases[] = {
        {"set 0", UserDefined(kUdamSet0, StandardDark()), "", 0, 512},
        {"set 2", UserDefined(kUdamSet2, StandardDark({0x01, 0x00})), "", 2, 256},
        {"set 3, version byte ignored", UserDefined(set3OtherVersion, StandardDark({0x00, 0x40})), "", 3, 64},
        {"unknown set is skipped", UserDefined(unknown, StandardDark({0x00, 0x40})), "", -1, 512},
        {"after a known set, any set is read",
         Concat({UserDefined(kUdamSet2, {}), UserDefined(unknown, Dark(0x05, {0x00, 0x41}))}), "", 2, 65},
        {"the first identified set decides",
         Concat({UserDefined(unknown, {}), UserDefined(kUdamSet3, {}), UserDefined(kUdamSet1, {})}), "", 3, 512},
        {"raw black of 3 bytes", UserDefined(kUdamSet0, Dark(0x05, {0x02, 0x00, 0x00})),
         "assertion failure: valid external length", 0, 512},
        {"raw black of 1 byte", UserDefined(kUdamSet0, Dark(0x05, {0x02})), "assertion failure: successful get()", 0,
         512},
        {"vendor pair of 4 bytes", UserDefined(kUdamSet0, Dark(0x01, {0, 0, 0, 1})),
         "assertion failure: successful get()", 0, 512},
    };
    for (const Case& c : cases) {
        F65MXFGCEssenceHandler handler;
        EXPECT_EQ(Feed(handler, c.stream), c.failure) << c.why;
        const uint8_t flags[4] = {handler.HasUdamSet0(), handler.HasUdamSet1(), handler.HasUdamSet2(),
                                  handler.HasUdamSet3()};
        for (int s = 0; s < 4; ++s) EXPECT_EQ(flags[s], s == c.set ? 1 : 0) << c.why << " set " << s;
        EXPECT_EQ(handler.GetMetadata().GetRawBlackCode(), c.black) << c.why;
    }
}

TEST(EssenceHandler, AcceptsOnlyDataItemsWhileAccepting) {
    smdk::UL otherVersion = kAcquisitionMetadataElementKey;
    otherVersion[7] = 0x05;
    smdk::UL picture = kAcquisitionMetadataElementKey;
    picture[12] = 0x15;
    smdk::UL systemData = kAcquisitionMetadataElementKey;
    systemData[12] = 0x07;
    smdk::UL otherPrefix = kAcquisitionMetadataElementKey;
    otherPrefix[9] = 0x02;
    struct Case {
        smdk::UL key;
        bool accepted;
        const char* why;
    };
    const Case cases[] = {{kAcquisitionMetadataElementKey, true, "data item 0x17"},
                          {systemData, true, "data item 0x07"},
                          {otherVersion, true, "the version byte is not compared"},
                          {picture, false, "picture item"},
                          {otherPrefix, false, "another key family"}};
    F65MXFGCEssenceHandler handler;
    for (const Case& c : cases) EXPECT_FALSE(handler.AcceptElement(c.key)) << "not accepting: " << c.why;
    handler.SetAcceptElements(1);
    for (const Case& c : cases) EXPECT_EQ(handler.AcceptElement(c.key), c.accepted) << c.why;
}

TEST(EssenceHandler, OtherElementsAndBrokenStreams) {
    F65MXFGCEssenceHandler handler;
    const Bytes garbage = {0x01, 0x02, 0x03};
    smdk::UL other = kAcquisitionMetadataElementKey;
    other[13] = 0x09;
    handler.OnElement(other, garbage.data(), garbage.size());  // ignored: another element
    EXPECT_EQ(handler.GetMetadata().Present(0), 0);
    Bytes truncated = CameraUnit();
    truncated.resize(truncated.size() - 3);
    EXPECT_NE(Feed(handler, truncated), "") << "the model parser refuses a truncated set";
}

TEST(MaskedKeyTemplate, MaskSkipsVersionZerosAndLength) {
    const smdk::UL bytes = {1, 2, 3, 4, 5, 6, 7, 8, 0, 10, 11, 12, 13, 14, 15, 16};
    const MaskedKeyTemplate t(bytes, 12);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t.mask[i], (i < 12 && i != 7 && i != 8) ? 0xFF : 0x00) << i;
    smdk::UL candidate = bytes;
    candidate[7] = 0x99;
    candidate[8] = 0x77;
    candidate[13] = 0;
    EXPECT_TRUE(t.Matches(candidate));
    candidate[2] = 0;
    EXPECT_FALSE(t.Matches(candidate));
}

}  // namespace
