/*
 * Builds the tone tables and camera matrices, and keeps the development settings as raw bytes at
 * fixed offsets. Setters write straight into that record, and some also refresh values derived
 * from their input, such as the gains. The tone-range bounds are the exception: changing the black
 * or white code merely raises a flag, and GetLevels does the arithmetic when the level block is
 * next wanted. A reader of Data() therefore sees bounds as of the last GetLevels call. The record
 * holds the tone table as a plain address into storage shared by all instances.
 */
#include "F65DecodeParameters.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#include "ColorSpacePreference.h"
#include "RecordBytes.h"

namespace {

// Takes bit patterns rather than decimals, so each coefficient is exact to the last bit. The nine
// values are row by row: the first three produce output channel 0.
constexpr std::array<float, 9> Matrix(const std::array<uint32_t, 9>& bits) {
    std::array<float, 9> m{};
    for (size_t i = 0; i < 9; ++i) m[i] = std::bit_cast<float>(bits[i]);
    return m;
}

constexpr std::array<float, 9> kTungsten = Matrix({0x401915B5, 0xBFB32B19, 0x3BFFB064, 0xBDDA8D1A, 0x3FADF339,
                                                   0xBE81299D, 0x3CBFE1F8, 0xBE807435, 0x3F9D1D85});
constexpr std::array<float, 9> kDaylight = Matrix({0x40058023, 0xBF820298, 0xBD8FDAE9, 0xBDDB765C, 0x3FA91144,
                                                   0xBE5ACEF3, 0x3CE8A729, 0xBE8B3284, 0x3F9F2A04});

// Linear light is 0 at code 512 and 1 at 5472, 4960 codes apart. Code 601 gives 89 / 4960 =
// 0.0179, still on the straight segment, so about 0.081. Codes below 512 give 0 and codes above
// 5472 stay at 1.
double Rec709(uint32_t i) {
    const double l = (double(i) - 512.0) / 4960.0;
    if (l < 0.0) return 0.0;
    const double v = l < 0.018 ? 4.5 * l : 1.099 * std::pow(l, 0.45) - 0.099;
    return v > 1.0 ? 1.0 : v;
}

// Unlike Rec709 this keeps values below black, on a straight line that meets the logarithm at x =
// 0. The last step places the curve in 10-bit video range: code 512 gives y = 0.030 and (876 *
// 0.030 + 64) / 1024, about 0.088.
double SLog2(uint32_t i) {
    const double x = (double(i) - 512.0) / 4960.0;
    const double y = x >= 0.0 ? 0.432699 * std::log10(155.0 * x / 219.0 + 0.037584) + 0.616596 + 0.03
                              : 3.53881278538813 * x + 0.030001222851889303;
    return (876.0 * y + 64.0) / 1024.0;
}

// Code 512 gives 95 / 1023, about 0.093, and code 5472 gives x = 0.9 and about 0.584. Both
// branches reach about 171.21 / 1023 at x = 0.01125, so the curve has no step there.
double SLog3(uint32_t i) {
    const double x = 0.9 * (double(i) - 512.0) / 4960.0;
    if (x >= 0.01125) return (420.0 + 261.5 * std::log10((x + 0.01) / 0.19)) / 1023.0;
    return ((171.2102946929 - 95.0) * x / 0.01125 + 95.0) / 1023.0;
}

struct ToneTables {
    float tables[3][kToneTableSize];
    ToneTables() {
        for (uint32_t i = 0; i < kToneTableSize; ++i) {
            tables[0][i] = float(Rec709(i));
            tables[1][i] = float(SLog2(i));
            tables[2][i] = float(SLog3(i));
        }
    }
};

// Built on first use, which the language makes thread-safe for a local static. The tables take 768
// KB, are never rebuilt, and keep their address until static destruction, so records can hold raw
// pointers into them.
const ToneTables& Tables() {
    static const std::unique_ptr<ToneTables> tables = std::make_unique<ToneTables>();
    return *tables;
}

using record_bytes::Get;
using record_bytes::Put;

}  // namespace

