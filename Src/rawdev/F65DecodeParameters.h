// The development settings handed to the RAW development library inside its settings
// record (at offset 64 there) and read by the frame conversion through the level block.
// The 400 bytes are a wire format: every field lives at a fixed offset.
#pragma once

#include <cstdint>
#include <vector>

// Entries of each tone table; entry i maps developed code value i.
inline constexpr uint32_t kToneTableSize = 65536;

// Tone table of colour space 0, 1 or 2 (null for any other value).
const float* ToneTable(uint32_t colorSpace) noexcept;

extern const float TungstenCameraMatrix[9];
extern const float DaylightCameraMatrix[9];

// Offsets within the level block (the record from its offset 8 on).
namespace LevelBlock {
inline constexpr uint32_t kRawBlack = 8;
inline constexpr uint32_t kRawWhite = 12;
inline constexpr uint32_t kMatrixFlag = 272;
inline constexpr uint32_t kMatrix = 276;
inline constexpr uint32_t kToneTable = 320;
inline constexpr uint32_t kLowerBound = 344;
inline constexpr uint32_t kUpperBound = 348;
}  // namespace LevelBlock

class F65DecodeParameters {
public:
    static constexpr uint32_t kSize = 400;
    static constexpr uint32_t kLevelBlockOffset = 8;

    // Record offsets.
    static constexpr uint32_t kColorSpace = 0;
    static constexpr uint32_t kOutputFormat = 8;
    static constexpr uint32_t kRawBlack = 16;
    static constexpr uint32_t kRawWhite = 20;
    static constexpr uint32_t kOutputMaximum = 28;
    static constexpr uint32_t kGains = 76;
    static constexpr uint32_t kToneUpperCopy = 196;
    static constexpr uint32_t kCdl = 200;
    static constexpr uint32_t kMatrixFlag = 280;
    static constexpr uint32_t kMatrix = 284;
    static constexpr uint32_t kToneTable = 328;
    static constexpr uint32_t kLowerBound = 352;
    static constexpr uint32_t kUpperBound = 356;
    static constexpr uint32_t kExposureIndex = 392;
    static constexpr uint32_t kIsoSensitivity = 394;
    static constexpr uint32_t kWhiteChanged = 396;
    static constexpr uint32_t kBlackChanged = 397;

    // Defaults; the colour space comes from ColorSpacePreference.
    F65DecodeParameters();
    ~F65DecodeParameters() = default;

    // 0, 1 or 2 pick the tone table and the matrix flag; another value is stored but
    // changes neither, and answers false.
    bool SelectColorSpace(uint32_t colorSpace);
    uint32_t GetColorSpace() const;

    // 4 (deep, maximum 65535) or 5 (8-bit, maximum 255); other values are ignored.
    void SetOutputFormat(uint32_t format);
    uint32_t GetOutputFormat() const;

    void SetRawBlackCode(uint32_t code);
    void SetRawWhiteCode(uint32_t code);
    uint32_t GetRawBlackCode() const;
    uint32_t GetRawWhiteCode() const;

    void SetExposureIndex(uint16_t value);
    void SetISOSensitivity(uint16_t value);
    void UpdateGains();
    uint16_t GetExposureIndex() const;
    uint16_t GetISOSensitivity() const;

    // At most ten values: slope R G B, offset R G B, power R G B, saturation.
    void SetCDL(const std::vector<float>& values);
    float GetCDL(uint32_t i) const;

    void SelectColorMatrix(uint32_t whiteBalanceKelvin, uint32_t autoWhiteBalanceMode);

    // The level block, with the tone-table range brought up to date first.
    const uint8_t* GetLevels();

    // The whole record, as the development library sees it.
    const uint8_t* Data() const { return bytes_; }

private:
    alignas(8) uint8_t bytes_[kSize];
};
