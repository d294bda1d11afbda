// imAnalysis in process over the clip writer's fixtures and clips of its own: the text
// equals what the manifest says, line by line, and a short buffer ends it cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Analysis.h"
#include "AnalysisGolden.h"
#include "ClipFixture.h"
#include "DecoderPool.h"
#include "F65AcquisitionMetadata.h"
#include "SelectorHandlers.h"
#include "hostapi/importer.h"
#include "zelcore/config.h"
#include "zelcore/utility.h"

using namespace hostapi;
using namespace analysis_test;

namespace {

std::string OwnClip(const std::string& name) {
    return std::string(ANALYSIS_OWN_CLIPS_DIR) + "/" + name + ".mxf";
}

// The decoder pool is created once for all tests of this class, and HandleAnalysis borrows its
// instance from there. A test that destroys the pool must create it again before it ends.
class AnalysisTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(TheDecoderPool().Create(true)); }
    static void TearDownTestSuite() { TheDecoderPool().Destroy(); }

    // imAnalysis into a buffer of size bytes followed by a guard; the text up to its end.
    static std::string Analyse(F65ImporterFileRecord* file, uint32_t size, int32_t* result = nullptr,
                               bool* guardIntact = nullptr) {
        // The 64 extra bytes are the guard. The fill is not zero, so a buffer nobody wrote to has
        // no terminator either.
        std::vector<char> buffer(size + 64, char(0xA5));
        uint8_t record[rec::Analysis::kMinSize];
        // Fields the test does not set hold 0xA5 bytes, so a handler that relied on them being
        // zero would not get away with it.
        std::memset(record, 0xA5, sizeof record);
        Write(record, rec::Analysis::kPrivate, static_cast<void*>(file));
        Write(record, rec::Analysis::kSize, size);
        Write(record, rec::Analysis::kBuffer, buffer.data());
        const int32_t r = HandleAnalysis(nullptr, nullptr, record);
        if (result != nullptr) *result = r;
        if (guardIntact != nullptr) {
            *guardIntact = true;
            for (size_t i = size; i < buffer.size(); ++i) *guardIntact &= buffer[i] == char(0xA5);
        }
        // Only the first size bytes are searched, so a terminator in the guard does not count. At
        // size 0 the search finds nothing and the marker text is returned.
        const void* end = std::memchr(buffer.data(), 0, size);
        if (end == nullptr) return "<no terminator>";
        return std::string(static_cast<const char*>(buffer.data()), static_cast<const char*>(end));
    }

    // The version is taken from the configuration rather than written out, so the expected text
    // follows the build.
    static std::string ClientVersion() { return zelcore::utility::UTF16to8(zelcore::config::GetClientVersion()); }
};

TEST_F(AnalysisTest, EveryFixtureGivesTheTextItsManifestDescribes) {
    for (const char* name : {"f65-2398", "f55-2997df", "f5", "f65-udam1", "fs700-2k", "f65-hfr", "silent",
                             "no-metadata", "two-bodies", "anc-10bit", "anc-did", "bits20"}) {
        OpenedClip clip(FixturePath(name));
        ASSERT_TRUE(clip.Validated()) << name;
        int32_t result = -1;
        // The clips include some with and some without acquisition metadata, so both the stored
        // values and the "Not found in file" fallbacks are compared.
        EXPECT_EQ(Analyse(clip.Record(0), 4096, &result), Joined(GoldenLines(Manifest(clip.Path()), ClientVersion())))
            << name;
        EXPECT_EQ(result, kOk) << name;
    }
}

TEST_F(AnalysisTest, ClipsWithOtherSettingsGiveTheirOwnValues) {
    for (const char* name : {"analysis-fs700-lite", "analysis-f5-sq-hfr", "analysis-f55-nc"}) {
        OpenedClip clip(OwnClip(name));
        ASSERT_TRUE(clip.Validated()) << name;
        // This asks through record 1 where the other tests use record 0; the expected text is the
        // same for either.
        EXPECT_EQ(Analyse(clip.Record(1), 4096), Joined(GoldenLines(Manifest(clip.Path()), ClientVersion()))) << name;
    }
}

