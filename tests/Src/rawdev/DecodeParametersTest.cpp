// The 400-byte decode-parameter record: defaults, setters, matrix choice, level update
// and the three tone tables against their formulas.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

#include "ColorSpacePreference.h"
#include "F65DecodeParameters.h"
#include "RawdevSupport.h"

using rawdev_test::Get;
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

// The record as the wire format lays it out, built field by field.
struct Expected {
    // Zero filling makes every byte not set below part of the expectation, so a stray write or an
    // uninitialised gap in the real record fails the comparison.
    uint8_t b[400] = {};
    Expected(uint32_t colorSpace, float gain, const float (&matrix)[9], const float (&cdl)[10], uint16_t ei,
             uint16_t iso) {
        Put<uint32_t>(b, 0, colorSpace);
        Put<uint32_t>(b, 8, 5);
        Put<uint32_t>(b, 16, 512);
        Put<uint32_t>(b, 20, 5472);
        Put<uint32_t>(b, 28, 255);
        b[72] = 1;
        for (uint32_t i = 0; i < 3; ++i) Put<float>(b, 76 + 4 * i, gain);
        b[192] = 1;
        for (uint32_t i = 0; i < 10; ++i) Put<float>(b, 200 + 4 * i, cdl[i]);
        // The matrix flag is on for colour space 0 and off for the other two, although the matrix
        // values are written in each case.
        b[280] = colorSpace == 0 ? 1 : 0;
        for (uint32_t i = 0; i < 9; ++i) Put<float>(b, 284 + 4 * i, matrix[i]);
        b[320] = 1;
        // The record holds the table's address and not its contents, so this comparison needs
        // ToneTable to return the same pointer on each call.
        Put<uint64_t>(b, 328, reinterpret_cast<uint64_t>(ToneTable(colorSpace)));
        Put<uint16_t>(b, 392, ei);
        Put<uint16_t>(b, 394, iso);
    }
    // The upper bound is stored twice, at 196 and at 356, and both copies have to agree; the lower
    // bound is stored once.
    void Levels(float lower, float upper) {
        Put<float>(b, 196, upper);
        Put<float>(b, 352, lower);
        Put<float>(b, 356, upper);
    }
};

// Three slopes of 1, three offsets of 0, three powers of 1 and a saturation of 1, which together
// leave a picture unchanged.
const float kUnitCdl[10] = {1, 1, 1, 0, 0, 0, 1, 1, 1, 1};

TEST(DecodeParameters, NewRecordHasTheDefaultsByteForByte) {
    for (uint32_t preference : {0u, 1u, 2u}) {
        // The preference is read while the record is constructed, so it has to be set before the
        // next line. It is a global, hence the reset to 0 after the loop.
        ColorSpacePreference = preference;
        F65DecodeParameters p;
        Expected e(preference, 1.0f, TungstenCameraMatrix, kUnitCdl, 800, 800);
        // A new record starts with both change flags up and its bounds still zero. That makes the
        // first GetLevels compute the bounds and lower the flags.
        e.b[396] = 1;
        e.b[397] = 1;
        EXPECT_EQ(Hex(p.Data(), 400), Hex(e.b, 400)) << "preference " << preference;
        p.GetLevels();
        e.b[396] = e.b[397] = 0;
        // Codes are scaled so that black is 0 and white is 1: with 512 and 5472 the range is 4960,
        // so code 0 becomes -512 / 4960 = -0.1032258 and code 65535 becomes 65023 / 4960 =
        // 13.10948.
        e.Levels((0.0f - 512.0f) / 4960.0f, float(65535 - 512) / 4960.0f);
        EXPECT_EQ(Hex(p.Data(), 400), Hex(e.b, 400));
        EXPECT_NEAR(Get<float>(p.Data(), 352), -0.1032258f, 1e-7);
        EXPECT_NEAR(Get<float>(p.Data(), 356), 13.10948f, 1e-5);
    }
    ColorSpacePreference = 0;
}

