// Built with -ffp-contract=off: the fused row conversion must equal the separate passes
// bit for bit, so no multiply-add may be contracted in one and not the other.
#include "FrameConversion.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "F65DecodeParameters.h"
#include "HostSuites.h"
#include "imaging/FrameKit.h"
#include "imaging/MediaBedrock.h"
#include "imaging/PixelForge.h"

namespace {

// Copies the bytes out because a field in the block need not be aligned for T. The offset is not
// checked against the block's length.
template <class T>
T Get(const uint8_t* bytes, uint32_t offset) {
    T v;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
}

// Maps the range from the lower to the upper bound onto indices 0 to 65535 and drops the fraction:
// with bounds 0 and 1, 0.5 gives 32767.5 and so index 32767. The clamp must come before the cast,
// since converting an out-of-range float to an integer is undefined; a NaN ends at the last entry.
inline uint32_t ToneIndex(float c, const ConversionLevels& l) {
    const float v = ClampToRange((c - l.toneLower) * l.toneFactor, 65535.0f);
    return uint32_t(v);
}

// Rows split over a few threads; each row is independent, so the result does not
// depend on the split.
template <class Fn>
void ForRows(uint32_t rows, uint64_t bytesPerRow, Fn&& fn) {
    // hardware_concurrency may answer 0 when it does not know; the outer max turns that into one
    // thread.
    const uint32_t hw = std::max(1u, std::thread::hardware_concurrency() / 2);
    const uint64_t total = uint64_t(rows) * bytesPerRow;
    // One thread for each full MiB of work, so small frames stay on the calling thread. A
    // 1920x1080 frame at 24 bytes a pixel is 49766400 bytes, which allows up to 47 threads before
    // the other limits.
    uint32_t threads = std::min<uint64_t>(hw, std::max<uint64_t>(1, total / (1u << 20)));
    threads = std::min(threads, std::max(1u, rows));
    if (threads <= 1) {
        fn(0u, rows);
        return;
    }
    // Rounded up so that the bands cover all rows: 10 rows on 4 threads give a step of 3 and bands
    // of 3, 3, 3 and 1. With 5 rows the step is 2 and the fourth band comes out empty, which is
    // why b < e is tested.
    const uint32_t step = (rows + threads - 1) / threads;
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (uint32_t t = 1; t < threads; ++t) {
        const uint32_t b = std::min(rows, t * step), e = std::min(rows, b + step);
        if (b < e) pool.emplace_back([&fn, b, e] { fn(b, e); });
    }
    // The calling thread does the first band itself, then joins the others, because they use fn
    // and the caller's locals by reference.
    fn(0u, std::min(rows, step));
    for (std::thread& th : pool) th.join();
}

}  // namespace

// Only the table's address is taken from the block, so the table must outlive the returned levels,
// and it needs 65536 entries because ToneIndex can reach 65535.
ConversionLevels ConversionLevels::From(const uint8_t* levels, float exposureIndex, float isoSensitivity) {
    ConversionLevels l;
    l.black = float(Get<uint32_t>(levels, LevelBlock::kRawBlack));
    const float white = float(Get<uint32_t>(levels, LevelBlock::kRawWhite));
    const float gain = exposureIndex / isoSensitivity;
    // Black maps to 0 and white to the gain: an exposure index of 1600 at a sensitivity of 800
    // puts white at 2.0.
    l.scale = gain / (white - l.black);
    l.applyMatrix = levels[LevelBlock::kMatrixFlag] != 0;
    std::memcpy(l.matrix, levels + LevelBlock::kMatrix, sizeof l.matrix);
    l.toneTable = reinterpret_cast<const float*>(Get<uint64_t>(levels, LevelBlock::kToneTable));
    l.toneLower = Get<float>(levels, LevelBlock::kLowerBound);
    const float upper = Get<float>(levels, LevelBlock::kUpperBound);
    l.toneFactor = float(65535.0 / double(upper - l.toneLower));
    return l;
}

float ClampToRange(float value, float limit) {
    value = value < limit ? value : limit;  // NaN fails the test and becomes the limit
    return value > 0.0f ? value : 0.0f;
}

int32_t ConvertToHostPixelFormat(uint32_t hostFormat) {
    return int32_t(FKT::BEPixelFormatToPXRPixelFormat(MBR::SDKToBEPixelFormat(hostFormat)));
}

// Counts samples, not pixels, so a row of four-channel pixels needs four times its width. Samples
// below black come out negative and are not clamped here.
void ConvertLevels(const uint16_t* source, float* row, uint32_t samples, const ConversionLevels& l) {
    for (uint32_t i = 0; i < samples; ++i) row[i] = (float(source[i]) - l.black) * l.scale;
}

void ApplyCameraMatrix(float* row, uint32_t pixels, const ConversionLevels& l) {
    const float* m = l.matrix;
    for (uint32_t x = 0; x < pixels; ++x) {
        float* p = row + size_t(x) * 4;
        // All three inputs are copied first because the results overwrite them in place. The
        // fourth channel is left alone.
        const float c0 = p[0], c1 = p[1], c2 = p[2];
        p[0] = m[0] * c0 + m[1] * c1 + m[2] * c2;
        p[1] = m[3] * c0 + m[4] * c1 + m[5] * c2;
        p[2] = m[6] * c0 + m[7] * c1 + m[8] * c2;
    }
}

void ApplyToneTable(float* row, uint32_t pixels, const ConversionLevels& l) {
    for (uint32_t x = 0; x < pixels; ++x) {
        float* p = row + size_t(x) * 4;
        for (int c = 0; c < 3; ++c) p[c] = l.toneTable[ToneIndex(p[c], l)];
    }
}