// Constant-initialised from constexpr values, so a constructor that runs during static
// initialisation already finds the matrix filled in.
const float TungstenCameraMatrix[9] = {kTungsten[0], kTungsten[1], kTungsten[2], kTungsten[3], kTungsten[4],
                                       kTungsten[5], kTungsten[6], kTungsten[7], kTungsten[8]};
const float DaylightCameraMatrix[9] = {kDaylight[0], kDaylight[1], kDaylight[2], kDaylight[3], kDaylight[4],
                                       kDaylight[5], kDaylight[6], kDaylight[7], kDaylight[8]};

const float* ToneTable(uint32_t colorSpace) noexcept {
    if (colorSpace > 2) return nullptr;
    return Tables().tables[colorSpace];
}

// The zero fill has to come first, because the black and white setters compare with what the
// record holds. Against zero, 512 and 5472 both count as changes, which raises the flags that make
// the first GetLevels compute the bounds.
F65DecodeParameters::F65DecodeParameters() {
    std::memset(bytes_, 0, sizeof bytes_);
    SetOutputFormat(5);
    SetRawBlackCode(512);
    SetRawWhiteCode(5472);
    bytes_[72] = 1;
    bytes_[192] = 1;
    bytes_[320] = 1;
    // Neutral grading: slope 1, offset 0, power 1, saturation 1.
    static const float kCdlDefaults[10] = {1, 1, 1, 0, 0, 0, 1, 1, 1, 1};
    std::memcpy(bytes_ + kCdl, kCdlDefaults, sizeof kCdlDefaults);
    // The gains are the quotient of these two values, so they are final only after the second
    // call: 800 / 800 = 1.
    SetExposureIndex(800);
    SetISOSensitivity(800);
    std::memcpy(bytes_ + kMatrix, TungstenCameraMatrix, sizeof TungstenCameraMatrix);
    bytes_[kMatrixFlag] = 1;
    Put<uint64_t>(bytes_, kToneTable, reinterpret_cast<uint64_t>(ToneTable(0)));
    // The preference is always 0 to 2; anything else keeps the Rec 709 table.
    if (!SelectColorSpace(ColorSpacePreference)) SelectColorSpace(0);
}

// The matrix flag is on for colour space 0 alone; 1 and 2 go to their tone table with the camera
// channels unmixed. The coefficients stay in the record either way, so going back to 0 needs no
// new matrix. The value is stored before it is checked, so a caller that must not keep a refused
// value has to test it first.
bool F65DecodeParameters::SelectColorSpace(uint32_t colorSpace) {
    Put<uint32_t>(bytes_, kColorSpace, colorSpace);
    if (colorSpace > 2) return false;
    bytes_[kMatrixFlag] = colorSpace == 0 ? 1 : 0;
    Put<uint64_t>(bytes_, kToneTable, reinterpret_cast<uint64_t>(ToneTable(colorSpace)));
    return true;
}

uint32_t F65DecodeParameters::GetColorSpace() const { return Get<uint32_t>(bytes_, kColorSpace); }

// Format and maximum are written as a pair, so an ignored value leaves the earlier pair
// consistent.
void F65DecodeParameters::SetOutputFormat(uint32_t format) {
    if (format == 4) {
        Put<uint32_t>(bytes_, kOutputFormat, 4);
        Put<uint32_t>(bytes_, kOutputMaximum, 65535);
    } else if (format == 5) {
        Put<uint32_t>(bytes_, kOutputFormat, 5);
        Put<uint32_t>(bytes_, kOutputMaximum, 255);
    }
}

uint32_t F65DecodeParameters::GetOutputFormat() const { return Get<uint32_t>(bytes_, kOutputFormat); }

// Setting the same code again returns early and leaves the flag alone, so GetLevels recomputes
// after real changes only.
void F65DecodeParameters::SetRawBlackCode(uint32_t code) {
    if (code == GetRawBlackCode()) return;
    Put<uint32_t>(bytes_, kRawBlack, code);
    bytes_[kBlackChanged] = 1;
}