TEST(DecodeParameters, LevelBlockAddressesTheSameFields) {
    F65DecodeParameters p;
    const uint8_t* levels = p.GetLevels();
    // The returned pointer looks into the record, 8 bytes from its start, and is no copy. The
    // LevelBlock offsets count from there, so raw black, at 16 in the record, is at 8 in the
    // block.
    EXPECT_EQ(levels, p.Data() + 8);
    EXPECT_EQ(Get<uint32_t>(levels, LevelBlock::kRawBlack), 512u);
    EXPECT_EQ(Get<uint32_t>(levels, LevelBlock::kRawWhite), 5472u);
    EXPECT_EQ(levels[LevelBlock::kMatrixFlag], 1);
    EXPECT_EQ(Get<float>(levels, LevelBlock::kMatrix), TungstenCameraMatrix[0]);
    EXPECT_EQ(Get<uint64_t>(levels, LevelBlock::kToneTable), reinterpret_cast<uint64_t>(ToneTable(0)));
    EXPECT_EQ(Get<float>(levels, LevelBlock::kLowerBound), Get<float>(p.Data(), 352));
    EXPECT_EQ(Get<float>(levels, LevelBlock::kUpperBound), Get<float>(p.Data(), 356));
}

TEST(DecodeParameters, BlackAndWhiteChangesRecomputeTheBoundsAtTheNextLevelUpdateOnly) {
    F65DecodeParameters p;
    // This lowers the flags a new record starts with; without it the check for an unchanged black
    // code would see a flag that was already up.
    p.GetLevels();
    p.SetRawBlackCode(512);
    EXPECT_EQ(p.Data()[397], 0) << "same value sets no flag";
    p.SetRawBlackCode(256);
    EXPECT_EQ(p.Data()[397], 1);
    EXPECT_FLOAT_EQ(Get<float>(p.Data(), 352), -0.1032258f) << "bounds wait for GetLevels";
    // White 4352 less black 256 is 4096, a power of two, so the divisions below are exact and can
    // be compared with EXPECT_EQ. The lower bound becomes -256 / 4096 = -0.0625.
    p.SetRawWhiteCode(4352);
    EXPECT_EQ(p.Data()[396], 1);
    p.GetLevels();
    EXPECT_EQ(p.Data()[396], 0);
    EXPECT_EQ(p.Data()[397], 0);
    EXPECT_EQ(Get<float>(p.Data(), 352), (0.0f - 256.0f) / 4096.0f);
    EXPECT_EQ(Get<float>(p.Data(), 356), float(65535 - 256) / 4096.0f);
    EXPECT_EQ(Get<float>(p.Data(), 196), float(65535 - 256) / 4096.0f);
}