TEST_F(AnalysisTest, TheHighFrameRateClipReadsAsWritten) {
    OpenedClip clip(FixturePath("f65-hfr"));
    ASSERT_TRUE(clip.Validated());
    // The text is written out here instead of built by GoldenLines, so a mistake in that helper
    // cannot hide the same mistake in the handler.
    EXPECT_EQ(Analyse(clip.Record(0), 4096),
              "Creation Date: 2026/01/02, 03:04:05 UTC\n\nLarkspan plug-in version: " + ClientVersion() +
                  "\n"
                  "Decoder mode: CPU (Using: Internal SonyRaw device)\n"
                  "\nSource Video Format: F65 HQ HFR\n"
                  "\nAcquisition Metadata:\nWhite Balance: 5600\n"
                  "Auto White Balance Mode: Preset\n"
                  "Exposure Index: 800\n"
                  "ISO Sensitivity: 1600\n"
                  "Raw Black Code Value: 512\n"
                  "Raw White Code Value: 5472\n"
                  "Camera Attributes: \"clipgen synthetic scene\"\n");
}

TEST_F(AnalysisTest, EveryBufferSizeEndsTheTextAfterAWholeLine) {
    // One clip has the camera attributes line and the other lacks it, so the text ends differently
    // in each.
    for (const char* name : {"f65-2398", "no-metadata"}) {
        OpenedClip clip(FixturePath(name));
        ASSERT_TRUE(clip.Validated()) << name;
        const std::vector<std::string> lines = GoldenLines(Manifest(clip.Path()), ClientVersion());
        F65ImporterFileRecord* file = clip.Record(0);
        // The whole text first fits at its length plus one for the terminator; the loop goes one
        // size further to see that spare room changes nothing.
        for (uint32_t size = 0; size <= Joined(lines).size() + 2; ++size) {
            // Both start at failing values, so they pass only if the call sets them.
            int32_t result = -1;
            bool guard = false;
            const std::string text = Analyse(file, size, &result, &guard);
            EXPECT_EQ(result, kOk) << name << " size " << size;
            EXPECT_TRUE(guard) << name << " size " << size << ": written past the buffer";
            if (size == 0) continue;  // no room even for the terminator: nothing to read
            EXPECT_EQ(text, FittingPrefix(lines, size)) << name << " size " << size;
        }
        // The cases spelled out: too small for line 0, and a buffer ending inside line 4.
        EXPECT_EQ(Analyse(file, uint32_t(lines[0].size())), "");
        // Lines count from 0, so the first four end with the white balance. The five spare bytes
        // cannot hold the next line, which must be left out whole.
        EXPECT_EQ(Analyse(file, uint32_t(Joined(lines, 4).size() + 5)), Joined(lines, 4));
    }
}

TEST_F(AnalysisTest, TheBorrowedInstanceStaysConfiguredForTheClip) {
    OpenedClip clip(FixturePath("fs700-2k"));
    ASSERT_TRUE(clip.Validated());
    // The text is not looked at; what matters is the state the call leaves in the pool.
    Analyse(clip.Record(0), 4096);
    // Which instance the analysis borrowed is unknown, so two are held at once and the one owned
    // by this clip is picked out.
    F65DecoderPtr first = TheDecoderPool().Acquire(), second = TheDecoderPool().Acquire();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->GetOwnerId() == clip.Id() || second->GetOwnerId() == clip.Id());
    const F65Decoder& owner = first->GetOwnerId() == clip.Id() ? *first : *second;
    uint32_t cameraCode = 0;
    // The settings are raw bytes, so the code is copied out rather than read through a cast
    // pointer.
    std::memcpy(&cameraCode, owner.GetSettings() + SonyRawDevSettings::kCameraCode, 4);
    EXPECT_EQ(cameraCode, Manifest(clip.Path())["camera_code"].get<uint32_t>());
    // Both must go back, because the tests that follow draw on the same pool.
    TheDecoderPool().Release(std::move(first));
    TheDecoderPool().Release(std::move(second));
}

TEST_F(AnalysisTest, MissingRecordsAndAnEmptyPoolAnswer2) {
    EXPECT_EQ(HandleAnalysis(nullptr, nullptr, nullptr), kFailed);
    uint8_t record[rec::Analysis::kMinSize] = {};
    // The record is all zeros, so its private pointer is null.
    EXPECT_EQ(HandleAnalysis(nullptr, nullptr, record), kFailed) << "no private record";
    OpenedClip clip(FixturePath("f65-2398"));
    ASSERT_TRUE(clip.Validated());
    // The clip is validated before the pool goes, so the missing instance is the only thing left
    // to fail.
    TheDecoderPool().Destroy();
    int32_t result = -1;
    EXPECT_EQ(Analyse(clip.Record(0), 4096, &result), "<no terminator>") << "nothing written";
    EXPECT_EQ(result, kFailed) << "no instance to borrow";
    // Later tests of this class need the pool again.
    ASSERT_TRUE(TheDecoderPool().Create(true));
}