void F65DecodeParameters::SetRawWhiteCode(uint32_t code) {
    if (code == GetRawWhiteCode()) return;
    Put<uint32_t>(bytes_, kRawWhite, code);
    bytes_[kWhiteChanged] = 1;
}

uint32_t F65DecodeParameters::GetRawBlackCode() const { return Get<uint32_t>(bytes_, kRawBlack); }
uint32_t F65DecodeParameters::GetRawWhiteCode() const { return Get<uint32_t>(bytes_, kRawWhite); }

void F65DecodeParameters::SetExposureIndex(uint16_t value) {
    Put<uint16_t>(bytes_, kExposureIndex, value);
    UpdateGains();
}

void F65DecodeParameters::SetISOSensitivity(uint16_t value) {
    Put<uint16_t>(bytes_, kIsoSensitivity, value);
    UpdateGains();
}

// One gain for all three channels: exposure index 1600 at sensitivity 800 gives 2.0.
void F65DecodeParameters::UpdateGains() {
    const float gain = float(GetExposureIndex()) / float(GetISOSensitivity());
    for (uint32_t i = 0; i < 3; ++i) Put<float>(bytes_, kGains + 4 * i, gain);
}

uint16_t F65DecodeParameters::GetExposureIndex() const { return Get<uint16_t>(bytes_, kExposureIndex); }
uint16_t F65DecodeParameters::GetISOSensitivity() const { return Get<uint16_t>(bytes_, kIsoSensitivity); }

// A shorter list replaces just its leading entries and the rest keep their values; entries past
// the tenth are dropped.
void F65DecodeParameters::SetCDL(const std::vector<float>& values) {
    const size_t n = values.size() < 10 ? values.size() : 10;
    for (size_t i = 0; i < n; ++i) Put<float>(bytes_, uint32_t(kCdl + 4 * i), values[i]);
}

float F65DecodeParameters::GetCDL(uint32_t i) const { return i < 10 ? Get<float>(bytes_, kCdl + 4 * i) : 0.0f; }

// Modes 0 and 255 leave the choice to the colour temperature; another mode means daylight whatever
// the temperature. So 3200 K with mode 0 picks tungsten, 3200 K with mode 1 daylight, and 5000 K
// with mode 255 daylight.
void F65DecodeParameters::SelectColorMatrix(uint32_t whiteBalanceKelvin, uint32_t autoWhiteBalanceMode) {
    const bool daylight = (autoWhiteBalanceMode != 0 && autoWhiteBalanceMode != 255) || whiteBalanceKelvin >= 5000;
    std::memcpy(bytes_ + kMatrix, daylight ? DaylightCameraMatrix : TungstenCameraMatrix, 9 * sizeof(float));
}

// Returns a pointer into this object's own bytes, so later setters show through it and it lasts no
// longer than the object.
const uint8_t* F65DecodeParameters::GetLevels() {
    if (bytes_[kBlackChanged] != 0 || bytes_[kWhiteChanged] != 0) {
        bytes_[kBlackChanged] = 0;
        bytes_[kWhiteChanged] = 0;
        const uint32_t black = GetRawBlackCode();
        const float range = float(GetRawWhiteCode() - black);
        // The bounds are codes 65535 and 0 on the scale where black is 0 and white is 1. For 512
        // and 5472 they are 65023 / 4960 = 13.11 and -512 / 4960 = -0.103. The row conversion maps
        // this span onto the table's indices, so at gain 1 a sample lands on the entry of its own
        // code.
        const float upper = float(65535u - black) / range;
        const float lower = (0.0f - float(black)) / range;
        Put<float>(bytes_, kUpperBound, upper);
        Put<float>(bytes_, kToneUpperCopy, upper);
        Put<float>(bytes_, kLowerBound, lower);
    }
    return bytes_ + kLevelBlockOffset;
}
