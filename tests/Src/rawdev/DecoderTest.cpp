// One development instance over the test variant of the development library: the
// settings record byte for byte, frame sizes per clip, reinitialisation rules and
// failures that leave no host frame behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "ColorSpacePreference.h"
#include "F65Decoder.h"
#include "FrameConversion.h"
#include "MosaicBuilder.h"
#include "RawdevSupport.h"
#include "sonyrawdev/SonyRawDevTesting.h"

namespace t = sonyrawdev::testing;
using rawdev_test::Get;
using rawdev_test::HostFixture;
using rawdev_test::MakeElement;
using rawdev_test::Put;

namespace {

std::string Hex(const uint8_t* bytes, uint32_t n) {
    std::string s;
    char b[4];
    for (uint32_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", bytes[i]);
        s += b;
        if (i % 16 == 15) s += '\n';
    }
    return s;
}

// For the 2048 x 1080 payload x + y reaches at most 3126, so samples run from 512 to 3638: the
// modulo never wraps and the values fit in 12 bits.
uint16_t Grey(uint32_t x, uint32_t y, uint32_t) { return uint16_t(512 + (x + y) % 4000); }

// The fixture keeps its own tally of host frames that successful decodes hand over. TearDown
// compares it with the host's live count, so a frame leaked on a failing path fails the test even
// if the test itself never looked.
class Decoder : public ::testing::Test {
protected:
    void SetUp() override {
        ColorSpacePreference = 0;
        t::ClearFailures();
        t::ResetCounters();
    }
    void TearDown() override {
        t::ClearFailures();
        EXPECT_EQ(fx.LiveFrames(), frames);
    }

    // Develops a frame; counts the host frame it leaves for the caller.
    uint32_t Decode(F65Decoder& d, const std::vector<uint8_t>& payload, uint32_t w, uint32_t h, uint32_t format,
                    FinishedFrame* out = nullptr) {
        FinishedFrame request;
        // The colour space in the key is taken from the instance's current parameters, so a
        // request agrees with the settings after a SetColorSpace.
        request.key = RequestKey{3, w, h, format, 77, d.GetParameters().GetColorSpace()};
        const uint32_t r = d.DecodeFrame(MakeElement(payload), &request);
        if (r == 0) {
            EXPECT_NE(request.hostFrame, 0u);
            // The test never frees this frame, so the expected live count rises by one for good.
            ++frames;
        } else {
            EXPECT_EQ(request.hostFrame, 0u);
        }
        if (out != nullptr) *out = request;
        return r;
    }

