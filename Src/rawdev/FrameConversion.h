// Conversion of a developed frame (four u16 channels, red first) into a host frame:
// levels and gain, camera matrix, tone table and red/blue exchange into an intermediate
// float frame, then the host's image converter.
#pragma once

#include <cstdint>

inline constexpr uint32_t kPixelFormatBgrx8 = 0x78726762;   // 'bgrx'
inline constexpr uint32_t kPixelFormatBgrx16 = 0x78726742;  // 'Bgrx'
inline constexpr uint32_t kPixelFormatBgrx32f = 0x78724742;  // 'BGrx'

// Host result code: 0 done, 2 failed. The caller keeps both frames; levels is the
// decode parameters' level block.
uint32_t ConvertDecodedFrame(const uint16_t* source, int32_t sourceRowBytes, uint32_t sourceFormat,
                             void* destination, int32_t destinationRowBytes, uint32_t destinationFormat,
                             uint32_t width, uint32_t height, float exposureIndex, float isoSensitivity,
                             const uint8_t* levels);

// The host image library's format for a host pixel format (0 when unknown).
int32_t ConvertToHostPixelFormat(uint32_t hostFormat);

// Min with the limit (NaN giving the limit), then max with 0.
float ClampToRange(float value, float limit);

// The conversion's passes, each over count pixels of one row. Together, in this order,
// they give what the fused row conversion gives, bit for bit.
struct ConversionLevels {
    float black = 512.0f;
    float scale = 0.0f;  // gain / (white - black)
    bool applyMatrix = false;
    float matrix[9] = {};
    const float* toneTable = nullptr;
    float toneLower = 0.0f;
    float toneFactor = 0.0f;  // 65535 / (upper - lower)

    static ConversionLevels From(const uint8_t* levels, float exposureIndex, float isoSensitivity);
};

void ConvertLevels(const uint16_t* source, float* row, uint32_t samples, const ConversionLevels& l);
void ApplyCameraMatrix(float* row, uint32_t pixels, const ConversionLevels& l);
void ApplyToneTable(float* row, uint32_t pixels, const ConversionLevels& l);
void SwapRedBlue(float* row, uint32_t pixels);
// All four passes over one row in one sweep.
void ConvertRowFused(const uint16_t* source, float* row, uint32_t pixels, const ConversionLevels& l);
// The same without the processor's wide vectors (what ConvertRowFused falls back to).
void ConvertRowFusedPortable(const uint16_t* source, float* row, uint32_t pixels, const ConversionLevels& l);
// The row conversions by the vectors they use; ConvertRowFused takes the widest the
// processor has. With vectors the processor lacks: false, nothing written.
enum class RowVectors { portable, avx2, avx512 };
bool ConvertRowFusedWith(RowVectors vectors, const uint16_t* source, float* row, uint32_t pixels,
                         const ConversionLevels& l);

// The threads a large frame's conversion uses.
uint32_t ConversionThreads();
// Rows of the intermediate frame ConvertRows needs for a width x height frame: a band
// per thread for a large frame, every row for a small one.
uint32_t IntermediateRows(uint32_t width, uint32_t height);

// Steps 3 to 7 of the conversion over the given intermediate frame (at least
// IntermediateRows rows): rows in parallel,
// each band converted and handed to the host converter in turn (a float destination gets
// the converter's row copy made here, with streaming stores). The converter's result.
int32_t ConvertRows(const uint16_t* source, int32_t sourceRowBytes, float* intermediate, int32_t intermediateRowBytes,
                    void* destination, int32_t destinationRowBytes, uint32_t destinationFormat, uint32_t width,
                    uint32_t height, const ConversionLevels& l);