TEST(DecodeParameters, SettersStoreWhatTheyAreGiven) {
    F65DecodeParameters p;
    p.SetExposureIndex(1600);
    // The gain is exposure index over ISO sensitivity, here 1600 / 800 = 2. Either setter
    // recomputes it, so ISO 3200 then gives 1600 / 3200 = 0.5.
    EXPECT_EQ(Get<float>(p.Data(), 76), 2.0f);
    EXPECT_EQ(Get<float>(p.Data(), 84), 2.0f);
    p.SetISOSensitivity(3200);
    EXPECT_EQ(Get<float>(p.Data(), 80), 0.5f);
    EXPECT_EQ(p.GetExposureIndex(), 1600);
    EXPECT_EQ(p.GetISOSensitivity(), 3200);

    p.SetOutputFormat(4);
    EXPECT_EQ(Get<uint32_t>(p.Data(), 8), 4u);
    EXPECT_EQ(Get<uint32_t>(p.Data(), 28), 65535u);
    // Format 6 is ignored and the earlier 4 stays. The accepted formats also set the peak value at
    // 28: 65535 for format 4 and 255 for format 5.
    p.SetOutputFormat(6);
    EXPECT_EQ(Get<uint32_t>(p.Data(), 8), 4u);
    p.SetOutputFormat(5);
    EXPECT_EQ(Get<uint32_t>(p.Data(), 28), 255u);

    // Twelve values are given but the record has room for ten floats, from 200 to 239. The byte at
    // 240 is the first one past them and must stay zero.
    p.SetCDL({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(p.GetCDL(i), float(i + 2));
    EXPECT_EQ(Get<uint8_t>(p.Data(), 240), 0) << "an eleventh value goes nowhere";
    // A list that is too short replaces just its leading entries: entry 0 becomes 0.5, while entry
    // 1 keeps the 3 from the call before.
    p.SetCDL({0.5f});
    EXPECT_EQ(p.GetCDL(0), 0.5f);
    EXPECT_EQ(p.GetCDL(1), 3.0f);
}

TEST(DecodeParameters, ColourSpaceSelectsTableAndMatrixFlag) {
    F65DecodeParameters p;
    EXPECT_TRUE(p.SelectColorSpace(1));
    EXPECT_EQ(p.Data()[280], 0);
    EXPECT_EQ(Get<uint64_t>(p.Data(), 328), reinterpret_cast<uint64_t>(ToneTable(1)));
    // A refused colour space must change nothing, so the table and the flag are still those of
    // space 1.
    EXPECT_FALSE(p.SelectColorSpace(3));
    EXPECT_EQ(Get<uint64_t>(p.Data(), 328), reinterpret_cast<uint64_t>(ToneTable(1)));
    EXPECT_EQ(p.Data()[280], 0);
    EXPECT_TRUE(p.SelectColorSpace(2));
    EXPECT_EQ(Get<uint64_t>(p.Data(), 328), reinterpret_cast<uint64_t>(ToneTable(2)));
    EXPECT_TRUE(p.SelectColorSpace(0));
    EXPECT_EQ(p.Data()[280], 1);
    EXPECT_EQ(p.GetColorSpace(), 0u);
}

TEST(DecodeParameters, CameraMatrixFollowsWhiteBalanceAndItsMode) {
    struct Case {
        uint32_t kelvin, mode;
        bool daylight;
    };
    // Modes 0 and 255 decide by temperature, with 5000 K itself counting as daylight and 4999 K as
    // tungsten. Modes 1, 2 and 3 give daylight whatever the temperature, even at 2000 K.
    const Case cases[] = {{4999, 0, false}, {4999, 255, false}, {5000, 0, true}, {5000, 255, true}, {3200, 1, true},
                          {3200, 2, true},  {2000, 3, true},    {9000, 0, true}};
    for (const Case& c : cases) {
        F65DecodeParameters p;
        p.SelectColorMatrix(c.kelvin, c.mode);
        const float* expected = c.daylight ? DaylightCameraMatrix : TungstenCameraMatrix;
        for (uint32_t i = 0; i < 9; ++i)
            EXPECT_EQ(Get<float>(p.Data(), 284 + 4 * i), expected[i]) << c.kelvin << " K mode " << c.mode;
        EXPECT_EQ(p.Data()[280], 1) << "the flag is not touched";
    }
}

TEST(DecodeParameters, MatricesHaveTheirBitPatternsAndRowsSumToOne) {
    // Comparing bit patterns pins the constants exactly; a retyped decimal that rounds to a
    // neighbouring float would fail here.
    EXPECT_EQ(std::bit_cast<uint32_t>(TungstenCameraMatrix[0]), 0x401915B5u);
    EXPECT_EQ(std::bit_cast<uint32_t>(TungstenCameraMatrix[8]), 0x3F9D1D85u);
    EXPECT_EQ(std::bit_cast<uint32_t>(DaylightCameraMatrix[2]), 0xBD8FDAE9u);
    EXPECT_EQ(std::bit_cast<uint32_t>(DaylightCameraMatrix[7]), 0xBE8B3284u);
    // When a row sums to one, equal red, green and blue inputs come out unchanged, so neutral
    // greys stay neutral.
    for (const float* m : {TungstenCameraMatrix, DaylightCameraMatrix})
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(double(m[r * 3]) + m[r * 3 + 1] + m[r * 3 + 2], 1.0, 1e-5);
    EXPECT_NEAR(TungstenCameraMatrix[1], -1.399753, 1e-6);
    EXPECT_NEAR(DaylightCameraMatrix[3], -0.1071593, 1e-6);
}

// The code is first scaled to black 0 and white 1. Codes below 512 give 0 and results above 1 are
// clipped, so the curve is flat at both ends.
double Rec709(int i) {
    const double l = (i - 512) / 4960.0;
    if (l < 0) return 0;
    const double v = l < 0.018 ? 4.5 * l : 1.099 * std::pow(l, 0.45) - 0.099;
    return std::min(v, 1.0);
}
// The two branches meet at black: for code 512, x is 0 and y is about 0.030001, which gives (876 *
// 0.030001 + 64) / 1024 = 0.0881652. Nothing is clamped, so codes below black go on down the
// straight line to negative values.
double SLog2(int i) {
    const double x = (i - 512) / 4960.0;
    const double y = x >= 0 ? 0.432699 * std::log10(155 * x / 219 + 0.037584) + 0.616596 + 0.03
                            : 3.53881278538813 * x + 0.030001222851889303;
    return (876 * y + 64) / 1024;
}
// Below 0.01125 the curve is a straight line that passes through 95 / 1023 = 0.0928641 at code 512
// and turns negative further down. As in SLog2, the top is not clipped.
double SLog3(int i) {
    const double x = 0.9 * (i - 512) / 4960.0;
    return x >= 0.01125 ? (420 + 261.5 * std::log10((x + 0.01) / 0.19)) / 1023
                        : ((171.2102946929 - 95) * x / 0.01125 + 95) / 1023;
}

TEST(DecodeParameters, ToneTablesFollowTheirFormulasAndRise) {
    // The order has to follow the colour space numbers, because the same index picks the formula
    // and the table.
    double (*formulas[3])(int) = {Rec709, SLog2, SLog3};
    for (uint32_t cs = 0; cs < 3; ++cs) {
        const float* t = ToneTable(cs);
        ASSERT_NE(t, nullptr);
        for (int i = 0; i < 65536; ++i) {
            ASSERT_NEAR(t[i], formulas[cs](i), 1e-6) << "table " << cs << " entry " << i;
            if (i > 0) {
                // Equal neighbours are allowed because table 0 is constant below code 512 and from
                // code 5472 upwards.
                ASSERT_GE(t[i], t[i - 1]) << "table " << cs << " entry " << i;
            }
        }
    }
    EXPECT_EQ(ToneTable(3), nullptr);
    struct Row {
        uint32_t cs, i;
        float value;
    };
    // These literal values do not come from the formulas above, so a mistake made alike in a
    // formula and its table still shows up here.
    const Row rows[] = {{0, 512, 0.0f},          {0, 1000, 0.2880971f}, {0, 4096, 0.8505034f}, {0, 8192, 1.0f},
                        {0, 5472, 1.0f},         {0, 100, 0.0f},        {1, 0, -0.2243349f},   {1, 512, 0.0881652f},
                        {1, 5472, 0.5683947f},   {1, 65535, 0.9744127f}, {2, 0, -0.5223360f},  {2, 512, 0.0928641f},
                        {2, 5472, 0.5844530f},   {2, 65535, 0.8689980f}};
    for (const Row& r : rows) EXPECT_NEAR(ToneTable(r.cs)[r.i], r.value, 5e-7) << r.cs << " at " << r.i;
}

}  // namespace