    HostFixture fx;
    uint64_t frames = 0;
};

// The payload is built on first use and then shared by the tests, so a test that wants damaged
// data has to change a copy.
const std::vector<uint8_t>& Payload2K() {
    static const std::vector<uint8_t> p = mosaic::Build({2048, 1080, 12, mosaic::RGGB, 1, 0}, Grey);
    return p;
}

TEST_F(Decoder, SettingsRecordForTheClipWritersMetadataByteForByte) {
    F65Decoder d(1);
    const F65AcquisitionMetadata md = rawdev_test::ClipgenMetadata();
    d.Configure(&md, 1, false, false, false);
    ASSERT_TRUE(d.SetColorSpace(0));
    // The bounds at 352 and 356 are filled in here and the two change flags go down. Without this
    // call the record would not match the expectation below, which leaves the flags at zero.
    d.GetParameters().GetLevels();

    // The record is a 64-byte head followed by the 400-byte decode parameters, which is why p
    // points 64 bytes in.
    uint8_t e[464] = {};
    Put<uint32_t>(e, 4, 0);         // F65, not high frame rate
    Put<uint32_t>(e, 8, 0xA100);    // the last mode asked about
    Put<uint32_t>(e, 16, 0);        // preset white balance
    Put<uint32_t>(e, 20, 5600);
    Put<uint32_t>(e, 28, 2);
    Put<uint32_t>(e, 32, 1);
    Put<uint32_t>(e, 40, 4);
    uint8_t* p = e + 64;
    Put<uint32_t>(p, 8, 5);
    Put<uint32_t>(p, 16, 512);
    Put<uint32_t>(p, 20, 5472);
    Put<uint32_t>(p, 28, 255);
    p[72] = 1;
    for (uint32_t i = 0; i < 3; ++i) Put<float>(p, 76 + 4 * i, 0.5f);  // EI 800 / ISO 1600
    p[192] = 1;
    Put<float>(p, 196, float(65535 - 512) / 4960.0f);
    const float cdl[10] = {1.125f, 1, 0.875f, 0.0625f, 0, -0.0625f, 1, 1, 1, 1};
    for (uint32_t i = 0; i < 10; ++i) Put<float>(p, 200 + 4 * i, cdl[i]);
    p[280] = 1;
    for (uint32_t i = 0; i < 9; ++i) Put<float>(p, 284 + 4 * i, DaylightCameraMatrix[i]);  // 5600 K
    p[320] = 1;
    Put<uint64_t>(p, 328, reinterpret_cast<uint64_t>(ToneTable(0)));
    Put<float>(p, 352, (0.0f - 512.0f) / 4960.0f);
    Put<float>(p, 356, float(65535 - 512) / 4960.0f);
    Put<uint16_t>(p, 392, 800);
    Put<uint16_t>(p, 394, 1600);
    EXPECT_EQ(Hex(d.GetSettings(), 464), Hex(e, 464));
    // The settings have changed since the library last took them, so the next decode has to
    // initialise it again.
    EXPECT_TRUE(d.IsDirty());
    EXPECT_EQ(d.GetOwnerId(), F65Decoder::kNoOwner);
    EXPECT_EQ(d.GetRawBlackCode(), 512u);
    EXPECT_EQ(d.GetRawWhiteCode(), 5472u);
    EXPECT_EQ(d.GetDeviceName(), "");

    // The library saw the same record at its next initialisation.
    ASSERT_EQ(Decode(d, Payload2K(), 4096, 2160, kPixelFormatBgrx8), 2u) << "a 2K payload does not fit an F65 clip";
    const auto seen = t::LastSettings(t::Op::initialize);
    // The mode field now names the full-size mode that the decode asked for, no longer the last
    // one listed. The comparison below therefore starts after it, at byte 12.
    EXPECT_EQ(Get<uint32_t>(seen.data(), 8), 0x5100u);
    EXPECT_EQ(std::memcmp(seen.data() + 12, e + 12, 464 - 12), 0);
}

TEST_F(Decoder, CameraCodesFollowModelAndFormatFlags) {
    struct Case {
        uint32_t model;
        bool hfr, is2k;
        uint32_t code;
    };
    // High frame rate turns code 0 of model 1 into 1, while the 2K flag leaves it at 0. For models
    // 3 and 4 the 2K flag adds one, 32 to 33 and 48 to 49. Models 0 and 5 are not known and give
    // 0, the latter even with both flags set.
    const Case cases[] = {{1, false, false, 0}, {1, true, false, 1},  {1, false, true, 0}, {2, false, false, 16},
                          {2, true, true, 17},  {3, false, false, 32}, {3, false, true, 33}, {4, false, false, 48},
                          {4, false, true, 49}, {5, true, true, 0},    {0, false, false, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(CameraCodeFor(c.model, c.hfr, c.is2k), c.code) << c.model;
        F65Decoder d(1);
        // Metadata may be null: the camera code at 4 and the fourth argument, stored at 12, are
        // set all the same.
        d.Configure(nullptr, c.model, c.hfr, true, c.is2k);
        EXPECT_EQ(Get<uint32_t>(d.GetSettings(), 4), c.code);
        EXPECT_EQ(Get<uint32_t>(d.GetSettings(), 12), 1u);
    }
}

// The library's sizes are asked again with the clip's own camera code, so 2048 x 1080
// clips find their mode.
TEST_F(Decoder, FrameSizesAreThoseOfTheConfiguredClip) {
    F65Decoder d(1);
    FrameSizeMode m;
    d.GetFrameSize(0, &m);
    // Before any Configure the instance already has the 4096 x 2160 sizes, so a request for 2048 x
    // 1080 finds no mode.
    EXPECT_EQ(m.modeId, 0x5100u);
    EXPECT_EQ(m.width, 4096u);
    EXPECT_EQ(m.height, 2160u);
    EXPECT_EQ(Decode(d, Payload2K(), 2048, 1080, kPixelFormatBgrx8), 2u) << "F65 sizes: no 2048 x 1080 full mode";

    d.Configure(nullptr, 2, false, false, true);
    // Each mode halves the one before, and an odd size rounds down: 135 lines become 67.
    const uint32_t expected[5][3] = {{0x5100, 2048, 1080}, {0x7100, 1024, 540}, {0x8100, 512, 270},
                                     {0x9100, 256, 135},   {0xA100, 128, 67}};
    for (uint32_t i = 0; i < 5; ++i) {
        d.GetFrameSize(i, &m);
        EXPECT_EQ(m.modeId, expected[i][0]);
        EXPECT_EQ(m.width, expected[i][1]);
        EXPECT_EQ(m.height, expected[i][2]);
    }
    // The odd starting values show that an index past the last mode leaves the output alone, so a
    // caller has to check against GetFrameSizeCount.
    FrameSizeMode untouched{1, 2, 3};
    d.GetFrameSize(5, &untouched);
    EXPECT_EQ(untouched.modeId, 1u);
    EXPECT_EQ(d.GetFrameSizeCount(), 5u);
    EXPECT_TRUE(d.FindFrameSize(512, 270, &m));
    EXPECT_EQ(m.modeId, 0x8100u);
    // The sizes of the earlier clip are gone after Configure; the new list replaces the old one
    // instead of adding to it.
    EXPECT_FALSE(d.FindFrameSize(4096, 2160, &m));

    EXPECT_EQ(Decode(d, Payload2K(), 2048, 1080, kPixelFormatBgrx8), 0u);
    EXPECT_EQ(Decode(d, Payload2K(), 512, 270, kPixelFormatBgrx32f), 0u);
    EXPECT_EQ(Decode(d, Payload2K(), 1000, 500, kPixelFormatBgrx8), 2u) << "no such mode";
}

TEST_F(Decoder, LibraryIsInitialisedAgainOnlyWhenSomethingItConsumesChanged) {
    F65Decoder d(1);
    F65AcquisitionMetadata md = rawdev_test::ClipgenMetadata();
    d.Configure(&md, 2, false, false, true);
    // Counting starts after Configure, so initialisations made while setting up do not enter the
    // figures below.
    const uint32_t before = t::Calls(t::Op::initialize);
    auto inits = [&] { return t::Calls(t::Op::initialize) - before; };

    ASSERT_EQ(Decode(d, Payload2K(), 2048, 1080, kPixelFormatBgrx8), 0u);
    ASSERT_EQ(Decode(d, Payload2K(), 2048, 1080, kPixelFormatBgrx8), 0u);
    EXPECT_EQ(inits(), 1u) << "same clip, mode, format and colour space";
    EXPECT_FALSE(d.IsDirty());
    // The first initialisation has nothing to undo, so uninitialise is not called before it; the
    // steps below expect one for each later initialisation.
    EXPECT_EQ(t::Calls(t::Op::uninitialize), 0u);

    struct Step {
        const char* what;
        std::function<void()> change;
        uint32_t w, h, format;
        uint32_t inits;
    };
    // The variants build on each other: warmer keeps the exposure index of brighter, so the
    // white-balance step changes the temperature alone.
    F65AcquisitionMetadata brighter = md;
    brighter.SetExposureIndex(1600);
    F65AcquisitionMetadata warmer = brighter;
    warmer.SetWhiteBalance(3200);
    // The order of the steps matters, because each starts from the state the one before left.
    // Setting colour space 1 costs one initialisation the first time and none the second. Going to
    // the float format and back costs one each way, and a Configure with equal metadata costs
    // none.
    const Step steps[] = {
        {"colour space", [&] { ASSERT_TRUE(d.SetColorSpace(1)); }, 2048, 1080, kPixelFormatBgrx8, 1},
        {"same colour space again", [&] { ASSERT_TRUE(d.SetColorSpace(1)); }, 2048, 1080, kPixelFormatBgrx8, 0},
        {"pixel format", [] {}, 2048, 1080, kPixelFormatBgrx32f, 1},
        {"pixel format back", [] {}, 2048, 1080, kPixelFormatBgrx8, 1},
        {"mode", [] {}, 1024, 540, kPixelFormatBgrx8, 1},
        {"same metadata", [&] { d.Configure(&md, 2, false, false, true); }, 1024, 540, kPixelFormatBgrx8, 0},
        {"exposure index", [&] { d.Configure(&brighter, 2, false, false, true); }, 1024, 540, kPixelFormatBgrx8, 1},
        {"white balance", [&] { d.Configure(&warmer, 2, false, false, true); }, 1024, 540, kPixelFormatBgrx8, 1},
        {"RAW HQ", [&] { d.Configure(&warmer, 2, false, true, true); }, 1024, 540, kPixelFormatBgrx8, 1},
        {"nothing", [] {}, 1024, 540, kPixelFormatBgrx8, 0},
    };
    for (const Step& s : steps) {
        // Both counters are read before the change, so an initialisation made by the change itself
        // would be counted along with those of the decode.
        const uint32_t at = inits();
        const uint32_t un = t::Calls(t::Op::uninitialize);
        s.change();
        ASSERT_EQ(Decode(d, Payload2K(), s.w, s.h, s.format), 0u) << s.what;
        EXPECT_EQ(inits() - at, s.inits) << s.what;
        EXPECT_EQ(t::Calls(t::Op::uninitialize) - un, s.inits) << s.what << ": uninitialise before initialise";
    }
    // Byte 12 carries the RAW HQ setting, and the step that switched it on was the last to
    // initialise the library.
    EXPECT_EQ(t::LastSettings(t::Op::initialize)[12], 1);
}

TEST_F(Decoder, MetadataStepsPickMatrixByWhiteBalanceAndModeAsGiven) {
    F65Decoder d(1);
    F65AcquisitionMetadata md;
    md.SetAutoWhiteBalanceMode(1);  // auto: daylight
    md.SetWhiteBalance(3200);       // the default: no white-balance step
    // White-balance mode and temperature are compared separately. Here just the mode differs from
    // the stored value, and mode 1 means daylight even at 3200 K.
    d.ApplyAcquisitionMetadata(md);
    auto matrix0 = [&] { return Get<float>(d.GetSettings(), 64 + 284); };
    EXPECT_EQ(matrix0(), DaylightCameraMatrix[0]);
    // The mode is still 1 but no longer counts as changed, so the temperature decides: 4000 K is
    // below 5000 K and gives tungsten.
    md.SetWhiteBalance(4000);
    d.ApplyAcquisitionMetadata(md);
    EXPECT_EQ(matrix0(), TungstenCameraMatrix[0]) << "a white-balance change alone uses mode 0";
    md.SetWhiteBalance(5000);
    // This time both values change. Mode 255 goes by temperature, and 5000 K is the lowest that
    // counts as daylight.
    md.SetAutoWhiteBalanceMode(255);
    d.ApplyAcquisitionMetadata(md);
    EXPECT_EQ(matrix0(), DaylightCameraMatrix[0]);

    // Black compares with the low 16 bits of the stored code; CDL only when a value differs.
    d.GetParameters().SetRawBlackCode(0x10000 + 512);
    // The stored code is now 66048, whose low 16 bits are 512. That equals the metadata value, so
    // nothing is written and the high bit survives, which shows that the step was skipped.
    md.SetRawBlackCode(512);
    d.ApplyAcquisitionMetadata(md);
    EXPECT_EQ(d.GetRawBlackCode(), 0x10000u + 512);
    std::vector<smdk::Binary16> cdl(10, rawdev_test::Half(0x3C00));  // all 1.0
    cdl[0] = rawdev_test::Half(0x4000);                               // 2.0
    md.SetAscCdl(cdl);
    d.ApplyAcquisitionMetadata(md);
    EXPECT_EQ(d.GetParameters().GetCDL(0), 2.0f);
    // Entry 3 was 0 by default, so reading 1 here shows that one differing value brings in the
    // whole list.
    EXPECT_EQ(d.GetParameters().GetCDL(3), 1.0f);
}

TEST_F(Decoder, ColourSpaceOutsideTheThreeIsRefusedAndNotStored) {
    F65Decoder d(1);
    ASSERT_TRUE(d.SetColorSpace(2));
    EXPECT_FALSE(d.SetColorSpace(3));
    // The largest 32-bit value is refused like 3, and the stored number and table pointer both
    // stay those of space 2.
    EXPECT_FALSE(d.SetColorSpace(0xFFFFFFFF));
    EXPECT_EQ(d.GetParameters().GetColorSpace(), 2u);
    EXPECT_EQ(Get<uint64_t>(d.GetSettings(), 64 + 328), reinterpret_cast<uint64_t>(ToneTable(2)));
}

TEST_F(Decoder, LibraryFailuresAnswerTwoAndLeaveNoHostFrame) {
    F65Decoder d(1);
    d.Configure(nullptr, 4, false, false, true);
    struct Case {
        t::Op op;
        const char* name;
    };
    // The loop sets spaces 1, 2 and 0 in turn. Each differs from the one before it, the first from
    // the default 0.
    uint32_t colorSpace = 0;
    for (const Case& c : {Case{t::Op::getAttribute, "getAttribute"}, Case{t::Op::initialize, "initialize"},
                          Case{t::Op::process, "process"}}) {
        // A new colour space makes the library initialise again.
        ASSERT_TRUE(d.SetColorSpace(++colorSpace % 3));
        const uint32_t texts = t::Calls(t::Op::getErrorText);
        // A single failure is armed, so the second decode of the round succeeds without any new
        // configuration. The instance answers 2 whichever library call failed.
        t::FailNext(c.op, 1, 6);
        EXPECT_EQ(Decode(d, Payload2K(), 2048, 1080, kPixelFormatBgrx8), 2u) << c.name;
        EXPECT_EQ(t::Calls(t::Op::getErrorText), texts + 1) << c.name << ": the error text is fetched";
        EXPECT_EQ(fx.LiveFrames(), frames) << c.name;
        EXPECT_EQ(Decode(d, Payload2K(), 2048, 1080, kPixelFormatBgrx8), 0u) << c.name << " then recovers";
    }
    // A payload the library refuses.
    std::vector<uint8_t> bad = Payload2K();
    // One flipped bit is enough for the library to refuse the payload; no failure is armed here,
    // so the answer comes from its own check.
    bad[40] ^= 1;
    EXPECT_EQ(Decode(d, bad, 2048, 1080, kPixelFormatBgrx8), 2u);
}

TEST_F(Decoder, TheErrorTextIsAskedOfTheInstanceAndOfNoOther) {
    // The instance is made directly, without an F65Decoder, so that its calls can be counted apart
    // from the total. The test owns it and destroys it at the end.
    SonyRawDev* instance = createSonyRawDev();
    ASSERT_NE(instance, nullptr);
    const uint32_t texts = t::Calls(t::Op::getErrorText);
    QuerySonyRawDevErrorText("process", instance);
    EXPECT_EQ(t::Calls(instance, t::Op::getErrorText), 1u);
    // With a null instance no library call is made, so the total stays at the one call from
    // before.
    QuerySonyRawDevErrorText("process", nullptr);
    EXPECT_EQ(t::Calls(t::Op::getErrorText), texts + 1);
    destroySonyRawDev(instance);
}

TEST_F(Decoder, HostFailuresAnswerTwoAndLeaveNoHostFrame) {
    F65Decoder d(1);
    d.Configure(nullptr, 4, false, false, true);
    struct Case {
        hostapi::SuiteId suite;
        uint32_t slot;
        uint64_t k;
    };
    // The last number says which call of the slot fails. Failing the third frame creation is the
    // hardest case for cleaning up, as two frames exist by then and both have to be given back.
    const Case cases[] = {{hostapi::kMPixCreatorSuite, hostapi::kMPixCreate, 1},
                          {hostapi::kMPixCreatorSuite, hostapi::kMPixCreate, 2},
                          {hostapi::kMPixCreatorSuite, hostapi::kMPixCreate, 3},  // the conversion's frame
                          {hostapi::kMPixSuite, hostapi::kMPixPixels, 2},
                          {hostapi::kMPixSuite, hostapi::kMPixRowBytes, 1},
                          {hostapi::kMPixSuite, hostapi::kMPixBounds, 1}};
    for (const Case& c : cases) {
        fx.FailNth(c.suite, c.slot, c.k);
        EXPECT_EQ(Decode(d, Payload2K(), 2048, 1080, kPixelFormatBgrx8), 2u) << c.slot << " " << c.k;
        // The armed failure is removed before the next case, so that a decode fails at one chosen
        // call and not at a leftover one.
        fx.host.ClearFailures();
        EXPECT_EQ(fx.LiveFrames(), frames);
    }
    // After six failures in a row the same instance still decodes, without being configured again.
    EXPECT_EQ(Decode(d, Payload2K(), 2048, 1080, kPixelFormatBgrx8), 0u);
}

TEST_F(Decoder, ProcessorModeUsesNoDevice) {
    F65Decoder d(2);
    EXPECT_TRUE(d.GetGPUFlag());
    // Initialize answers 1 for success, unlike DecodeFrame, where 0 is success. In processor mode
    // the fields at 48 and 56 stay zero.
    EXPECT_EQ(d.Initialize(0, true), 1u);
    EXPECT_EQ(Get<uint64_t>(d.GetSettings(), 48), 0u);
    EXPECT_EQ(Get<uint64_t>(d.GetSettings(), 56), 0u);
    // The flag is up from construction and is lowered by this separate call.
    d.ClearGPUFlag();
    EXPECT_FALSE(d.GetGPUFlag());
    EXPECT_FALSE(IsOpenCLLibraryLoaded());
}

}  // namespace