// The text from values, for the cases no clip writer option reaches.
struct FormatCase {
    uint32_t model;
    uint8_t recordingMode;
    uint8_t awb;
    const char* formatLine;
    const char* awbLine;
};

TEST(AnalysisText, ModelsRecordingModesAndWhiteBalanceModes) {
    // 0x12 splits into 1 and 2, giving HQ and HFR. In 0x50 the 5 lies past the last mode name, so
    // only the space before it remains. Models 0 and 7 have no name either, which leaves two
    // spaces after the colon.
    const FormatCase cases[] = {
        {1, 0x12, 0, "\nSource Video Format: F65 HQ HFR\n", "Auto White Balance Mode: Preset\n"},
        {2, 0x30, 1, "\nSource Video Format: F55 Lite\n", "Auto White Balance Mode: Auto\n"},
        {3, 0x50, 2, "\nSource Video Format: F5 \n", "Auto White Balance Mode: Hold\n"},
        {4, 0x20, 3, "\nSource Video Format: FS700 SQ\n", "Auto White Balance Mode: One Push\n"},
        {0, 0x42, 4, "\nSource Video Format:  NC HFR\n", "Auto White Balance Mode: Undefined\n"},
        {7, 0xF1, 255, "\nSource Video Format:  \n", "Auto White Balance Mode: Undefined\n"},
    };
    for (const FormatCase& c : cases) {
        F65AcquisitionMetadata md;
        md.SetAutoWhiteBalanceMode(c.awb);
        // Without this flag the line would carry the "Not found in file" words and the search for
        // it would fail.
        md.SetAutoWhiteBalanceModePresent(1);
        AnalysisValues v;
        v.year = 2026;
        v.month = 1;
        v.day = 2;
        v.cameraModel = c.model;
        v.recordingMode = c.recordingMode;
        // The values hold only a pointer, so the metadata must outlive the call.
        v.metadata = &md;
        char text[2048];
        WriteAnalysisText(text, sizeof text, v);
        EXPECT_NE(std::strstr(text, c.formatLine), nullptr) << text;
        EXPECT_NE(std::strstr(text, c.awbLine), nullptr) << text;
    }
}

TEST(AnalysisText, DatesDevicesAndAttributes) {
    F65AcquisitionMetadata md;
    // Quotes and percent signs must come through as they are, which fails if the attributes are
    // ever used as a format string.
    std::string attributes = "say \"cut\" 100% %s";
    md.SetCameraAttributes(attributes);
    md.SetCameraAttributesPresent(1);
    AnalysisValues v;
    // A three-digit year is printed without a leading zero, while month and day are padded.
    v.year = 987;
    v.month = 3;
    v.day = 4;
    v.hour = 5;
    v.minute = 6;
    v.second = 7;
    v.clientVersion = "12.10.3";
    v.cpuDecoding = false;
    v.deviceName = "Tahiti";
    // No white balance is marked present in the metadata, so this value must appear behind the
    // fallback words.
    v.whiteBalance = 65535;
    v.metadata = &md;
    char text[2048];
    const uint32_t length = WriteAnalysisText(text, sizeof text, v);
    // The returned length leaves out the terminator.
    EXPECT_EQ(length, std::strlen(text));
    const std::string t = text;
    // Searching backwards from position 0 can match only at the start, so this tests how the text
    // begins.
    EXPECT_EQ(t.rfind("Creation Date: 987/03/04, 05:06:07 UTC\n\nLarkspan plug-in version: 12.10.3\n", 0), 0u) << t;
    EXPECT_NE(t.find("Decoder mode: GPU (Using: Tahiti)\n"), std::string::npos) << t;
    EXPECT_NE(t.find("White Balance: Not found in file. Using: 65535\n"), std::string::npos) << t;
    EXPECT_NE(t.find("Camera Attributes: \"say \"cut\" 100% %s\"\n"), std::string::npos) << "quoted unchanged";

    // A date the 20 characters cannot hold: no text at all.
    for (int16_t year : {int16_t(10000), int16_t(-1000)}) {
        // 2026/03/04, 05:06:07 takes exactly 20 characters; a year of 10000 or -1000 makes it 21.
        v.year = year;
        // The buffer is filled first, so a zero at its start must have been written by the call.
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(WriteAnalysisText(text, sizeof text, v), 0u) << year;
        EXPECT_EQ(text[0], '\0') << year;
    }
    // The year is valid again, so only the null buffer can cause the zero.
    v.year = 2026;
    EXPECT_EQ(WriteAnalysisText(nullptr, 100, v), 0u);
}

}  // namespace