void SwapRedBlue(float* row, uint32_t pixels) {
    for (uint32_t x = 0; x < pixels; ++x) std::swap(row[size_t(x) * 4], row[size_t(x) * 4 + 2]);
}

// Does in one pass what ConvertLevels, ApplyCameraMatrix (when the flag is set), ApplyToneTable
// and SwapRedBlue do in turn. Keep the arithmetic in the same form and order as theirs, or the
// results may differ in the last bits.
void ConvertRowFused(const uint16_t* source, float* row, uint32_t pixels, const ConversionLevels& l) {
    const float* m = l.matrix;
    const float* table = l.toneTable;
    for (uint32_t x = 0; x < pixels; ++x) {
        const uint16_t* s = source + size_t(x) * 4;
        float* p = row + size_t(x) * 4;
        float c0 = (float(s[0]) - l.black) * l.scale;
        float c1 = (float(s[1]) - l.black) * l.scale;
        float c2 = (float(s[2]) - l.black) * l.scale;
        const float c3 = (float(s[3]) - l.black) * l.scale;
        if (l.applyMatrix) {
            const float n0 = m[0] * c0 + m[1] * c1 + m[2] * c2;
            const float n1 = m[3] * c0 + m[4] * c1 + m[5] * c2;
            const float n2 = m[6] * c0 + m[7] * c1 + m[8] * c2;
            c0 = n0;
            c1 = n1;
            c2 = n2;
        }
        // Storing the channels in reverse does the red-blue swap. The lookup treats each channel
        // alike, so swapping before or after it makes no difference. The fourth channel is only
        // scaled.
        p[0] = table[ToneIndex(c2, l)];
        p[1] = table[ToneIndex(c1, l)];
        p[2] = table[ToneIndex(c0, l)];
        p[3] = c3;
    }
}

// Works in two stages: the 16-bit source becomes a temporary float BGRX frame, which the host
// converter then turns into the destination format. Returns 0 on success and 2 for every failure
// it detects.
uint32_t ConvertDecodedFrame(const uint16_t* source, int32_t sourceRowBytes, uint32_t /*sourceFormat*/,
                             void* destination, int32_t destinationRowBytes, uint32_t destinationFormat,
                             uint32_t width, uint32_t height, float exposureIndex, float isoSensitivity,
                             const uint8_t* levels) {
    if (levels == nullptr) return 2;
    const ConversionLevels l = ConversionLevels::From(levels, exposureIndex, isoSensitivity);
    // The row conversion reads the table without testing it, so a missing one has to be refused
    // here.
    if (l.toneTable == nullptr) return 2;

    hostapi::FrameHandle frame = 0;
    const hostapi::HostRect bounds{0, 0, int32_t(width), int32_t(height)};
    if (HostSuites::CreateMPix(&frame, 2, kPixelFormatBgrx32f, &bounds) != 0) return 2;
    void* pixels = nullptr;
    int32_t rowBytes = 0;
    uint64_t size = 0;
    // The frame must hold 16 bytes per pixel in each row, 30720 for a width of 1920, and all rows
    // must fit in its size. The row test comes first, so a negative rowBytes never reaches the
    // unsigned multiplication.
    if (HostSuites::GetMPixPixels(frame, 2, &pixels) != 0 || HostSuites::GetMPixRowBytes(frame, &rowBytes) != 0 ||
        HostSuites::GetMPixSize(frame, &size) != 0 || pixels == nullptr ||
        (height != 0 && (int64_t(rowBytes) < int64_t(width) * 16 || size < uint64_t(rowBytes) * height))) {
        HostSuites::DisposeMPix(frame);
        return 2;
    }

    if (height != 0 && width != 0) {
        const uint8_t* src = reinterpret_cast<const uint8_t*>(source);
        uint8_t* mid = static_cast<uint8_t*>(pixels);
        // The 24 bytes are 8 read and 16 written per pixel. Row offsets are computed in 64 bits,
        // so large frames cannot overflow them and a negative source stride steps backwards.
        ForRows(height, uint64_t(width) * 24, [&](uint32_t begin, uint32_t end) {
            for (uint32_t y = begin; y < end; ++y)
                ConvertRowFused(reinterpret_cast<const uint16_t*>(src + int64_t(y) * sourceRowBytes),
                                reinterpret_cast<float*>(mid + int64_t(y) * rowBytes), width, l);
        });
    }

    const int32_t from = ConvertToHostPixelFormat(kPixelFormatBgrx32f);
    const int32_t to = ConvertToHostPixelFormat(destinationFormat);
    int32_t result = 0;
    if (height != 0 && width != 0) {
        // The host converter works on bands of rows; each band's result counts.
        uint8_t* mid = static_cast<uint8_t*>(pixels);
        // There is a slot per row and a band writes only the slot of its first row, so the threads
        // share no element and need no lock.
        std::vector<int32_t> results(height, 0);
        ForRows(height, uint64_t(width) * 20, [&](uint32_t begin, uint32_t end) {
            results[begin] = PXR_Convert(mid + int64_t(begin) * rowBytes, rowBytes, from,
                                         static_cast<uint8_t*>(destination) + int64_t(begin) * destinationRowBytes,
                                         destinationRowBytes, to, width, end - begin, 4);
        });
        // Any non-zero band result survives the OR, so one failed band fails the frame.
        for (int32_t r : results) result |= r;
    } else {
        // An empty frame still goes through the converter once, so its answer decides the result.
        result = PXR_Convert(pixels, rowBytes, from, destination, destinationRowBytes, to, width, height, 4);
    }
    // The pixels belong to the temporary frame, so it may go only after the last band is
    // converted.
    HostSuites::DisposeMPix(frame);
    return result == 0 ? 0 : 2;
}
